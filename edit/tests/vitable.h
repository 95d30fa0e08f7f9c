#pragma once
// Table-driven vi tests: each case is (text before with '|' at the caret,
// keys, text after with '|'). After each case every undo step is undone and
// the text must be the one before; then everything is redone and the text
// must be the one after.
//
// Keys: "<Esc>", "<CR>", "<BS>", "<Tab>", "<Left>", "<Right>", "<Up>",
// "<Down>", "<Del>", "<Home>", "<End>" stand for those keys; everything else is itself.

#include "edit/viharness.h"
#include "view/viewcore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <functional>
#include <vector>

struct SViCase {
    const char *before;
    const char *keys;
    const char *after;
};

inline QString viKeys(const char *spec)
{
    QString s = QString::fromUtf8(spec);
    s.replace(QLatin1String("<Esc>"), QString(QChar(0x1B)));
    s.replace(QLatin1String("<CR>"), QString(QChar(u'\r')));
    s.replace(QLatin1String("<BS>"), QString(QChar(0x08)));
    s.replace(QLatin1String("<Tab>"), QString(QChar(u'\t')));
    s.replace(QLatin1String("<Left>"), viKeyEscape(ViewKey::Left));
    s.replace(QLatin1String("<Right>"), viKeyEscape(ViewKey::Right));
    s.replace(QLatin1String("<Up>"), viKeyEscape(ViewKey::Up));
    s.replace(QLatin1String("<Down>"), viKeyEscape(ViewKey::Down));
    s.replace(QLatin1String("<Del>"), viKeyEscape(0x2E));
    s.replace(QLatin1String("<Home>"), viKeyEscape(ViewKey::Home));
    s.replace(QLatin1String("<End>"), viKeyEscape(ViewKey::End));
    return s;
}

inline QString withoutBar(const char *t)
{
    return QString::fromUtf8(t).remove(QChar(u'|'));
}

// The rows of an expected-text file of three tab-separated columns (lines
// beginning with '#' and empty lines skipped), "\n" and "\t" unescaped in the
// first and the last column.
struct SExpectedRow {
    QString before, keys, after;
};
inline std::vector<SExpectedRow> readExpectedRows(const QString &path)
{
    std::vector<SExpectedRow> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const QList<QByteArray> cols = raw.split('\t');
        if (cols.size() != 3)
            continue;
        auto unescape = [](QByteArray s) { return QString::fromUtf8(s.replace("\\n", "\n").replace("\\t", "\t")); };
        rows.push_back({unescape(cols[0]), QString::fromUtf8(cols[1]), unescape(cols[2])});
    }
    return rows;
}

// Runs one case on the harness and checks text, caret, undo and redo.
inline void checkViCase(CViHarness &h, const SViCase &c)
{
    SCOPED_TRACE(::testing::Message() << "before \"" << c.before << "\" keys \"" << c.keys << "\"");
    h.setText(QString::fromUtf8(c.before));
    h.keys(viKeys(c.keys));
    EXPECT_EQ(h.textWithCaret().toStdString(), std::string(c.after));
    const QString before = withoutBar(c.before), after = withoutBar(c.after);
    h.undoAll();
    EXPECT_EQ(h.text().toStdString(), before.toStdString()) << "after undo";
    h.redoAll();
    EXPECT_EQ(h.text().toStdString(), after.toStdString()) << "after redo";
}

// Runs a table; setup runs on the harness before each case.
inline void runViCases(const std::vector<SViCase> &cases, const std::function<void(CViHarness &)> &setup = {})
{
    for (const SViCase &c : cases) {
        CViHarness h;
        if (setup)
            setup(h);
        checkViCase(h, c);
        // Every table case ends back in command mode with no command open.
        EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand) << c.keys;
        EXPECT_TRUE(h.vi().pendingKeys.isEmpty()) << c.keys;
    }
}
