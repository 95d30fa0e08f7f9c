#pragma once
// The automation object: other programs drive the running editor over the
// session bus (service "org.kelto.Zuno", path "/Application", interface
// "org.kelto.Zuno.Application"). It has no state of its own: every method
// acts on the application, its main frame, its active view or its settings
// (reached through IAutomationHost, automationhost.h), on the user-interface
// thread. Every line, index and command a client sends
// is checked; out of range gives the neutral value (−1, empty, false, 0) and
// never reaches the editor.
//
// A call never waits for a person: a modal dialog that opens while it runs
// is dismissed at once (as its Escape would) and the call answers with the
// error "org.kelto.Zuno.Error.Dialog" carrying the dialog's text. doCommand
// is the exception, since a command opens what its menu item opens: the
// first modal dialog it shows answers the call (true) and stays for the
// person, the call answered before anyone needs to close it. A text
// longer than maxReplyChars is not sent; the call answers with the error
// "org.kelto.Zuno.Error.ReplyTooLarge" instead, so the reply never grows
// beyond what the bus carries.
//
// Example: dbus-send --session --print-reply --dest=org.kelto.Zuno
//          /Application org.kelto.Zuno.Application.getLineText int32:1

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <memory>

class CZnView;
class IAutomationHost;

class CZunoApp : public QObject, public QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kelto.Zuno.Application")
public:
    explicit CZunoApp(std::unique_ptr<IAutomationHost> host, QObject *parent = nullptr);
    ~CZunoApp() override;

    static QString serviceName();  // "org.kelto.Zuno"
    static QString objectPath();   // "/Application"
    // The longest text one reply carries, in characters.
    static qsizetype maxReplyChars;

public Q_SLOTS:
    void vicmd(const QString &keys);
    void printHello();
    void showWindow(int command);
    QString getLineText(int layoutLine);
    int getCursorLine();
    int getCursorOffset();
    int getCursorColumn();
    void sendKeys(const QString &keys);
    void saveSettings(const QString &path);
    void loadSettings(const QString &path);
    void updateAllViews();
    void setDefaultGlobSettings();
    void setDefaultTypeSettings(const QString &typeName);
    bool isSIfCmntOut(int line);
    void redrawWindow();
    void bringWindowToTop();
    QString getSelectedText();
    int getLineCount();
    QString getTitle();
    void appendText(const QString &text);
    // The command of the active window's chain, as from its menu item; true
    // when something ran it (see above for one that opens a dialog).
    bool doCommand(ushort id);
    bool getGlobStgBoolval(int n);
    void setGlobStgBoolval(int n, bool value);
    short getDiffFlag(int layoutLine);
    QString getOutlineBarTree();
    QString getSearchString(int &flags);

private:
    CZnView *textView() const;
    // The text, or the error reply when it is too long for one.
    QString bounded(const QString &text);
    QString tooLarge(qsizetype size);
    friend class CNoDialogWait;
    friend class CAnswerAtDialog;
    std::unique_ptr<IAutomationHost> m_host;
};

// Registers the object (a child of owner, over the host) on the bus (the
// session bus unless given); the service name is taken only when no other
// instance holds it (a second instance leaves it to the first). False when
// the bus is not there.
bool startAutomationServer(std::unique_ptr<IAutomationHost> host, QObject *owner, bool takeServiceName);
bool startAutomationServer(std::unique_ptr<IAutomationHost> host, QObject *owner, bool takeServiceName,
                           QDBusConnection bus);
