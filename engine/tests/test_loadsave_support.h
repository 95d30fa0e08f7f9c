#pragma once
// Shared pieces of the load and save tests: fake application services with
// small thresholds, a fake main-frame notify target, file helpers.

#include "engine/appservices.h"
#include "engine/codec.h"
#include "engine/editengine.h"
#include "engine/fileload.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace loadsave_test {

// Built with a sanitizer: its shadow memory makes resident sizes meaningless,
// and it reports faults itself.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

inline CTypeSettings *fakeTypeSettings()
{
    return reinterpret_cast<CTypeSettings *>(0x1000);
}

class CFakeServices : public CNullAppServices {
public:
    bool manager = true;
    qint64 threshold = 0;  // bytes; 0 = never delayed
    qint64 bufferUnit = 1 << 20;
    std::map<QString, bool> globalBools;
    std::map<QString, QString> globalStrings;
    std::map<QString, bool> typeBools;  // for every path's type
    std::map<QString, int> typeEnums;
    QString diffLogPath;
    std::vector<QString> messages;
    std::vector<QString> statusTexts;

    bool hasSettingsManager() override { return manager; }
    qint64 delayedReadThreshold() override { return threshold; }
    qint64 bufferUnitBytes() override { return bufferUnit; }
    bool globalBool(const QString &name, bool fallback) override
    {
        auto it = globalBools.find(name);
        return it == globalBools.end() ? fallback : it->second;
    }
    QString globalString(const QString &name, const QString &fallback) override
    {
        auto it = globalStrings.find(name);
        return it == globalStrings.end() ? fallback : it->second;
    }
    CTypeSettings *typeSettingsForPath(const QString &) override { return manager ? fakeTypeSettings() : nullptr; }
    bool typeBool(const CTypeSettings *ts, const QString &name) override
    {
        auto it = typeBools.find(name);
        return ts && it != typeBools.end() && it->second;
    }
    int typeEnum(const CTypeSettings *, const QString &name, int fallback) override
    {
        auto it = typeEnums.find(name);
        return it == typeEnums.end() ? fallback : it->second;
    }
    QString diffLogPathOf(const QString &) override { return diffLogPath; }
    void showMessage(const QString &text) override { messages.push_back(text); }
    void setStatusText(const QString &text) override { statusTexts.push_back(text); }
};

// Installs fake services for one test.
struct SServicesGuard {
    explicit SServicesGuard(IAppServices *s) { setAppServices(s); }
    ~SServicesGuard() { setAppServices(nullptr); }
};

// The main frame as the reading thread sees it. Merges are queued and run
// by the test thread (the user-interface thread here) with runMerges().
class CFakeNotify : public IDelayedReadNotify {
public:
    // Set: postStatusText blocks at the first progress step until the flag is raised.
    const std::atomic<bool> *holdUntil = nullptr;
    std::atomic<bool> holding{false};

    void postStatusText(const QString &text) override
    {
        if (holdUntil && text.contains(QLatin1String("(3%)"))) {
            holding = true;
            while (!holdUntil->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> g(m);
        texts.push_back(text);
    }
    void postMerge(std::function<void()> merge) override
    {
        std::lock_guard<std::mutex> g(m);
        merges.push_back(std::move(merge));
    }
    void delayedReadDone(CEditEngine *engine) override { done.push_back(engine); }

    // Waits (up to 20 s) until the reading thread has handed over its merge.
    bool waitForMerge()
    {
        for (int i = 0; i < 20000; ++i) {
            {
                std::lock_guard<std::mutex> g(m);
                if (!merges.empty())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    int runMerges()
    {
        std::deque<std::function<void()>> run;
        {
            std::lock_guard<std::mutex> g(m);
            run.swap(merges);
        }
        for (auto &f : run)
            f();
        return int(run.size());
    }
    std::vector<QString> statusTexts()
    {
        std::lock_guard<std::mutex> g(m);
        return texts;
    }

    std::mutex m;
    std::vector<QString> texts;
    std::deque<std::function<void()>> merges;
    std::vector<CEditEngine *> done;
};

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The lines of an engine, each with its newline.
inline std::vector<QString> engineLines(const CEditEngine &e)
{
    std::vector<QString> out;
    for (int l = 1; l <= e.lineCount(); ++l)
        out.push_back(e.lineString(l));
    return out;
}

// The text cut by the reference rule: LF, CR LF or a lone CR ends a line.
inline std::vector<QString> referenceLines(const QString &text)
{
    std::vector<QString> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')
            || (text[i] == QLatin1Char('\r') && (i + 1 >= text.size() || text[i + 1] != QLatin1Char('\n')))) {
            out.push_back(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        out.push_back(text.mid(start));
    return out;
}

// A Japanese text of `lines` numbered lines with the given newline.
inline QString sampleText(int lines, const QString &nl, bool finalNewline = true)
{
    QString t;
    for (int i = 1; i <= lines; ++i) {
        t += QStringLiteral("%1 行目: かなカナ漢字 ASCII text ｶﾅ\t end").arg(i);
        if (i < lines || finalNewline)
            t += nl;
    }
    return t;
}

}  // namespace loadsave_test
