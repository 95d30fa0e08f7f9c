#include "edit/vihost.h"

#include "engine/editengine.h"
#include "settings/typesettings.h"
#include "view/viewcore.h"

#include <QDir>

bool IViHost::isEditable() const
{
    CViewCore *core = const_cast<IViHost *>(this)->viewCore();
    CEditEngine *engine = core ? core->getEngine() : nullptr;
    return engine && engine->isEditable();
}

QString IViHost::currentDirectory() const { return QDir::currentPath(); }

int IViHost::headingLevel(int layoutLine) const
{
    CViewCore *core = const_cast<IViHost *>(this)->viewCore();
    if (!core || !core->lineMgr)
        return 0;
    const CTypeSettings *ts = core->getTypeSettings();
    if (!ts || ts->outlineHeadings.empty())
        return 0;
    CViewLineMgr *m = core->lineMgr.get();
    STextPos p(layoutLine, 0);
    if (m->isLayoutMode()) {
        // Only the first layout line of a document line can be a heading.
        if (!m->isSegmentStart(layoutLine))
            return 0;
        m->layoutToLogicalPos(p);
    }
    CEditEngine *e = m->getEngine();
    int len = 0;
    const QChar *t = e ? e->getLineText(p.line, len) : nullptr;
    if (!t)
        return 0;
    while (len > 0 && (t[len - 1] == QChar(u'\n') || t[len - 1] == QChar(u'\r')))
        --len;
    const char16_t *b = reinterpret_cast<const char16_t *>(t);
    return ts->outlineHeadingLevel(b, b + len);
}
