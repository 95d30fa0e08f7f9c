#pragma once
// The HTML view: a web page shown as simple HTML (text, links, tables and
// images; no scripts, no styles beyond what rich text knows) in an MDI child
// window, with the editor's tabs, outline bar and vi command line around it.
//
// Pages and images are fetched over http or https in the background, each
// bounded in size (kHtmlResourceLimit) and in its total time
// (kHtmlResourceTimeoutMs, however slowly the bytes come); the window takes
// input all the while, and Esc in the view cancels the page's fetch. A page
// is shown when its fetch ends; an image fills in when it arrives.
// "file:///" pages are read from the disk. A page that cannot be fetched
// (refused, cancelled, late, too large) shows why instead of its text.
//
// Keys: with the vi command line open every key goes to it; ':' opens it;
// Enter follows the link whose address the status bar shows (the link under
// the mouse); Home goes to the top; Page Down and Page Up scroll one page
// less 50 pixels (the whole height up to 50); Alt+Up and Alt+Down activate
// the older and the newer view; Down alone does nothing.
// Commands: 33214 back and 33215 forward in the history; Backspace, Delete
// and paste go to the widget with the focus; the split command is disabled.

#include "engine/effectgate.h"
#include "frame/ui/viewbridge.h"
#include "frame/ui/zmdichildwnd.h"
#include "views/htmldoc.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTextBrowser>

#include <functional>
#include <memory>

class CZHtmlView;
class QNetworkReply;

class IHtmlViewEnv {
public:
    virtual ~IHtmlViewEnv() = default;
    // Pane 0 of the status bar (where the hovered link's address shows).
    virtual QString statusText() const { return m_status; }
    virtual void setStatusText(const QString &text) { m_status = text; }
    // The view took the focus: its tab and outline item are selected.
    virtual void focusGained(CZHtmlView *view) { (void)view; }
    // A navigation completed: the view becomes the most recently active one.
    virtual void navigated(CZHtmlView *view) { (void)view; }
    virtual void activateOlderView() {}
    virtual void activateNewerView() {}
    virtual void viewGone(CZHtmlView *view) { (void)view; }

protected:
    QString m_status;
};

constexpr qint64 kHtmlResourceLimit = 16 * 1024 * 1024;
constexpr int kHtmlResourceTimeoutMs = 20000;

class CZHtmlView : public QTextBrowser, public CCommandMapTarget, public ISecondaryView {
    Q_OBJECT
public:
    explicit CZHtmlView(CZHtmlDoc *doc, QWidget *parent = nullptr);
    ~CZHtmlView() override;

    CZHtmlDoc *document() const { return m_doc; }
    // Navigates to the document's address.
    void onInitialUpdate();
    void navigate(const QString &address);
    // The current location ("http://host/path?query").
    QString locationUrl() const { return source().toString(); }
    // Page Down (+1) or Page Up (-1); Home.
    void scrollPage(int direction);
    void scrollToTop();
    int scrollY() const;

    std::unique_ptr<IHtmlViewEnv> env;
    static std::function<std::unique_ptr<IHtmlViewEnv>(CZHtmlView *)> makeEnv;
    // The vi engine as the view reaches it.
    std::unique_ptr<IViewViLink> viLink;

    // ISecondaryView: a page has no one-key commands or searches of its own.
    ESecondaryViewKind secondaryKind() const override { return ESecondaryViewKind::Html; }
    QWidget *secondaryWidget() override { return this; }
    QString viewTitle() const override { return m_doc ? m_doc->title() : QString(); }
    // Fetches a page or image at once (tests may set it; empty on failure
    // with the reason in error). Unset, the network fetches in the background.
    static std::function<QByteArray(const QUrl &url, QString &error)> fetch;
    // The total time a background fetch may take (tests shorten it).
    static int fetchDeadlineMs;

    QVariant loadResource(int type, const QUrl &name) override;
    // Whether the page's background fetch runs; ends it with the failure
    // page "中止しました。".
    bool isFetching() const;
    void cancelFetch();

protected:
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    bool event(QEvent *e) override;

private:
    void sendKeyToFocus(int key);
    void fetchImage(const QUrl &name, const QUrl &url);
    QPointer<CZHtmlDoc> m_doc;
    // Answers fetched in the background, waiting for their resource load.
    QHash<QUrl, QByteArray> m_fetched;
    QPointer<QObject> m_pageFetch;
    QHash<QUrl, QPointer<QObject>> m_imageFetches;
    // The judge of the request that loaded the page (none for the user's
    // own navigation): the page's pictures, fetched when it paints, are
    // still that load's. What it refused is not asked for again.
    EffectJudgeRef m_pageJudge;
    QSet<QUrl> m_refusedFetches;
};

class CZHtmlFrame : public CZMDIChildWnd {
    Q_OBJECT
public:
    explicit CZHtmlFrame(CZHtmlDoc *doc, QWidget *parent = nullptr);
    ~CZHtmlFrame() override;

    CZHtmlDoc *document() const { return m_doc; }
    CZHtmlView *view() const { return m_view; }
    QWidget *activePane() const override;
    void updateFrameTitle() override;
    void appendCommandTargets(std::vector<ICommandTarget *> &chain) override;
    std::function<int(const CZHtmlFrame *)> windowNumberOf;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<CZHtmlDoc> m_doc;
    CZHtmlView *m_view = nullptr;
};

// Starts a background fetch of a resource over http or https: redirects
// only to as safe a scheme, bounded in size and in total time. done is called
// once (never after the returned object, a child of parent, is deleted) with
// the body, or with an empty body and the reason. Deleting the object, or
// calling cancelWebFetch on it, ends the transfer.
QObject *startWebFetch(const QUrl &url, int deadlineMs, QObject *parent,
                       std::function<void(const QByteArray &body, const QString &error)> done);
void cancelWebFetch(QObject *fetch);
// Why a finished transfer shows the failure page instead of its body: a
// refused or endless redirect, or no answer at all; empty when the body
// (the server's own page, an error page too) is to be shown.
QString webFetchFailure(const QNetworkReply *reply);
