// :set and :typeset: one option table maps short option names onto the
// global settings and the settings of a file type. Every change is saved at
// once and the target view follows it.

#include "edit/viengine.h"
#include "engine/effectgate.h"
#include "settings/colornames.h"
#include "settings/colorrules.h"
#include "settings/globalsettings.h"
#include "settings/settingfiles.h"
#include "settings/typesettings.h"

#include <QDir>
#include <algorithm>

namespace {

// The scope picks the settings object an option lives in, global or a file type's. SetPseudo rows
// live in neither; setOptions handles them by kind before it asks for an index.
enum : quint8 { SetPseudo = 0, SetGlobal = 1, SetTypeScope = 2 };
// The kind picks the array within that object, and with it how a value is parsed and printed.
// SetType and SetAll belong to the two pseudo rows, type and all.
enum : quint8 { SetBool = 1, SetInt = 2, SetString = 3, SetRuleList = 4, SetEnum = 5, SetType = 6, SetAll = 7 };
// Marks bools that have no slot in a bools array because they are views of an enumeration: layout
// and autoLength share the type's layout, wrapScan stands on the global wrapScan2. Code that reads
// or writes a SetBool row has to look at this field too.
enum : quint8 { SetSpecialNone = 0, SetSpecialLayout = 1, SetSpecialAutoLength = 2, SetSpecialWrapScan = 3 };

// A setting that starts programs (or says where backups go) changes under a
// script only as the script's gate allows, as it would through the settings
// built-ins.
bool settingChangeAllowed(const QString &setting)
{
    // The gate is asked for privileged names alone; other settings pass without a question. On
    // false the caller must return before it writes.
    return !isPrivilegedSettingName(setting) || effectAllowed(EEffect::Setting, setting);
}

// A setting that names files the program reads by itself later changes under
// a script only as reading each of them is allowed (settings/settingfiles.h).
bool namedFilesAllowed(const QStringList &files)
{
    // One refused file refuses the whole change, since the value is stored in one piece. An empty
    // list passes.
    for (const QString &f : files)
        if (!effectAllowed(EEffect::File, f))
            return false;
    return true;
}

}  // namespace

// The columns are typed name, scope, kind, special handling, the setting's own name, syntax and
// description. The typed name may differ from the setting's: tabstop writes tabWidth. A row with a
// null syntax is an alias, so ts repeats the scope, kind and setting of tabstop and is left out of
// listings. For rule lists the setting column is the list's number as text, "0" for highlight, "1"
// for lineComment and "2" for blockComment. The null name in the last row ends the loops over the
// table, so new rows go before it.
const CViEngine::SSetOptionEntry *CViEngine::setOptionTable()
{
    // clang-format off
    static const SSetOptionEntry table[] = {
        {u"abbrevFile", SetTypeScope, SetString, SetSpecialNone, "abbrevFile", u"abbrevFile=<文字列>", u"abbrevFile"},
        {u"all", SetPseudo, SetAll, SetSpecialNone, "all", u"[all]", u"全ての設定を表示"},
        {u"autoIndent", SetTypeScope, SetBool, SetSpecialNone, "autoIndent", u"[no](AutoIndent|ai)", u"オートインデント"},
        {u"ai", SetTypeScope, SetBool, SetSpecialNone, "autoIndent", nullptr, nullptr},
        {u"autoIndentBrace", SetTypeScope, SetBool, SetSpecialNone, "autoIndentBrace", u"[no](autoIndentBrace|aib)", u"autoIndentBrace"},
        {u"aib", SetTypeScope, SetBool, SetSpecialNone, "autoIndentBrace", nullptr, nullptr},
        {u"autoIndentCase", SetTypeScope, SetBool, SetSpecialNone, "autoIndentCase", u"[no](autoIndentCase|aic)", u"autoIndentCase"},
        {u"aic", SetTypeScope, SetBool, SetSpecialNone, "autoIndentCase", nullptr, nullptr},
        {u"autoIndentLabel", SetTypeScope, SetBool, SetSpecialNone, "autoIndentLabel", u"[no](autoIndentLabel|ail)", u"autoIndentLabel"},
        {u"ail", SetTypeScope, SetBool, SetSpecialNone, "autoIndentLabel", nullptr, nullptr},
        {u"autoIndentSharp", SetTypeScope, SetBool, SetSpecialNone, "autoIndentSharp", u"[no](autoIndentSharp|ais)", u"autoIndentSharp"},
        {u"ais", SetTypeScope, SetBool, SetSpecialNone, "autoIndentSharp", nullptr, nullptr},
        {u"autoLength", SetTypeScope, SetBool, SetSpecialAutoLength, "layout", u"[no](AutoLength|al)", u"画面右端で折り返し（レイアウトモード時）"},
        {u"al", SetTypeScope, SetBool, SetSpecialAutoLength, "layout", nullptr, nullptr},
        {u"autoOpenHomeDir", SetGlobal, SetBool, SetSpecialNone, "autoOpenHomeDir", u"[no]autoOpenHomeDir", u"autoOpenHomeDir"},
        {u"autoOpenDirView", SetGlobal, SetBool, SetSpecialNone, "autoOpenDirView", u"[no]autoOpenDirView", u"autoOpenDirView"},
        {u"blockComment", SetTypeScope, SetRuleList, SetSpecialNone, "2", u"(blockComment|bc)[\"[\"<n>\"]\"]=<COLOR>,<begin>,<end>", u"ブロックコメント指定"},
        {u"bc", SetTypeScope, SetRuleList, SetSpecialNone, "2", nullptr, nullptr},
        {u"burasageChars", SetGlobal, SetString, SetSpecialNone, "burasageChars", u"(burasageChars|bsc)=<文字列>", u"burasageChars"},
        {u"bsc", SetGlobal, SetString, SetSpecialNone, "burasageChars", nullptr, nullptr},
        {u"captionFullPath", SetGlobal, SetBool, SetSpecialNone, "captionFullPath", u"[no]captionFullPath", u"captionFullPath"},
        {u"captionCharCode", SetGlobal, SetBool, SetSpecialNone, "captionCharCode", u"[no]captionCharCode", u"captionCharCode"},
        {u"captionNewlineCode", SetGlobal, SetBool, SetSpecialNone, "captionNewlineCode", u"[no]captionNewlineCode", u"captionNewlineCode"},
        {u"captionFNameFirst", SetGlobal, SetBool, SetSpecialNone, "captionFNameFirst", u"[no]captionFNameFirst", u"captionFNameFirst"},
        {u"cmdArgSpcSep", SetGlobal, SetBool, SetSpecialNone, "cmdArgSpcSep", u"[no](cmdArgSpcSep|cass)", u"cmdArgSpcSep"},
        {u"cass", SetGlobal, SetBool, SetSpecialNone, "cmdArgSpcSep", nullptr, nullptr},
        {u"colorChar", SetTypeScope, SetInt, SetSpecialNone, "colorChar", u"colorChar=#<RRGGBB>", u"文字色指定"},
        {u"colorBG", SetTypeScope, SetInt, SetSpecialNone, "colorBG", u"colorBG=#RRGGBB", u"colorBG"},
        {u"colorSelChar", SetTypeScope, SetInt, SetSpecialNone, "colorCharSel", u"colorSelChar=#RRGGBB", u"colorSelChar"},
        {u"colorSelBG", SetTypeScope, SetInt, SetSpecialNone, "colorBGSel", u"colorSelBG=#RRGGBB", u"colorSelBG"},
        {u"colorTab", SetTypeScope, SetInt, SetSpecialNone, "colorTab", u"colorTab=#RRGGBB", u"colorTab"},
        {u"colorZenSpace", SetTypeScope, SetInt, SetSpecialNone, "colorZenSpace", u"colorZenSpace=#RRGGBB", u"colorZenSpace"},
        {u"colorEOF", SetTypeScope, SetInt, SetSpecialNone, "colorEOF", u"colorEOF=#RRGGBB", u"colorEOF"},
        {u"colorNewline", SetTypeScope, SetInt, SetSpecialNone, "colorNewline", u"colorNewline=#RRGGBB", u"colorNewline"},
        {u"colorLayoutNewline", SetTypeScope, SetInt, SetSpecialNone, "colorLayoutNewline", u"colorLayoutNewline=#RRGGBB", u"colorLayoutNewline"},
        {u"colorDblQuote", SetTypeScope, SetInt, SetSpecialNone, "colorDblQuote", u"colorDblQuote=#RRGGBB", u"colorDblQuote"},
        {u"colorSglQuote", SetTypeScope, SetInt, SetSpecialNone, "colorSglQuote", u"colorSglQuote=#RRGGBB", u"colorSglQuote"},
        {u"colorLink", SetTypeScope, SetInt, SetSpecialNone, "colorLink", u"colorLink=#RRGGBB", u"colorLink"},
        {u"colorNumber", SetTypeScope, SetInt, SetSpecialNone, "colorNumber", u"colorNumber=#RRGGBB", u"colorNumber"},
        {u"colorTag", SetTypeScope, SetInt, SetSpecialNone, "colorTag", u"colorTag=#RRGGBB", u"colorTag"},
        {u"colorMatched", SetTypeScope, SetInt, SetSpecialNone, "colorMatched", u"colorMatched=#RRGGBB", u"colorMatched"},
        {u"colorRuler", SetTypeScope, SetInt, SetSpecialNone, "colorRuler", u"colorRuler=#RRGGBB", u"colorRuler"},
        {u"colorLineNum", SetTypeScope, SetInt, SetSpecialNone, "colorLineNum", u"colorLineNum=#RRGGBB", u"colorLineNum"},
        {u"colorLineNumBG", SetTypeScope, SetInt, SetSpecialNone, "colorLineNumBg", u"colorLineNumBG=#RRGGBB", u"colorLineNumBG"},
        {u"colorShIfComment", SetTypeScope, SetInt, SetSpecialNone, "colorShIfComment", u"colorShIfComment=#RRGGBB", u"colorShIfComment"},
        {u"colorDiffMod", SetTypeScope, SetInt, SetSpecialNone, "colorDiffMod", u"colorDiffMod=#RRGGBB", u"colorDiffMod"},
        {u"colorDiffIns", SetTypeScope, SetInt, SetSpecialNone, "colorDiffIns", u"colorDiffIns=#RRGGBB", u"colorDiffIns"},
        {u"colorDiffDel", SetTypeScope, SetInt, SetSpecialNone, "colorDiffDel", u"colorDiffDel=#RRGGBB", u"colorDiffDel"},
        {u"colorCursor", SetTypeScope, SetInt, SetSpecialNone, "colorCursor", u"colorCursor=#RRGGBB", u"colorCursor"},
        {u"colorCursorIME", SetTypeScope, SetInt, SetSpecialNone, "colorCursorIME", u"colorCursor=#RRGGBB", u"IME ON 時文字カーソル色指定"},
        {u"colorCursorChar", SetTypeScope, SetInt, SetSpecialNone, "colorCursorChar", u"colorCursorChar=#RRGGBB", u"colorCursorChar"},
        {u"colorLineCursor", SetTypeScope, SetInt, SetSpecialNone, "colorLineCursor", u"colorLIneCursor=#RRGGBB", u"行カーソル色指定"},
        {u"colorOutlineChar", SetGlobal, SetInt, SetSpecialNone, "outlineCharColor", u"colorOutlineChar=#RRGGBB", u"アウトラインバー文字色"},
        {u"colorOutlineMark", SetGlobal, SetInt, SetSpecialNone, "outlineMarkColor", u"colorOutlineMark=#RRGGBB", u"colorOutlineMark"},
        {u"colorOutlineBG", SetGlobal, SetInt, SetSpecialNone, "outlineBgColor", u"colorOutlineBG=#RRGGBB", u"colorOutlineBG"},
        {u"cursorInsMode", SetGlobal, SetEnum, SetSpecialNone, "cusorInd", u"cursorInsMode=<値>", u"cursorInsMode"},
        {u"cursorRepMode", SetGlobal, SetEnum, SetSpecialNone, "cusorRep", u"cursorRepMode=<値>", u"cursorRepMode"},
        {u"cursorCmdMode", SetGlobal, SetEnum, SetSpecialNone, "cusorCmd", u"cursorCmdMode=<値>", u"cursorCmdMode"},
        {u"difflogdir", SetGlobal, SetEnum, SetSpecialNone, "diffLogDir", u"(difflogdir|dld)=<値>", u"difflogdir"},
        {u"dld", SetGlobal, SetEnum, SetSpecialNone, "diffLogDir", nullptr, nullptr},
        {u"difflogspcdir", SetGlobal, SetString, SetSpecialNone, "diffLogSpcdir", u"difflogspcdir=<文字列>", u"difflogspcdir"},
        {u"editAtDiff", SetGlobal, SetEnum, SetSpecialNone, "editAtDiff", u"(editAtDiff|ead)=<値>", u"editAtDiff"},
        {u"ead", SetGlobal, SetEnum, SetSpecialNone, "editAtDiff", nullptr, nullptr},
        {u"eolKinsokuChars", SetGlobal, SetString, SetSpecialNone, "eolKinsokuChars", u"(eolKinsokuChars|ekc)=<文字列>", u"eolKinsokuChars"},
        {u"ekc", SetGlobal, SetString, SetSpecialNone, "eolKinsokuChars", nullptr, nullptr},
        {u"excmdHistory", SetGlobal, SetBool, SetSpecialNone, "excmdHistory", u"[no]excmdHistory", u"excmdHistory"},
        {u"tolKinsokuChars", SetGlobal, SetString, SetSpecialNone, "tolKinsokuChars", u"(tolKinsokuChars|tkc)=<文字列>", u"tolKinsokuChars"},
        {u"tkc", SetGlobal, SetString, SetSpecialNone, "tolKinsokuChars", nullptr, nullptr},
        {u"dateFormat", SetGlobal, SetString, SetSpecialNone, "dateFormat", u"dateFormat=<文字列>", u"dateFormat"},
        {u"diffIgnTHSpc", SetGlobal, SetBool, SetSpecialNone, "diffIgnHTSpc", u"[no](diffIgnHTSpc|dihts)", u"行頭・行末空白類を無視"},
        {u"dihts", SetGlobal, SetBool, SetSpecialNone, "diffIgnHTSpc", nullptr, nullptr},
        {u"diffIgnSpcChg", SetGlobal, SetBool, SetSpecialNone, "diffIgnSpcChg", u"[no](diffIgnSpcChg|disc)", u"diffIgnSpcChg"},
        {u"disc", SetGlobal, SetBool, SetSpecialNone, "diffIgnSpcChg", nullptr, nullptr},
        {u"diffIgnSpc", SetGlobal, SetBool, SetSpecialNone, "diffIgnSpc", u"[no](diffIgnSpc|dis)", u"diffIgnSpc"},
        {u"dis", SetGlobal, SetBool, SetSpecialNone, "diffIgnSpc", nullptr, nullptr},
        {u"diffLogExt", SetGlobal, SetString, SetSpecialNone, "diffLogExt", u"(diffLogExt|dle)=<文字列>", u"diffLogExt"},
        {u"dle", SetGlobal, SetString, SetSpecialNone, "diffLogExt", nullptr, nullptr},
        {u"EOFatOpen", SetTypeScope, SetBool, SetSpecialNone, "EOFatOpen", u"[no]EOFatOpen", u"EOFatOpen"},
        {u"evalIfdef", SetTypeScope, SetBool, SetSpecialNone, "evalIfdef", u"[no]evalIfdef", u"evalIfdef"},
        {u"fc", SetGlobal, SetInt, SetSpecialNone, "fillColumn", nullptr, nullptr},
        {u"fillColumn", SetGlobal, SetInt, SetSpecialNone, "fillColumn", u"(fillColumn|fc)=<len>", u"文章整形時行長指定"},
        {u"fontSize", SetTypeScope, SetInt, SetSpecialNone, "fontSize", u"(fontSize|fs)=<val>", u"fontSize"},
        {u"fs", SetTypeScope, SetInt, SetSpecialNone, "fontSize", nullptr, nullptr},
        {u"fontFace", SetTypeScope, SetString, SetSpecialNone, "fontFace", u"(fontFace|ff)=<文字列>", u"fontFace"},
        {u"ff", SetTypeScope, SetString, SetSpecialNone, "fontFace", nullptr, nullptr},
        {u"grepCharCode", SetGlobal, SetEnum, SetSpecialNone, "grepCharCode", u"grepCharCode=(SJIS|EUC|JIS|Unicode|UTF-8|Auto)", u"grep 対象ファイル文字コード指定"},
        {u"grepSubdir", SetGlobal, SetBool, SetSpecialNone, "grepSubdir", u"[no]grepSubdir", u"grepSubdir"},
        {u"grepExtList", SetGlobal, SetString, SetSpecialNone, "grepExtList", u"grepExtList=<文字列>", u"grepExtList"},
        {u"highlight", SetTypeScope, SetRuleList, SetSpecialNone, "0", u"(highlight|hl)[\"[\"<n>\"]\"]=<COLOR>,(f|r),(<fileName>|<regexp>)", u"強調表示指定"},
        {u"hl", SetTypeScope, SetRuleList, SetSpecialNone, "0", nullptr, nullptr},
        {u"highlightMatch", SetGlobal, SetBool, SetSpecialNone, "highlightMatchParen", u"[no](highlightMatch|hm)", u"highlightMatch"},
        {u"hm", SetGlobal, SetBool, SetSpecialNone, "highlightMatchParen", nullptr, nullptr},
        {u"htmlTag", SetTypeScope, SetBool, SetSpecialNone, "htmlTag", u"[no]htmlTag", u"htmlTag"},
        {u"ic", SetGlobal, SetBool, SetSpecialNone, "ignorecase", nullptr, nullptr},
        {u"ignorecase", SetGlobal, SetBool, SetSpecialNone, "ignorecase", u"[no](ignorecase|ic)", u"ignorecase"},
        {u"iclower", SetGlobal, SetBool, SetSpecialNone, "iclower", u"[no]iclower", u"iclower"},
        {u"ignoreParenInComment", SetGlobal, SetBool, SetSpecialNone, "ignoreParenInComment", u"[no](ignoreParenInComment|ipoc)", u"対応する括弧へジャンプ時、コメント内を無視"},
        {u"ipic", SetGlobal, SetBool, SetSpecialNone, "ignoreParenInComment", nullptr, nullptr},
        {u"incsearch", SetGlobal, SetBool, SetSpecialNone, "incSearch", u"[no]incsearch", u"incsearch"},
        {u"indentWords", SetTypeScope, SetString, SetSpecialNone, "indentWords", u"(indentWords|iw)=<文字列>", u"indentWords"},
        {u"iw", SetTypeScope, SetString, SetSpecialNone, "indentWords", nullptr, nullptr},
        {u"la", SetTypeScope, SetBool, SetSpecialLayout, "layout", nullptr, nullptr},
        {u"layout", SetTypeScope, SetBool, SetSpecialLayout, "layout", u"[no]la[yout]", u"レイアウト（折り返し)モード"},
        {u"lineComment", SetTypeScope, SetRuleList, SetSpecialNone, "1", u"(lineComment|lc)[\"[\"<n>\"]\"]=<COLOR>,[<column>],<pat>", u"行コメント指定"},
        {u"lc", SetTypeScope, SetRuleList, SetSpecialNone, "1", nullptr, nullptr},
        {u"lineCursor", SetGlobal, SetEnum, SetSpecialNone, "lineCursor", u"lineCursor=(NONE|underline|BGcolor)", u"行カーソル指定"},
        {u"lineLength", SetTypeScope, SetInt, SetSpecialNone, "lineLength", u"(lineLength|ll)=<len>", u"1行（半角）文字数（レイアウトモード、noautoLength 時有効）"},
        {u"lineSpace", SetTypeScope, SetInt, SetSpecialNone, "lineSpace", u"(lineSpace|ls)=<val>%", u"行間（フォントサイズに対するパーセント）指定"},
        {u"ll", SetTypeScope, SetInt, SetSpecialNone, "lineLength", nullptr, nullptr},
        {u"list", SetTypeScope, SetBool, SetSpecialNone, "viewTabZenspcRet", u"[no]list", u"list"},
        {u"ls", SetTypeScope, SetInt, SetSpecialNone, "lineSpace", nullptr, nullptr},
        {u"MDITabs", SetGlobal, SetBool, SetSpecialNone, "MDITabs", u"[no](MDITabs|mt)", u"MDITabs"},
        {u"mt", SetGlobal, SetBool, SetSpecialNone, "MDITabs", nullptr, nullptr},
        {u"MDITabsPos", SetGlobal, SetEnum, SetSpecialNone, "MDITabsPos", u"(MDITabsPos|mtp)=(top|bottom)", u"MDI 管理タブ表示位置指定"},
        {u"mtp", SetGlobal, SetEnum, SetSpecialNone, "MDITabsPos", nullptr, nullptr},
        {u"nu", SetTypeScope, SetBool, SetSpecialNone, "number", nullptr, nullptr},
        {u"number", SetTypeScope, SetBool, SetSpecialNone, "number", u"[no](number|nu)", u"number"},
        {u"openBrowser", SetTypeScope, SetBool, SetSpecialNone, "openBrowser", u"[no]openBrowser", u"openBrowser"},
        {u"outlineBarOpen", SetGlobal, SetEnum, SetSpecialNone, "outlineBarOpen", u"outlineBarOpen=<値>", u"outlineBarOpen"},
        {u"outputBar", SetGlobal, SetBool, SetSpecialNone, "outputViewOrBar", u"[no]outputBar", u"outputBar"},
        {u"outputBarOpen", SetGlobal, SetEnum, SetSpecialNone, "outputBarOpen", u"outputBarOpen=<値>", u"outputBarOpen"},
        {u"outlineImage", SetTypeScope, SetBool, SetSpecialNone, "outlineImage", u"[no](outlineImage|oi)", u"outlineImage"},
        {u"oi", SetTypeScope, SetBool, SetSpecialNone, "outlineImage", nullptr, nullptr},
        {u"outlineSortItems", SetTypeScope, SetBool, SetSpecialNone, "outlineSortItems", u"[no]outlineSortItems", u"outlineSortItems"},
        {u"overwriteCharByChar", SetGlobal, SetBool, SetSpecialNone, "overWriteCharByChar", u"[no]overwriteCharByChar", u"overwriteCharByChar"},
        {u"printSpecify", SetTypeScope, SetEnum, SetSpecialNone, "printSpecify", u"(printSpecify|ps)=<値>", u"printSpecify"},
        {u"ps", SetTypeScope, SetEnum, SetSpecialNone, "printSpecify", nullptr, nullptr},
        {u"printFontSize", SetTypeScope, SetInt, SetSpecialNone, "printFontSize", u"(printFontSize|pfs)=<val>", u"printFontSize"},
        {u"pfs", SetTypeScope, SetInt, SetSpecialNone, "printFontSize", nullptr, nullptr},
        {u"printLineCount", SetTypeScope, SetInt, SetSpecialNone, "printLineCount", u"(printLineCount|plc)=<val>", u"printLineCount"},
        {u"plc", SetTypeScope, SetInt, SetSpecialNone, "printLineCount", nullptr, nullptr},
        {u"printCharCount", SetTypeScope, SetInt, SetSpecialNone, "printCharCount", u"(printCharCount|pcc)=<val>", u"printCharCount"},
        {u"pcc", SetTypeScope, SetInt, SetSpecialNone, "printCharCount", nullptr, nullptr},
        {u"printHeader", SetTypeScope, SetString, SetSpecialNone, "printHeader", u"(printHeader|ph)=<文字列>", u"printHeader"},
        {u"ph", SetTypeScope, SetString, SetSpecialNone, "printHeader", nullptr, nullptr},
        {u"printFooter", SetTypeScope, SetString, SetSpecialNone, "printFooter", u"(printFooter|pf)=<文字列>", u"printFooter"},
        {u"pf", SetTypeScope, SetString, SetSpecialNone, "printFooter", nullptr, nullptr},
        {u"printTopMargin", SetTypeScope, SetInt, SetSpecialNone, "printTopMargin", u"(printTopMargin|ptm)=<val>", u"printTopMargin"},
        {u"ptm", SetTypeScope, SetInt, SetSpecialNone, "printTopMargin", nullptr, nullptr},
        {u"printHdrLines", SetTypeScope, SetInt, SetSpecialNone, "printHdrLines", u"(printHdrLines|phl)=<val>", u"printHdrLines"},
        {u"phl", SetTypeScope, SetInt, SetSpecialNone, "printHdrLines", nullptr, nullptr},
        {u"printBtmMargin", SetTypeScope, SetInt, SetSpecialNone, "printBtmMargin", u"(printBtmMargin|pbm)=<val>", u"printBtmMargin"},
        {u"pbm", SetTypeScope, SetInt, SetSpecialNone, "printBtmMargin", nullptr, nullptr},
        {u"printFtrLines", SetTypeScope, SetInt, SetSpecialNone, "printFtrLines", u"(printFtrLines|pfl)=<val>", u"printFtrLines"},
        {u"pfl", SetTypeScope, SetInt, SetSpecialNone, "printFtrLines", nullptr, nullptr},
        {u"printLineSpace", SetTypeScope, SetInt, SetSpecialNone, "printLineSpace", u"(printLineSpace|pls)=<val>", u"printLineSpace"},
        {u"pls", SetTypeScope, SetInt, SetSpecialNone, "printLineSpace", nullptr, nullptr},
        {u"printLeftMargin", SetTypeScope, SetInt, SetSpecialNone, "printLeftMargin", u"(printLeftMargin|plm)=<val>", u"printLeftMargin"},
        {u"plm", SetTypeScope, SetInt, SetSpecialNone, "printLeftMargin", nullptr, nullptr},
        {u"printRightMargin", SetTypeScope, SetInt, SetSpecialNone, "printRightMargin", u"(printRightMargin|prm)=<val>", u"printRightMargin"},
        {u"prm", SetTypeScope, SetInt, SetSpecialNone, "printRightMargin", nullptr, nullptr},
        {u"printCenterGap", SetTypeScope, SetInt, SetSpecialNone, "printCenterGap", u"(printCenterGap|pcg)=<val>", u"printCenterGap"},
        {u"pcg", SetTypeScope, SetInt, SetSpecialNone, "printCenterGap", nullptr, nullptr},
        {u"printLineNumber", SetTypeScope, SetBool, SetSpecialNone, "printLineNumber", u"[no]printLineNumber", u"printLineNumber"},
        {u"printOri", SetTypeScope, SetEnum, SetSpecialNone, "printOri", u"(printOri|po)=(LANDSCAPE|PORTRAIT)", u"印刷：用紙方向設定（LANDSCAPE:縦、PORTRAIT:横）"},
        {u"po", SetTypeScope, SetEnum, SetSpecialNone, "printOri", nullptr, nullptr},
        {u"prjtype", SetGlobal, SetString, SetSpecialNone, "prjtype", u"prjtype=<文字列>", u"prjtype"},
        {u"ru", SetGlobal, SetBool, SetSpecialNone, "ruler", nullptr, nullptr},
        {u"resetBoxVMode", SetGlobal, SetBool, SetSpecialNone, "resetBoxVModeAfterEdit", u"[no]resetBoxVMode", u"resetBoxVMode"},
        {u"ruler", SetGlobal, SetBool, SetSpecialNone, "ruler", u"[no](ruler|ru)", u"ruler"},
        {u"scrollBeyondEOF", SetGlobal, SetBool, SetSpecialNone, "scrollBeyondEOF", u"[no]scrollBeyondEOF", u"scrollBeyondEOF"},
        {u"showmatch", SetGlobal, SetBool, SetSpecialNone, "showmatch", u"[no](showmatch|sm)", u"showmatch"},
        {u"sm", SetGlobal, SetBool, SetSpecialNone, "showmatch", nullptr, nullptr},
        {u"shortText1", SetTypeScope, SetString, SetSpecialNone, "shortText1", u"shortText1=<文字列>", u"shortText1"},
        {u"shortText2", SetTypeScope, SetString, SetSpecialNone, "shortText2", u"shortText2=<文字列>", u"shortText2"},
        {u"shortText3", SetTypeScope, SetString, SetSpecialNone, "shortText3", u"shortText3=<文字列>", u"shortText3"},
        {u"shortText4", SetTypeScope, SetString, SetSpecialNone, "shortText4", u"shortText4=<文字列>", u"shortText4"},
        {u"shortText5", SetTypeScope, SetString, SetSpecialNone, "shortText5", u"shortText5=<文字列>", u"shortText5"},
        {u"shortText6", SetTypeScope, SetString, SetSpecialNone, "shortText6", u"shortText6=<文字列>", u"shortText6"},
        {u"shortText7", SetTypeScope, SetString, SetSpecialNone, "shortText7", u"shortText7=<文字列>", u"shortText7"},
        {u"shortText8", SetTypeScope, SetString, SetSpecialNone, "shortText8", u"shortText8=<文字列>", u"shortText8"},
        {u"shortText9", SetTypeScope, SetString, SetSpecialNone, "shortText9", u"shortText9=<文字列>", u"shortText9"},
        {u"shortText10", SetTypeScope, SetString, SetSpecialNone, "shortText10", u"shortText10=<文字列>", u"shortText10"},
        {u"shortTextSel1", SetTypeScope, SetString, SetSpecialNone, "shortTextSel1", u"shortTextSel1=<文字列>", u"shortTextSel1"},
        {u"shortTextSel2", SetTypeScope, SetString, SetSpecialNone, "shortTextSel2", u"shortTextSel2=<文字列>", u"shortTextSel2"},
        {u"shortTextSel3", SetTypeScope, SetString, SetSpecialNone, "shortTextSel3", u"shortTextSel3=<文字列>", u"shortTextSel3"},
        {u"shortTextSel4", SetTypeScope, SetString, SetSpecialNone, "shortTextSel4", u"shortTextSel4=<文字列>", u"shortTextSel4"},
        {u"shortTextSel5", SetTypeScope, SetString, SetSpecialNone, "shortTextSel5", u"shortTextSel5=<文字列>", u"shortTextSel5"},
        {u"shortTextSel6", SetTypeScope, SetString, SetSpecialNone, "shortTextSel6", u"shortTextSel6=<文字列>", u"shortTextSel6"},
        {u"shortTextSel7", SetTypeScope, SetString, SetSpecialNone, "shortTextSel7", u"shortTextSel7=<文字列>", u"shortTextSel7"},
        {u"shortTextSel8", SetTypeScope, SetString, SetSpecialNone, "shortTextSel8", u"shortTextSel8=<文字列>", u"shortTextSel8"},
        {u"shortTextSel9", SetTypeScope, SetString, SetSpecialNone, "shortTextSel9", u"shortTextSel9=<文字列>", u"shortTextSel9"},
        {u"shortTextSel10", SetTypeScope, SetString, SetSpecialNone, "shortTextSel10", u"shortTextSel10=<文字列>", u"shortTextSel10"},
        {u"sw", SetGlobal, SetBool, SetSpecialNone, "SWScrollMode", u"sw", u"sw表示モード"},
        {u"tabstop", SetTypeScope, SetInt, SetSpecialNone, "tabWidth", u"(tabstop|ts)=<val>", u"タブ幅指定"},
        {u"ts", SetTypeScope, SetInt, SetSpecialNone, "tabWidth", nullptr, nullptr},
        {u"tagsexe", SetGlobal, SetString, SetSpecialNone, "tagsexe", u"tagsexe=<文字列>", u"tagsexe"},
        {u"tags", SetGlobal, SetString, SetSpecialNone, "tags", u"tags=<文字列>", u"tags"},
        {u"type", SetPseudo, SetType, SetSpecialNone, "type", u"type=<TYPE>", u"設定タイプ、拡張子指定"},
        {u"undoUnit", SetGlobal, SetEnum, SetSpecialNone, "insUndoUnit", u"undoUnit=<値>", u"undoUnit"},
        {u"vi", SetGlobal, SetBool, SetSpecialNone, "vi", u"[no]vi", u"vi"},
        {u"wikiLinkTag", SetGlobal, SetString, SetSpecialNone, "wikiLinkTag", u"(wikiLinkTag|wlt)=<文字列>", u"wikiLinkTag"},
        {u"wlt", SetGlobal, SetString, SetSpecialNone, "wikiLinkTag", nullptr, nullptr},
        {u"wikiLinkExt", SetGlobal, SetString, SetSpecialNone, "wikiLinkExt", u"(wikiLinkExt|wle)=<文字列>", u"wikiLinkExt"},
        {u"wle", SetGlobal, SetString, SetSpecialNone, "wikiLinkExt", nullptr, nullptr},
        {u"wrapScan", SetGlobal, SetBool, SetSpecialWrapScan, "wrapScan2", u"[no](wrapScan|ws)", u"文書最後・最初まで検索した場合にループするかどうか"},
        {u"ws", SetGlobal, SetBool, SetSpecialWrapScan, "wrapScan2", nullptr, nullptr},
        {nullptr, 0, 0, 0, nullptr, nullptr, nullptr},
    };
    // clang-format on
    return table;
}

// Letter case is ignored and aliases are rows of their own: "TS" gives the row ts, "tabstop"
// another one, and both write tabWidth. An unknown name gives null.
const CViEngine::SSetOptionEntry *CViEngine::findSetOption(const QString &name)
{
    for (const SSetOptionEntry *e = setOptionTable(); e->name; ++e)
        if (QString::fromUtf16(e->name).compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

// The three lists are filled in step, so entry n of each belongs to the same option; a null
// description becomes an empty string to keep them so. They are appended to, not cleared. Aliases
// are skipped, and boolsOnly narrows the rows to those that can take a "no" in front.
void CViEngine::collectSetOptionRows(bool boolsOnly, QStringList &names, QStringList &syntaxes,
                                     QStringList &descriptions)
{
    for (const SSetOptionEntry *e = setOptionTable(); e->name; ++e) {
        if (!e->syntax || (boolsOnly && e->kind != SetBool))
            continue;
        names << QString::fromUtf16(e->name);
        syntaxes << QString::fromUtf16(e->syntax);
        descriptions << (e->description ? QString::fromUtf16(e->description) : QString());
    }
}

namespace {

// The main row of an option (aliases carry no syntax text; their main row
// is the first row with the same setting, scope and kind that has one).
bool isAliasRow(const CViEngine::SSetOptionEntry *e)
{
    return e->syntax == nullptr;
}

// The result is an index into the array that matches the row's scope and kind, so it must be used
// with that array alone. Pseudo rows fall through to the second switch, match no case there and
// give -1.
int settingIndex(const CViEngine::SSetOptionEntry *e)
{
    const QString s = QString::fromLatin1(e->setting);
    if (e->scope == SetGlobal) {
        switch (e->kind) {
        case SetBool:
            // wrapScan is typed as a bool but kept as an enumeration, so its index counts in
            // enums.
            return e->special == SetSpecialWrapScan ? CGlobalSettings::enumIndex(s) : CGlobalSettings::boolIndex(s);
        case SetInt:
            return CGlobalSettings::intIndex(s);
        case SetString:
            return CGlobalSettings::stringIndex(s);
        case SetEnum:
            return CGlobalSettings::enumIndex(s);
        default:
            return -1;
        }
    }
    switch (e->kind) {
    case SetBool:
        // Both special bools of a type map to the one layout enumeration. Their index belongs to
        // enums, and callers have to test special before they rely on bools.
        return e->special ? TE::layout : CTypeSettings::boolIndex(s);
    case SetInt:
        return CTypeSettings::intIndex(s);
    case SetString:
        return CTypeSettings::stringIndex(s);
    case SetEnum:
        return CTypeSettings::enumIndex(s);
    case SetRuleList:
        return s.toInt();
    default:
        return -1;
    }
}

// The layout enumeration of a type: noLayout, layoutLength, layoutFitWidth.
enum { NoLayout = 0, SetLayoutLength = 1, SetLayoutFitWidth = 2 };

}  // namespace

// Writes the line of one global option into out, or returns false with out untouched for another
// scope, an alias or a negative index. That lets callers run it over the whole table and keep the
// lines it accepts.
bool CViEngine::formatGlobalOption(const SSetOptionEntry *e, QString &out, const CGlobalSettings &gs)
{
    if (e->scope != SetGlobal || isAliasRow(e))
        return false;
    const QString name = QString::fromUtf16(e->name);
    const int i = settingIndex(e);
    if (i < 0)
        return false;
    switch (e->kind) {
    case SetBool: {
        // The stored value has three states where the listing has two: 2 stops at the end of the
        // text, 0 wraps and 1 asks first, so 0 and 1 are both shown as on.
        const bool on = e->special == SetSpecialWrapScan ? gs.enums[i] != 2 : gs.bools[i] != 0;
        // Two blanks stand in for "no", so the names line up: "  ruler" above "noruler".
        out = (on ? QStringLiteral("  ") : QStringLiteral("no")) + name;
        return true;
    }
    case SetInt:
        out = QStringLiteral("%1=%2").arg(name).arg(gs.ints[i]);
        return true;
    case SetString:
        out = name + QChar(u'=') + gs.strings[i];
        return true;
    case SetEnum:
        out = name + QChar(u'=') + gs.enumValueName(i);
        return true;
    default:
        return false;
    }
}

// The counterpart of formatGlobalOption for a file type; here too false leaves out untouched.
// element picks one rule of a rule list and is ignored for other kinds.
bool CViEngine::formatTypeOption(const SSetOptionEntry *e, QString &out, const CTypeSettings &ts, int element)
{
    if (e->scope != SetTypeScope || isAliasRow(e))
        return false;
    const QString name = QString::fromUtf16(e->name);
    const int i = settingIndex(e);
    if (i < 0)
        return false;
    switch (e->kind) {
    case SetBool: {
        // For layout and autoLength i counts in enums, so this value does not stand for them and
        // is replaced below. With the enumeration at 2 both are listed as on, at 1 layout alone,
        // at 0 neither.
        bool on = ts.bools[i] != 0;
        if (e->special == SetSpecialLayout)
            on = ts.enums[TE::layout] != NoLayout;
        else if (e->special == SetSpecialAutoLength)
            on = ts.enums[TE::layout] == SetLayoutFitWidth;
        out = (on ? QStringLiteral("  ") : QStringLiteral("no")) + name;
        return true;
    }
    case SetInt: {
        const int v = ts.ints[i];
        // Colours have no kind of their own; the listed name tells them from sizes and margins. A
        // colour option added under another prefix would be printed as a decimal number.
        if (name.startsWith(QLatin1String("color"))) {
            // The cast turns negative values into large ones, so -1 is listed as 0xffffffff. Such
            // values do not fit six digits and are printed raw, in the form the 0x branch of
            // setOptions reads back.
            if (quint32(v) > 0xFFFFFFu) {
                out = QStringLiteral("%1=0x%2").arg(name).arg(quint32(v), 0, 16);
            } else {
                // Red sits in the lowest byte of the stored value and blue in the third, so
                // 0x996633 is printed as #336699.
                out = QString::asprintf(
                    "%s=#%02x%02x%02x", name.toLatin1().constData(), v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
                QString css;
                if (colorNameOf(quint32(v), css))
                    out += QStringLiteral(" (") + css + QChar(u')');
            }
        } else {
            out = QStringLiteral("%1=%2").arg(name).arg(v);
            if (name == QLatin1String("lineSpace"))
                out += QChar(u'%');
        }
        return true;
    }
    case SetString:
        out = name + QChar(u'=') + ts.strings[i];
        return true;
    case SetEnum:
        out = name + QChar(u'=') + ts.enumValueName(i);
        return true;
    case SetRuleList: {
        const auto &list = ts.ruleLists[i];
        // An index past the end, an empty slot and a rule without text all give false. A skipped
        // slot keeps its number, so the printed index is the one to type in name[n].
        if (element < 0 || element >= int(list.size()) || !list[size_t(element)]
            || list[size_t(element)]->ruleText.isEmpty())
            return false;
        out = QStringLiteral("%1[%2]=%3").arg(name).arg(element).arg(list[size_t(element)]->ruleText);
        return true;
    }
    default:
        return false;
    }
}

// The order is the type's name, the global options, the type's options, then the directory
// aliases. With given set, as :typeset does, the global options are left out and given is listed
// in place of the view's type.
void CViEngine::collectOptionLines(QStringList &lines, CTypeSettings *given)
{
    CTypeSettings *ts = given ? given : typeSettings();
    if (ts)
        lines << QStringLiteral("type=") + ts->name;
    QString text;
    // Global lines come from the engine's own settings object and not from the instance gstring
    // can fall back to, so an engine without one lists none.
    if (!given && settings)
        for (const SSetOptionEntry *e = setOptionTable(); e->name; ++e)
            if (formatGlobalOption(e, text, *settings))
                lines << text;
    if (ts) {
        for (const SSetOptionEntry *e = setOptionTable(); e->name; ++e) {
            if (e->kind == SetRuleList && !isAliasRow(e)) {
                // One line per rule. The index needs no test here, because the rule list rows hold
                // fixed numbers from 0 to 2.
                for (int k = 0; k < int(ts->ruleLists[settingIndex(e)].size()); ++k)
                    if (formatTypeOption(e, text, *ts, k))
                        lines << text;
            } else if (formatTypeOption(e, text, *ts, 0)) {
                lines << text;
            }
        }
        lines << QStringLiteral("~=") + gstring(GS::homeDir);
        lines << QStringLiteral("~zns=") + gstring(GS::zunoScriptDir);
        // The two-argument form of arg fills both places at once, so a percent sign in an alias
        // name is not taken for a place marker.
        if (settings)
            for (const auto &[k, v] : settings->dirAlias)
                lines << QStringLiteral("~%1=%2").arg(k, v);
    }
}

// The title line tells which command the listing belongs to, with the type's name for :typeset.
// GB::outputViewOrBar chooses the separator: tabs when it is on, otherwise one option per line.
void CViEngine::printOptionListing(CTypeSettings *given)
{
    QStringList lines;
    collectOptionLines(lines, given);
    QString out = given ? QStringLiteral("\r\n:typeset %1\r\n").arg(given->name) : QStringLiteral("\r\n:set\r\n");
    if (gbool(GB::outputViewOrBar))
        out += lines.join(QChar(u'\t')) + QStringLiteral("\t\r\n");
    else
        out += lines.join(QChar(u'\n')) + QStringLiteral("\n\n");
    printToOutput(out);
}

// Works in stages that each return once they have dealt with the argument: listings, directory
// aliases, pseudo rows, global options, type options. A stage that refuses a value returns before
// it writes, so the old value stays. given is the type named by :typeset; it is null for :set,
// where the view's type is used.
void CViEngine::setOptions(SExCommandArgs &a, CTypeSettings *given)
{
    // Trailing blanks go first because later tests look at the last character, for the star of a
    // filter and the bracket of an index. They are lost from the end of a value too.
    QString arg = a.argument();
    while (!arg.isEmpty() && arg.back().isSpace())
        arg.chop(1);
    CTypeSettings *viewType = typeSettings();
    // 1. The full listing.
    if (arg.isEmpty()) {
        printOptionListing(given);
        return;
    }
    // 2. A filtered listing.
    if (arg.endsWith(QChar(u'*')) && !arg.contains(QChar(u'='))) {
        // An equals sign rules the filter out, so a value may end in a star: "grepExtList=*.*" is
        // an assignment, "grep*" a filter.
        QStringList texts;
        if (arg.startsWith(QChar(u'~'))) {
            // "~do*" loses its tilde and star and leaves "do"; "~*" leaves an empty prefix, which
            // matches every alias. The ~ and ~zns lines are printed whatever the prefix is.
            const QString prefix = arg.mid(1).chopped(1);
            QString out = QStringLiteral("~=%1\n~zns=%2\n").arg(gstring(GS::homeDir), gstring(GS::zunoScriptDir));
            if (settings)
                for (const auto &[k, v] : settings->dirAlias)
                    if (k.startsWith(prefix))
                        out += QStringLiteral("~%1=%2\n").arg(k, v);
            printToOutput(out);
            return;
        }
        // A lone star is kept as the prefix. No option name begins with one, so it lists nothing,
        // where an empty prefix would match the whole table.
        const QString prefix = arg == QLatin1String("*") ? arg : arg.chopped(1);
        CTypeSettings *ts = given ? given : viewType;
        QString text;
        for (const SSetOptionEntry *e = setOptionTable(); e->name; ++e) {
            // Alias rows can pass this test but are refused by the format methods: "tab*" lists
            // tabstop, while "ts*" meets just the alias and gives no line.
            if (!QString::fromUtf16(e->name).startsWith(prefix, Qt::CaseInsensitive))
                continue;
            if (!given && settings && formatGlobalOption(e, text, *settings))
                texts << text;
            if (ts && e->kind == SetRuleList && !isAliasRow(e)) {
                for (int k = 0; k < int(ts->ruleLists[settingIndex(e)].size()); ++k)
                    if (formatTypeOption(e, text, *ts, k))
                        texts << text;
            } else if (ts && formatTypeOption(e, text, *ts, 0)) {
                texts << text;
            }
        }
        if (gbool(GB::outputViewOrBar))
            printToOutput(texts.join(QChar(u'\t')) + QStringLiteral("\t\n"));
        else
            printToOutput(texts.join(QChar(u'\n')) + QStringLiteral("\n\n"));
        return;
    }
    // 3. "no", the name and the value.
    bool no = false;
    // "noai" becomes ai with the flag set; the flag acts on bools alone. No name in the table
    // begins with "no", and one added with such a name could not be typed in lower case.
    if (arg.startsWith(QLatin1String("no"))) {
        no = true;
        arg.remove(0, 2);
    }
    // The split is at the first equals sign, so a value may hold more of them: "tags=a=b" gives
    // the name tags and the value a=b.
    const int eq = int(arg.indexOf(QChar(u'=')));
    QString name = eq < 0 ? arg : arg.left(eq);
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    // An empty value still counts as given: "tags=" stores an empty string, while "tags" prints
    // the current one.
    const bool hasValue = eq >= 0;
    QString value = hasValue ? arg.mid(eq + 1) : QString();
    while (!value.isEmpty() && (value.front() == QChar(u' ') || value.front() == QChar(u'\t')))
        value.remove(0, 1);
    // 4. Directory aliases.
    if (name.startsWith(QChar(u'~'))) {
        const QString alias = name.mid(1);
        if (!hasValue) {
            // v stays empty for an unknown alias, which is then printed with nothing behind the
            // equals sign. The count test is needed because at throws for a missing key.
            QString v;
            if (alias.isEmpty())
                v = gstring(GS::homeDir);
            else if (alias == QLatin1String("zns"))
                v = gstring(GS::zunoScriptDir);
            else if (settings && settings->dirAlias.count(alias))
                v = settings->dirAlias.at(alias);
            printToOutput(name + QChar(u'=') + v + QChar(u'\n'));
            return;
        }
        // Reads can fall back to the program's instance, but a change needs the engine's own
        // settings object.
        if (!settings)
            return;
        // The conditional binds looser than &&: an empty alias asks for homeDir, and otherwise
        // zunoScriptDir is asked for when the alias is zns.
        if (alias.isEmpty() ? !settingChangeAllowed(QStringLiteral("homeDir"))
                            : alias == QLatin1String("zns") && !settingChangeAllowed(QStringLiteral("zunoScriptDir")))
            return;
        // A dot is replaced by the directory it stands for at this moment, the view's if there is
        // one and the process's otherwise, so the alias does not follow later changes of
        // directory.
        if (value == QLatin1String("."))
            value = a.view ? a.view->currentDirectory() : QDir::currentPath();
        // Done after the dot is replaced, so that path gets forward slashes too. An empty value
        // then removes an ordinary alias, but is stored as it is for ~ and ~zns.
        value.replace(QChar(u'\\'), QChar(u'/'));
        if (alias.isEmpty())
            settings->strings[GS::homeDir] = value;
        else if (alias == QLatin1String("zns"))
            settings->strings[GS::zunoScriptDir] = value;
        else if (value.isEmpty())
            settings->dirAlias.erase(alias);
        else
            settings->dirAlias[alias] = value;
        if (a.view)
            a.view->settingsChanged(nullptr, false);
        return;
    }
    // 5. An element index: "name[n]" or "name[]" (append).
    int element = 0;
    bool append = false;
    if (name.endsWith(QChar(u']'))) {
        // The search starts at the second character so that something is left for the name; "[3]"
        // keeps its brackets and fails the lookup below.
        const int open = int(name.indexOf(QChar(u'['), 1));
        if (open > 0) {
            // For "hl[12]" open is 2 and the size 6, so two characters are taken. Empty brackets
            // ask for an append, and text that is no number gives 0. Without brackets element is 0
            // as well, so "hl=" writes the first rule.
            const QString inside = name.mid(open + 1, name.size() - open - 2);
            append = inside.isEmpty();
            element = inside.toInt();
            name = name.left(open);
        }
    }
    // 6. The row.
    const SSetOptionEntry *e = findSetOption(name);
    if (!e) {
        message = QStringLiteral("不正な :set オプションです。（:set [Space] Ctrl+L でオプション一覧表示）");
        return;
    }
    if (e->kind == SetAll) {
        // The null drops given, so "all" after :typeset prints the global options and the view's
        // type.
        printOptionListing(nullptr);
        return;
    }
    if (e->kind == SetType) {
        // setDocumentType is called inside the condition, so the order of the tests matters: a
        // missing view, view core or value stops before it and no type is switched. The message
        // box appears when the call itself returns false; other outcomes with a view redraw.
        if (a.view && a.view->viewCore() && hasValue && !a.view->setDocumentType(value))
            a.view->messageBox(
                QStringLiteral("'%1' タイプは定義されていません。\r\n:typemap %1=%1 で定義してください。").arg(value));
        else if (a.view)
            a.view->redraw();
        return;
    }
    const int i = settingIndex(e);
    if (i < 0)
        return;
    // 7. A global option.
    if (e->scope == SetGlobal) {
        // The row's scope decides, not the command: a global option after :typeset changes the
        // global setting, and the named type plays no part.
        if (!settings)
            return;
        CGlobalSettings &gs = *settings;
        QString text;
        // A bare name prints the value, except for a bool, where it is the change itself: "ruler"
        // switches on, "noruler" off.
        if (e->kind != SetBool && !hasValue) {
            if (formatGlobalOption(e, text, gs))
                printToOutput(text + QChar(u'\n'));
            return;
        }
        // The checks take the setting's own name from the row, so an alias is judged like its main
        // name. They stand before the switch, so a refusal leaves the old value and the view
        // untouched.
        if (!settingChangeAllowed(QLatin1String(e->setting))
            || !namedFilesAllowed(filesReadBySetting(QLatin1String(e->setting), value)))
            return;
        switch (e->kind) {
        case SetBool:
            // State 1, which asks before wrapping, cannot be chosen by this option; either form of
            // wrapScan replaces it.
            if (e->special == SetSpecialWrapScan) {
                gs.enums[i] = no ? 2 : 0;  // noWrapScan or wrapScan
            } else {
                gs.bools[i] = no ? 0 : 1;
                // ignorecase and iclower exclude each other: switching one on clears the other.
                // Switching one off leaves the other alone, so both may be off.
                if (!no && i == GB::ignorecase)
                    gs.bools[GB::iclower] = 0;
                if (!no && i == GB::iclower)
                    gs.bools[GB::ignorecase] = 0;
            }
            break;
        case SetInt: {
            // Takes the leading digits and drops the rest, so "80x" gives 80. Without a leading
            // digit the text is empty and toInt gives 0.
            const int v = value
                              .left(int(std::find_if(value.begin(), value.end(), [](QChar c) { return !c.isDigit(); })
                                        - value.begin()))
                              .toInt();
            // Tested before the write, so "fc=5" prints the limits and keeps the old length; 10
            // and 1000 themselves are accepted.
            if (i == GI::fillColumn && (v < 10 || v > 1000)) {
                printToOutput(QStringLiteral("1行（半角）文字数は 10～1000 を指定してください。\n"));
                return;
            }
            gs.ints[i] = v;
            break;
        }
        case SetString:
            gs.strings[i] = value;
            break;
        case SetEnum:
            gs.setEnumByValueName(i, value);
            break;
        default:
            return;
        }
        // Refused values have returned from inside the switch, so the view is told once, after the
        // write. The null type marks a global change, where a type option passes its type.
        if (a.view) {
            a.view->settingsChanged(nullptr, false);
            a.view->redraw();
        }
        return;
    }
    // 8. A type option.
    CTypeSettings *ts = given ? given : viewType;
    if (!ts)
        return;
    QString text;
    // As for global options, but a rule list prints all its rules with their numbers. An index
    // typed with the name makes no difference here: "highlight[2]" lists the same rules as
    // "highlight".
    if (e->kind != SetBool && !hasValue) {
        if (e->kind == SetRuleList) {
            QString out;
            for (int k = 0; k < int(ts->ruleLists[i].size()); ++k)
                if (formatTypeOption(e, text, *ts, k))
                    out += text + QChar(u'\n');
            printToOutput(out);
        } else if (formatTypeOption(e, text, *ts, 0)) {
            printToOutput(text + QChar(u'\n'));
        }
        return;
    }
    if (!settingChangeAllowed(QLatin1String(e->setting)))
        return;
    // A highlight rule's keyword file is read at once and by the completion.
    const QString keywordFile = e->kind == SetRuleList && i == 0 ? keywordFileOfRule(value) : QString();
    // Asked before makeStgItem is called, so a rule whose keyword file is refused is not even
    // built. List 0 is highlight; other options leave the name empty and skip the second question.
    if (!namedFilesAllowed(filesReadBySetting(QLatin1String(e->setting), value))
        || (!keywordFile.isEmpty() && !namedFilesAllowed({keywordFile})))
        return;
    // Set when a change moves the places where lines break, as layout, autoLength, lineLength and
    // tabstop do. It reaches the view through settingsChanged at the end.
    bool relayout = false;
    switch (e->kind) {
    case SetBool:
        // layout and autoLength write the same enumeration, so the later command wins: "la" gives
        // 1, a fixed length, "al" gives 2, the window's width, and "no" before either gives 0.
        if (e->special == SetSpecialLayout) {
            ts->enums[TE::layout] = no ? NoLayout : SetLayoutLength;
            relayout = true;
        } else if (e->special == SetSpecialAutoLength) {
            ts->enums[TE::layout] = no ? NoLayout : SetLayoutFitWidth;
            relayout = true;
        } else {
            ts->bools[i] = no ? 0 : 1;
        }
        break;
    case SetInt: {
        // Wider than int, so 0xffffffff is held as 4294967295 for the limit tests. Narrowed to int
        // below it becomes -1, which the listing prints as 0xffffffff again.
        qint64 v = 0;
        if (value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            // The 0x form is the stored value itself, with red in the lowest byte: pure red is
            // 0x0000ff here and #ff0000 in the other form.
            v = value.mid(2).toLongLong(nullptr, 16);
        } else if (value.startsWith(QChar(u'#'))) {
            // Six digits are taken, so a colour name the listing printed behind them is ignored.
            // Red and blue then change places: #336699 becomes 0x996633.
            const uint rgb = value.mid(1, 6).toUInt(nullptr, 16);
            v = qint64(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        } else {
            // Names are compared without regard to case and tried before a plain number. isName is
            // needed beside the value, because 0 is itself a colour, black.
            uint32_t named = 0;
            bool isName = false;
            for (int k = 0; k < COLOR_NAME_COUNT; ++k)
                if (value.compare(QLatin1String(colorNameTable[k].name), Qt::CaseInsensitive) == 0) {
                    named = colorNameTable[k].value;
                    isName = true;
                    break;
                }
            // Text that is neither a colour name nor a whole number becomes 0. For "ts=abc" the
            // limits below then refuse it, as tab widths start at 1.
            v = isName ? qint64(named) : qint64(value.toInt());
        }
        struct SLimit {
            int index;
            int lo, hi;
            const char16_t *text;
        };
        // Rows are found by setting index, so "ts=0" and "tabstop=0" are refused alike. Both
        // bounds are allowed values, and the test returns before the write.
        static const SLimit limits[] = {
            {TI::fontSize, 1, 99, u"フォントサイズは 1～99 を指定してください。\n"},
            {TI::lineSpace, 0, 100, u"行間は 0～100% を指定してください。\n"},
            {TI::tabWidth, 1, 99, u"タブ幅は 1～99 を指定してください。\n"},
            {TI::lineLength, 4, 1000, u"1行（半角）文字数は 4～1000 を指定してください。\n"},
        };
        for (const SLimit &l : limits)
            if (l.index == i && (v < l.lo || v > l.hi)) {
                printToOutput(QString::fromUtf16(l.text));
                return;
            }
        ts->ints[i] = int(v);
        // A line length has a meaning in the fixed-length layout, so giving one selects that
        // layout, even from no layout or from window width.
        if (i == TI::lineLength) {
            ts->enums[TE::layout] = SetLayoutLength;
            relayout = true;
        }
        if (i == TI::tabWidth)
            relayout = true;
        break;
    }
    case SetString:
        ts->strings[i] = value;
        break;
    case SetRuleList: {
        auto &list = ts->ruleLists[i];
        // The rule is built before the list is touched: when makeStgItem gives null, the old rule
        // stays in place and the view is not told.
        std::unique_ptr<CStgText> rule = makeStgItem(i, value);
        if (!rule)
            return;
        // With two rules, numbers 0 and 1, "hl[1]=" replaces the second, while "hl[]=" and
        // "hl[5]=" both add a third under number 2, so no gap arises. The list takes over the rule
        // either way.
        if (append || element >= int(list.size()))
            list.push_back(std::move(rule));  // beyond the end: appended
        else
            list[size_t(element)] = std::move(rule);
        break;
    }
    case SetEnum:
        ts->setEnumByValueName(i, value);
        break;
    default:
        return;
    }
    // ts goes along because :typeset may have changed a type other than the view's own.
    if (a.view) {
        a.view->settingsChanged(ts, relayout);
        a.view->redraw();
    }
}

// The null type makes setOptions work on the global options and the type of the view.
void CViEngine::exSet(CViEngine *vi, SExCommandArgs *a)
{
    vi->setOptions(*a, nullptr);
}

// Splits "cpp ts=4" into the type name and the rest, then runs the rest through setOptions with
// that type. With nothing behind the name the rest is empty, which gives the listing of that type.
void CViEngine::exTypeset(CViEngine *vi, SExCommandArgs *a)
{
    const QChar *p = a->argBegin, *end = a->argEnd;
    const QChar *w = p;
    // Leading blanks are not skipped, so an argument that begins with one counts as having no
    // type.
    while (p < end && *p != QChar(u' ') && *p != QChar(u'\t') && *p != QChar(u'\n') && *p != QChar(u'\r'))
        ++p;
    const QString type(w, int(p - w));
    if (type.isEmpty()) {
        vi->message = QStringLiteral("type を指定してください。（:t[ype]set <type> [<arg>]）");
        return;
    }
    // Types are looked up through the view, so without a view the command ends here, as it does
    // when the name yields no type.
    CTypeSettings *ts = a->view ? a->view->typeSettingsByName(type) : nullptr;
    if (!ts)
        return;
    // setOptions itself trims just the end of its argument, so a blank left here could become part
    // of the option name.
    while (p < end && (*p == QChar(u' ') || *p == QChar(u'\t')))
        ++p;
    // A copy, so the caller's arguments keep their start, while the view and the end of the text
    // carry over.
    SExCommandArgs rest = *a;
    rest.argBegin = p;
    vi->setOptions(rest, ts);
}
