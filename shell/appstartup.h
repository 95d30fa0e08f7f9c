#pragma once
// Pieces of the application's start-up and exit that need no windows: the
// settings store choice, the settings version and the launch counters (the
// names of the single-instance locks are handover/instancenames.h, the
// program's version, build date and checksum online/programinfo.h).

#include "handover/instancenames.h"
#include "online/programinfo.h"

#include <QDate>
#include <QString>

// Character-class tests on one UTF-16 unit; all false above 255.
inline bool isDigitUnit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
inline bool isLetterUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}
inline bool isIdentUnit(char16_t c)
{
    return isLetterUnit(c) || isDigitUnit(c) || c == u'_';
}
inline bool isIdentStartUnit(char16_t c)
{
    return isLetterUnit(c) || c == u'_';
}

// Whether the tray icon is wanted: "-tray", or the setting systemTray
// without "-notray"; never for an embedded or automation start.
bool trayIconWanted(bool trayOption, bool noTrayOption, bool systemTraySetting, bool embeddedOrAutomation);

// Folder of the program with its trailing '/'.
QString programDirOf(const QString &programPath);

// Chooses the settings store: "zuno.ini" beside the program (unless
// "useRegistory" was given) or the native store; true in ini mode.
bool chooseSettingsStore(const QString &programDir, bool useRegistryOption);

// The values below live in the application profile.
// "Settings"/"version": when it differs from this build's stamp the stamp is
// written and "nExecCmd" reset to 0; returns the executed-command count.
int checkSettingsVersion();

// Raised on 1 April when "Settings"/"year" differs from the current year.
bool onceAYearFlag(const QDate &today);

// Adds one to "misc"/"execCount".
void countExecution();

// Release-check counters: once per day (by "misc"/"execDate") "checkCount"
// goes up; true when it reached the frequency (it is reset then).
bool updateReleaseCheckCounters(int frequency, const QDate &today);

// The main frame's caption: "title[:n] - Zuno 4.02.001 Dev" when the file name
// goes first (n: the window's number when above 0), else, as without a
// document, only "Zuno 4.02.001 Dev"; then " - yyyy/mm/dd" when asked; at
// most 1283 characters.
QString buildFrameCaption(const QString &documentTitle, int windowNumber, bool fileNameFirst, bool withDate,
                          const QDate &today);
