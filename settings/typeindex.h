/*
 * Numbers the settings of a file type in four groups, so that a value and its entry in the
 * matching name table are reached with one plain index. settings/typesettings.cpp walks each group
 * from 0 to COUNT when it sets defaults, loads and saves. An enumerator must therefore stand at
 * the position of its table entry, or a value would be stored under another setting's name. COUNT
 * stays last, as it ends those loops and sizes arrays such as the one in STypeColorRecord.
 */
#pragma once
// Indices of a file type's settings tables (TB booleans, TI integers, TS
// strings, TE enumerated values): the identity of a type setting inside the
// program, in the order of the tables and of the settings files.

namespace TB {
// clang-format off
enum : int {
    number, lgcNumber, autoIndent, autoIndentBrace, autoIndentLabel, autoIndentCase, autoIndentSharp, outlineImage,
    htmlTag, openBrowser, EOFatOpen, outlineSortItems, selOlItemAtCursor, drawClExButton, snglQuoteStr,
    printLineNumber, printLgcNumber, printLayout, printColor, print2Column, printNewLine, printUseANSIFont,
    printDankanLine, printConnectKeisen, printFillBg, printLineHighlight, printAutoIndent, stringEscBackslash,
    softTab, ifCmntoutColor, startTagAutoIndent, endTagAutoIndent, followEncoding, autoEndTag, highlightBalancedTag,
    outlineAnalizeAtOpen, swapParenEffective, swapSmclnEffective, validNumColor, kinsoku, embededTag,
    useOutlineParser, outlineSortNoCase, wordWrap, viewTabZenspcRet, delTailSpaces, evalIfdef, printMatchedBG,
    olimgHighlightMatch, shIfCollapse, dollarPrefixWord, viewTab, viewZenspc, viewRet, dispHTMLSpcChar,
    dispHTMLspchCmp, funcNameIGC, funcArgHelp, tagHelp, CSSHelp, matchCharBG, scopeOprCC, sabrIgnoreAfterTab,
    autoUpdateTags, emUnBalanceBrase, dabbrevIncFiles, dabbrevFileNameInDQ, CSVHeaderBold, CSVHeaderCenter,
    ViewCSVMode, drawCellBorderRight, drawCellBorderBottom, drawCSVTableBorderLeft, drawCSVTableBorderTop,
    dispImage, autoCollapse, CSVDigitsAlgnRight, HTMZenCoding, viewVertKeisen,
    COUNT
};
// clang-format on
}  // namespace TB
namespace TI {
// clang-format off
enum : int {
    fontSize, lineSpace, tabWidth, lineLength, printTopMargin, printHdrLines, printBtmMargin, printFtrLines,
    printFontSize, printLineCount, printCharCount, printLineSpace, printLeftMargin, printRightMargin,
    printCenterGap, colorChar, colorBG, colorCharSel, colorBGSel, colorTab, colorZenSpace, colorNewline,
    colorLayoutNewline, colorEOF, colorDblQuote, colorSglQuote, colorLink, colorNumber, colorTag,
    colorShIfComment, colorRuler, colorLineNum, colorLineNumBg, colorMatched, colorDiffMod, colorDiffIns,
    colorDiffDel, colorCursor, colorCursorChar, colorLineCursor, colorCursorIME, olimgBgColor, olimgTextColor,
    olimgHeadingColor, olimgModifiedColor, olimgInsertedColor, olimgMhltColor, olimgMarkColor, olimgFrameColor,
    colorCorrespond, maxLineLength, colorCollapseLine, colorMarkedLine, colorHTMLspch, colorDiffChar,
    colorDiffDelChar, colorMatchChar, colorModifiedSave, colorModifiedLoad, colorUnBalanceBrase,
    colorCellBorderRight, colorCellBorderBottom, colorCSVHeaderBG, colorCSVBilineBG, colorCSVTableBorderLeft,
    colorCSVTableBorderTop, CSVAutoReductionRecLimit, colorViewVertKeisen,
    COUNT
};
// clang-format on
}  // namespace TI
namespace TS {
// clang-format off
enum : int {
    fontFace, indentWords, printHeader, printFooter, printJFontFace, printEFontFace, abbrevFile,
    // Only the first and last slot of a run of ten are named; the ones between are the first plus
    // an offset. With fontFace at 0, shortText1 is 7 and shortText10 is 7 + 9 = 16, so
    // shortTextSel1 continues at 17.
    shortText1, shortText10 = shortText1 + 9,
    shortTextSel1, shortTextSel10 = shortTextSel1 + 9,
    tabPos,
    scriptTitle1, scriptTitle10 = scriptTitle1 + 9,
    // isPrivilegedTypeString tests this run as one range, so no other entry may be put inside it.
    scriptFileName1, scriptFileName10 = scriptFileName1 + 9,
    keywordList, ignoreTagList, initScript, openScript, saveScript, outlineDLL, funcArgsFile, tagHelpFile,
    fnameCmpExt, cssHelpFile, abFile, dabbrevScript, DSVChar, CSVHeaderStartChar, viewVertKeisenCols,
    COUNT
};
// clang-format on
}  // namespace TS
namespace TE {
// Values of this group are set through a uint8_t cast and are stored by value name, not by number.
enum : int { diffLogUpdate, printOri, printSpecify, layout, openCharCode, XSV, COUNT };
}
