#pragma once
// The names under which the running processes of the editor find each other:
// the program's fixed names, the user's private runtime folder and the
// local servers of the single-instance locks in it.

#include <QString>

namespace ZnApp {
constexpr const char16_t *kProfileName = u"zuno4";
constexpr const char16_t *kOrganization = u"Kelto";
constexpr const char16_t *kInstanceMutexName = u"Zuno402001";
constexpr const char16_t *kTrayMutexName = u"Zuno402001.tray";
constexpr const char16_t *kMainWindowClass = u"Zuno2MainFrame";
constexpr const char16_t *kIniFileName = u"zuno.ini";
}  // namespace ZnApp

// The user's private runtime folder: XDG_RUNTIME_DIR, else the folder Qt
// makes for the user, when it is a folder of this user that nobody else may
// enter; empty when there is none (then no process talks to another).
QString privateRuntimeFolder();
// Name of the local server that stands for a single-instance lock: the lock
// name and the user, in the user's private runtime folder (empty without).
QString instanceServerName(const QString &lockName);
QString currentUserName();
