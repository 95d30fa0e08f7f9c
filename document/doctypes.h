#pragma once
// Documents take their file types from the application's type-settings
// manager (docenv.h's IDocTypeProvider): an empty type name is "Default",
// an empty extension is the type of "." ; the manager outlives every
// document, and a later call replaces the one before.

#include <QString>

class CTypeSettingsMgr;

void takeDocumentTypesFrom(CTypeSettingsMgr *mgr);

// A file dialog's filter "Name|pat;pat|…||" as Qt's "Name (pat pat);;…";
// "*.*" is every file.
QString qtFilterOf(const QString &filter);
