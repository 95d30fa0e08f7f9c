#pragma once
// IEngineAttachment: the base of what a higher layer keeps with one engine
// (CEditEngine::attachment<T>() makes, finds and owns them).

// Something a higher layer keeps with one engine (the colouring states'
// upkeep, a project's preprocessor symbols): owned by the engine, destroyed
// with it before its signals, found by its type.
class IEngineAttachment {
public:
    virtual ~IEngineAttachment() = default;
};
