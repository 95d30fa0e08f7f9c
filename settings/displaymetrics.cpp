/*
 * Keeps one process-wide display metrics pointer and never deletes it.
 */
#include "settings/displaymetrics.h"

namespace {
IDisplayMetrics *g_metrics = nullptr;
}

IDisplayMetrics *displayMetrics()
{
    return g_metrics;
}
void setDisplayMetrics(IDisplayMetrics *metrics)
{
    g_metrics = metrics;
}
