// Text engine benchmark: appending lines, and inserting and deleting lines
// and characters at random places in a large document, measured on the
// engine and, in the same run, on a std::vector<QString> and a QTextDocument
// doing the same work. Prints each figure and the ratio to the engine's.
//
// Usage: bench_engine [lines] [random operations]
//        (defaults 1000000 lines and 20000 operations)

#include "engine/editengine.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

// Runs the work once and returns wall time. The std::function call is made once per measured loop,
// not per operation, so its cost doesn't show in the figures.
double seconds(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

// Both ratios are the other container's time over the engine's, so x2.00 means the engine took
// half as long. An engine time of 0 prints x0.00 instead of dividing by it.
void report(const char *what, double engine, double vec, double doc)
{
    std::printf("%-34s engine %9.3f s | vector<QString> %9.3f s (x%.2f) | QTextDocument %9.3f s (x%.2f)\n",
                what,
                engine,
                vec,
                engine > 0 ? vec / engine : 0.0,
                doc,
                engine > 0 ? doc / engine : 0.0);
    // Later sections can run long, so each row is pushed out at once even when stdout is a pipe.
    std::fflush(stdout);
}

QString lineText(int i)
{
    return QStringLiteral("line %1 of the benchmark text\n").arg(i);
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name while the application object is constructed, so this must come
    // first. With it the benchmark needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int ops = argc > 2 ? std::atoi(argv[2]) : 20000;
    std::printf("%d lines, %d random operations\n", lines, ops);

    // Built before any clock starts, so formatting the numbers is not measured. The vector's
    // copies share these strings' data until they are edited.
    std::vector<QString> texts;
    texts.reserve(size_t(lines));
    for (int i = 0; i < lines; ++i)
        texts.push_back(lineText(i));

    // ---- appending lines ----
    CEditEngine engine;
    std::vector<QString> vec;
    QTextDocument doc;
    const double tEngine = seconds([&] {
        for (const QString &t : texts)
            engine.appendLineText(t);
    });
    const double tVec = seconds([&] {
        for (const QString &t : texts)
            vec.push_back(t);
    });
    const double tDoc = seconds([&] {
        QTextCursor c(&doc);
        // One edit block around all the inserts makes them a single undo step and holds back the
        // document's change handling until endEditBlock, which is timed too.
        c.beginEditBlock();
        for (int i = 0; i < lines; ++i) {
            // The line feed is cut off because insertBlock supplies the line end.
            c.insertText(QStringView(texts[size_t(i)]).chopped(1).toString());
            // A new document already has one block, so an empty one stays at the end: 1,000,000
            // lines give 1,000,001 blocks.
            c.insertBlock();
        }
        c.endEditBlock();
    });
    report("append lines", tEngine, tVec, tDoc);
    // The line table grows by 341 records at a time; a caller that knows the
    // line count (the file loader) reserves first.
    {
        CEditEngine reserved;
        const double tReserved = seconds([&] {
            // Growing the table is inside the clock, so the reservation is paid for in this
            // figure. The other two columns repeat the times measured above.
            reserved.lineTable().grow(lines);
            for (const QString &t : texts)
                reserved.appendLineText(t);
        });
        report("append lines, table reserved", tReserved, tVec, tDoc);
    }

    // ---- inserting and deleting whole lines at random places ----
    {
        // A fixed seed gives the same positions in every run, and all three containers work
        // through the same list.
        std::mt19937 rng(1);
        std::vector<int> where(static_cast<size_t>(ops));
        // Line numbers count from 1 and stop at lines - 1, so the line after w exists for the odd
        // case below.
        for (int &w : where)
            w = 1 + int(rng() % unsigned(lines - 1));
        const QString extra = QStringLiteral("an inserted line\n");
        const double e = seconds([&] {
            for (int w : where) {
                engine.insertLine(w - 1, extra);
                QString removed;
                engine.removeLine(w + (w % 2), removed);
            }
        });
        const double v = seconds([&] {
            for (int w : where) {
                vec.insert(vec.begin() + (w - 1), extra);
                vec.erase(vec.begin() + (w - 1 + (w % 2)));
            }
        });
        const double d = seconds([&] {
            for (int w : where) {
                QTextCursor c(doc.findBlockByNumber(w - 1));
                c.insertText(QStringLiteral("an inserted line"));
                c.insertBlock();
                QTextCursor r(doc.findBlockByNumber(w - 1 + (w % 2)));
                // Selecting up to the next block's start takes in the block separator, so the
                // whole line goes and not just its text.
                r.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                r.removeSelectedText();
            }
        });
        report("insert+remove lines at random", e, v, d);
    }

    // ---- inserting and deleting characters at random places (with undo) ----
    {
        std::mt19937 rng(2);
        struct Op {
            int line;
            int offset;
        };
        std::vector<Op> where(static_cast<size_t>(ops));
        for (Op &o : where) {
            o.line = 1 + int(rng() % unsigned(lines - 1));
            // Even the shortest line, "an inserted line", has 16 characters, so offsets 0 to 9 and
            // the one after them never reach the line end.
            o.offset = int(rng() % 10);
        }
        const QString ch = QStringLiteral("x");
        const double e = seconds([&] {
            for (const Op &o : where) {
                STextPos p(o.line, o.offset);
                engine.insertText(p, ch, 0);
                // The x takes the place of the character it pushed right: at offset 3, "line"
                // becomes "linxe", then "linx". Lengths stay the same, so later offsets remain
                // valid.
                engine.deleteText(STextPos(o.line, o.offset + 1), STextPos(o.line, o.offset + 2));
            }
        });
        const double v = seconds([&] {
            for (const Op &o : where) {
                QString &s = vec[size_t(o.line - 1)];
                // The first edit of a line still shared with texts also copies its characters.
                s.insert(o.offset, ch);
                s.remove(o.offset + 1, 1);
            }
        });
        const double d = seconds([&] {
            for (const Op &o : where) {
                QTextCursor c(doc.findBlockByNumber(o.line - 1));
                c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, o.offset);
                c.insertText(ch);
                // After insertText the cursor stands behind the x, so one step right selects the
                // old character.
                c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 1);
                c.removeSelectedText();
            }
        });
        report("insert+delete chars at random", e, v, d);
    }

    // Keep the results observable.
    std::printf("check: %d %d %d\n", engine.lineCount(), int(vec.size()), doc.blockCount());
    return 0;
}
