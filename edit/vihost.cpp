#include "edit/vihost.h"

#include "engine/editengine.h"
#include "view/viewcore.h"

#include <QDir>

bool IViHost::isEditable() const
{
    CViewCore *core = const_cast<IViHost *>(this)->viewCore();
    CEditEngine *engine = core ? core->getEngine() : nullptr;
    return engine && engine->isEditable();
}

QString IViHost::currentDirectory() const { return QDir::currentPath(); }
