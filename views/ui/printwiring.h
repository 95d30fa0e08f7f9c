#pragma once
// The print commands of a text view pane: print with the print dialog
// (57607), print to the default printer without a dialog (57608, also the
// "-p" start-up option), the print preview (57609) and the print settings
// (32893); and the application's print setup (57606).
//
// The commands reach the pane and the application through two small
// interfaces: IPrintPane (the pane's document and view, the pane it is
// linked with for a comparison) and IPrintHost (the main window, the status
// line and the preview's state), both implemented where the panes are built.

class CCommandMap;
class CEngineText;
class CZnDoc;
class CZnView;
class QObject;
class QString;
class QWidget;

// What printing needs of a text pane.
class IPrintPane {
public:
    // The pane's document and text view.
    virtual CZnDoc *printDocument() const = 0;
    virtual CZnView *printView() const = 0;
    // The document of the pane this one is linked with for a two-pane
    // comparison; null when there is none.
    virtual CZnDoc *linkedDocument() const = 0;
    // The object whose life is the pane's (deferred work checks it).
    virtual QObject *paneObject() = 0;

protected:
    ~IPrintPane() = default;
};

// What printing needs of the application; it outlives every pane.
class IPrintHost {
public:
    // The main window: the dialogs' parent and the preview's area.
    virtual QWidget *printWindow() const = 0;
    // A message of a print without a dialog (the status bar).
    virtual void printStatus(const QString &text) = 0;
    // The preview opened or closed: while it is open the application
    // refuses what it cannot do beside it (drops on the main window ...).
    virtual void setPrintPreviewShown(bool shown) = 0;

protected:
    ~IPrintHost() = default;
};

// Print, direct print, print preview and print settings on the pane's
// command map.
void bindPrintCommands(CCommandMap &map, IPrintPane *pane, IPrintHost *host);

// The print setup dialog with the orientation of the engine's file type
// (null: the dialog alone).
void runPrintSetup(const CEngineText *engine, QWidget *parent);
