#pragma once
// Small helpers of the engine's edit tests: an engine over a text with its
// change marks cleared, and the marks of every line as text.

#include "engine/editengine.h"

#include <memory>

inline std::unique_ptr<CEditEngine> engineOf(const QString &text)
{
    auto e = std::make_unique<CEditEngine>(text.constData(), int(text.size()));
    e->clearChangeMarks();
    return e;
}

// Bits 23 and 24 of every line, as "LS" pairs ("1" set, "0" clear).
inline QString changeMarks(const CEditEngine &e)
{
    QString s;
    for (int i = 1; i <= e.lineCount(); ++i) {
        const SLineRecord *r = e.lineRecord(i);
        s += r->changedSinceLoad() ? u'1' : u'0';
        s += r->changedSinceSave() ? u'1' : u'0';
        s += u' ';
    }
    return s;
}
