// Every global and type setting is read by some code outside the settings
// tables and the settings dialogs, or it is one of the few that no
// behaviour stands behind: those are kept for settings files and scripts,
// listed here with the reason, and not offered in the settings dialog.

#include "settings/globalsettings.h"
#include "settings/globaltables.h"
#include "settings/settingscatalog_data.h"
#include "settings/typesettings.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Settings without a behaviour of their own.
const std::map<std::string, const char *> kWithoutBehaviour = {
    {"GB::hideRereMenu", "only a name in the table"},
    {"GB::dirviewAutoRef", "only a name in the table"},
    {"GB::autoUpdateColorDlg", "only a name in the table"},
    {"GB::delSpcWhenInsEnter", "only a name in the table"},
    {"GB::insSpcWhenJoin", "only a name in the table (:join follows joinSpace)"},
    {"GB::vSelCharAtCursor", "only a name in the table"},
    {"GB::MDITabsFullpath", "only a name in the table (the tabs show MDITabMaxPath)"},
    {"GB::MDITabsIcon", "only a name in the table (the tabs follow MDITabsViewICON)"},
    {"GB::fFtTMatchKanaHira", "only a name in the table (f/t follow fFtTMatchTable)"},
    {"GB::dirViewTwoPane", "only a name in the table"},
    {"GB::addSCmdPatToFindHist", "only a name in a settings page, no behaviour described"},
    {"GB::visualizeHCppGroup", "only a name in the table"},
    {"GI::outputCharColor", "only a name in the table (the output takes the Output type's colours)"},
    {"GI::outputSpCharColor", "only a name in a settings page, no behaviour described"},
    {"GI::outputDiffColor", "only a name in the table"},
    {"GI::outputBgColor", "only a name in the table (the output takes the Output type's colours)"},
    {"GI::dirViewCursorColor", "the directory pane draws its focus with a fixed grey"},
    {"GI::outlineBarHeight", "only a name in the table (the bar's start size follows outlineBarWdAtStart)"},
    {"GS::fnameCmpExt", "file name completion reads the type's fnameCmpExt"},
    {"GE::dirviewDClick", "only a name in the table"},
    {"TB::shIfCollapse", "only a name in a settings page, no behaviour described"},
    {"TB::autoCollapse", "only a name in the table"},
};

struct SSetting {
    std::string key;  // "GB::name"
    QString name;
};

std::vector<SSetting> allSettings()
{
    std::vector<SSetting> out;
    const auto add = [&out](const char *ns, const char *name) {
        out.push_back({std::string(ns) + "::" + name, QString::fromLatin1(name)});
    };
    for (const SNamedBool &s : globalBoolTable)
        add("GB", s.name);
    for (const SNamedInt &s : globalIntTable)
        add("GI", s.name);
    for (const SNamedString &s : globalStringTable)
        add("GS", s.name);
    for (const SNamedEnum &s : globalEnumTable)
        add("GE", s.name);
    for (const SNamedBool &s : typeBoolTable)
        add("TB", s.name);
    for (const SNamedInt &s : typeIntTable)
        add("TI", s.name);
    for (const char *name : typeStringNames)
        add("TS", name);
    for (const SNamedEnum &s : typeEnumTable)
        add("TE", s.name);
    return out;
}

// The program's sources, without the settings tables, the settings
// dialogs (settings/ui, but for the settings commands' wiring, which acts
// on what the dialogs return), the tests and the benchmarks.
QString programSources()
{
    const QString root = QStringLiteral(ZN_SOURCE_DIR);
    static const QRegularExpression skipped(QStringLiteral(
        "^(settings/(globalsettings\\.h|typesettings\\.h|[a-z_]*_tables\\.cpp|settingscatalog_data\\.cpp|ui/(?!settingswiring\\.))"
        "|bench/|fuzz/|build[^/]*/|[^/]+/tests/)"));
    QString all;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        if (relative.startsWith(u'.') || skipped.match(relative).hasMatch())
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            all += QString::fromUtf8(f.readAll());
            all += u'\n';
            ++files;
        }
    }
    EXPECT_GT(files, 300);
    return all;
}

TEST(SettingsReaders, EverySettingIsReadOrListedWithoutBehaviour)
{
    const QString sources = programSources();
    // The dialog's rows as "G:name" (global) and "T:name" (type).
    std::set<QString> offered;
    for (int i = 0; i < catalogueSourceCount; ++i) {
        const SCatalogueSource &row = catalogueSource[i];
        if (row.name && (row.source == SrcGlobal || row.source == SrcType))
            offered.insert(QString::fromLatin1(row.source == SrcGlobal ? "G:" : "T:") + QString::fromLatin1(row.name));
    }

    const std::vector<SSetting> settings = allSettings();
    EXPECT_GT(settings.size(), 400u);
    // The readers: every "NS::name" and every quoted word of the sources.
    std::set<QString> readers;
    static const QRegularExpression token(QStringLiteral("\\b([GT][BISE]::\\w+)|\"(\\w+)\""));
    for (auto it = token.globalMatch(sources); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        readers.insert(m.captured(1).isEmpty() ? u'"' + m.captured(2) : m.captured(1));
    }
    const auto readAs = [&readers](const QString &ns, const QString &name) {
        return readers.count(ns + QStringLiteral("::") + name) || readers.count(u'"' + name);
    };
    static const QRegularExpression numbered(QStringLiteral("^(.*\\D)(\\d+)$"));
    for (const SSetting &s : settings) {
        const QString ns = QString::fromStdString(s.key.substr(0, 2));
        bool read = readAs(ns, s.name);
        // A numbered family (scriptTitle1 to scriptTitle10) is read by index
        // from its first member.
        if (const QRegularExpressionMatch m = numbered.match(s.name); !read && m.hasMatch())
            read = readAs(ns, m.captured(1) + u'1');
        const auto listed = kWithoutBehaviour.find(s.key);
        if (listed == kWithoutBehaviour.end()) {
            EXPECT_TRUE(read) << s.key << " is read by no code outside the settings tables and dialogs";
            continue;
        }
        EXPECT_FALSE(read) << s.key << " is listed without behaviour (" << listed->second << ") but is read";
        EXPECT_FALSE(offered.count(ns.left(1) + u':' + s.name))
            << s.key << " does nothing but the settings dialog offers it";
    }
    // Every listed name is a setting.
    for (const auto &[key, reason] : kWithoutBehaviour) {
        bool known = false;
        for (const SSetting &s : settings)
            known = known || s.key == key;
        EXPECT_TRUE(known) << key;
    }
}

}  // namespace
