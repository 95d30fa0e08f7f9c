#pragma once
// IEngineAttachment: the base of what a higher layer keeps with one engine,
// and the functions that make, find and hand them to the engine to own
// (CEditEngine::attachment<T>() and findAttachment<T>() are the same).

#include <memory>
#include <typeinfo>

class CEditEngine;

// Something a higher layer keeps with one engine (the colouring states'
// upkeep, a project's preprocessor symbols): owned by the engine, destroyed
// with it before its signals, found by its type.
class IEngineAttachment {
public:
    virtual ~IEngineAttachment() = default;
};

// The engine's attachment whose dynamic type is `type`; null when none was
// made (engine/editengine.cpp).
IEngineAttachment *findEngineAttachment(const CEditEngine &engine, const std::type_info &type);
// Gives the engine an attachment to own; returns it.
IEngineAttachment &addEngineAttachment(CEditEngine &engine, std::unique_ptr<IEngineAttachment> attachment);

// The attachment of type T; null when none was made.
template <class T> T *findAttachment(const CEditEngine &engine)
{
    return static_cast<T *>(findEngineAttachment(engine, typeid(T)));
}

// The attachment of type T, made on first use.
template <class T> T &attachment(CEditEngine &engine)
{
    if (T *found = findAttachment<T>(engine))
        return *found;
    return static_cast<T &>(addEngineAttachment(engine, std::make_unique<T>()));
}
