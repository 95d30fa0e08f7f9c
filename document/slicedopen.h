// Many documents opened in a row (a session file, a project's members) would
// hold the window for as long as they all take: a CSlicedOpener opens them a
// short slice at a time and lets the event loop run between the slices (a
// 0 ms timer starts the next one), so the window answers all along. The
// slices run under the effect judge installed when the opener was made (the
// request that made the row, engine/effectgate.h), the last ones too.
#pragma once

#include "document/zndoc_rules.h"
#include "engine/effectgate.h"

#include <QObject>

#include <functional>
#include <vector>

// A row of documents to open behind the active window, a slice at a time
// (the document manager's openRowBehind): none is activated, maximised or
// focused on its way; when the last is open, one of them becomes the active
// window, maximised when the windows were.
struct SOpenRow {
    std::vector<SSessionDocument> documents;
    // The document that ends up active (empty: the last one opened).
    QString activePath;
    // Opened as a named file (a session's): at its remembered position, and
    // an empty untitled document goes; otherwise as a plain path.
    bool asNamedFile = false;
    // Whether a document of the row is still to be opened when its turn
    // comes (empty: all are).
    std::function<bool(const QString &)> accept;
    // Around each slice (see CSlicedOpener::SSteps).
    std::function<void()> beginSlice;
    std::function<void()> endSlice;
};

class CSlicedOpener final : public QObject {
public:
    // A slice stops once it has run this long (after the document it is
    // opening).
    static constexpr int kSliceMs = 50;

    struct SSteps {
        // Opens one document of the row; false when the user ended the row
        // there (キャンセル to its question): the rest is not opened, and the
        // row finishes with what it opened.
        std::function<bool(const SSessionDocument &)> open;
        // Around each slice (either may be empty): what a slice holds back
        // and does once for all the documents it opened.
        std::function<void()> beginSlice;
        std::function<void()> endSlice;
        // Once, after the last document (may be empty).
        std::function<void()> finished;
    };

    // The row stops, unfinished, when the parent goes. The opener deletes
    // itself once the row is done.
    CSlicedOpener(std::vector<SSessionDocument> row, SSteps steps, QObject *parent);
    // The slices run from the event loop, the first once it runs again.
    void start();
    // Documents of the row not opened yet.
    qsizetype pending() const { return qsizetype(m_row.size() - m_next); }

private:
    void runSlice();
    std::vector<SSessionDocument> m_row;
    size_t m_next = 0;
    SSteps m_steps;
    EffectJudgeRef m_judge;
};
