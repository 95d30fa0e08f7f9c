#pragma once
// What the automation object (automation.h) reaches of the running editor:
// its main window and active view, the keys and commands it runs, and the
// settings stores. The application implements it once.

#include <QString>

class CGlobalSettings;
class CTypeSettingsMgr;
class CZnView;
class QWidget;

class IAutomationHost {
public:
    virtual ~IAutomationHost() = default;

    // The main frame (null before it is built).
    virtual QWidget *mainWindow() = 0;
    // The active child frame's view, and its text view when it shows text.
    virtual QWidget *activeView() = 0;
    virtual CZnView *activeTextView() = 0;
    // The outline bar of the main frame (null without one).
    virtual QWidget *outlineBar() = 0;

    // Keys run as a vi command line, keys typed into the active view, and a
    // command of the main frame (false when nothing ran it).
    virtual void runViCommandKeys(const QString &keys) = 0;
    virtual void sendKeys(const QString &keys) = 0;
    virtual bool runCommand(int id) = 0;

    virtual CGlobalSettings *globalSettings() = 0;
    virtual CTypeSettingsMgr *typeSettingsMgr() = 0;
    // Every open document takes the settings again.
    virtual void reapplySettingsToDocuments() = 0;
};
