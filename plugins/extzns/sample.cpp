// An extension library built with the editor: what its tests call.
//   bump(x)       x + 1 written back; returns the old value
//   half()        the real 2.5 through the status block
//   quit()        asks for a forced stop
//   here()        asks to stop with the position
//   kinds(a, ...) the argument types as decimal digits (1 2 129 130 131 → 1 2 4 5 6)
//   shrink(s)     a string or array: its first element or unit changed, its
//                 count lowered by one, and an attempt to raise it ignored
//   grow(s)       claims twice the count it got
//   initCount()   how often a run started (extzns_init)

#include "script/extzns.h"

namespace {
int g_inits = 0;
int g_ends = 0;

int32_t bump(SExtznsStatus *, int32_t count, SExtznsArg *args)
{
    if (count < 1 || args[0].type != EXTZNS_INT)
        return -1;
    const int32_t old = args[0].v.i;
    args[0].v.i = old + 1;
    args[0].changed = 1;
    return old;
}
int32_t half(SExtznsStatus *status, int32_t, SExtznsArg *)
{
    status->realResult = 1;
    status->real = 2.5;
    return 7;
}
int32_t quit(SExtznsStatus *status, int32_t, SExtznsArg *)
{
    status->abort = 1;
    return 0;
}
int32_t here(SExtznsStatus *status, int32_t, SExtznsArg *)
{
    status->stopHere = 1;
    return 0;
}
int32_t kinds(SExtznsStatus *, int32_t count, SExtznsArg *args)
{
    int32_t out = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int t = args[i].type;
        out = out * 10 + (t < 0x80 ? t : t - 0x80 + 3);
    }
    return out;
}
int32_t shrink(SExtznsStatus *, int32_t count, SExtznsArg *args)
{
    if (count < 1 || args[0].v.count < 1)
        return 0;
    SExtznsArg &a = args[0];
    if (a.type == EXTZNS_STRING)
        static_cast<uint16_t *>(a.data)[0] = u'X';
    else if (a.type == EXTZNS_INT_ARRAY)
        static_cast<int32_t *>(a.data)[0] = 99;
    else if (a.type == EXTZNS_REAL_ARRAY)
        static_cast<double *>(a.data)[0] = 9.5;
    a.v.count -= 1;
    a.changed = 1;
    return a.v.count;
}
int32_t grow(SExtznsStatus *, int32_t count, SExtznsArg *args)
{
    if (count < 1)
        return 0;
    args[0].v.count *= 2;
    args[0].changed = 1;
    return args[0].v.count;
}
int32_t initCount(SExtznsStatus *, int32_t, SExtznsArg *)
{
    return g_inits * 100 + g_ends;
}

const SExtznsFunction kFunctions[] = {
    {reinterpret_cast<const uint16_t *>(u"bump"), bump},
    {reinterpret_cast<const uint16_t *>(u"half"), half},
    {reinterpret_cast<const uint16_t *>(u"quit"), quit},
    {reinterpret_cast<const uint16_t *>(u"here"), here},
    {reinterpret_cast<const uint16_t *>(u"kinds"), kinds},
    {reinterpret_cast<const uint16_t *>(u"shrink"), shrink},
    {reinterpret_cast<const uint16_t *>(u"grow"), grow},
    {reinterpret_cast<const uint16_t *>(u"initCount"), initCount},
    {nullptr, nullptr},
};
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void extzns_init()
{
    ++g_inits;
}
__attribute__((visibility("default"))) void extzns_end()
{
    ++g_ends;
}
__attribute__((visibility("default"))) unsigned char extzns_canStop()
{
    return 1;
}
__attribute__((visibility("default"))) void extzns_onStop() {}
__attribute__((visibility("default"))) void extzns_onContinued() {}
#ifndef ZN_EXTZNS_WITHOUT_ON_EXIT
__attribute__((visibility("default"))) void extzns_onExit() {}
#endif
__attribute__((visibility("default"))) const SExtznsFunction *extzns_getFunctionsInfo()
{
    return kFunctions;
}
}
