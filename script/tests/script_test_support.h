#pragma once
// Test support: a fake host, a test-only output built-in ("print") and
// helpers that compile and run script text.

#include "engine/lockedstring.h"
#include "script/scriptrunner.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace scripttest {

// Records what a run asks of the editor. Thread-safe: runs may execute on
// their own thread while the test reads.
class CFakeScriptHost : public IScriptHost {
public:
    void scriptStateChanged(CScriptRunner *) override { note(QStringLiteral("state")); }
    void flushOutput() override {}
    void postFlushOutput() override {}
    int showScriptPosition(CScriptRunner *runner) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        pauseLines.append(runner->currentLine.load());
        ++pauses;
        m_cond.notify_all();
        return 7;
    }
    void statusText(const QString &text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        statusTexts.append(text);
    }
    void printWatches(CScriptRunner *) override {}
    void activateView(int) override {}
    void messageBox(const QString &text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        messages.append(text);
    }
    // Waits until the run has paused n times in all (false after 5 s).
    bool waitPauses(int n)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cond.wait_for(lock, std::chrono::seconds(5), [&] { return pauses >= n; });
    }
    QList<int> lines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return pauseLines;
    }
    QStringList messageList()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return messages;
    }
    QStringList statusList()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return statusTexts;
    }

    QList<int> pauseLines;
    QStringList statusTexts;
    QStringList messages;
    int pauses = 0;

private:
    void note(const QString &) {}
    std::mutex m_lock;
    std::condition_variable m_cond;
};

// print(a, b, ...): the texts of the arguments, unquoted, then nothing.
inline void testPrint(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    QString text;
    for (int i = 0; i < args.count(); ++i)
        text += args.at(i)->toString();
    scriptOutput(text);
    result.setInt(0);
}

// Installs the fake host, the output queue and "print" once per process.
inline CFakeScriptHost &installTestHost()
{
    static CFakeScriptHost *host = [] {
        auto *h = new CFakeScriptHost;
        CScriptValue print;
        print.setBuiltin(testPrint);
        if (scriptBuiltinSymbols().indexOf(QStringLiteral("print")) < 0)
            scriptBuiltinSymbols().setMember(QStringLiteral("print"), print);
        return h;
    }();
    setScriptHostContext(host, &scriptOutputQueue, QString());
    return *host;
}

struct SRunResult {
    QString output;   // console output of compile and run
    int errors = 0;   // compile errors
    int status = 0;   // last status of the run
    QString message;  // final message
};

inline std::unique_ptr<CScriptRunner> compileScript(const QString &source, bool commas = true,
                                                    const QString &file = QStringLiteral("test.zns"))
{
    installTestHost();
    scriptOutputQueue.clear();
    return std::unique_ptr<CScriptRunner>(createScriptRunner(&source, file, int(source.size()), 0, 0, 0, 0, commas));
}

// Compiles and runs on the calling thread; compiled false walks every
// function body.
inline SRunResult runScript(const QString &source, bool commas = true, bool compiled = true)
{
    SRunResult result;
    auto runner = compileScript(source, commas);
    runner->compileBodies = compiled;
    result.errors = runner->errorCount;
    runner->run(false);
    result.status = runner->lastStatus();
    result.message = runner->finalMessage();
    result.output = scriptOutputQueue.takeAll();
    return result;
}

inline QString runOutput(const QString &source, bool commas = true)
{
    return runScript(source, commas).output;
}

}  // namespace scripttest
