/*
 * Numbers the global settings from 0 within each value type, so that one number picks both a row
 * of the matching table and a slot of bools, ints, strings or enums. The loops in
 * settings/globalsettings.cpp pair row and slot by this number alone, so an enumerator added,
 * removed or moved here needs the same change in its table. Keys in the profile and in settings
 * files come from the tables' names. The enums are unscoped and convert to int silently: a GI
 * index used on a GB array compiles and picks an unrelated setting.
 */
#pragma once
// Indices of the global settings' tables (GB booleans, GI integers, GS strings,
// GE enumerated values): the identity of a setting inside the program, in the
// order of the tables and of the settings files.

namespace GB {
// clang-format off
enum : int {
    // Counting starts at 0: vi is 0, ruler 1, showmatch 2. loadFromRegistry singles out vi,
    // because a missing value there asks the user instead of taking the table's default.
    vi, ruler, showmatch, highlightMatchParen, ignorecase, iclower, diffIgnHTSpc, diffIgnSpcChg, diffIgnSpc,
    MDITabs, cmdArgSpcSep, ignoreParenInComment, incSearch, autoOpenHomeDir, autoOpenDirView, scrollBeyondEOF,
    captionFullPath, captionCharCode, captionFNameFirst, grepSubdir, findRegexp, hideRereMenu, exitAtQCmd,
    exitQcmdIgnDirView, shortTextMacro, lgrAutoInput, commonCbYb, maximizeChFrame, systemTray, dirviewAutoRef,
    collapseTolH, keisenProtect, autoUpdateColorDlg, delSpcWhenInsEnter, insSpcWhenJoin, highlightMatch,
    clrOutputAtExec, dirviewConfirmDel, regexpViParen, multiInstance, vSelCharAtCursor, MDITabsFullpath,
    MDITabsIcon, hScrollBar, grepCrntExt, newdocAllclosed, escCancelBoxKeisen, exclusiveBoxKeisen, restoreIMEmode,
    cdHomeAtAllClosed, wordSearch, ANSIKanaSJIS, templateSrcCrntdir, captionNewlineCode, updateNewlineInBuffer,
    clearOutputAtGrep, outputSetModflag, cdCrntFileDir, fFtTMatchZenkaku, fFtTMatchKanaHira, grepFileNameTogether,
    dblColonToAutoNum, scriptAutoWatch, diffOutput, openMatchedFiles, dirViewTwoPane, changeNewLineToDocNewLine,
    clearSelectEnterPressed, noEditReadOnlyFile, openOpenedDocs, lockOpenedFile, cfcbCurposViCompatible,
    selstrAsFindstr, copyYBDeletedStr, openWebByZuno, scripyAllowCommaDigit, changeLayoutRetAtCopy, blsGenAscent,
    addSCmdPatToFindHist, delTailSpaces, pathSepSlash, excmdHistory, outputViewOrBar, blinkCursor, viSearchOpt,
    olDblclkToView, cmdModeAtStart, cmdModeAtOPen, grepPrNotMatchLine, grepPrFirstMatched, grepOpenedDocs,
    grepOnlyFileName, tagsJumpListDef, outlineAnlzCG, closeDupDirview, diffIgnoreCase, overWriteCharByChar,
    confirmReload, indentToSpace, grepCurDir, chgEOLatSave, MDITabsDblClkClose, MDITabsMClkClose, SWScrollMode,
    wndTopMoset, resetBoxVModeAfterEdit, distinguishRetSym, MDITabsViewICON, outputbarForScript, clipBoardHist,
    matchYoCenter, grepNewOutputview, ASCII_LF_SJIS, MDITabsMultiRows, ingZenHan, menuHanKana, autoAbbrev,
    captionDate, viHLAcrossLine, cppForLongScope, boxPasteObeyBoxMode, searchPrjDirTags, visualizeFileSizeBar,
    visualizeGDPPlus, visualizeIncludeForce, visualizeAutoLoad, binSearchLE, visualizeHCppGroup,
    // Has to stay last: with no gaps before it, its value is the number of settings, and the loops
    // stop just short of it.
    COUNT
};
// clang-format on
}  // namespace GB
namespace GI {
// clang-format off
enum : int {
    // Colours and plain numbers share this list. dirViewTextColor and dirViewBgColor are treated
    // apart in loadFromRegistry and resetToDefaults, which take the system's colours for them.
    fillColumn, stgInitDispLevel, outlineCharColor, outlineMarkColor, outlineBgColor, outputCharColor,
    outputSpCharColor, outputDiffColor, outputBgColor, MDITabMaxPath, olimgMaxLine, dirViewTextColor,
    dirViewBgColor, dirViewCursorColor, dirViewHighlightBgColor, dirViewCreatedColor, dirViewRecentColor,
    dirViewAncientColor, delayedReadSize, bufferUnitSize, diffSplitRatio, autoSaveInterval, outlineBarWidth,
    outlineBarHeight, wibWidth, MDITabsBgColor, matchLineLimit, MDITabsTrapezoidBG, checkReleaseFreq, nMRUFile,
    ToDoViewHeight, nFilePos, fnameAbbrevLength, binViewAdrTextColor, binViewAdrBgColor, binViewTextColor,
    binViewBgColor, visualizeBgColor, visualizeSelColor, visualizeLine, visualizeDDLine, visualizeArrowheadColor,
    visualize1dayColor, visualize1weekColor, visualize4weekColor, visualize4weekOverColor, visualizeRemovedColor,
    visualizeDirColor, visualizeConstSpring, visualizeConstReflection, visualizeDirDist0, visualizeShadowLength,
    binViewTextColorSel, binViewBgColorSel, binViewMatchedBgColor, lexEditTipDelay, lexEditTipShowDuration,
    COUNT
};
// clang-format on
}  // namespace GI
namespace GS {
// clang-format off
enum : int {
    homeDir, prjtype, tagsexe, tags, burasageChars, tolKinsokuChars, eolKinsokuChars, wikiLinkTag, wikiLinkExt,
    dateFormat, diffLogSpcdir, diffLogExt, quoteStr, grepExtList, noGrepExt, seqNumPrefix, seqNumPostfix,
    fFtTMatchTable, difflogSubDir, zunoScriptDir, zunoScriptIncludeDir,
    // Reserves ten consecutive numbers, of which only the ends have names: scriptTitle1 is 21 and
    // scriptTitle10 is 30, so title n is scriptTitle1 + n - 1. The string table needs a row for
    // each of the ten.
    scriptTitle1, scriptTitle10 = scriptTitle1 + 9,
    // Ten more numbers, 31 to 40, follow the titles directly, so the file name of script n lies 10
    // after its title.
    scriptFileName1, scriptFileName10 = scriptFileName1 + 9,
    saveDefaultExt, dirViewExecExt, startupScript, tagjumpRegexp, fnameCmpExt, shellLinkTag, noGrepDir,
    includePath, htdocsPath, binExt, utSuccessSound, utFailureSound, romajiSearchDic,
    // Comes to 54, as the unnamed numbers inside the two script ranges are counted too.
    COUNT
};
// clang-format on
}  // namespace GS
namespace GE {
// clang-format off
enum : int {
    // These numbers say which setting is meant, not which choice is made; the choice is kept as a
    // uint8_t in enums[].
    editAtDiff, MDITabsPos, diffLogDir, grepCharCode, cusorInd, cusorRep, cusorCmd, lineCursor, cursorScroll,
    outlineBarOpen, outputBarOpen, insUndoUnit, dirviewDClick, repStr, joinSpace, startWinPos, startWinWidth,
    startWinHeight, dispMarkChar, diffViewPosition, wrapScan2, outlineBarWdAtStart, MDITabsInsPos, MDITabsStyle,
    // When its own key is missing, both loaders read the value stored for MDITabsPos instead.
    MDITabsPos2, diffBlockAutoDiff, warnMemAcOp, defaultCharCode,
    COUNT
};
// clang-format on
}  // namespace GE
