/*
 * Puts a test's own object in a place the program calls through, and gives the place back when the
 * object goes. One class takes the application-wide hook pointer in docEnv(), the other the
 * environment slot of a single document manager. Both remember the previous occupant on
 * construction and restore it on destruction, so objects for the same place must be destroyed in
 * reverse order of creation. The first is customised by overriding its methods in a subclass, the
 * second by assigning functions to its members.
 */
#pragma once
// Document hooks and document-manager environments a test installs for its
// own scope: every call goes on to what they replaced (or to the interface's
// defaults), and a test overrides the calls it watches. Install after the
// application exists, which sets its own.
#include "shell/ui/opendoc.h"
#include "shell/docmanagerenv.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "document/docenv.h"

#include <functional>

class CDocAppHooksSpy : public IDocAppHooks {
public:
    // The old pointer is read in the initialiser, before the body overwrites it; the other way
    // round inner() would return this object and each forwarded call would recurse.
    CDocAppHooksSpy() : m_inner(docEnv().app) { docEnv().app = this; }
    // With spies A then B, B holds A: destroying B puts A back, then A restores the first hooks.
    // Destroying A first would leave B restoring a pointer to a dead A.
    ~CDocAppHooksSpy() override { docEnv().app = m_inner; }
    CDocAppHooksSpy(const CDocAppHooksSpy &) = delete;
    CDocAppHooksSpy &operator=(const CDocAppHooksSpy &) = delete;

    std::optional<int> executedCommands() override { return inner().executedCommands(); }
    CZnDoc *findOpenDocument(const QString &path, CZnDoc *self) override
    {
        return inner().findOpenDocument(path, self);
    }
    void reopenAsBinary(const QString &path) override { inner().reopenAsBinary(path); }
    void addRecentFile(const QString &path) override { inner().addRecentFile(path); }
    void addRecentFolder(const QString &folder) override { inner().addRecentFolder(folder); }
    void activateDocument(CZnDoc *doc) override { inner().activateDocument(doc); }
    void appendOutput(const QString &text) override { inner().appendOutput(text); }

private:
    IDocAppHooks &inner()
    {
        // Stands in when no hooks were installed before, so forwarding needs no null check in the
        // callers.
        static IDocAppHooks none;
        return m_inner ? *m_inner : none;
    }
    IDocAppHooks *m_inner;
};

// A document manager's environment as far as a test fills it in: each call
// goes to the function set, else to the environment it replaced.
class CDocManagerTestEnv : public IDocManagerEnv {
public:
    // The manager is held by reference and used again in the destructor, so it must outlive this
    // object.
    explicit CDocManagerTestEnv(CDocManager &mgr) : m_mgr(mgr), m_inner(mgr.installedEnvironment())
    {
        mgr.setEnvironment(this);
    }
    ~CDocManagerTestEnv() override { m_mgr.setEnvironment(m_inner); }
    CDocManagerTestEnv(const CDocManagerTestEnv &) = delete;
    CDocManagerTestEnv &operator=(const CDocManagerTestEnv &) = delete;

    // These may be set, replaced or cleared at any time while installed, since each call tests its
    // function anew; assigning nullptr brings back forwarding.
    std::function<EDocAnswer(const QString &)> onQuestion;
    std::function<void(const QString &)> onStatusText;
    std::function<void(const QString &)> onMessage;
    std::function<void(const QString &)> onOutputText;
    std::function<QStringList(const QString &initialName, bool readOnly, bool &binary)> onOpenDialog;
    std::function<QString()> onFolderDialog;
    std::function<QString(const QString &path)> onFindHolder;
    std::function<bool(const QString &server, const QString &path)> onAskSwitchToHolder;
    std::function<qint64(const QString &server, const QStringList &tokens)> onSendTokens;
    std::function<SAssociationPlaces()> onAssociationPlaces;

    EDocAnswer question(const QString &text) override { return onQuestion ? onQuestion(text) : inner().question(text); }
    void statusText(const QString &text) override { onStatusText ? onStatusText(text) : inner().statusText(text); }
    void message(const QString &text) override { onMessage ? onMessage(text) : inner().message(text); }
    void outputText(const QString &text) override { onOutputText ? onOutputText(text) : inner().outputText(text); }
    QStringList openDialog(const QString &initialName, bool readOnly, bool &binary) override
    {
        return onOpenDialog ? onOpenDialog(initialName, readOnly, binary)
                            : inner().openDialog(initialName, readOnly, binary);
    }
    QString folderDialog() override { return onFolderDialog ? onFolderDialog() : inner().folderDialog(); }
    std::optional<QString> findHolder(const QString &path) override
    {
        // A set function always yields a filled optional, even when it returns an empty string;
        // only the forwarded call can return nullopt.
        return onFindHolder ? std::optional<QString>(onFindHolder(path)) : inner().findHolder(path);
    }
    bool askSwitchToHolder(const QString &server, const QString &path) override
    {
        return onAskSwitchToHolder ? onAskSwitchToHolder(server, path) : inner().askSwitchToHolder(server, path);
    }
    qint64 sendTokens(const QString &server, const QStringList &tokens, int waitMs) override
    {
        // The test's function isn't given waitMs; only the replaced environment receives it.
        return onSendTokens ? onSendTokens(server, tokens) : inner().sendTokens(server, tokens, waitMs);
    }
    std::optional<SAssociationPlaces> associationPlaces() override
    {
        return onAssociationPlaces ? std::optional<SAssociationPlaces>(onAssociationPlaces())
                                   : inner().associationPlaces();
    }
    void runExCommand(const QString &command) override { inner().runExCommand(command); }

private:
    IDocManagerEnv &inner()
    {
        static IDocManagerEnv none;
        return m_inner ? *m_inner : none;
    }
    CDocManager &m_mgr;
    // May be null, and is handed back to the manager unchanged.
    IDocManagerEnv *m_inner;
};
