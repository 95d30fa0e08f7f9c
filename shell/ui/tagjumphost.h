#pragma once
// The application as the tag jumps see it (outline/ui/tagjumper.h): the
// document manager opens and shows, the application keeps the jump-back
// records and the output.

#include "outline/ui/tagjumper.h"

class CZnApp;

class CAppTagJumpHost final : public ITagDocuments, public ITagJumpApp {
public:
    explicit CAppTagJumpHost(CZnApp *app) : m_app(app) {}

    CZnView *activeTextView() override;
    void showPosition(CZnDoc *doc, int line, int column) override;
    CZnDoc *openTextFile(const QString &file, int line, bool handOver) override;
    CZnDoc *findDocument(const QString &pathOrTitle) override;
    bool openAndSearchPattern(const QString &file, const QString &address) override;
    bool openFile(const QString &file, bool handOver) override;
    void activateDocument(CZnDoc *doc) override;
    QString activeProjectFolder() override;

    const CGlobalValues *globalSettings() override;
    CViEngine *viEngine() override;
    void appendOutput(const QString &text) override;
    void clearOutput() override;
    void setStatusText(const QString &text) override;
    void pushJumpPosition(QObject *view, int layoutLine, int column) override;
    void pushJumpPosition(QWidget *view, const SLayoutPos &pos) override;
    bool jumpBack() override;

private:
    CZnApp *m_app;
};
