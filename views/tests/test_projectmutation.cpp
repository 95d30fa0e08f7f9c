// The project file and to-do log readers over thousands of damaged inputs
// made from the golden files: byte changes, inserted section words and
// separators, cut and repeated ranges. No input may crash or hang a reader,
// reading changes nothing on disk, and a project that was read writes out in
// a form that reads back to the same bytes.

#include "engine/marks.h"
#include "views/projectdoc.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray readAll(const QString &path)
{
    // A file that can't be opened gives the same empty array as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed assertion leaves only this function; the caller carries on with the failure
    // recorded. The file is closed on return, so the bytes are on disk before a snapshot is taken.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Names, sizes and times of everything in a folder.
QStringList snapshot(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        out << fi.filePath() + u' ' + QString::number(fi.size()) + u' '
                   + QString::number(fi.lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, and two snapshots are compared as lists.
    out.sort();
    return out;
}

// Applies one to four edits, each to the result of the one before. All choices come from rng, so
// the same seed and call order give the same damage.
QByteArray mutate(QByteArray bytes, std::mt19937 &rng)
{
    static const QByteArray tokens[] = {
        "[settings]",
        "[symbols]",
        "[globalMarks]",
        "[files]",
        "[ToDo]",
        "\r\n",
        "\n",
        "\t",
        "\"",
        "'",
        "(",
        ",",
        ")",
        ":",
        "#define ",
        "#undef ",
        "* ",
        "  ",
        "99999999999",
        "-1",
        "1e999",
        "\xFF\xFE",
        "\0",
        "# latest\r\n",
        "# todoLog ver ",
        "2026/02/30 ",
        "../../",
        "/",
        "A 1 2 /x\n",
        "\xe3\x81\x82",
    };
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const qsizetype n = bytes.size();
        // The size is taken anew for each edit, and the check avoids a modulo by zero once an edit
        // has emptied the array.
        const qsizetype at = n ? qsizetype(rng() % quint32(n)) : 0;
        switch (rng() % 6) {
        case 0:
            if (n)
                bytes[at] = char(rng());
            break;
        case 1: {
            const QByteArray &t = tokens[rng() % std::size(tokens)];
            // The "\0" token is built from a C string and so is empty; it is inserted as one real
            // NUL byte.
            bytes.insert(at, t.isEmpty() ? QByteArray(1, '\0') : t);
            break;
        }
        case 2:
            bytes.remove(at, qsizetype(rng() % 40));
            break;
        case 3:
            bytes.truncate(at);
            break;
        case 4:
            if (n)
                bytes.insert(at, bytes.mid(qsizetype(rng() % quint32(n)), qsizetype(rng() % 200)));
            break;
        default:
            // Half of the non-empty, even-sized inputs get one byte more; the rest get a run of 0
            // to 2999 letters, which makes overlong lines or fields.
            if (n && n % 2 == 0 && rng() % 2)
                bytes.append('x');  // an odd length
            else
                bytes.insert(at, QByteArray(qsizetype(rng() % 3000), 'z'));
            break;
        }
    }
    return bytes;
}

QByteArray cycle(const QByteArray &bytes, const QString &path)
{
    // The mark table is one shared instance, so each pass starts it empty. An empty result means
    // the project was refused.
    CGlobalMarkTable::instance().clearAll();
    CProjectDoc doc;
    return doc.readProject(bytes, path) ? doc.writeProject() : QByteArray();
}

}  // namespace

TEST(ProjectMutation, ReadersSurviveDamagedInput)
{
    const QString golden = QStringLiteral(ZN_SOURCE_DIR "/views/tests/golden/project/");
    QList<QByteArray> projects, logs;
    for (const QString &name : QDir(golden).entryList({QStringLiteral("*.prj")}, QDir::Files, QDir::Name))
        projects << readAll(golden + name);
    for (const QString &name : QDir(golden).entryList({QStringLiteral("*.todolog")}, QDir::Files, QDir::Name))
        logs << readAll(golden + name);
    // The loop takes the round modulo both list sizes, so neither may be zero.
    ASSERT_FALSE(projects.isEmpty());
    ASSERT_FALSE(logs.isEmpty());

    QTemporaryDir dir;
    const QString prj = dir.filePath(QStringLiteral("p.prj"));
    const QString log = dir.filePath(QStringLiteral("p.todolog"));
    // The fixed seed makes a failing round repeatable, but only by running the rounds before it
    // too, as they share the generator.
    std::mt19937 rng(20260301);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        const QByteArray project = mutate(projects[round % projects.size()], rng);
        const QByteArray todoLog = mutate(logs[round % logs.size()], rng);
        writeAll(prj, project);
        writeAll(log, todoLog);
        // Taken after both inputs are written, so any difference comes from the readers.
        const QStringList before = snapshot(dir.path());

        CGlobalMarkTable::instance().clearAll();
        CProjectDoc doc;
        if (doc.OnOpenDocument(prj)) {
            ++read;
            STodoStatistics stats;
            doc.readTodoLog(stats);
        } else {
            // Refusing a damaged project is allowed, but the message must name the file.
            EXPECT_TRUE(doc.errorMessage.contains(QStringLiteral("p.prj"))) << round;
        }
        ASSERT_EQ(snapshot(dir.path()), before) << "round " << round;

        const QByteArray w1 = cycle(project, prj);
        if (w1.isEmpty())
            continue;
        // The first write may differ from the damaged input and need only be readable. From the
        // second write on, the bytes must stay the same.
        const QByteArray w2 = cycle(w1, prj);
        ASSERT_FALSE(w2.isEmpty()) << "round " << round;
        ASSERT_EQ(cycle(w2, prj), w2) << "round " << round << "\n" << w2.toStdString();
    }
    // If nearly all inputs were refused, the checks above would pass without testing much; over a
    // tenth of the 3000 must open.
    EXPECT_GT(read, 300);
    CGlobalMarkTable::instance().clearAll();
}
