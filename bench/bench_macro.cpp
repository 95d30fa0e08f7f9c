// Keyboard-macro replay against vim: the macro "A!<Esc>j" (append "!" to
// the line, leave insert mode, go down) played 100,000 times on a
// 100,000-line file. Ours: the macro recorded in vi command mode and
// replayed through the vi engine's key entry (the application's replay
// path, headless). vim: `vim -es -c 1 -c 'normal 100000@a'` on the same file with
// register a holding the same keys. Both results are compared; prints keys
// per second of each and the ratio.

#include "edit/cmdhistory.h"
#include "edit/macroharness.h"
#include "engine/editengine.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kLines = 100000;
constexpr int kPlays = 100000;
constexpr int kKeysPerPlay = 4;

QString makeText()
{
    QString t;
    t.reserve(kLines * 24);
    for (int i = 0; i < kLines; ++i)
        t += QStringLiteral("line %1 alpha beta\n").arg(i);
    return t;
}

double runOurs(const QString &text, QString &result)
{
    CMacroHarness h(QStringLiteral("|") + text);
    h.macro.startsInCommandMode = true;
    for (char16_t c : {u'A', u'!', char16_t(0x1B), u'j'})
        h.macro.codes.push_back(CCmdHistory::keyCode(1, c));
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPlays; ++i)
        h.macro.play(h.history, h);
    const auto t1 = std::chrono::steady_clock::now();
    result = h.text();
    return std::chrono::duration<double>(t1 - t0).count();
}

// Seconds, or a negative value when vim is not there or failed.
double runVim(const QString &text, QString &result)
{
    const QString vim = QStandardPaths::findExecutable(QStringLiteral("vim"));
    if (vim.isEmpty())
        return -1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(text.toUtf8());
    f.close();
    QProcess p;
    const QStringList args = {QStringLiteral("-es"),
                              QStringLiteral("-u"),
                              QStringLiteral("NONE"),
                              QStringLiteral("-i"),
                              QStringLiteral("NONE"),
                              QStringLiteral("-c"),
                              QStringLiteral("call setreg('a', \"A!\\<Esc>j\")"),
                              QStringLiteral("-c"),
                              QStringLiteral("1"),
                              QStringLiteral("-c"),
                              QStringLiteral("normal %1@a").arg(kPlays),
                              QStringLiteral("-c"),
                              QStringLiteral("wq"),
                              path};
    const auto t0 = std::chrono::steady_clock::now();
    p.start(vim, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    const auto t1 = std::chrono::steady_clock::now();
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    result = QString::fromUtf8(f.readAll());
    return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString text = makeText();
    QString ours, theirs;
    const double a = runOurs(text, ours);
    const double b = runVim(text, theirs);
    const double keys = double(kPlays) * kKeysPerPlay;
    std::printf("macro \"A!<Esc>j\" played %d times on %d lines\n", kPlays, kLines);
    std::printf("  zuno  %8.3f s  %12.0f keys/s\n", a, keys / a);
    if (b < 0) {
        std::printf("  vim   not run (vim -es missing or failed)\n");
        return 0;
    }
    std::printf("  vim   %8.3f s  %12.0f keys/s (process start included)\n", b, keys / b);
    std::printf("  ratio zuno/vim keys per second: %.2f\n", b / a);
    std::printf("  results %s\n", ours == theirs ? "identical" : "DIFFER");
    return ours == theirs ? 0 : 1;
}
