// Rules of the colour settings sheet (see colorsheet.h).

#include "settings/colorsheet.h"

#include "settings/colornames.h"
#include "settings/colorrules.h"
#include "settings/typesettings.h"

#include <QFileInfo>

#include <algorithm>

// clang-format off
const SColorElementDef colorButtonTable[kColorButtonCount] = {
    {1060, u"文字：", TI::colorChar},
    {1067, u"反転文字：", TI::colorCharSel},
    {1061, u"背景：", TI::colorBG},
    {1073, u"ﾏｰｸ行：", TI::colorMarkedLine},
    {1068, u"反転背景：", TI::colorBGSel},
    {1062, u"改行(&R)：", TI::colorNewline},
    {1066, u"ﾚｲｱｳﾄ改行：", TI::colorLayoutNewline},
    {1063, u"ﾀﾌﾞ(&T)：", TI::colorTab},
    {1064, u"EOF：", TI::colorEOF},
    {1065, u"行番号：", TI::colorLineNum},
    {1071, u"行番号背景：", TI::colorLineNumBg},
    {1301, u"修正行：", TI::colorModifiedSave},
    {1300, u"修正行(読込)：", TI::colorModifiedLoad},
    {1069, u"全角sp&c：", TI::colorZenSpace},
    {1070, u"&HTMLﾀｸﾞ：", TI::colorTag},
    {1089, u"HTML特殊文字：", TI::colorHTMLspch},
    {1075, u"ｶｰｿﾙ：", TI::colorCursor},
    {1087, u"ｶｰｿﾙ（IME ON）：", TI::colorCursorIME},
    {1076, u"ｶｰｿﾙ位置文字：", TI::colorCursorChar},
    {1074, u"行ｶｰｿﾙ：", TI::colorLineCursor},
    {1082, u"ﾘﾝｸ：", TI::colorLink},
    {1083, u"ﾙｰﾗ：", TI::colorRuler},
    {1077, u"ﾀﾞﾌﾞﾙｸｫｰﾄ：", TI::colorDblQuote},
    {1079, u"ｼﾝｸﾞﾙｸｫｰﾄ：", TI::colorSglQuote},
    {1086, u"&数値(&N)：", TI::colorNumber},
    {1078, u"diff 削除行：", TI::colorDiffDel},
    {1080, u"diff 挿入行：", TI::colorDiffIns},
    {1090, u"diff 挿入文字：", TI::colorDiffChar},
    {1091, u"diff 削除文字：", TI::colorDiffDelChar},
    {1081, u"diff 変更行：", TI::colorDiffMod},
    {1084, u"ﾏｯﾁ背景：", TI::colorMatched},
    {1092, u"文字ﾏｯﾁ：", TI::colorMatchChar},
    {1088, u"対応ｶｯｺ背景：", TI::colorCorrespond},
    {1085, u"&#if ｺﾒﾝﾄ行：", TI::colorShIfComment},
    {1072, u"折畳線：", TI::colorCollapseLine},
    {1093, u"非ﾊﾞﾗﾝｽ &{ }：", TI::colorUnBalanceBrase},
};

// The row order ties each setting to its slot in the sheet's result, because applyColorSheetResult
// walks this table and the toggles array with one index. A row moved here alone would write a
// toggle into a neighbouring setting.
const SColorElementDef colorToggleTable[kColorToggleCount] = {
    {1117, u"改行(&R)：", TB::viewRet},
    {1115, u"ﾀﾌﾞ(&T)：", TB::viewTab},
    {1116, u"全角sp&c：", TB::viewZenspc},
    {1049, u"ｼﾝｸﾞﾙｸｫｰﾄ：", TB::snglQuoteStr},
    {1125, u"&数値(&N)：", TB::validNumColor},
    {1124, u"&#if ｺﾒﾝﾄ行：", TB::ifCmntoutColor},
    {1126, u"文字ﾏｯﾁ：", TB::matchCharBG},
    {1127, u"非ﾊﾞﾗﾝｽ &{ }：", TB::emUnBalanceBrase},
    {1123, u"&HTMLﾀｸﾞ：", TB::htmlTag},
};
// clang-format on

const char16_t *const colorScopeTexts[3] = {
    u"現ﾀｲﾌﾟにのみ適用",
    u"変更箇所を開タイプに適用",
    u"変更箇所を全てのタイプに適用",
};

// Page and kind numbers differ for one page: pages 1 and 2 keep their number, while page 3
// (highlight) maps to list 0. The -1 is no valid list, so a caller must filter it out before using
// setItemList.
int ruleKindOfPage(int page)
{
    switch (page) {
    case ColorPageLineComment:
        return 1;
    case ColorPageBlockComment:
        return 2;
    case ColorPageHighlight:
        return 0;
    default:
        return -1;
    }
}

// Both directions rely on this mask: it states what the page can show, and fieldsFromRuleText cuts
// parsed contexts down to it.
uint8_t pageContextMask(int page)
{
    switch (page) {
    case ColorPageLineComment:
    case ColorPageBlockComment:
        return CTX_NORMAL | CTX_SCRIPT | CTX_PHP | CTX_ASP;
    case ColorPageHighlight:
        return 0xFF;
    default:
        return 0;
    }
}

QString ruleColorText(uint32_t color)
{
    QString name;
    if (colorNameOf(color, name))
        return name;
    // The "#" form has room for three bytes, so a value with anything in the top byte is written
    // as eight hex digits to keep that byte.
    if (color > 0xFFFFFFu)
        return QStringLiteral("0x%1").arg(color, 8, 16, QLatin1Char('0'));
    // Red sits in the lowest byte, so the bytes are written from low to high: an unnamed 0x336699
    // becomes "#996633".
    return QStringLiteral("#%1%2%3")
        .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

namespace {

// The context letters in the order a page writes them.
struct SContextLetter {
    uint8_t bit;
    char16_t letter;
};
// The array order fixes the order of letters in the saved text. With normal and ASP set, a comment
// page writes "n%".
constexpr SContextLetter kCommentContexts[] = {
    {CTX_NORMAL, u'n'}, {CTX_SCRIPT, u's'}, {CTX_PHP, u'?'}, {CTX_ASP, u'%'}};
constexpr SContextLetter kHighlightContexts[] = {{CTX_NORMAL, u'n'},
                                                 {CTX_QUOTE, u'q'},
                                                 {CTX_TAG, u't'},
                                                 {CTX_SCRIPT, u's'},
                                                 {CTX_PHP, u'?'},
                                                 {CTX_ASP, u'%'},
                                                 {CTX_LINECMT, u'l'},
                                                 {CTX_BLOCKCMT, u'c'}};

// Bits without an entry in the table are dropped silently, which is how a comment page avoids
// writing letters such as q or t.
template <size_t N> void appendContexts(QString &out, uint8_t contexts, const SContextLetter (&letters)[N])
{
    for (const SContextLetter &c : letters) {
        if (contexts & c.bit)
            out += c.letter;
    }
}

// A field read back by the escaped-field reader: backslashes and separators
// escaped, and a leading space kept.
QString escapeField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' || c == u',' || (i == 0 && c == u' '))
            out += u'\\';
        out += c;
    }
    return out;
}

}  // namespace

QString ruleTextFromFields(int page, const SColorRuleFields &f)
{
    QString flags;
    QString texts;
    switch (page) {
    case ColorPageLineComment:
        // The column comes first in the flags, with the letters directly behind it: column 5,
        // ignore case and contexts normal and script give "5ins".
        flags = QString::number(f.column);
        if (f.ignoreCase)
            flags += u'i';
        if (f.regex)
            flags += u'r';
        if (f.bold)
            flags += u'b';
        appendContexts(flags, f.contexts, kCommentContexts);
        texts = f.text;
        break;
    case ColorPageBlockComment:
        if (f.ignoreCase)
            flags += u'i';
        if (f.bold)
            flags += u'b';
        appendContexts(flags, f.contexts, kCommentContexts);
        // The opening text is followed by another field, so a comma inside it has to be escaped or
        // it would end the field early. The closing text is last and is written as it stands.
        texts = escapeField(f.text) + u',' + f.endText;
        break;
    case ColorPageHighlight:
        // A highlight rule always carries one of these two letters. When reading back, f is the
        // one that matters, because a rule without it counts as an expression.
        flags = f.regex ? QStringLiteral("r") : QStringLiteral("f");
        if (f.ignoreCase)
            flags += u'i';
        if (f.bold)
            flags += u'b';
        appendContexts(flags, f.contexts, kHighlightContexts);
        texts = f.text;
        break;
    default:
        return QString();
    }
    // A bold keyword-file rule for normal text that names "c.kwd" ends in ",fbn,c.kwd" after its
    // colour.
    return ruleColorText(f.color) + u',' + flags + u',' + texts;
}

SColorRuleFields fieldsFromRuleText(int page, const QString &text)
{
    SColorRuleFields f;
    switch (page) {
    case ColorPageLineComment: {
        CStgLineComment r;
        r.parse(text);
        f.color = r.color;
        f.column = r.startColumn;
        f.text = r.startText;
        f.regex = r.isRegex;
        f.ignoreCase = r.ignoreCase;
        f.bold = r.bold;
        f.contexts = r.contexts;
        break;
    }
    case ColorPageBlockComment: {
        CStgBlockComment r;
        r.parse(text);
        f.color = r.color;
        f.text = r.beginText;
        f.endText = r.endText;
        f.ignoreCase = r.ignoreCase;
        f.bold = r.bold;
        f.contexts = r.contexts;
        break;
    }
    case ColorPageHighlight: {
        // Read without loading the keyword file or compiling the expression.
        int pos = 0;
        // The two reads must stay in this order, as each moves pos past its field and the
        // separator. What remains from pos is the rule's text.
        f.color = parseColor(readEscapedField(text, pos));
        const QString flags = readEscapedField(text, pos);
        // The rest is taken raw, without unescaping or splitting, so commas and backslashes of an
        // expression survive. From "#ff0000,rbn,a,b" the flags are "rbn" and the text is "a,b".
        f.text = pos < text.size() ? text.mid(pos) : QString();
        f.regex = true;
        for (QChar c : flags) {
            if (c == u'f')
                f.regex = false;
            else if (c == u'b')
                f.bold = true;
            else if (c == u'i')
                f.ignoreCase = true;
            else
                f.contexts |= contextBitOf(c.unicode());
        }
        // Runs after all flags are read, so it also covers flags made up solely of letters that
        // carry no context, such as "rb".
        if (!f.contexts)
            f.contexts = CTX_NORMAL;
        break;
    }
    default:
        break;
    }
    // Drops contexts the page has no check box for, so that the fields hold nothing the user
    // cannot see.
    f.contexts &= pageContextMask(page);
    return f;
}

// ---------------------------------------------------------------- changes

void CColorChanges::colorPicked(int setting)
{
    // A setting picked repeatedly is listed once, at the position of its first change. The value
    // is not recorded here; copyChangesTo reads it from the type later.
    if (std::find(m_colors.begin(), m_colors.end(), setting) == m_colors.end())
        m_colors.push_back(setting);
}

void CColorChanges::toggleClicked(int setting)
{
    if (std::find(m_toggles.begin(), m_toggles.end(), setting) == m_toggles.end())
        m_toggles.push_back(setting);
}

void CColorChanges::copyChangesTo(const CTypeSettings &from, CTypeSettings &to) const
{
    // Since values come from `from`, that type must already hold the sheet's new values when this
    // runs. The range checks keep an index outside the settings arrays from being read or written.
    for (int s : m_colors) {
        if (s >= 0 && s < TI::COUNT)
            to.ints[s] = from.ints[s];
    }
    for (int s : m_toggles) {
        if (s >= 0 && s < TB::COUNT)
            to.bools[s] = from.bools[s];
    }
}

std::vector<CTypeSettings *> applyColorSheetResult(CTypeSettings &ts, const SColorSheetResult &r,
                                                   const std::vector<CTypeSettings *> &targets, bool saveTargets)
{
    // The type is filled before any target is handled, because copyChangesTo below takes the new
    // values from ts.
    for (int i = 0; i < kColorButtonCount; ++i)
        ts.ints[colorButtonTable[i].setting] = int32_t(r.colors[size_t(i)]);
    for (int i = 0; i < kColorToggleCount; ++i)
        ts.bools[colorToggleTable[i].setting] = r.toggles[size_t(i)] ? 1 : 0;
    ts.bools[TB::embededTag] = r.embededTag ? 1 : 0;
    // Pages 1 to 3 use slots 0 to 2. An empty optional means the page was not opened and its rule
    // list stays untouched, whereas an opened page without rules hands over an empty list.
    for (int page = ColorPageLineComment; page <= ColorPageHighlight; ++page) {
        if (const std::optional<QStringList> &texts = r.ruleTexts[page - 1])
            ts.setItemList(ruleKindOfPage(page), *texts);
    }
    std::vector<CTypeSettings *> changed;
    if (r.scope != ColorScopeOpenTypes && r.scope != ColorScopeAllTypes)
        return changed;
    for (CTypeSettings *t : targets) {
        // Skips null entries, the edited type itself and a target listed twice, so that no type is
        // saved or reported more than once.
        if (!t || t == &ts || std::find(changed.begin(), changed.end(), t) != changed.end())
            continue;
        if (t->name == currentDocTypeName)
            continue;
        // Carries over just the picked colours and clicked toggles. Rule lists and the embededTag
        // setting stay with ts.
        r.changes.copyChangesTo(ts, *t);
        if (saveTargets)
            t->save();
        changed.push_back(t);
    }
    return changed;
}

QStringList keywordEditArguments(const QString &keywordFile)
{
    // Trimming serves this test alone; a name that is not blank is passed on with its spaces.
    if (keywordFile.trimmed().isEmpty())
        return {};
    const QString path = QFileInfo(programRelativePath(keywordFile)).absoluteFilePath();
    return {QStringLiteral("-mi"), QStringLiteral("-notray"), path};
}

QString colorPageHelpTopic(int page)
{
    static const char *const anchors[ColorPageCount] = {"normal", "lineComment", "blockComment", "syntaxHighlight"};
    // An unknown page falls back to the first topic, which also keeps the array index in range.
    if (page < 0 || page >= ColorPageCount)
        page = 0;
    return QStringLiteral("_RESOURCE/color.html#") + QLatin1String(anchors[page]);
}
