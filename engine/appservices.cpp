/*
 * Routes status texts, messages and service lookups through one process-wide pointer, which falls
 * back to a built-in null object and so needs no null check.
 */
#include "engine/appservices.h"
#include "engine/appnotices.h"

#include <algorithm>

namespace {
CNullAppServices g_nullServices;
IAppServices *g_services = &g_nullServices;
void (*g_typeSettingsDeleter)(CTypeSettings *) = nullptr;
}  // namespace

void setTypeSettingsDeleter(void (*deleter)(CTypeSettings *))
{
    g_typeSettingsDeleter = deleter;
}

void CNullAppServices::destroyTypeSettings(CTypeSettings *ts)
{
    // Does nothing until a deleter has been registered.
    if (ts && g_typeSettingsDeleter)
        g_typeSettingsDeleter(ts);
}

int CNullAppServices::indexAtColumn(const CTypeSettings *, const QChar *first, const QChar *last, int column)
{
    if (!first || last <= first || column <= 1)
        return 0;
    // Counts one column per QChar: with 5 characters, column 4 gives min(5, 3) = 3 and column 9
    // stops at 5.
    return int(std::min<qptrdiff>(last - first, column - 1));
}

IAppServices &appServices()
{
    return *g_services;
}

void setAppServices(IAppServices *services)
{
    g_services = services ? services : &g_nullServices;
}

void setAppStatusText(const QString &text)
{
    g_services->setStatusText(text);
}

void showAppMessage(const QString &text)
{
    g_services->showMessage(text);
}
