#pragma once
// The signal type of the engine's change events: a list of listeners called
// in turn with the event, cheap enough to be told on every key's edit.
//
// Contract:
// - One thread: a signal is connected to, told and disconnected from on the
//   thread that owns its engine (the user-interface thread for a document).
// - Listeners are called in the order they were connected; one connected
//   with signalAtFront goes before every other (the latest such first).
// - A listener may connect and disconnect listeners while the signal is
//   being told: one disconnected is not called after that, one connected is
//   first called by the next telling.
// - A connection outlives its signal safely: disconnecting it then does
//   nothing. CScopedSignalConnection disconnects when it ends.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct SSignalAtFront {};
inline constexpr SSignalAtFront signalAtFront{};

namespace changesignal_detail {
struct SSlotState {
    bool connected = true;
};
}  // namespace changesignal_detail

class CSignalConnection {
public:
    CSignalConnection() = default;
    explicit CSignalConnection(std::weak_ptr<changesignal_detail::SSlotState> state) : m_state(std::move(state)) {}
    void disconnect()
    {
        if (const auto s = m_state.lock())
            s->connected = false;
        m_state.reset();
    }
    bool connected() const
    {
        const auto s = m_state.lock();
        return s && s->connected;
    }

private:
    std::weak_ptr<changesignal_detail::SSlotState> m_state;
};

class CScopedSignalConnection {
public:
    CScopedSignalConnection() = default;
    CScopedSignalConnection(const CSignalConnection &c) : m_connection(c) {}  // NOLINT: taken as it comes
    CScopedSignalConnection(CScopedSignalConnection &&o) noexcept : m_connection(std::exchange(o.m_connection, {})) {}
    CScopedSignalConnection &operator=(CScopedSignalConnection &&o) noexcept
    {
        if (this != &o) {
            m_connection.disconnect();
            m_connection = std::exchange(o.m_connection, {});
        }
        return *this;
    }
    CScopedSignalConnection &operator=(const CSignalConnection &c)
    {
        m_connection.disconnect();
        m_connection = c;
        return *this;
    }
    CScopedSignalConnection(const CScopedSignalConnection &) = delete;
    CScopedSignalConnection &operator=(const CScopedSignalConnection &) = delete;
    ~CScopedSignalConnection() { m_connection.disconnect(); }
    void disconnect() { m_connection.disconnect(); }
    bool connected() const { return m_connection.connected(); }

private:
    CSignalConnection m_connection;
};

template <class... Args> class CChangeSignal {
public:
    using Slot = std::function<void(Args...)>;

    CChangeSignal() = default;
    CChangeSignal(const CChangeSignal &) = delete;
    CChangeSignal &operator=(const CChangeSignal &) = delete;

    CSignalConnection connect(Slot slot) { return add(m_back, std::move(slot)); }
    CSignalConnection connect(SSignalAtFront, Slot slot) { return add(m_front, std::move(slot)); }

    bool empty() const { return m_front.empty() && m_back.empty(); }

    void operator()(Args... args)
    {
        if (m_front.empty() && m_back.empty())
            return;
        ++m_telling;
        // By index and up to the sizes at the start: a listener connected
        // now goes on the end of a list (the front list is told from its
        // end) and waits for the next telling. Disconnected listeners met
        // on the way are let go once no telling runs.
        bool gone = false;
        for (size_t i = m_front.size(); i-- > 0;) {
            SSlotBody *s = m_front[i].get();
            if (s->connected)
                s->fn(args...);
            else
                gone = true;
        }
        for (size_t i = 0, n = m_back.size(); i < n; ++i) {
            SSlotBody *s = m_back[i].get();
            if (s->connected)
                s->fn(args...);
            else
                gone = true;
        }
        if (--m_telling == 0 && gone)
            dropDisconnected();
    }

private:
    struct SSlotBody : changesignal_detail::SSlotState {
        Slot fn;
    };
    using List = std::vector<std::shared_ptr<SSlotBody>>;

    CSignalConnection add(List &list, Slot slot)
    {
        if (m_telling == 0)
            dropDisconnected();
        auto body = std::make_shared<SSlotBody>();
        body->fn = std::move(slot);
        list.push_back(body);
        return CSignalConnection(std::weak_ptr<changesignal_detail::SSlotState>(body));
    }

    void dropDisconnected()
    {
        const auto gone = [](const std::shared_ptr<SSlotBody> &s) { return !s->connected; };
        std::erase_if(m_front, gone);
        std::erase_if(m_back, gone);
    }

    List m_front, m_back;
    int m_telling = 0;
};
