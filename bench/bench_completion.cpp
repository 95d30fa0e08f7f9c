// Dynamic word completion against GNU grep: one completion of a two-letter
// prefix typed on the last line of a 100,000-line, 5 MB text, and
// `grep -ow 'ab[A-Za-z0-9_]*'` over the same text writing its matches to a
// regular file, in one run. Ours is the whole command as the editor runs
// it (context analysis, the scan of the document above and below the
// caret, the candidate order) over a document held in memory; grep's time
// includes its process start and the read of the file from a warm cache.
// The distinct words both found are compared (the prefix itself, which
// completion never offers, left out). Prints both times and the ratio
// (goal: ours/grep <= 1.0).

#include "engine/editengine.h"
#include "outline/completion.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kLines = 100000;
const QString kPrefix = QStringLiteral("ab");

// Source-like lines of about 50 characters: identifiers from a few
// thousand words, a share of them beginning with the prefix.
QString makeText()
{
    QRandomGenerator rng(37);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
    QStringList words;
    for (int i = 0; i < 4000; ++i) {
        QString w = i % 8 == 0 ? kPrefix : QString(QChar(u'c' + int(rng.bounded(20))));
        const int len = 3 + int(rng.bounded(9));
        while (w.size() < len)
            w += QChar::fromLatin1(kLetters[rng.bounded(int(sizeof(kLetters) - 1))]);
        words << w;
    }
    QString text;
    text.reserve(kLines * 52);
    for (int l = 0; l < kLines - 1; ++l) {
        QString line = QStringLiteral("    ");
        while (line.size() < 42) {
            line += words[int(rng.bounded(words.size()))];
            line += l % 3 ? QStringLiteral(" = ") : QStringLiteral("(");
        }
        line += QStringLiteral(");\n");
        text += line;
    }
    text += kPrefix;
    return text;
}

class CBenchView : public ICompletionView {
public:
    explicit CBenchView(const QString &text) : m_ts(QStringLiteral("Default"), &m_globals)
    {
        m_engine = std::make_unique<CEditEngine>(text.constData(), int(text.size()), &m_ts);
        m_caret = STextPos(m_engine->lineCount(), int(kPrefix.size()));
    }
    CEditEngine *engine() override { return m_engine.get(); }
    const CTypeSettings *typeSettings() override { return &m_ts; }
    const CGlobalSettings *globals() override { return &m_globals; }
    STextPos caret() override { return m_caret; }
    void setCaret(const STextPos &pos) override { m_caret = pos; }
    void replaceRange(const STextPos &, const STextPos &, const QString &) override {}
    void insertString(const QString &, bool) override {}
    void showPopup(const STextPos &, const QStringList &candidates, int) override { shown = candidates; }

    QStringList shown;

private:
    CGlobalSettings m_globals;
    CTypeSettings m_ts;
    std::unique_ptr<CEditEngine> m_engine;
    STextPos m_caret;
};

double runOurs(const QString &text, QSet<QString> &words)
{
    CBenchView view(text);
    CCompletion completion(&view);
    const auto t0 = std::chrono::steady_clock::now();
    completion.dynamicCompletion(false);
    const auto t1 = std::chrono::steady_clock::now();
    words = QSet<QString>(view.shown.begin(), view.shown.end());
    return std::chrono::duration<double>(t1 - t0).count();
}

// Seconds, or a negative value when grep is missing or failed.
double runGrep(const QString &path, const QString &outPath, QSet<QString> &words)
{
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    if (grep.isEmpty())
        return -1;
    QProcess p;
    p.setStandardOutputFile(outPath);
    const auto t0 = std::chrono::steady_clock::now();
    p.start(grep, {QStringLiteral("-ow"), kPrefix + QStringLiteral("[A-Za-z0-9_]*"), path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    const auto t1 = std::chrono::steady_clock::now();
    QFile out(outPath);
    if (!out.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &w : out.readAll().split('\n'))
        if (!w.isEmpty() && w != kPrefix.toLatin1())
            words.insert(QString::fromLatin1(w));
    return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("LC_ALL", "C");
    const QString text = makeText();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(text.toLatin1());
    f.close();
    const double mb = double(f.size()) / 1e6;
    // A warm cache for grep, then one run of each.
    QSet<QString> ignored, ours, theirs;
    runGrep(path, dir.filePath(QStringLiteral("warm.txt")), ignored);
    const double a = runOurs(text, ours);
    const double b = runGrep(path, dir.filePath(QStringLiteral("grep.txt")), theirs);
    std::printf("dynamic completion of \"%s\" on %d lines, %.1f MB\n", qPrintable(kPrefix), kLines, mb);
    std::printf("  zuno  %8.4f s  %d candidates\n", a, int(ours.size()));
    if (b < 0) {
        std::printf("  grep  not run (grep missing or failed)\n");
        return 0;
    }
    std::printf("  grep  %8.4f s  %d distinct words (grep -ow to a regular file, process start included)\n",
                b,
                int(theirs.size()));
    std::printf("  ratio zuno/grep: %.2f (goal <= 1.0)\n", a / b);
    std::printf("  words %s\n", ours == theirs ? "identical" : "DIFFER");
    return ours == theirs ? 0 : 1;
}
