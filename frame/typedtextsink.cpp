/*
 * Holds one plain pointer, null at first, and never deletes the sink.
 */
#include "frame/typedtextsink.h"

namespace {
ITypedTextSink *g_sink = nullptr;
}

ITypedTextSink *typedTextSink()
{
    return g_sink;
}

void setTypedTextSink(ITypedTextSink *sink)
{
    g_sink = sink;
}
