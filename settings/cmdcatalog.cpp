// Lookups over the command catalogue and the key-name table. The tables are
// small and only searched from dialogs, menu building and file reading, so
// every lookup is a linear scan in table order where the first match wins.
#include "settings/cmdcatalog.h"
#include "settings/cmdids.h"
#include "settings/cmdids_help.h"
#include "settings/menucmdregistry.h"

#include <deque>
#include <vector>

namespace {

// The catalogue with the registered rows: a copy of the built-in categories,
// where a category that gained rows holds a copy of its built-in rows, the
// registered ones after them and the closing id-0 entry.
struct SMergedCatalogue {
    std::vector<SCommandCategory> categories;
    std::deque<std::vector<SCommandEntry>> entries;  // the grown categories' rows

    SMergedCatalogue()
    {
        const std::span<const SCommandCategory> builtin = builtinCommandCatalogue();
        categories.assign(builtin.begin(), builtin.end());
        std::vector<std::vector<SCommandEntry>> added(categories.size());
        for (const CMenuCommandRegistry::SEntry &e : CMenuCommandRegistry::instance().seal())
            added[size_t(e.row.group)].push_back({quint32(e.row.id), e.row.name});
        for (size_t i = 0; i < categories.size(); ++i) {
            if (added[i].empty())
                continue;
            SCommandCategory &cat = categories[i];
            std::vector<SCommandEntry> &rows = entries.emplace_back(cat.entries, cat.entries + cat.count);
            rows.insert(rows.end(), added[i].begin(), added[i].end());
            cat.count = int(rows.size());
            rows.push_back({0, nullptr});
            cat.entries = rows.data();
        }
    }
};

}  // namespace

std::span<const SCommandCategory> commandCatalogue()
{
    static const SMergedCatalogue merged;
    return merged.categories;
}

QString commandNameFromId(quint32 id)
{
    const SCommandEntry *e = findCommandById(id);
    return e ? e->nameText() : QString();
}

QString commandDisplayName(quint32 id)
{
    const int low = int(id & 0xffff);
    if (const SCommandEntry *e = findCommandById(quint32(low)))
        return e->nameText();
    for (const SCommandIdRange &r : kDynamicMenuIdRanges)
        if (low >= r.first && low <= r.last)
            return commandNameFromId(quint32(r.first));
    for (const SCommandEntry &e : commandNamesOutsideCatalogue())
        if (int(e.id) == low)
            return e.nameText();
    return QString();
}

QString commandPromptText(quint32 id)
{
    // The commands with a prompt of their own ("description\ntool tip");
    // every other command is described by its catalogue name.
    static const struct {
        quint32 id;
        const char16_t *prompt;
    } kPrompts[] = {
        {ID_BULLETIN_BOARD, u"1行掲示板ダイアログを開く\n1行掲示板"},
        {ID_VOTE, u"vote ダイアログを開く"},
        {ID_ONE_POINT_TIPS, u"One Point Tips ダイアログを開く"},
        {ID_CHECK_NEW_BUILD, u"新しいビルドがリリースされていないかどうか確認"},
        {ID_AUTO_UPDATE_BUILD, u"バージョン・ビルド番号を指定して(アップ|ダウン)グレードできます"},
        {ID_REPORT_PROBLEM_PAGE, u"Zuno 3.x SPR（問題報告）ページを開く"},
        {ID_OPEN_PERCA_PAGE, u"ZunoScript などのライブラリ ページを開きます"},
    };
    const quint32 low = id & 0xffff;
    QString text;
    for (const auto &p : kPrompts)
        if (p.id == low)
            text = QString::fromUtf16(p.prompt);
    if (text.isNull())
        text = commandNameFromId(low);
    const qsizetype lineFeed = text.indexOf(u'\n');
    return lineFeed < 0 ? text : text.left(lineFeed);
}

const SCommandEntry *findCommandById(quint32 id, int *categoryIndex)
{
    const quint32 low = id & 0xffff;
    int index = 0;
    for (const SCommandCategory &cat : commandCatalogue()) {
        for (const SCommandEntry &e : cat.commands()) {
            if ((e.id & 0xffff) == low) {
                if (categoryIndex)
                    *categoryIndex = index;
                return &e;
            }
        }
        ++index;
    }
    if (categoryIndex)
        *categoryIndex = -1;
    return nullptr;
}

const SCommandEntry *findCommandByName(const QString &name)
{
    for (const SCommandCategory &cat : commandCatalogue())
        for (const SCommandEntry &e : cat.commands())
            if (name == QStringView(e.name))
                return &e;
    return nullptr;
}

const SKeyName *findKeyName(bool isVirtual, quint16 code)
{
    for (const SKeyNameGroup &g : keyNameTable())
        for (const SKeyName &k : g.keys())
            if (k.isVirtual() == isVirtual && k.code == code)
                return &k;
    return nullptr;
}

QString keyNameOf(bool isVirtual, quint16 code)
{
    const SKeyName *k = findKeyName(isVirtual, code);
    return k ? k->nameText() : QString();
}

const SKeyName *findKeyByName(const QString &name)
{
    for (const SKeyNameGroup &g : keyNameTable())
        for (const SKeyName &k : g.keys())
            if (name == QStringView(k.name))
                return &k;
    return nullptr;
}
