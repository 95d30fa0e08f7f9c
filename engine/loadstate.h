#pragma once
// The loader's and the save's way into an engine's load state (the decoded
// buffers the lines borrow from, the kept file, the background read's job):
// fileload.cpp, delayedread.cpp and filesave.cpp include this; nothing else
// should.

#include "engine/editengine.h"

class CEngineLoadAccess {
public:
    static SEngineLoadState &of(CEditEngine &engine) { return engine.m_load; }
    static const SEngineLoadState &of(const CEditEngine &engine) { return engine.m_load; }
};

inline SEngineLoadState &loadState(CEditEngine &engine)
{
    return CEngineLoadAccess::of(engine);
}

inline const SEngineLoadState &loadState(const CEditEngine &engine)
{
    return CEngineLoadAccess::of(engine);
}
