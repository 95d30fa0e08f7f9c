/*
 * Holds one unowned host pointer, null until set; the mode accessors go through it.
 */
#include "settings/vimode.h"

namespace {

IViModeHost *g_host = nullptr;

}  // namespace

void setViModeHost(IViModeHost *host)
{
    g_host = host;
}

IViModeHost *viModeHost()
{
    return g_host;
}

EViMode currentViMode()
{
    return g_host ? g_host->viMode() : EViMode::Command;
}
