/*
 * Lets code that needs the application's services run without an application. Building the
 * environment creates global settings, one type on top of them and a services object answering
 * from both, then installs the services and a stored vi mode through the global setters.
 * Destruction puts the earlier vi mode host back and leaves no services installed.
 */
#include "shell/selftestenv.h"

#include "engine/appservices.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/typevalueservices.h"
#include "settings/vimode.h"
#include "view/layoutparams.h"

namespace {

// The services of the application over one built-in "Default" type.
class CSelfTestServices : public CTypeValueServices<IAppServices> {
public:
    explicit CSelfTestServices(CTypeSettings *def, const CGlobalSettings *globals) : m_def(def), m_globals(globals) {}

    CTypeSettings *typeSettings(const QString &name) override
    {
        return name.isEmpty() || name == QLatin1String("Default") ? m_def : nullptr;
    }
    void destroyTypeSettings(CTypeSettings *ts) override
    {
        // The built-in type is a member of SImpl, not a heap object of its own, so it must not be
        // deleted here.
        if (ts && ts != m_def)
            delete ts;
    }
    int indexAtColumn(const CTypeSettings *ts, const QChar *first, const QChar *last, int column) override
    {
        return indexAtColumnOfType(ts, first, last, column);
    }
    bool globalBool(const QString &name, bool fallback) override
    {
        // An unknown name gives a negative index and so the caller's fallback.
        return CGlobalSettings::boolIndex(name) >= 0 ? m_globals->getBoolByName(name) : fallback;
    }
    int globalEnum(const QString &name, int fallback) override
    {
        const int n = CGlobalSettings::enumIndex(name);
        return n >= 0 ? m_globals->getEnum(n) : fallback;
    }
    void setStatusText(const QString &) override {}
    int globalInt(const QString &name, int fallback) override
    {
        return CGlobalSettings::intIndex(name) >= 0 ? m_globals->getIntByName(name) : fallback;
    }

private:
    CTypeSettings *m_def;
    const CGlobalSettings *m_globals;
};

// The vi engine's mode without a vi engine: command mode until set.
class CStoredViMode : public IViModeHost {
public:
    EViMode viMode() const override { return m_mode; }
    void setViMode(EViMode mode) override { m_mode = mode; }

private:
    EViMode m_mode = EViMode::Command;
};

}  // namespace

// The order of the members matters: def takes the address of globals, services takes both, and
// previousMode is read before the constructor body installs mode.
struct CSelfTestEnvironment::SImpl {
    CGlobalSettings globals;
    CTypeSettings def{QStringLiteral("Default"), &globals};
    CSelfTestServices services{&def, &globals};
    CStoredViMode mode;
    IViModeHost *previousMode = viModeHost();
};

CSelfTestEnvironment::CSelfTestEnvironment() : m(std::make_unique<SImpl>())
{
    m->def.setBuiltinDefaults();
    setAppServices(&m->services);
    setViModeHost(&m->mode);
}

CSelfTestEnvironment::~CSelfTestEnvironment()
{
    // Both pointers are withdrawn while SImpl still exists; m is freed only after this body.
    setViModeHost(m->previousMode);
    setAppServices(nullptr);
}
