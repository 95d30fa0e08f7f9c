#pragma once
// Document hooks a test installs for its own scope: every call goes on to the
// hooks they replaced (or to the do-nothing defaults), and a test overrides
// the calls it watches. Install after the application exists, which sets
// its own.
#include "shell/zndoc.h"


class CDocAppHooksSpy : public IDocAppHooks {
public:
    CDocAppHooksSpy() : m_inner(docEnv().app) { docEnv().app = this; }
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
        static IDocAppHooks none;
        return m_inner ? *m_inner : none;
    }
    IDocAppHooks *m_inner;
};
