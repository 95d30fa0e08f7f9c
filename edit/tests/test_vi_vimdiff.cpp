// vi cases checked against vim: vimdiff/expected.txt holds the text after
// each case as vim leaves it (made by vimdiff/make_expected.py from
// vimdiff/cases.txt); every case runs here with the undo and redo check.
// Where this editor deliberately differs from vim, the row is in the table
// of differences below with both results. vimdiff/visual_expected.txt holds
// random visual-mode cases from a fixed seed, and visual_differences.txt the
// ones whose text differs here, each with its class.

#include "vitable.h"

#include "edit/viengine.h"
#include "settings/globalsettings.h"

#include <QFile>
#include <QHash>

#include <cstdio>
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

QString escaped(QString s)
{
    return s.replace(QChar(u'\t'), QLatin1String("\\t")).replace(QChar(u'\n'), QLatin1String("\\n"));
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

namespace {

// Keys of a random visual case: "<C-V>" is vim's block selection, here the
// box mode (the box selection starts with the next motion).
void typeVisualKeys(CViHarness &h, const QString &keys)
{
    const QString boxKey = QStringLiteral("<C-V>");
    const QStringList parts = keys.split(boxKey);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            h.setBoxMode(!h.box);
        h.keys(viKeys(parts[i].toUtf8().constData()));
    }
}

}  // namespace

// Random visual-mode sequences (v, V and box mode with operators, counts,
// empty lines, the end of the text, undo) from a fixed seed, with the text
// vim leaves after each (vimdiff/visual_expected.txt). Every case ends with
// vim's text, and every undo step taken back gives the text before.
TEST(ViVimDiff, RandomVisualSequencesEndAsInVim)
{
    // The listed differences: before and keys to the text left here.
    QHash<QString, QString> listed;
    QHash<QString, int> classes;
    {
        QFile d(QStringLiteral(ZN_SOURCE_DIR "/edit/tests/vimdiff/visual_differences.txt"));
        ASSERT_TRUE(d.open(QIODevice::ReadOnly));
        for (const QByteArray &raw : d.readAll().split('\n')) {
            if (raw.isEmpty() || raw.startsWith('#'))
                continue;
            const QList<QByteArray> cols = raw.split('\t');
            ASSERT_EQ(cols.size(), 4) << raw.toStdString();
            listed.insert(QString::fromUtf8(cols[0] + '\t' + cols[1]), unescaped(cols[2]));
            ++classes[QString::fromUtf8(cols[3])];
        }
    }
    QFile f(QStringLiteral(ZN_SOURCE_DIR "/edit/tests/vimdiff/visual_expected.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int cases = 0, differ = 0;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const QList<QByteArray> cols = raw.split('\t');
        ASSERT_EQ(cols.size(), 3) << raw.toStdString();
        const QString before = unescaped(cols[0]), keys = QString::fromUtf8(cols[1]), vim = unescaped(cols[2]);
        ++cases;
        CViHarness h;
        h.setText(before);
        typeVisualKeys(h, keys);
        const QString ours = h.text();
        const auto known = listed.constFind(QString::fromUtf8(cols[0] + '\t' + cols[1]));
        if (known != listed.constEnd()) {
            EXPECT_EQ(escaped(ours).toStdString(), escaped(*known).toStdString()) << "listed difference " << keys.toStdString();
            EXPECT_NE(ours, vim) << "listed, but now as in vim: " << keys.toStdString();
        } else if (ours != vim) {
            ++differ;
            ADD_FAILURE() << "differs\t" << cols[0].toStdString() << "\t" << keys.toStdString() << "\t"
                          << escaped(ours).toStdString() << "\t" << cols[2].toStdString();
        }
        h.undoAll();
        EXPECT_EQ(h.text(), QString(before).remove(QChar(u'|'))) << "undo of " << keys.toStdString();
        // (Keys that undo themselves leave steps to redo beyond the text.)
        if (!keys.contains(QChar(u'u'))) {
            h.redoAll();
            EXPECT_EQ(h.text(), ours) << "redo of " << keys.toStdString();
        }
    }
    EXPECT_GE(cases, 3000);
    EXPECT_EQ(differ, 0);
    for (auto it = classes.cbegin(); it != classes.cend(); ++it)
        std::printf("visual differences, %s: %d of %d cases\n", qPrintable(it.key()), it.value(), cases);
}
