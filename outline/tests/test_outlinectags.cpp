// The C++ and Java definitions the built-in parsers find, compared as
// (name, line) sets with universal-ctags' cross reference of the same
// fixtures. The differences the parsers make on purpose are listed.

#include "engine/editengine.h"
#include "outline/outlineparsers.h"
#include "outline/sourcereader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <set>

namespace {

using SNameLines = std::set<std::pair<QString, int>>;

QString fixturePath(const char *name)
{
    return QStringLiteral(ZN_SOURCE_DIR "/outline/tests/data/") + QLatin1String(name);
}

// Names lose their blanks ("operator ==" and "operator==" are one name).
QString plainName(QString name)
{
    name.remove(u' ');
    return name;
}

SNameLines ourDefinitions(const char *typeName, const char *fixture)
{
    QFile f(fixturePath(fixture));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    CEditEngine engine(text.constData(), int(text.size()), nullptr);
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, &engine, true);
    SOutlineItemList items;
    runBuiltinOutlineParser(QLatin1String(typeName), items, *r);
    CSourceReader::close(r);
    SNameLines out;
    for (const SOutlineItem &item : items) {
        QString name = item.text;
        const qsizetype paren = name.indexOf(u'(');
        if (paren >= 0)
            name.truncate(paren);
        const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
        if (scope >= 0)
            name = name.mid(scope + 2);
        out.insert({plainName(name), item.line});
    }
    return out;
}

SNameLines ctagsDefinitions(const QStringList &args, const char *fixture)
{
    QProcess p;
    p.start(QStringLiteral("ctags"),
            QStringList{QStringLiteral("-x"), QStringLiteral("--sort=no")} + args + QStringList{fixturePath(fixture)});
    EXPECT_TRUE(p.waitForFinished(30000));
    static const QRegularExpression row(QStringLiteral("^(.+?)\\s+(class|struct|function|method)\\s+(\\d+)\\s"));
    SNameLines out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            out.insert({plainName(m.captured(1)), m.captured(3).toInt()});
    }
    return out;
}

struct SDifferentialCase {
    const char *type;
    const char *fixture;
    QStringList ctagsArgs;
    SNameLines onlyCtags;  // what ctags lists and the parser does not
    SNameLines onlyOurs;   // what the parser lists and ctags does not
};

TEST(OutlineCtags, DefinitionsMatchCtags)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty())
        GTEST_SKIP() << "ctags is not installed";
    const SDifferentialCase cases[] = {
        {"CPP",
         "outline_fixture.cc",
         {QStringLiteral("--language-force=C++"), QStringLiteral("--kinds-C++=csf")},
         // An anonymous struct of a typedef is named after its declarator,
         // on the declarator's line; ctags makes up a name at the brace.
         {},
         {{QStringLiteral("Size"), 56}}},
        {"JAVA", "OutlineFixture.java", {QStringLiteral("--kinds-Java=cm")}, {}, {}},
    };
    for (const SDifferentialCase &c : cases) {
        const SNameLines ours = ourDefinitions(c.type, c.fixture);
        const SNameLines theirs = ctagsDefinitions(c.ctagsArgs, c.fixture);
        ASSERT_FALSE(theirs.empty()) << c.fixture;
        SNameLines onlyTheirs;
        SNameLines onlyOurs;
        for (const auto &d : theirs) {
            // ctags names anonymous types "__anon…".
            if (!ours.count(d) && !d.first.startsWith(QLatin1String("__anon")))
                onlyTheirs.insert(d);
        }
        for (const auto &d : ours) {
            if (!theirs.count(d))
                onlyOurs.insert(d);
        }
        EXPECT_EQ(onlyTheirs, c.onlyCtags) << c.fixture;
        EXPECT_EQ(onlyOurs, c.onlyOurs) << c.fixture;
    }
}

}  // namespace
