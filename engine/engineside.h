#pragma once
// An engine seen through one of its narrow sides by code that holds a
// CEditEngine without its whole definition: the reading and editing bases
// CEngineLines, CEngineText, CEngineEdit and CEngineCsv (each in its own
// header; load and save, and the comparison, are reached with
// engineIO() and engineDiff() of engine/engineio.h and engine/enginediff.h).
// CEngineOwner makes and owns an engine for code that reads and changes it
// only through those sides.

class CEditEngine;
class CEngineEdit;
class CEngineIO;
class CTypeSettings;
class QChar;

// The engine as its base Side; null for null (engine/editengine.cpp makes
// one for each of the four bases above).
template <class Side> Side *engineSide(CEditEngine *engine);
template <class Side> const Side *engineSide(const CEditEngine *engine);

// An engine this code makes, owns and ends.
class CEngineOwner {
public:
    // Empty text with the type settings named "Default".
    CEngineOwner();
    // Empty text with the given type settings (not owned; null: the
    // settings service's default type).
    explicit CEngineOwner(CTypeSettings *ts);
    // The text cut after every LF into lines (null settings: "Default").
    CEngineOwner(const QChar *text, int length, CTypeSettings *ts = nullptr);
    ~CEngineOwner();
    CEngineOwner(const CEngineOwner &) = delete;
    CEngineOwner &operator=(const CEngineOwner &) = delete;

    // For functions that take the whole engine.
    CEditEngine &engine() const { return *m_engine; }
    // Reading, per-line flags and the change API.
    CEngineEdit &edit() const { return *engineSide<CEngineEdit>(m_engine); }
    // Loading and saving.
    CEngineIO &io() const;

private:
    CEditEngine *m_engine;
};
