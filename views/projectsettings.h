#pragma once
// The global settings the project documents and views read, by meaning, read
// live at each call, each with the value to give before the settings exist.

#include <QString>

// The project file type ("PRJ" before the settings exist).
QString projectTypeSetting();
// The tags generator program and the tags file list.
QString tagsProgramSetting(const QString &fallback);
QString tagsFilesSetting(const QString &fallback);
// The generation-backup log of a document (empty before the settings exist).
QString diffLogPathSetting(const QString &path);
