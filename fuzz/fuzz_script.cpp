// The script language over any text: the lexer and parser (compiling), the
// evaluator (a run on its own thread, stopped after a few milliseconds, every
// pause answered with a stop) and an expression evaluated on the calling
// thread under its step budget. The built-ins are installed with every
// capability denied, and the run's folder is a temporary one. Nothing may
// crash, hang or report to the sanitizers.

#include "engine/lockedstring.h"
#include "fuzz/scratchfolder.h"
#include "script/scriptbuiltins.h"
#include "script/scriptrunner.h"

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace {

// The input runs in a temporary folder; the fuzzer's own (where it reads
// its corpus by relative names) comes back after each input.
QString g_runFolder, g_ownFolder;

// A host without an editor that denies every capability.
class CDenyingHost : public IScriptHost {
public:
    void scriptStateChanged(CScriptRunner *) override {}
    void flushOutput() override {}
    void postFlushOutput() override {}
    int showScriptPosition(CScriptRunner *) override { return 0; }
    void statusText(const QString &) override {}
    void printWatches(CScriptRunner *) override {}
    void activateView(int) override {}
    void messageBox(const QString &) override {}
    QString capabilityPolicy(const QString &) override { return QStringLiteral("deny"); }
};

void runBounded(CScriptRunner &runner)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        runner.run(false);
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!done) {
        if (runner.state.load() == SST_PAUSED
            || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(10)) {
            runner.request = SR_STOP;
            runner.continueRun();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    t.join();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static CDenyingHost *host = [] {
        static QTemporaryDir dir(scratchFolderTemplate());
        g_runFolder = dir.path();
        g_ownFolder = QDir::currentPath();
        installScriptBuiltins();
        return new CDenyingHost;
    }();
    if (size < 1 || size > 16 * 1024)
        return 0;
    QDir::setCurrent(g_runFolder);
    setScriptHostContext(host, &scriptOutputQueue, QString());
    // The first byte: digit commas allowed, and whether to run the script.
    const bool commas = data[0] & 1;
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    std::unique_ptr<CScriptRunner> runner(
        createScriptRunner(&source, QStringLiteral("fuzz.zns"), int(source.size()), 0, 0, 0, 0, commas));
    if (runner && runner->errorCount == 0 && (data[0] & 2))
        runBounded(*runner);
    QString out;
    evaluateScriptExpression(source.constData(), source.constData() + source.size(), nullptr, out, (data[0] & 4) != 0,
                             commas, 0, 0);
    scriptOutputQueue.clear();
    QDir::setCurrent(g_ownFolder);
    return 0;
}
