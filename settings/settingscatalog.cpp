// Builds the settings catalogue: kinds and table indexes from the settings
// tables, value labels and ranges from the lists below.

#include "settings/settingscatalog.h"

#include "settings/globalsettings.h"
#include "settings/settingscatalog_data.h"
#include "settings/typesettings.h"

#include <QHash>
#include <QSet>

namespace {

// Turns the flat list catalogueSource into the catalogue of settings that callers search and
// index. build() walks the list once, in order, and makes one item of each entry: headings get
// section numbers, and settings get a kind and table index from resolve(), then labels and ranges
// from the lists here. settingsCatalogue() keeps the result for the rest of the run, and the index
// functions return positions in that vector. The last two functions translate between two case
// flags and the single three-way value that the catalogue shows for them.
struct SRange {
    const char *name;
    // A range takes effect only when the name is also in kPlainInts, because build() looks it up
    // for KindInt items alone.
    int32_t minimum, maximum;
};

// clang-format off
const SRange kRanges[] = {
    {"checkReleaseFreq", 0, 10}, {"delayedReadSize", 0, 100}, {"bufferUnitSize", 1, 100},
    {"autoSaveInterval", 0, 1440}, {"nFilePos", 0, 100}, {"nMRUFile", 10, 100}, {"fnameAbbrevLength", 0, 255},
    {"outlineBarWidth", 1, 70}, {"wibWidth", 20, 100}, {"ToDoViewHeight", 0, 100}, {"MDITabMaxPath", 10, 100},
    {"diffSplitRatio", 10, 90}, {"visualizeShadowLength", 0, 100}, {"visualizeConstSpring", 1, 1000},
    {"visualizeConstReflection", 1, 1000000}, {"lineSpace", 0, 1000}, {"tabWidth", 2, 100},
    {"lineLength", 2, 30000}, {"maxLineLength", 1, 1024}, {"printLineSpace", 0, 1000},
};

// The labels stand in value order in one comma-separated string, which build() passes on whole. A
// label therefore cannot contain a plain comma; dblColonToAutoNum has a full-width one inside its
// first label.
struct SLabels {
    const char *name;
    const char16_t *labels;
};

// Booleans with labels of their own (off, on) and enumerations labelled here.
const SLabels kLabels[] = {
    {"cmdArgSpcSep", u"パスの一部とみなす,コマンド引数区切り文字とみなす"},
    {"exitAtQCmd", u"Zuno 終了しない,Zuno 終了"},
    {"exitQcmdIgnDirView", u"ディレクトリビュー有効,ディレクトリビューを無視"},
    {"ASCII_LF_SJIS", u"EUCとみなす,SJISとみなす"},
    {"confirmReload", u"編集済みの場合のみ確認,常に確認"},
    {"MDITabsMultiRows", u"1段,多段"},
    {"resetBoxVModeAfterEdit", u"そのまま,モード解除"},
    {"boxPasteObeyBoxMode", u"BOXモードでペースト,BOX選択モードに従う"},
    {"clearSelectEnterPressed", u"改行に置換,選択解除"},
    {"blsGenAscent", u"高→低,低→高"},
    {"overWriteCharByChar", u"文字幅をあわせる,文字ごとに上書き"},
    {"regexpViParen", u"グループ化指定、'\\\\(' が '(' にマッチ,'(' にマッチ"},
    {"grepCurDir", u"前回,カレント"},
    {"dblColonToAutoNum", u"'<，'> 自動入力,行番号自動入力"},
    {"outputViewOrBar", u"ビュー,バー"},
    {"closeDupDirview", u"通常移動,既存ビューをアクティブ"},
    {"tagsJumpListDef", u"順にジャンプ,一覧をアウトプットに表示"},
    {"pathSepSlash", u"\\\\ ,/"},
    {"cppForLongScope", u"for文ブロック内のみ,for文以降も有効"},
    {"stringEscBackslash", u"エスケープ文字とみなさない,エスケープ文字とみなす"},
    // enumerations
    {"editAtDiff", u"比較を解除,再比較,差分を更新"},
    {"diffLogDir", u"カレント,サブディレクトリ,指定ディレクトリ"},
    {"lineCursor", u"なし,アンダーライン,背景色"},
    {"cursorScroll", u"一緒に移動,その場にとどまる,相対位置を保つ"},
    {"outlineBarOpen", u"開く,閉じる,前回終了時の状態"},
    {"outputBarOpen", u"開く,閉じる,前回終了時の状態"},
    {"insUndoUnit", u"挿入全体,行,文字"},
    {"repStr", u"そのまま,エスケープ文字を置換,式を評価"},
    {"joinSpace", u"しない,前後両方が半角文字の場合,前後どちらかが半角文字の場合,常に"},
    {"startWinPos", u"デフォルト,保存位置,前回終了時"},
    {"startWinWidth", u"デフォルト,保存サイズ,前回終了時,最大"},
    {"startWinHeight", u"デフォルト,保存サイズ,前回終了時,最大"},
    {"dispMarkChar", u"表示しない,英字マークのみ,全て"},
    {"diffViewPosition", u"比較元のみ,比較元を左,比較元を右,比較元を上,比較元を下,2ペイン"},
    {"wrapScan2", u"する,確認,しない"},
    {"outlineBarWdAtStart", u"指定幅,保存幅,前回終了時"},
    {"MDITabsInsPos", u"最初,最後,選択タブ左,選択タブ右,タイトル順,フルパス順"},
    {"MDITabsStyle", u"スタイル1,スタイル2,スタイル3"},
    {"diffBlockAutoDiff", u"しない,文字単位,単語単位"},
    {"warnMemAcOp", u"しない,局所変数と引数,全て"},
    {"diffLogUpdate", u"作成しない,常に作成,コメントがある場合"},
    {"printOri", u"横,縦"},
    {"printSpecify", u"フォントサイズ,行数,桁数"},
    {"layout", u"折り返さない,指定桁で折り返す,ウィンドウ幅で折り返す"},
};

// Plain integers (every other integer setting in the catalogue is a colour).
const char *const kPlainInts[] = {
    "fillColumn", "stgInitDispLevel", "MDITabMaxPath", "olimgMaxLine", "delayedReadSize", "bufferUnitSize",
    "diffSplitRatio", "autoSaveInterval", "outlineBarWidth", "wibWidth", "checkReleaseFreq", "nMRUFile",
    "ToDoViewHeight", "nFilePos", "fnameAbbrevLength", "visualizeConstSpring", "visualizeConstReflection",
    "visualizeDirDist0", "visualizeShadowLength", "lexEditTipDelay", "lexEditTipShowDuration",
    "fontSize", "lineSpace", "tabWidth", "lineLength", "maxLineLength", "CSVAutoReductionRecLimit",
    "printTopMargin", "printHdrLines", "printBtmMargin", "printFtrLines", "printFontSize", "printLineCount",
    "printCharCount", "printLineSpace", "printLeftMargin", "printRightMargin", "printCenterGap",
};
const char *const kFonts[] = {"fontFace", "printJFontFace", "printEFontFace"};
// A string setting found in none of the font, folder and file lists becomes KindText.
const char *const kFolders[] = {"homeDir", "diffLogSpcdir", "zunoScriptDir", "zunoScriptIncludeDir", "htdocsPath",
                                "includePath"};
const char *const kFiles[] = {
    "tagsexe", "tags", "startupScript", "utSuccessSound", "utFailureSound", "romajiSearchDic",
    "scriptFileName1", "scriptFileName2", "scriptFileName3", "scriptFileName4", "scriptFileName5",
    "scriptFileName6", "scriptFileName7", "scriptFileName8", "scriptFileName9", "scriptFileName10",
    "abbrevFile", "abFile", "funcArgsFile", "tagHelpFile", "cssHelpFile", "keywordList", "initScript",
    "openScript", "saveScript", "outlineDLL",
};
// clang-format on

template <size_t N> QSet<QString> setOf(const char *const (&names)[N])
{
    QSet<QString> s;
    for (const char *n : names)
        s.insert(QLatin1String(n));
    return s;
}

// Kind and index of a setting from the tables of its source; false when unknown.
bool resolve(int source, const QString &name, uint8_t &kind, uint8_t &index)
{
    static const QSet<QString> plainInts = setOf(kPlainInts), fonts = setOf(kFonts), folders = setOf(kFolders),
                               files = setOf(kFiles);
    const bool global = source == SrcGlobal;
    // The tables are tried in the order bool, int, string, enum, and the first hit wins. i is a
    // position within that one table, so an index means something only together with the kind and
    // the source.
    int i;
    if ((i = global ? CGlobalSettings::boolIndex(name) : CTypeSettings::boolIndex(name)) >= 0)
        kind = KindBool;
    else if ((i = global ? CGlobalSettings::intIndex(name) : CTypeSettings::intIndex(name)) >= 0)
        kind = plainInts.contains(name) ? KindInt : KindColor;
    else if ((i = global ? CGlobalSettings::stringIndex(name) : CTypeSettings::stringIndex(name)) >= 0)
        kind = fonts.contains(name)     ? KindFont
               : folders.contains(name) ? KindFolder
               : files.contains(name)   ? KindFile
                                        : KindText;
    else if ((i = global ? CGlobalSettings::enumIndex(name) : CTypeSettings::enumIndex(name)) >= 0)
        kind = KindEnum;
    else
        return false;
    // The index is kept in eight bits, so a table may not grow past 256 entries: position 256
    // would turn into 0.
    index = uint8_t(i);
    return true;
}

std::vector<SSettingsItem> build()
{
    QHash<QString, QString> labels;
    for (const SLabels &l : kLabels)
        labels.insert(QLatin1String(l.name), QString::fromUtf16(l.labels));
    labels.insert(QStringLiteral("cusorInd"), cursorShapeLabels);
    labels.insert(QStringLiteral("cusorRep"), cursorShapeLabels);
    labels.insert(QStringLiteral("cusorCmd"), cursorShapeLabels);
    labels.insert(QStringLiteral("XSV"), cellSeparatorLabels);
    QHash<QString, SRange> ranges;
    for (const SRange &r : kRanges)
        ranges.insert(QLatin1String(r.name), r);

    std::vector<SSettingsItem> out;
    out.reserve(size_t(catalogueSourceCount) + 1);
    // Both counters are raised before use, so global sections count from 1 and type sections from
    // 101.
    int globalSection = 0, typeSection = 100;
    bool inType = false;
    for (int n = 0; n < catalogueSourceCount; ++n) {
        const SCatalogueSource &s = catalogueSource[n];
        SSettingsItem it;
        it.level = s.level;
        it.source = s.source;
        it.label = QString::fromUtf16(s.label);
        if (s.description)
            it.description = QString::fromUtf16(s.description);
        if (s.source == SrcHeading) {
            if (s.level == 0) {
                // The first level 0 heading opens the global part only if it is the very first
                // entry; with anything before it, it counts as the start of the type part. The
                // order of the source list matters here.
                inType = out.size() > 0;
                it.kind = inType ? HeadingType : HeadingGlobal;
                it.index = 0;
            } else {
                it.kind = inType ? HeadingType : HeadingGlobal;
                it.index = uint8_t(inType ? ++typeSection : ++globalSection);
            }
        } else if (s.source == SrcSpecial) {
            it.name = QLatin1String(s.name);
            it.kind = KindEnum;
            it.index = uint8_t(GB::ignorecase);
            // One entry stands for the two flags ignorecase and iclower. The three labels follow
            // the values 0, 1 and 2 of caseModeOf(), so their order must change together with it.
            it.values = QStringLiteral("同一視,小文字列検索時同一視,区別");
        } else {
            it.name = QLatin1String(s.name);
            // A listed name that its tables do not know ends the program when the catalogue is
            // first built, so the list and the tables must be changed together.
            if (!resolve(s.source, it.name, it.kind, it.index))
                qFatal("settings catalogue: unknown setting %s", s.name);
            // A setting without an entry in `labels` gets an empty string here.
            if (it.kind == KindBool || it.kind == KindEnum)
                it.values = labels.value(it.name);
            if (it.kind == KindInt && ranges.contains(it.name)) {
                const SRange r = ranges.value(it.name);
                it.hasRange = true;
                it.minimum = r.minimum;
                it.maximum = r.maximum;
            }
            // The longer prefix is tested first, since names with it also start with "shortText".
            // Either match replaces the description taken from the source entry.
            if (it.name.startsWith(QLatin1String("shortTextSel")))
                it.description = shortTextSelDescription;
            else if (it.name.startsWith(QLatin1String("shortText")))
                it.description = shortTextDescription;
        }
        out.push_back(std::move(it));
    }
    // The vector is thus one longer than the source list, and a loop over the settings has to
    // allow for this last, default item.
    out.push_back(SSettingsItem());  // the end record
    return out;
}

}  // namespace

const std::vector<SSettingsItem> &settingsCatalogue()
{
    // Built on the first call and not changed afterwards, so references and positions taken from
    // it stay valid.
    static const std::vector<SSettingsItem> catalogue = build();
    return catalogue;
}

int typeSettingsHeadingIndex()
{
    static const int index = [] {
        const auto &c = settingsCatalogue();
        // Starts at 1 to pass over the global heading at 0. Without a second level 0 heading the
        // result is the position of the end record, so [1, index) still covers the global items.
        for (size_t i = 1; i < c.size(); ++i) {
            if (c[i].source == SrcHeading && c[i].level == 0)
                return int(i);
        }
        return int(c.size()) - 1;
    }();
    return index;
}

// The source is part of the key because the global and the type settings have separate tables,
// which may share a name. The result is a position in the catalogue, not the item's own table
// index.
int catalogueIndexOf(int source, const QString &name)
{
    const auto &c = settingsCatalogue();
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i].source == source && c[i].name == name)
            return int(i);
    }
    return -1;
}

// ignorecase wins: with both flags set the result is 0, and iclower counts only when ignorecase is
// off.
int caseModeOf(bool ignorecase, bool iclower)
{
    return ignorecase ? 0 : iclower ? 1 : 2;
}

// Writes both flags each time: 0 gives true and false, 1 gives false and true, and 2 or any other
// value clears both. A pair with both flags set comes back from caseModeOf() and this function
// with iclower off.
void setCaseMode(int value, bool &ignorecase, bool &iclower)
{
    ignorecase = value == 0;
    iclower = value == 1;
}
