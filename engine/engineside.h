#pragma once
// An engine seen through one of its narrow sides by code that holds a
// CEditEngine without its whole definition: the bases CEngineState,
// CEngineLines, CEngineText, CEngineEdit, CEngineCsv, CEngineIO and
// CEngineDiff (each in its own header). CEngineOwner makes and owns an
// engine for code that reads and changes it only through those sides.

class CEditEngine;
class CEngineEdit;
class CEngineIO;
class CEngineCsv;
class CEngineDiff;
class CTypeSettings;
class QChar;

// The engine as its base Side; null for null (engine/editengine.cpp makes
// one for each of the seven bases).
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
    CEngineIO &io() const { return *engineSide<CEngineIO>(m_engine); }
    CEngineCsv &csv() const { return *engineSide<CEngineCsv>(m_engine); }
    CEngineDiff &diff() const { return *engineSide<CEngineDiff>(m_engine); }

private:
    CEditEngine *m_engine;
};
