#pragma once
// The settings commands of the main frame and the confirmation of values
// that start programs when they come from outside (a settings file, the
// clipboard). They reach the editor through ISettingsHost (settingshost.h).

#include <QString>
#include <QStringList>

class CCommandMap;
class CEngineEdit;
class CTypeSettings;
class ISettingsHost;
class QWidget;

class CSettingsCommands {
public:
    explicit CSettingsCommands(ISettingsHost &host) : m_host(host) {}
    CSettingsCommands(const CSettingsCommands &) = delete;
    CSettingsCommands &operator=(const CSettingsCommands &) = delete;

    // Runs the settings dialog at a page (16: the binary view's settings).
    void openGlobalSettingsDialog(int page);
    // The settings dialog on a file type's settings; engine is the text of
    // the document it was opened for (null without one, hasDocument false).
    // The result goes where the dialog's scope says.
    void openTypeSettingsDialog(CTypeSettings *ts, CEngineEdit *engine, bool hasDocument, int page);
    // The type settings named "Output", then the output bar takes them.
    void showTypeSettingsForOutput();
    // The colour settings of the type "Output", then the output bar takes them.
    void showOutputColors();
    // Settings files: export with the save dialog's choices; import (the
    // path asked for, or given) with everything it holds applied at once.
    void exportSettings();
    void importSettings();
    bool importSettingsFrom(const QString &path);
    // The key customisation dialog on a copy of the key maps; OK puts them
    // back, rebuilds the key tables and saves them.
    void customizeKeys();
    // The colour settings sheet on a type's settings (live preview while it
    // runs); OK writes its result where its scope says and saves.
    void openTypeFlagsSheet(CTypeSettings *ts);
    // The menu customisation dialog on the stored (or default) user menu; OK
    // applies the menu and deletes (after a reset) or saves it.
    void customizeMenus();
    // The file-type manager; afterwards the type map is saved and every
    // document's type picked again. The active document's extension mapped
    // to a type.
    void manageFileTypes();
    void mapExtensionToType();
    // The main frame stays on top of other windows as the setting says.
    void applyTopmost();

private:
    void applyGlobalSettingsResult();
    ISettingsHost &m_host;
};

// Lists each "name = value" and asks whether to take them (default No).
bool askPrivilegedValues(QWidget *parent, const QString &typeName, const QStringList &entries);

// The settings dialog, output settings, export and import commands of the
// main frame; installs the confirmation of privileged values.
void registerSettingsCommands(CCommandMap &map, CSettingsCommands &commands, QWidget *window);
