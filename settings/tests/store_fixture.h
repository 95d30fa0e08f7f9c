#pragma once
// A temporary home for the settings of one test: the program folder and the
// profile (native or ini files) point into a temporary folder.

#include "engine/profile.h"
#include "settings/globalsettings_store.h"

#include <QDir>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

enum class EMode { Native, Ini };

struct StoreFixture {
    QTemporaryDir dir;
    // makeTypeDir: in ini mode, also create the folder of the per-type files.
    explicit StoreFixture(EMode mode = EMode::Ini, bool makeTypeDir = true)
    {
        CSettingsStore::instance().setProgramDir(dir.path());
        if (mode == EMode::Native) {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + "/native");
            CProfileStore::instance().useNative();
        } else {
            CProfileStore::instance().useFiles(dir.path() + "/zuno.ini", dir.path() + "/registry.ini");
            if (makeTypeDir)
                QDir().mkpath(CSettingsStore::instance().typeSettingsDir());
        }
    }
    QString path(const QString &name) const { return dir.path() + "/" + name; }
};
