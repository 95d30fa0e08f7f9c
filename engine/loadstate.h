#pragma once
// The loader's and the save's way into an engine's load state (the decoded
// buffers the lines borrow from, the kept file, the background read's job):
// fileload.cpp, delayedread.cpp and filesave.cpp include this; nothing else
// should.

#include "engine/engineloadstate.h"

class CEditEngine;

class CEngineLoadAccess {
public:
    // The engine's load state (engine/editengine.cpp).
    static SEngineLoadState &of(CEditEngine &engine);
    static const SEngineLoadState &of(const CEditEngine &engine);
};

inline SEngineLoadState &loadState(CEditEngine &engine)
{
    return CEngineLoadAccess::of(engine);
}

inline const SEngineLoadState &loadState(const CEditEngine &engine)
{
    return CEngineLoadAccess::of(engine);
}
