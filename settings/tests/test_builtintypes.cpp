// The built-in file types: every default of every built-in type (and of a
// type of the user's own, under any case of its name) against a golden dump,
// and the default type map as the profile stores it.

#include "engine/tests/golden.h"
#include "settings/builtintypes.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The path lies in the source tree, so an update run rewrites the file kept beside the tests.
const QString kGolden = QStringLiteral(ZN_SOURCE_DIR "/settings/tests/golden/builtin_types.txt");

// Builds one section of the dump: a "====" line with the name as given, the settings as text, then
// one line for each outline heading, which is added here separately.
QString defaultsOf(const char *name, CGlobalSettings &g)
{
    CTypeSettings t(QLatin1String(name), &g);
    t.setBuiltinDefaults();
    QString text;
    t.toText(text);
    QString out = QStringLiteral("==== %1\n").arg(QLatin1String(name)) + text;
    for (const auto &h : t.outlineHeadings)
        out += QStringLiteral("heading: ") + h.toText() + u'\n';
    return out;
}

}  // namespace

TEST(BuiltinTypes, DefaultsOfEveryTypeAsInTheGoldenDump)
{
    CGlobalSettings g;
    QString dump;
    // The order is part of the golden text, so adding or moving a name calls for an update run.
    // The last three names cover other cases of built-in names and a type that has no row of its
    // own.
    for (const char *name : {"CPP",
                             "JAVA",
                             "HTML",
                             "JS",
                             "CSS",
                             "XML",
                             "RUBY",
                             "ZNS",
                             "TXT",
                             "CSV",
                             "TSV",
                             "DSV",
                             "PRJ",
                             "OUTPUT",
                             "Default",
                             "cpp",
                             "Html",
                             "MYTYPE"})
        dump += defaultsOf(name, g);
    // An update run writes the dump and returns before the comparison, so it proves nothing about
    // the defaults.
    if (updatingGoldenFiles()) {
        QFile f(kGolden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dump.toUtf8());
        return;
    }
    QFile f(kGolden);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "ZN_UPDATE_GOLDEN=1 writes it";
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), dump.toStdString());
}

// Each entry is a comma-separated extension list, '=' and a type name, with ';' between entries.
// The whole string is compared, so even a change of order fails.
TEST(BuiltinTypes, TheDefaultTypeMapKeepsItsStoredForm)
{
    EXPECT_EQ(builtinTypeMapText(),
              QStringLiteral("cpp,cc,c,h,hpp=CPP;java=JAVA;html,htm,php=HTML;js=JS;css=CSS;xml=XML;rb=RUBY;"
                             "zns=ZNS;txt=TXT;csv=CSV;tsv=TSV;dsv=DSV;prj=PRJ;output=OUTPUT"));
}

TEST(BuiltinTypes, RowsAreFoundByNameWhateverTheCase)
{
    const struct {
        const char *name;
        const char *row;  // null: none
        EBuiltinOutlineParser parser;
    } cases[] = {
        {"CPP", "CPP", EBuiltinOutlineParser::Cpp},
        {"java", "JAVA", EBuiltinOutlineParser::Java},
        {"Zns", "ZNS", EBuiltinOutlineParser::Script},
        {"default", "Default", EBuiltinOutlineParser::None},
        {"MYTYPE", nullptr, EBuiltinOutlineParser::None},
        {"", nullptr, EBuiltinOutlineParser::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SBuiltinType *t = findBuiltinType(QLatin1String(c.name));
        // Settles that both are null or neither is, so the name comparison below has a row on both
        // sides.
        ASSERT_EQ(t != nullptr, c.row != nullptr);
        if (t) {
            EXPECT_STREQ(t->name, c.row);
        }
        // A name without a row gets the "Default" row here instead of null, hence the parser None
        // for "MYTYPE" and for the empty name.
        EXPECT_EQ(builtinTypeOrDefault(QLatin1String(c.name)).outlineParser, c.parser);
    }
    EXPECT_STREQ(builtinTypeOrDefault(QStringLiteral("MYTYPE")).name, "Default");
}
