#pragma once
// Who fills a command target's table. Each feature registers, from its own
// folder, the commands it serves in a kind of target (the application, the
// main window, a pane, a text view ...): an id's handler and its update rule
// (enabled, checked, text). The target asks the registry once, when it is
// built, and gets every feature's handlers in its CCommandMap; the routing
// chain and the dispatcher stay as they are.
//
//   // in the feature's own file, at namespace scope:
//   const CCommandRegistration kTags(ECmdScope::TextViewHost, 30, "tags", &bindTagJumpCommands);
//   const CCommandRegistration kLarger(ECmdScope::TextView, 90, "font", ID_FONT_LARGER, &larger, &canGrow);
//
// A scope names the one type its context has (CZnView for the text view,
// CZnApp for the application ...): the first registration of a scope fixes
// it and a registration of another type is refused, so that a binder never
// runs with the wrong object. A feature below the application floor reaches
// the scopes whose context type it can include (the text view widget). The programs and the tests link every library
// whole, so a registration object in a feature's file is always kept.
//
// Binders of a scope run in ascending order, ties by feature name, so the
// tables come out the same whatever the order the files were initialised
// in; where two features handle one id the later binder's handler is the
// one that stays (CCommandMap keeps the last).

#include "frame/commandtarget.h"

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

// The kinds of command target that features fill.
enum class ECmdScope {
    Application,   // context: the application (CZnApp)
    MainFrame,     // context: the main window (CMainFrame)
    ViewPane,      // context: a child frame's pane, whatever view it holds (CViewPane)
    TextViewHost,  // context: the text window's host (ITextViewHost, edit/ui), routed through its pane
    TextView,      // context: the text view widget (CZnView), bound after TextViewHost
};

class CCommandRegistry {
public:
    // Fills a target's table; context is the target's own object.
    using Binder = std::function<void(CCommandMap &map, void *context)>;

    struct SBinder {
        ECmdScope scope = ECmdScope::Application;
        int order = 0;
        std::string feature;
        Binder bind;
    };

    // The program's registry.
    static CCommandRegistry &instance();

    // A feature's binder for a scope. False (and nothing registered) when the
    // scope's context is another type or the feature already has a binder
    // in that scope.
    template <class Context>
    bool add(ECmdScope scope, int order, const char *feature, void (*bind)(CCommandMap &map, Context *context))
    {
        if (!bind)
            return false;
        return addErased(
            scope, order, feature, std::type_index(typeid(Context)), [bind](CCommandMap &map, void *context) {
                bind(map, static_cast<Context *>(context));
            });
    }
    // One command: its handler and, when given, its update rule. Without one
    // the item is enabled exactly when some target handles it.
    template <class Context>
    bool addCommand(ECmdScope scope, int order, const char *feature, int id, void (*run)(Context *context),
                    void (*update)(Context *context, SCmdUIState &state) = nullptr)
    {
        if (!run)
            return false;
        return addErased(scope,
                         order,
                         feature,
                         std::type_index(typeid(Context)),
                         [id, run, update](CCommandMap &map, void *context) {
                             auto *c = static_cast<Context *>(context);
                             map.on(id, [c, run] { run(c); });
                             if (update)
                                 map.onUpdate(id, [c, update](SCmdUIState &state) { update(c, state); });
                         });
    }

    // Runs the scope's binders in order on the target's table. False, and
    // nothing bound, when context is not of the scope's type.
    template <class Context> bool bind(ECmdScope scope, CCommandMap &map, Context *context) const
    {
        return bindErased(scope, std::type_index(typeid(Context)), map, context);
    }

    // The binders of a scope in the order they run.
    std::vector<const SBinder *> bindersOf(ECmdScope scope) const;
    // Forgets a feature's binder (tests that register their own).
    void remove(ECmdScope scope, const char *feature);

private:
    struct SScope {
        bool typed = false;
        std::type_index context = std::type_index(typeid(void));
        std::vector<SBinder> binders;  // kept in running order
    };
    bool addErased(ECmdScope scope, int order, const char *feature, std::type_index context, Binder bind);
    bool bindErased(ECmdScope scope, std::type_index context, CCommandMap &map, void *object) const;
    SScope &slot(ECmdScope scope);
    const SScope *find(ECmdScope scope) const;

    std::vector<SScope> m_scopes;  // by ECmdScope
};

// Registers with the program's registry when the program starts; a feature
// keeps one at namespace scope in the file that holds its handlers.
class CCommandRegistration {
public:
    template <class Context>
    CCommandRegistration(ECmdScope scope, int order, const char *feature,
                         void (*bind)(CCommandMap &map, Context *context))
    {
        m_added = CCommandRegistry::instance().add(scope, order, feature, bind);
    }
    template <class Context>
    CCommandRegistration(ECmdScope scope, int order, const char *feature, int id, void (*run)(Context *context),
                         void (*update)(Context *context, SCmdUIState &state) = nullptr)
    {
        m_added = CCommandRegistry::instance().addCommand(scope, order, feature, id, run, update);
    }
    bool added() const { return m_added; }

private:
    bool m_added = false;
};
