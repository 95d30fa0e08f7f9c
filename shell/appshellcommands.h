#pragma once
// The application's shell commands as its wiring asks for them: the
// external-command dialog and the placeholders of a command line. The
// application implements it; appShellCommands() hands it out.

#include "script/shellmacros.h"

class QWidget;

class IAppShellCommands {
public:
    // The external-command dialog for a text view (or null) and its run;
    // the dialog's result.
    virtual int runExternalCommand(QWidget *view) = 0;
    // Expands the placeholders of a command line for a document path (see
    // script/shellmacros.h): shell quoting for /bin/sh, plain for file
    // arguments and names. tempDir is where "&L" points.
    virtual bool expandCommandMacros(QString &out, const QString &templ, const QString &currentPath, QString *message,
                                     EMacroQuoting quoting = EMacroQuoting::Shell, bool *fileListUsed = nullptr,
                                     const QString &tempDir = QString()) = 0;

protected:
    ~IAppShellCommands() = default;
};

// The application's (null before the application is made).
IAppShellCommands *appShellCommands();
