// vi cases checked against vim: vimdiff/expected.txt holds the text after
// each case as vim leaves it (made by vimdiff/make_expected.py from
// vimdiff/cases.txt); every case runs here with the undo and redo check.
// Where this editor deliberately differs from vim, the row is in the table
// of differences below with both results.

#include "vitable.h"

#include "edit/viengine.h"
#include "settings/globalsettings.h"

#include <QFile>
#include <QTextStream>
#include "engine/marks.h"

namespace {

// One row of an expected file: the three text columns, the text after in
// vim and (differences only) here, why they differ, and the extras
// ("map:LHS=RHS" a key map of both; "hist:LINE" a position history entry).
struct SVimRow {
    QString before, keys, ours, vim, why, extras;
};

QString unescaped(QByteArray s)
{
    return QString::fromUtf8(s.replace("\\n", "\n").replace("\\t", "\t"));
}

// expected.txt: before, keys, vim[, extras]; differences_expected.txt:
// before, keys, ours, vim, why[, extras].
std::vector<SVimRow> readRows(const char *name, bool differences)
{
    std::vector<SVimRow> rows;
    QFile f(QStringLiteral(ZN_SOURCE_DIR "/edit/tests/vimdiff/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    const qsizetype textColumns = differences ? 5 : 3;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const QList<QByteArray> cols = raw.split('\t');
        if (cols.size() != textColumns && cols.size() != textColumns + 1)
            continue;
        SVimRow r;
        r.before = unescaped(cols[0]);
        r.keys = QString::fromUtf8(cols[1]);
        if (differences) {
            r.ours = unescaped(cols[2]);
            r.vim = unescaped(cols[3]);
            r.why = QString::fromUtf8(cols[4]);
        } else {
            r.ours = r.vim = unescaped(cols[2]);
        }
        if (cols.size() > textColumns)
            r.extras = QString::fromUtf8(cols[textColumns]);
        rows.push_back(r);
    }
    return rows;
}

void applyExtras(CViHarness &h, const QString &extras)
{
    for (const QString &token : extras.split(QChar(u' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1String("map:"))) {
            const qsizetype eq = token.indexOf(QChar(u'='));
            ASSERT_GT(eq, 4) << token.toStdString();
            h.vi().addMapping(token.mid(4, eq - 4), viKeys(token.mid(eq + 1).toUtf8().constData()));
        } else if (token.startsWith(QLatin1String("hist:"))) {
            pushPositionHistory(STextPos(token.mid(5).toInt(), 0), QString(), &h.engine());
        } else {
            ADD_FAILURE() << "unknown extra " << token.toStdString();
        }
    }
}

void runRow(const SVimRow &r, bool searchOptions)
{
    CViHarness h;
    if (searchOptions)
        h.settings().bools[GB::viSearchOpt] = 1;
    const std::string before = r.before.toStdString(), keys = r.keys.toStdString(), after = r.ours.toStdString();
    h.setText(r.before);
    applyExtras(h, r.extras);
    checkViCase(h, SViCase{before.c_str(), keys.c_str(), after.c_str()});
    CPositionHistory::instance().clearAll();
    getGlobalMarkTable().clearAll();
}

}  // namespace

TEST(ViVimDiff, CasesReadAlikeEndAsInVim)
{
    const std::vector<SVimRow> rows = readRows("expected.txt", false);
    ASSERT_GE(rows.size(), 70u);
    for (const SVimRow &r : rows)
        runRow(r, false);
}

// Deliberate differences, one row each: what this editor does, and what vim
// does with the same keys (both recorded; the row must really differ).
TEST(ViVimDiff, KnownDifferences)
{
    const std::vector<SVimRow> rows = readRows("differences_expected.txt", true);
    ASSERT_GE(rows.size(), 10u);
    for (const SVimRow &r : rows) {
        SCOPED_TRACE(r.why.toStdString());
        EXPECT_NE(r.ours, r.vim);
        runRow(r, true);
    }
}
