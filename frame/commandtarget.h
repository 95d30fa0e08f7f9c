#pragma once
// Command routing: every command is a catalogue id; one dispatcher offers it
// to a chain of targets (focused bar, view, document, frame, application) and
// the first target that handles it ends the walk. Menus and tool buttons ask
// the same chain for their state.

#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// State of a menu item or tool button, filled by the target that answers.
struct SCmdUIState {
    int id = 0;
    bool enabled = true;
    int check = 0;  // 0 unchecked, 1 checked, 2 indeterminate
    bool radio = false;
    bool textSet = false;  // text replaces the item's text
    QString text;

    void enable(bool on) { enabled = on; }
    void setCheck(int c) { check = c; }
    void setRadio(bool on)
    {
        radio = on;
        check = on ? 1 : 0;
    }
    void setText(const QString &t)
    {
        text = t;
        textSet = true;
    }
};

class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    // Runs the command; false when this target does not handle it.
    virtual bool onCommand(int id) = 0;
    // Fills the state; false when this target has no state handler for it.
    virtual bool updateCommandUI(int id, SCmdUIState &state) = 0;
    // Whether onCommand would handle the id (items without a state handler
    // are enabled exactly when some target handles them).
    virtual bool hasCommandHandler(int id) const = 0;
};

// A window that stands for several targets (a child frame: its view, its
// document and itself) appends them in routing order.
class ICommandChainSource {
public:
    virtual ~ICommandChainSource() = default;
    virtual void appendCommandTargets(std::vector<ICommandTarget *> &chain) = 0;
};

// Handler table of one target: single ids and id ranges.
class CCommandMap {
public:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(SCmdUIState &state)>;

    void on(int id, std::function<void()> fn)
    {
        m_handlers[id] = [fn = std::move(fn)](int) { fn(); };
    }
    void onRange(int first, int last, Handler fn) { m_ranges.push_back({first, last, std::move(fn), {}}); }
    void onUpdate(int id, UpdateHandler fn) { m_updates[id] = std::move(fn); }
    void onUpdateRange(int first, int last, UpdateHandler fn) { m_ranges.push_back({first, last, {}, std::move(fn)}); }

    bool dispatch(int id) const
    {
        if (auto it = m_handlers.find(id); it != m_handlers.end()) {
            it->second(id);
            return true;
        }
        for (const SRange &r : m_ranges)
            if (r.handler && id >= r.first && id <= r.last) {
                r.handler(id);
                return true;
            }
        return false;
    }
    bool update(int id, SCmdUIState &state) const
    {
        if (auto it = m_updates.find(id); it != m_updates.end()) {
            it->second(state);
            return true;
        }
        for (const SRange &r : m_ranges)
            if (r.update && id >= r.first && id <= r.last) {
                r.update(state);
                return true;
            }
        return false;
    }
    bool has(int id) const
    {
        if (m_handlers.count(id))
            return true;
        for (const SRange &r : m_ranges)
            if (r.handler && id >= r.first && id <= r.last)
                return true;
        return false;
    }

    // Every id with a handler, as closed ranges (a single id is a range of one).
    std::vector<std::pair<int, int>> handledIds() const
    {
        std::vector<std::pair<int, int>> ids;
        for (const auto &h : m_handlers)
            ids.push_back({h.first, h.first});
        for (const SRange &r : m_ranges)
            if (r.handler)
                ids.push_back({r.first, r.last});
        return ids;
    }

private:
    struct SRange {
        int first, last;
        Handler handler;
        UpdateHandler update;
    };
    std::map<int, Handler> m_handlers;
    std::map<int, UpdateHandler> m_updates;
    std::vector<SRange> m_ranges;
};

// A target whose handlers live in a CCommandMap.
class CCommandMapTarget : public ICommandTarget {
public:
    bool onCommand(int id) override { return m_commands.dispatch(id); }
    bool updateCommandUI(int id, SCmdUIState &state) override { return m_commands.update(id, state); }
    bool hasCommandHandler(int id) const override { return m_commands.has(id); }
    CCommandMap &commandMap() { return m_commands; }

protected:
    CCommandMap m_commands;
};
