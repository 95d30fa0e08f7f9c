// The ex command registry and the engine's way into it.

#include "edit/exregistry.h"

#include "edit/viengine.h"

#include <string_view>

// The registry is built on the first call, so registration objects at namespace scope in other
// files can use it during program start, whatever order those files are initialized in. The two
// installers must work on the reference they are given: calling instance() from inside them would
// re-enter the initialization of this static.
CExCommandRegistry &CExCommandRegistry::instance()
{
    static CExCommandRegistry registry = [] {
        CExCommandRegistry r;
        r.installOnce("edit files", registerFileExCommands);
        r.installOnce("edit application", registerApplicationExCommands);
        return r;
    }();
    return registry;
}

void CExCommandRegistry::add(EExCommand command, quint32 serves, EExStage stage, ExHandler run)
{
    const auto index = size_t(command);
    // The command id is the index, so a gap is filled with empty lists: adding id 5 to an empty
    // registry makes six slots.
    if (m_handlers.size() <= index)
        m_handlers.resize(index + 1);
    m_handlers[index].push_back(SExHandler{command, serves, stage, run});
}

EExCommand CExCommandRegistry::addCommand(std::initializer_list<SExCommandRow> rows, quint32 serves, EExStage stage,
                                          ExHandler run)
{
    if (rows.size() == 0 || !run)
        return EExCommand::None;
    // Whole names are compared, so a new name may be a prefix of an existing one; the built-in
    // table ends at a null name.
    auto taken = [this](std::u16string_view name) {
        for (const CViEngine::SExCommandEntry *e = CViEngine::builtinExCommandTable(); e->name; ++e)
            if (name == e->name)
                return true;
        for (const SExAddedRow &r : m_rows)
            if (name == r.row.name)
                return true;
        return false;
    };
    // Every row is checked before anything is stored, so a refusal leaves no partial command and
    // uses up no id.
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (!it->name || !*it->name || taken(it->name))
            return EExCommand::None;
        // taken() can't see repeats within this list, as none of its rows are in m_rows yet.
        for (auto other = rows.begin(); other != it; ++other)
            if (std::u16string_view(other->name) == it->name)
                return EExCommand::None;
    }
    const auto command = EExCommand(m_nextCommand++);
    for (const SExCommandRow &row : rows)
        m_rows.push_back(SExAddedRow{row, command});
    add(command, serves, stage, run);
    return command;
}

bool CExCommandRegistry::installOnce(const char *feature, void (*registration)(CExCommandRegistry &registry))
{
    // The name is entered before the registration runs, so a nested call with the same name
    // returns false instead of recursing.
    if (!m_installed.insert(feature).second)
        return false;
    registration(*this);
    return true;
}

std::vector<SExHandler> CExCommandRegistry::handlersOf(EExCommand command) const
{
    const auto index = size_t(command);
    if (index >= m_handlers.size())
        return {};
    std::vector<SExHandler> ordered;
    for (EExStage stage : {EExStage::Application, EExStage::View})
        for (const SExHandler &h : m_handlers[index])
            if (h.stage == stage)
                ordered.push_back(h);
    return ordered;
}

bool CExCommandRegistry::run(EExStage stage, SExCall &call) const
{
    const auto index = size_t(call.args.command);
    if (index >= m_handlers.size())
        return false;
    const quint32 bit = servesBit(call.kind);
    // A handler may register more while it runs: walk by index.
    for (size_t i = 0; i < m_handlers[index].size(); ++i) {
        // A copy, because a handler that registers another may make the vectors reallocate while
        // it runs.
        const SExHandler h = m_handlers[index][i];
        if (h.stage == stage && (h.serves & bit) && h.run(call))
            return true;
    }
    return false;
}

EExViewKind CExCommandRegistry::defaultViewKind(IViHost *view)
{
    if (!view)
        return EExViewKind::None;
    return view->viewCore() ? EExViewKind::Text : EExViewKind::Other;
}

void CViEngine::refuseWithoutView(const SExCommandArgs &args)
{
    message = QStringLiteral("%1: ビューがアクティブでないと実行できません。").arg(args.line);
}

void CViEngine::runRegisteredExCommand(SExCommandArgs &args, bool viewOnly)
{
    const CExCommandRegistry &registry = CExCommandRegistry::instance();
    IViHost *v = args.view;
    // Taken once, so both stages get the same text even if an application handler changes args and
    // then declines.
    const QString raw = args.argument();
    if (!viewOnly && exApp) {
        const EExViewKind kind = exApp->viewKind(v);
        SExCall call{*this, args, *exApp, v, kind, kind == EExViewKind::Text, raw, raw.trimmed()};
        if (registry.run(EExStage::Application, call))
            return;
    }
    // Only now is a view required: application handlers that serve EExViewKind::None have had
    // their turn.
    if (!v) {
        refuseWithoutView(args);
        return;
    }
    // SExCall holds a reference, which needs an object to bind to even when the engine has no
    // application.
    static IExApplication none;
    IExApplication &app = exApp ? *exApp : none;
    const EExViewKind kind = exApp ? exApp->viewKind(v) : CExCommandRegistry::defaultViewKind(v);
    SExCall call{*this, args, app, v, kind, kind == EExViewKind::Text, raw, raw.trimmed()};
    if (!registry.run(EExStage::View, call))
        v->runExCommand(args);
}
