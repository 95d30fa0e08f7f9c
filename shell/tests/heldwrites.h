#pragma once
// A save held at its first write (tests of what the window does while a
// save writes in the background).
#include "engine/fileload.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The system's writer, held at its first write until released or 10 s
// passed (a test that goes wrong never waits for ever).
class CHeldWriter : public ISaveFileWriter {
public:
    struct SGate {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        bool reached = false;
        bool passed = false;  // the writing went on
        void release()
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
            cv.notify_all();
        }
        bool isReached()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return reached;
        }
        bool isPassed()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return passed;
        }
    };
    CHeldWriter(std::shared_ptr<SGate> gate, std::unique_ptr<ISaveFileWriter> inner)
        : m_gate(std::move(gate)), m_inner(std::move(inner))
    {
    }
    bool open(const QString &path) override { return m_inner->open(path); }
    bool write(const char *data, qint64 size) override
    {
        {
            std::unique_lock<std::mutex> lock(m_gate->mutex);
            m_gate->reached = true;
            m_gate->cv.notify_all();
            m_gate->cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_gate->open; });
            m_gate->passed = true;
        }
        return m_inner->write(data, size);
    }
    bool commit() override { return m_inner->commit(); }
    void cancel() override { m_inner->cancel(); }
    QString errorString() const override { return m_inner->errorString(); }

private:
    std::shared_ptr<SGate> m_gate;
    std::unique_ptr<ISaveFileWriter> m_inner;
};

// Installs the held writer for its lifetime, for the next two saves (the
// system's writers are made before it is installed).
struct SHeldWrites {
    std::shared_ptr<CHeldWriter::SGate> gate = std::make_shared<CHeldWriter::SGate>();
    SHeldWrites()
    {
        auto spare = std::make_shared<std::vector<std::unique_ptr<ISaveFileWriter>>>();
        spare->push_back(makeSaveFileWriter());
        spare->push_back(makeSaveFileWriter());
        setSaveFileWriterFactory([g = gate, spare]() -> std::unique_ptr<ISaveFileWriter> {
            if (spare->empty())
                return nullptr;
            std::unique_ptr<ISaveFileWriter> inner = std::move(spare->back());
            spare->pop_back();
            return std::make_unique<CHeldWriter>(g, std::move(inner));
        });
    }
    ~SHeldWrites()
    {
        gate->release();
        setSaveFileWriterFactory(nullptr);
    }
    SHeldWrites(const SHeldWrites &) = delete;
    SHeldWrites &operator=(const SHeldWrites &) = delete;
};
