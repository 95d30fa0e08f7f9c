// Start-up steps without windows.
#include "shell/appstartup.h"

#include "engine/profile.h"
#include "settings/globalsettings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

bool trayIconWanted(bool trayOption, bool noTrayOption, bool systemTraySetting, bool embeddedOrAutomation)
{
    // "-tray" wins over "-notray" when both are given, because "-notray" cancels just the setting.
    // An embedded or automation start overrides them all.
    return (trayOption || (systemTraySetting && !noTrayOption)) && !embeddedOrAutomation;
}

QString programDirOf(const QString &programPath)
{
    const int slash = programPath.lastIndexOf(u'/');
    // The slash stays so that a file name can be appended directly: "/opt/zuno/zuno" gives
    // "/opt/zuno/". A path without a slash gives an empty string.
    return slash < 0 ? QString() : programPath.left(slash + 1);
}

bool chooseSettingsStore(const QString &programDir, bool useRegistryOption)
{
    CSettingsStore &store = CSettingsStore::instance();
    store.chooseAtStartup(programDir, useRegistryOption);
    return store.iniMode();
}

int checkSettingsVersion()
{
    const QString stamp = QString::fromUtf16(ZnApp::kVersionStamp);
    const QString settings = QStringLiteral("Settings");
    if (getProfileString(settings, QStringLiteral("version")) != stamp) {
        // The stamp and the counter are written together, so the next start of the same build
        // finds the stamp equal and reads the stored count instead of resetting it again.
        writeProfileString(settings, QStringLiteral("version"), stamp);
        writeProfileInt(settings, QStringLiteral("nExecCmd"), 0);
        return 0;
    }
    return getProfileInt(settings, QStringLiteral("nExecCmd"), 0);
}

bool onceAYearFlag(const QDate &today)
{
    if (today.month() != 4 || today.day() != 1)
        return false;
    // The year is read here but not stored, so the flag is raised again at each start on that day
    // until the stored year matches.
    return getProfileInt(QStringLiteral("Settings"), QStringLiteral("year"), 0) != today.year();
}

void countExecution()
{
    const int n = getProfileInt(QStringLiteral("misc"), QStringLiteral("execCount"), 0);
    writeProfileInt(QStringLiteral("misc"), QStringLiteral("execCount"), n + 1);
}

bool updateReleaseCheckCounters(int frequency, const QDate &today)
{
    // Frequency 0 switches the check off and leaves both the date and the counter as they were.
    if (frequency == 0)
        return false;
    const QString date = QString::asprintf("%04d-%02d-%02d", today.year(), today.month(), today.day());
    const QString misc = QStringLiteral("misc");
    if (getProfileString(misc, QStringLiteral("execDate")) == date)
        return false;
    // The date is stored before counting, so later calls on the same day return early. Days
    // without a call do not count. With frequency 3 and a counter at 0, two days store 1 and 2;
    // the third reaches 3, stores 0 and returns true.
    writeProfileString(misc, QStringLiteral("execDate"), date);
    int count = getProfileInt(misc, QStringLiteral("checkCount"), 0) + 1;
    bool request = false;
    if (count >= frequency) {
        request = true;
        count = 0;
    }
    writeProfileInt(misc, QStringLiteral("checkCount"), count);
    return request;
}

QString buildFrameCaption(const QString &documentTitle, int windowNumber, bool fileNameFirst, bool withDate,
                          const QDate &today)
{
    // The document's title goes before the program's name when asked, and
    // nowhere else.
    QString caption;
    // For the title "a.txt" and window number 2 this puts "a.txt:2 - " before the program's name;
    // number 0 gives "a.txt - ".
    if (!documentTitle.isEmpty() && fileNameFirst) {
        caption += documentTitle;
        if (windowNumber > 0)
            caption += u':' + QString::number(windowNumber);
        caption += QStringLiteral(" - ");
    }
    caption += QStringLiteral("Zuno ") + QString::fromUtf16(ZnApp::kVersionStamp);
    if (withDate)
        caption += QString::asprintf(" - %04d/%02d/%02d", today.year(), today.month(), today.day());
    // The cut is made at the right end, so an overlong title pushes out the date and the program's
    // name first.
    return caption.left(1283);
}
