// The settings property list's rules (see settingslist.h).

#include "settings/settingslist.h"

#include "engine/fieldscan.h"
#include "engine/pathutil.h"
#include "search/searchpattern.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <limits>

namespace {

// Keeps an editable copy of the settings, one value record per catalogue entry, and decides which
// records are listed as rows. build copies the values in and resets the flags; a listing must
// follow, through listRows, setDisplayLevel or setExpanded, because build leaves the old row list
// in place. Edits change the copy and mark the record as changed, and they reach the settings when
// applyValues writes the copy back. One record number indexes the catalogue, the values and both
// flag vectors, so their order must stay aligned. Several methods use that number unchecked, so
// the caller must pass one from 0 to m_count - 1.
QStringList splitLabels(const QString &list)
{
    QStringList out;
    const char16_t *pos = reinterpret_cast<const char16_t *>(list.constData());
    const char16_t *end = pos + list.size();
    QString field;
    while (parseEscapedField(pos, end, field, false, false))
        out.append(field);
    return out;
}

// The low byte is red, so 0x000000ff gives "#ff0000" and 0x00302010 gives "#102030".
QString colorText(uint32_t v)
{
    // A value with anything in its top byte does not fit the six-digit form and is shown raw, with
    // all eight digits.
    if (v > 0xFFFFFFu)
        return QString::asprintf("0x%08x", v);
    return QString::asprintf("#%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// "#rrggbb" (the '#' optional) in the settings' byte order 0x00bbggrr.
uint32_t colorFromText(const QString &text)
{
    // Reading stops at the first character that is not a hex digit, so text without any digits
    // gives 0. Fewer than six digits count as the low end of the number: "#fff" is read as 000fff,
    // not as white.
    QString t = text.trimmed();
    if (t.startsWith(u'#'))
        t.remove(0, 1);
    uint32_t rgb = 0;
    int digits = 0;
    for (QChar c : t) {
        const int d = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        // Eight digits fill the 32 bits; a ninth would push the first one out.
        if (d < 0 || digits == 8)
            break;
        rgb = rgb * 16 + uint32_t(d);
        ++digits;
    }
    // Swaps red and blue: "#102030" is read as 0x102030, splits into r 0x10, g 0x20 and b 0x30,
    // and is returned as 0x00302010. A top byte given by eight digits is kept in place.
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r | (g << 8) | (b << 16) | (rgb & 0xFF000000u);
}

}  // namespace

// The catalogue is held by pointer, and the value records later point at its descriptions, so a
// catalogue passed in must outlive the model and stay unmodified.
CSettingsListModel::CSettingsListModel(const std::vector<SSettingsItem> *catalogue)
    : m_catalogue(catalogue ? catalogue : &settingsCatalogue())
{
}

void CSettingsListModel::build(CGlobalSettings *global, CTypeSettings *type, const QStringList &fontFaces,
                               const QStringList &latinFaces)
{
    // The type pointer is kept for later calls, such as the heading text made by labelText, so the
    // object must stay alive until the next build.
    m_global = global;
    m_type = type;
    const auto &c = *m_catalogue;
    m_count = 0;
    while (m_count < int(c.size()) && c[size_t(m_count)].source != SrcEnd) {
        // Without type settings the records end just before the type top heading. The test for
        // m_count > 0 keeps a catalogue that starts with that heading from being cut to nothing.
        if (!type && m_count > 0 && c[size_t(m_count)].source == SrcHeading && c[size_t(m_count)].level == 0
            && c[size_t(m_count)].kind == HeadingType)
            break;
        ++m_count;
    }
    // Starts every record afresh: headings expanded, nothing changed, no overflow. Edits not yet
    // written back are lost here.
    m_values.assign(size_t(m_count), SSettingsItemValue());
    m_changed.assign(size_t(m_count), false);
    m_overflow.assign(size_t(m_count), false);
    for (int r = 0; r < m_count; ++r) {
        const SSettingsItem &it = c[size_t(r)];
        SSettingsItemValue &v = m_values[size_t(r)];
        v.kind = it.kind;
        v.description = &it.description;
        const bool g = it.source == SrcGlobal;
        // A heading's kind and index name its section, not a value.
        if (it.source == SrcHeading || (it.source == SrcGlobal && !global) || (it.source == SrcType && !type))
            continue;
        // The special item has no table index of its own; its value is worked out from two global
        // booleans, so it takes case 0 whatever its kind says.
        switch (it.source == SrcSpecial ? 0 : it.kind) {
        case 0:
            if (it.source == SrcSpecial && global)
                v.intValue = caseModeOf(global->bools[GB::ignorecase], global->bools[GB::iclower]);
            v.valueLabels = splitLabels(it.values);
            break;
        case KindBool:
            v.boolValue = g ? global->bools[it.index] : type->bools[it.index];
            v.valueLabels = splitLabels(it.values);
            break;
        case KindInt:
        case KindColor:
            v.intValue = g ? global->ints[it.index] : type->ints[it.index];
            break;
        case KindText:
        case KindFile:
            v.text = g ? global->strings[it.index] : type->strings[it.index];
            break;
        case KindFolder:
            v.text = g ? global->strings[it.index] : type->strings[it.index];
            // The folder is normalized in the copy alone; the setting itself keeps its spelling
            // until the record is written back.
            normalizePath(v.text, false);
            break;
        case KindEnum:
            v.intValue = g ? global->getEnum(it.index) : type->getEnum(it.index);
            v.valueLabels = splitLabels(it.values);
            // An enumeration without labels in the catalogue takes its value names from the
            // settings object.
            if (v.valueLabels.isEmpty()) {
                if (g)
                    global->enumValueNames(it.index, v.valueLabels);
                else
                    type->enumValueNames(it.index, v.valueLabels);
            }
            break;
        case KindFont: {
            v.valueLabels = fontFaces;
            // The Latin faces are offered for this one setting, after the common faces and without
            // repeating a name already listed.
            if (it.name == QLatin1String("printEFontFace")) {
                for (const QString &f : latinFaces) {
                    if (!v.valueLabels.contains(f))
                        v.valueLabels.append(f);
                }
            }
            const QString current = type->strings[it.index];
            // When the setting is empty and no face matches, the index stays -1: valueText then
            // shows nothing and applyValues leaves the setting alone.
            v.intValue = int(v.valueLabels.indexOf(current));
            // A face the system does not list stays selectable, so that
            // writing the values back keeps it.
            if (v.intValue < 0 && !current.isEmpty()) {
                v.valueLabels.prepend(current);
                v.intValue = 0;
            }
            break;
        }
        default:
            break;
        }
    }
    // Level 0 stands for no display level, so the next setDisplayLevel is not dismissed as a
    // repeat.
    m_level = 0;
}

// ---------------------------------------------------------------- listing

int CSettingsListModel::listRows(int limit, int section)
{
    // Walks the records once in catalogue order and uses their levels to skip what lies below
    // collapsed headings. When a section is named and found, the limit passed in is replaced and
    // the expanded flags of all headings are rewritten; when it is not found, the listing goes by
    // the given limit and the present flags, and -1 is returned.
    int select = -1;
    int openHeading = -1;
    if (section >= 0) {
        for (int r = 0; r < m_count; ++r) {
            // Top headings all carry index 0, so section 0 picks the first of them; other numbers
            // are looked for among the level 1 headings.
            if (isHeading(r) && item(r).index == section && (item(r).level == 1 || section == 0)) {
                openHeading = r;
                break;
            }
        }
        if (openHeading >= 0) {
            // Limit 2 lists headings without items. The opened heading is the exception: the
            // records under it are listed with limit 3.
            limit = 2;
            for (int r = 0; r < m_count; ++r) {
                if (isHeading(r))
                    m_values[size_t(r)].expanded = item(r).level == 0;
            }
            m_values[size_t(openHeading)].expanded = true;
            const int parent = parentHeading(openHeading);
            if (parent >= 0)
                m_values[size_t(parent)].expanded = true;
        }
    }
    m_rows.clear();
    int skipBelow = -1;   // skipping rows deeper than this level
    int insideOpen = -1;  // level of the opened heading while inside it
    for (int r = 0; r < m_count; ++r) {
        const SSettingsItem &it = item(r);
        // A record at the same or a higher level than the opened heading ends its section. This
        // must come before the limit is chosen, or the next section would still get limit 3.
        if (insideOpen >= 0 && it.level <= insideOpen)
            insideOpen = -1;
        if (skipBelow >= 0) {
            if (it.level > skipBelow)
                continue;
            // This record is no longer below the collapsed heading, so skipping ends and the
            // record itself is still considered.
            skipBelow = -1;
        }
        const int rowLimit = insideOpen >= 0 ? 3 : limit;
        if (rowLimit && it.level >= rowLimit)
            continue;
        if (r == openHeading) {
            select = int(m_rows.size());
            insideOpen = it.level;
        }
        m_rows.push_back(r);
        if (isHeading(r)) {
            // A heading whose children the limit would hide counts as collapsed, as a level 1
            // heading does under limit 2. The opened heading is itself met under limit 2, since
            // insideOpen was still unset when its limit was chosen, so it is exempted by name.
            const bool collapsed =
                (rowLimit && rowLimit == it.level + 1 && r != openHeading) || !m_values[size_t(r)].expanded;
            if (collapsed)
                skipBelow = it.level;
        }
    }
    return select;
}

// Gives -1 for a record hidden under a collapsed heading or by the level limit.
int CSettingsListModel::rowOf(int record) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] == record)
            return int(i);
    }
    return -1;
}

bool CSettingsListModel::setDisplayLevel(int level, bool force)
{
    if (level < 1 || level > 9)
        return false;
    if (level == m_level && !force)
        return false;
    m_level = level;
    for (int r = 0; r < m_count; ++r) {
        // Level 1 leaves the top headings alone, level 2 expands them to show the section
        // headings, and level 3 expands the sections too, which brings in the items at level 2.
        if (isHeading(r))
            m_values[size_t(r)].expanded = item(r).level < level - 1;
    }
    listRows(level);
    return true;
}

void CSettingsListModel::setExpanded(int record, bool expanded)
{
    if (record < 0 || record >= m_count || !isHeading(record))
        return;
    m_values[size_t(record)].expanded = expanded;
    // Collapsing leaves the flags of the headings below as they are; expanding resets them, at
    // every depth.
    if (expanded) {
        // Direct children are listed with their sub-headings collapsed.
        for (int r = record + 1; r < m_count && item(r).level > item(record).level; ++r) {
            if (isHeading(r) && item(r).level > item(record).level)
                m_values[size_t(r)].expanded = false;
        }
    }
    // The rows no longer match any display level. Listing without a limit lets the flags alone
    // decide what is shown.
    m_level = 0;
    listRows(0);
}

std::vector<bool> CSettingsListModel::expandedFlags() const
{
    std::vector<bool> flags;
    for (int r = 0; r < m_count; ++r) {
        if (isHeading(r))
            flags.push_back(m_values[size_t(r)].expanded);
    }
    return flags;
}

void CSettingsListModel::setExpandedFlags(const std::vector<bool> &flags)
{
    // Flags are matched to headings by position, so they fit a model built from the same
    // catalogue. If there are fewer flags than headings, the remaining headings keep theirs. The
    // rows are not listed again here; the caller does that.
    size_t n = 0;
    for (int r = 0; r < m_count && n < flags.size(); ++r) {
        if (isHeading(r))
            m_values[size_t(r)].expanded = flags[n++];
    }
}

int CSettingsListModel::parentHeading(int record) const
{
    // Relies on catalogue order: the parent is the nearest earlier heading with a smaller level. A
    // top heading has none.
    const int level = item(record).level;
    for (int r = record - 1; r >= 0; --r) {
        if (isHeading(r) && item(r).level < level)
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------- texts

QString CSettingsListModel::typeNameShown() const
{
    return m_type && !m_type->name.isEmpty() && m_type->name != currentDocTypeName ? m_type->name : QString();
}

QString CSettingsListModel::labelText(int record) const
{
    const SSettingsItem &it = item(record);
    if (isHeading(record) && it.level == 0 && it.label.startsWith(QLatin1String("type"), Qt::CaseInsensitive)) {
        const QString name = typeNameShown();
        // Without a name to show, the suffix says that the type is that of the current document.
        // Otherwise both texts go in with a single arg call, so a "%1" inside the label is not
        // replaced by the name.
        return name.isEmpty() ? QStringLiteral("%1 (現文書)").arg(it.label)
                              : QStringLiteral("%1 (%2)").arg(it.label, name);
    }
    return it.label;
}

QString CSettingsListModel::valueText(int record) const
{
    const SSettingsItem &it = item(record);
    const SSettingsItemValue &v = value(record);
    if (isHeading(record))
        return QString();
    switch (it.kind) {
    case KindBool:
        if (v.valueLabels.size() >= 2)
            return v.valueLabels[v.boolValue ? 1 : 0];
        return v.boolValue ? QStringLiteral("ON") : QStringLiteral("OFF");
    case KindInt:
        return QString::number(v.intValue);
    case KindEnum:
    case KindFont:
        // The index can be -1 for a font that was not found, hence the check at both ends.
        return v.intValue >= 0 && v.intValue < v.valueLabels.size() ? v.valueLabels[v.intValue] : QString();
    case KindColor:
        return colorText(uint32_t(v.intValue));
    default:
        return v.text;
    }
}

QString CSettingsListModel::itemPathText(int record, QString *description) const
{
    if (record < 0 || record >= m_count)
        return QString();
    QStringList headings;
    // Climbs from the inside out and prepends, so the top heading comes first. The level falls
    // with each step, which ends the loop.
    for (int p = parentHeading(record); p >= 0; p = parentHeading(p))
        headings.prepend(QStringLiteral("[%1]").arg(labelText(p)));
    QString text = headings.join(u'-');
    if (!text.isEmpty())
        text += u'-';
    text += QStringLiteral("[%1]").arg(labelText(record));
    if (!isHeading(record))
        text += QStringLiteral(" : ") + valueText(record);
    if (description)
        *description = item(record).description;
    return text;
}

// ---------------------------------------------------------------- changes

QStringList CSettingsListModel::labelsOf(int record) const
{
    return value(record).valueLabels;
}

// An enumeration or font is marked as changed even when n is the label already chosen. A boolean
// with no labels in the catalogue cannot be set here, as every n is then out of range.
void CSettingsListModel::chooseLabel(int record, int n)
{
    SSettingsItemValue &v = value(record);
    if (n < 0 || n >= v.valueLabels.size())
        return;
    if (item(record).kind == KindBool) {
        if (v.boolValue == (n != 0))
            return;
        v.boolValue = n != 0;
    } else {
        v.intValue = n;
    }
    setChanged(record, true);
}

EStepAction CSettingsListModel::step(int record, bool forward)
{
    if (record < 0 || record >= m_count)
        return EStepAction::None;
    SSettingsItemValue &v = value(record);
    if (isHeading(record))
        return v.expanded ? EStepAction::None : EStepAction::Expand;
    switch (item(record).kind) {
    case KindBool:
        v.boolValue = !v.boolValue;
        setChanged(record, true);
        return EStepAction::Changed;
    case KindEnum:
    case KindFont: {
        const int n = int(v.valueLabels.size());
        if (n == 0)
            return EStepAction::None;
        // Stepping back adds n - 1 instead of subtracting 1, which keeps the sum from going
        // negative: with 3 labels, index 0 goes back to (0 + 2) % 3 = 2. An index of -1 counts as
        // 0, so a step forward from it gives 1 when there are at least two labels.
        v.intValue = ((v.intValue < 0 ? 0 : v.intValue) + (forward ? 1 : n - 1)) % n;
        setChanged(record, true);
        return EStepAction::Changed;
    }
    case KindColor:
        return EStepAction::PickColor;
    default:
        return EStepAction::StartEdit;
    }
}

void CSettingsListModel::spin(int record, bool up)
{
    const SSettingsItem &it = item(record);
    SSettingsItemValue &v = value(record);
    if (it.kind != KindInt)
        return;
    // Counting in 64 bits lets the step pass the 32-bit limits before it is clamped. A value far
    // outside its range jumps straight to the nearer bound: 500 in a range of 1 to 100 becomes 100
    // in either direction.
    int64_t n = int64_t(v.intValue) + (up ? 1 : -1);
    if (it.hasRange)
        n = std::clamp<int64_t>(n, it.minimum, it.maximum);
    n = std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    v.intValue = int32_t(n);
    setChanged(record, true);
}

void CSettingsListModel::setColor(int record, uint32_t rgb)
{
    // The colour is stored as it comes, so it must already be in the settings' byte order, red in
    // the low byte.
    value(record).intValue = int32_t(rgb);
    setChanged(record, true);
}

void CSettingsListModel::setText(int record, const QString &text)
{
    value(record).text = text;
    setChanged(record, true);
}

// ---------------------------------------------------------------- in-place edit

QString CSettingsListModel::editText(int record) const
{
    return valueText(record);
}

void CSettingsListModel::storeEditText(int record, const QString &text)
{
    SSettingsItemValue &v = value(record);
    switch (item(record).kind) {
    case KindInt: {
        // Decimal conversion of the leading sign and digits; a number that
        // does not fit in 32 bits is kept as out of range.
        int64_t n = 0;
        // Text after the digits is ignored, so "12px" gives 12, and text without digits gives 0.
        // The catalogue range is not checked here; inRange and clampToRange do that.
        bool negative = false, overflow = false;
        int i = 0;
        const QString t = text.trimmed();
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
            negative = t[i++] == u'-';
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
            n = n * 10 + (t[i].unicode() - u'0');
            // One more than the largest value is let through because it may still turn negative:
            // "-2147483648" gathers 2147483648 and fits once negated, while the same digits
            // without a minus are caught by the check after the loop. Capping n on each digit
            // keeps long input from overflowing 64 bits.
            if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
                overflow = true;
                n = int64_t(std::numeric_limits<int32_t>::max()) + 1;
            }
        }
        if (negative)
            n = -n;
        if (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
            overflow = true;
        // Set on each integer edit, so a later valid number clears an earlier overflow.
        m_overflow[size_t(record)] = overflow;
        v.intValue =
            int32_t(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        break;
    }
    case KindColor:
        v.intValue = int32_t(colorFromText(text));
        break;
    default:
        v.text = text;
        break;
    }
    setChanged(record, true);
}

bool CSettingsListModel::inRange(int record, int &lo, int &hi) const
{
    const SSettingsItem &it = item(record);
    // Both bounds are filled in before any return, so the caller can use them in rangeMessage
    // whatever the result.
    lo = it.hasRange ? it.minimum : std::numeric_limits<int32_t>::min();
    hi = it.hasRange ? it.maximum : std::numeric_limits<int32_t>::max();
    if (it.kind != KindInt)
        return true;
    const int v = value(record).intValue;
    // The flag is needed because an overflowed number is stored as the 32-bit limit, which would
    // pass as valid in an item without a range.
    return !m_overflow[size_t(record)] && v >= lo && v <= hi;
}

void CSettingsListModel::clampToRange(int record)
{
    int lo, hi;
    if (inRange(record, lo, hi))
        return;
    SSettingsItemValue &v = value(record);
    // After an overflow the stored value is the 32-bit limit on the side where the number lay, so
    // its sign picks the bound.
    if (m_overflow[size_t(record)])
        v.intValue = v.intValue < 0 ? lo : hi;
    else
        v.intValue = std::clamp(v.intValue, lo, hi);
    m_overflow[size_t(record)] = false;
}

QString CSettingsListModel::rangeMessage(int lo, int hi)
{
    return QStringLiteral("%1 ～ %2 の範囲の数値を入力してください。").arg(lo).arg(hi);
}

// ---------------------------------------------------------------- search

int CSettingsListModel::findRecord(const QString &text, int current, bool forward, QString *error) const
{
    // An empty search text gives -1 without setting an error, so the caller can tell it from an
    // invalid pattern.
    if (text.isEmpty() || m_count == 0)
        return -1;
    CSearchPattern pattern;
    if (!pattern.setPattern(text, 0x6)) {
        if (error)
            *error = QStringLiteral("検索文字列が不正です。");
        return -1;
    }
    // The test covers the labels of all records, headings included, whether or not they are
    // listed, so a hit may lie under a collapsed heading.
    auto matches = [&](int r) {
        const QString label = item(r).label;
        const char16_t *b = reinterpret_cast<const char16_t *>(label.constData());
        return pattern.find(b, b + label.size(), b);
    };
    const int n = m_count;
    const int start = std::clamp(current, -1, n);
    for (int k = 1; k <= n; ++k) {
        // The current record is tried last, at k = n, so a sole match is found again. With 5
        // records, forward from 3 visits 4, 0, 1, 2, 3. Backward from 1 visits 0 and then 4: the
        // remainder of -1 is -1 in C++, and adding n brings it back into range.
        const int r = forward ? (start + k) % n : ((start - k) % n + n) % n;
        if (matches(r))
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------- writing back

void CSettingsListModel::applyValues(CGlobalSettings *global, CTypeSettings *type, bool onlyChanged) const
{
    // Pass settings here only if build was given settings of that kind: records it had to skip
    // hold zeros and empty texts, which would be written when onlyChanged is false. The changed
    // flags are left as they are.
    for (int r = 0; r < m_count; ++r) {
        const SSettingsItem &it = item(r);
        const SSettingsItemValue &v = value(r);
        if (onlyChanged && !m_changed[size_t(r)])
            continue;
        // The one choice is turned back into its two booleans, which are written together so that
        // they agree.
        if (it.source == SrcSpecial) {
            if (!global)
                continue;
            bool ic = false, icl = false;
            setCaseMode(v.intValue, ic, icl);
            global->bools[GB::ignorecase] = ic;
            global->bools[GB::iclower] = icl;
            continue;
        }
        if (it.source != SrcGlobal && it.source != SrcType)
            continue;
        const bool g = it.source == SrcGlobal;
        if ((g && !global) || (!g && !type))
            continue;
        switch (it.kind) {
        case KindBool:
            (g ? global->bools : type->bools)[it.index] = v.boolValue ? 1 : 0;
            break;
        case KindInt:
        case KindColor:
            (g ? global->ints : type->ints)[it.index] = v.intValue;
            break;
        case KindEnum:
            if (g)
                global->setEnum(it.index, v.intValue);
            else
                type->setEnum(it.index, v.intValue);
            break;
        case KindFont:
            // Without a valid index there is no face to write, and the setting keeps its value.
            if (v.intValue >= 0 && v.intValue < v.valueLabels.size())
                type->setStringByIndex(it.index, v.valueLabels[v.intValue]);
            break;
        default:
            if (g)
                global->setStringByIndex(it.index, v.text);
            else
                type->setStringByIndex(it.index, v.text);
            break;
        }
    }
}
