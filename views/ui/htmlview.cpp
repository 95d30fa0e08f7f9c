/*
 * Shows HTML pages in a QTextBrowser pane and its child frame. The browser asks for resources
 * synchronously but transfers run in the background, so doSetSource fetches a web page first,
 * keeps the answer in m_fetched, and then lets the base class load it through loadResource. Other
 * web resources are answered empty at first and added to the document when they arrive. Every
 * transfer is a CWebFetch, which reports through one callback and then deletes itself. While the
 * command line is open, keys go to the vi link before the view's own keys.
 */
#include "views/ui/htmlview.h"

#include "engine/effectgate.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

std::function<std::unique_ptr<IHtmlViewEnv>(CZHtmlView *)> CZHtmlView::makeEnv;
// When set, it answers web requests synchronously in place of the background transfers, for pages
// and other resources alike.
std::function<QByteArray(const QUrl &, QString &)> CZHtmlView::fetch;
// Applies to each transfer by itself, so a page and its images do not share one allowance.
int CZHtmlView::fetchDeadlineMs = kHtmlResourceTimeoutMs;

namespace {

bool isWebScheme(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

// Both values are escaped, as an address or an error text can hold markup. They go into one arg()
// call because it replaces in a single pass: with chained calls a "%1A" in the address would be
// taken for a place marker.
QByteArray errorPage(const QUrl &url, const QString &error)
{
    return QStringLiteral("<html><body><h3>ページを表示できません</h3><p>%1</p><p>%2</p></body></html>")
        .arg(url.toString().toHtmlEscaped(), error.toHtmlEscaped())
        .toUtf8();
}

}  // namespace

// Returns the text to show in place of the page, or an empty string when the body received is to
// be shown.
QString webFetchFailure(const QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return QString();
    const QString target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString();
    const QString to = target.isEmpty() ? QString() : QStringLiteral(": ") + target;
    switch (error) {
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("転送（リダイレクト）が多すぎるか、循環しています。");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("安全性の低いアドレスへの転送（リダイレクト）を拒否しました") + to;
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("http または https 以外への転送（リダイレクト）を拒否しました") + to;
    default:
        break;
    }
    // A server's own answer (a "not found" page) is shown as it is; a
    // transfer that ended without one, or on a redirect not followed, is not.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came. With 404 the server's body is kept, while a 302 that was
    // not followed gives the error text.
    if (status == 0 || (status >= 300 && status < 400))
        return reply->errorString();
    return QString();
}

namespace {

// One background transfer; finishes once, by the answer, the size limit,
// the deadline or a cancel.
class CWebFetch : public QObject {
public:
    // Refusals go through finishLater, so done is not called before the constructor returns and
    // the caller can store the pointer first. Deleting the object drops the transfer without
    // calling done.
    CWebFetch(const QUrl &url, int deadlineMs, QObject *parent,
              std::function<void(const QByteArray &, const QString &)> done)
        : QObject(parent), m_done(std::move(done))
    {
        if (!isWebScheme(url)) {
            finishLater(QStringLiteral("http または https のアドレスではありません。"));
            return;
        }
        // Asked before the manager exists, so a refused address causes no request.
        if (!effectAllowed(EEffect::Network, url.toString())) {
            finishLater(QStringLiteral("ネットワークへのアクセスは許可されていません。"));
            return;
        }
        m_manager = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        // Redirects from http to https are followed, those from https to http are not; a sixth
        // redirect in a row fails.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        request.setRawHeader("User-Agent", "zuno");
        m_reply = m_manager->get(request);
        // The body is collected piece by piece, so that an oversized page is stopped while it is
        // still arriving. A body of just kHtmlResourceLimit bytes passes this test.
        connect(m_reply, &QIODevice::readyRead, this, [this] {
            m_body += m_reply->readAll();
            if (m_body.size() > kHtmlResourceLimit)
                finish(QStringLiteral("ページが大きすぎます。"));
        });
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            m_body += m_reply->readAll();
            finish(webFetchFailure(m_reply));
        });
        // The whole transfer, however slowly its bytes come.
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this] { finish(QStringLiteral("時間内に読み込めませんでした。")); });
        deadline->start(deadlineMs);
    }
    // An empty m_done marks the transfer as finished, so a deadline or cancel that comes after the
    // answer has no effect. An empty error means success; with an error the partial body is
    // dropped.
    void finish(const QString &error)
    {
        if (!m_done)
            return;
        auto done = std::move(m_done);
        m_done = nullptr;
        if (m_reply) {
            // abort() emits finished(), which would come back into the handler above, so the
            // signals are cut first.
            m_reply->disconnect(this);
            m_reply->abort();
        }
        // Deferred, because this often runs inside a signal of the reply or the timer, both
        // children of this object. The callback comes last and gets a copy of the body: it may
        // delete the parent, and this object with it.
        deleteLater();
        done(error.isEmpty() ? m_body : QByteArray(), error);
    }

private:
    void finishLater(const QString &error)
    {
        QTimer::singleShot(0, this, [this, error] { finish(error); });
    }
    std::function<void(const QByteArray &, const QString &)> m_done;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    QByteArray m_body;
};

}  // namespace

QObject *startWebFetch(const QUrl &url, int deadlineMs, QObject *parent,
                       std::function<void(const QByteArray &body, const QString &error)> done)
{
    return new CWebFetch(url, deadlineMs, parent, std::move(done));
}

// Calls the callback before returning, with the cancel text as its error. A null pointer or a
// transfer already finished is ignored.
void cancelWebFetch(QObject *fetch)
{
    if (auto *f = dynamic_cast<CWebFetch *>(fetch))
        f->finish(QStringLiteral("中止しました。"));
}

// ---------------------------------------------------------------- view

CZHtmlView::CZHtmlView(CZHtmlDoc *doc, QWidget *parent) : QTextBrowser(parent), m_doc(doc)
{
    env = makeEnv ? makeEnv(this) : std::make_unique<IHtmlViewEnv>();
    viLink = makeViewViLink(this);
    setOpenLinks(true);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) {
        env->navigated(this);
        if (m_doc)
            m_doc->navigateComplete(url.toString());
    });
    // The url is empty when the pointer leaves a link, which clears the text. Enter in
    // keyPressEvent reads the address back from the status bar.
    connect(this, &QTextBrowser::highlighted, this, [this](const QUrl &url) {
        env->setStatusText(url.isEmpty() ? QString() : source().resolved(url).toString());
    });
    m_commands.on(ID_PREV_EDIT_POSITION, [this] { backward(); });
    m_commands.on(ID_NEXT_EDIT_POSITION, [this] { forward(); });
    m_commands.on(ID_BACKSPACE, [this] { sendKeyToFocus(Qt::Key_Backspace); });
    m_commands.on(ID_DELETE, [this] { sendKeyToFocus(Qt::Key_Delete); });
    // Looked up by name on the widget with the focus, which need not be this view.
    m_commands.on(ID_EDIT_PASTE, [] {
        if (QWidget *w = QApplication::focusWidget())
            QMetaObject::invokeMethod(w, "paste");
    });
    m_commands.on(ID_SPLIT_ROWS, [] {});
    m_commands.onUpdate(ID_SPLIT_ROWS, [](SCmdUIState &s) { s.enable(false); });
}

// The members are still alive in the destructor's body, so env can be told while the view's
// pointer is valid.
CZHtmlView::~CZHtmlView()
{
    if (env)
        env->viewGone(this);
}

void CZHtmlView::onInitialUpdate()
{
    if (m_doc)
        navigate(m_doc->address());
}

// The type is given so that the browser does not guess it from the ending of the address. An empty
// address is not a valid url and leaves the page as it is.
void CZHtmlView::navigate(const QString &address)
{
    const QUrl url(address);
    if (url.isValid())
        setSource(url, QTextDocument::HtmlResource);
}

// Relative names are resolved against the current page. Web addresses do not reach the base class,
// and an empty answer here means that the resource is not there yet.
QVariant CZHtmlView::loadResource(int type, const QUrl &name)
{
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!isWebScheme(url))
        return QTextBrowser::loadResource(type, url);
    QByteArray data;
    QString error;
    if (fetch) {
        data = fetch(url, error);
    } else if (m_fetched.contains(url)) {
        // Taken out, not copied: a kept answer serves a single load.
        data = m_fetched.take(url);
    } else {
        // Pages are fetched before their load (doSetSource); anything else
        // fills in when it arrives.
        if (type != QTextDocument::HtmlResource)
            fetchImage(name, url);
        return {};
    }
    // Only a page gets the error text as HTML; an image that failed stays empty.
    if (data.isEmpty() && !error.isEmpty() && type == QTextDocument::HtmlResource)
        return errorPage(url, error);
    return data;
}

// The judge held now is remembered for the page's later image requests, and refusals of the page
// before are forgotten. Addresses that need no transfer load at once. For the others the old page
// stays until the answer comes.
void CZHtmlView::doSetSource(const QUrl &name, QTextDocument::ResourceType type)
{
    m_pageJudge = heldEffectJudge();
    m_refusedFetches.clear();
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (fetch || !isWebScheme(url) || m_fetched.contains(url)) {
        QTextBrowser::doSetSource(name, type);
        return;
    }
    // A newer navigation replaces one still under way.
    delete m_pageFetch.data();
    env->setStatusText(QStringLiteral("%1 を読み込んでいます（Esc で中止）").arg(url.toString()));
    QPointer<CZHtmlView> self(this);
    // The base class is called directly when the answer arrives: going through this override again
    // would replace m_pageJudge with whatever judge is held at that moment.
    m_pageFetch = startWebFetch(
        url, fetchDeadlineMs, this, [self, name, url, type](const QByteArray &body, const QString &error) {
            if (!self)
                return;
            self->m_pageFetch.clear();
            // A failure is stored as a page of its own and loaded the same way, so a cancel with
            // Esc shows its message in the view.
            self->m_fetched.insert(url, error.isEmpty() ? body : errorPage(url, error));
            self->env->setStatusText(QString());
            // Shown from the answer just kept; the load takes it.
            self->QTextBrowser::doSetSource(name, type);
            self->m_fetched.remove(url);
        });
}

bool CZHtmlView::isFetching() const
{
    return !m_pageFetch.isNull();
}

// Stops the page's transfer only; images under way continue.
void CZHtmlView::cancelFetch()
{
    if (m_pageFetch)
        cancelWebFetch(m_pageFetch);
}

// Layout can ask for the same resource many times, so an address under way or already refused is
// skipped. Refused ones may be asked again after the next navigation.
void CZHtmlView::fetchImage(const QUrl &name, const QUrl &url)
{
    if (m_imageFetches.contains(url) || m_refusedFetches.contains(url))
        return;
    // Layout may ask after the scope that started the navigation has ended. The page's judge is
    // put back for this call, so the image is decided by the same rules as its page.
    std::optional<CEffectJudgeScope> asLoaded;
    if (m_pageJudge)
        asLoaded.emplace(m_pageJudge);
    if (!effectAllowed(EEffect::Network, url.toString())) {
        m_refusedFetches.insert(url);
        return;
    }
    QPointer<CZHtmlView> self(this);
    // The entry must be in the table before the callback removes it, which relies on startWebFetch
    // not calling back before it returns.
    m_imageFetches.insert(
        url, startWebFetch(url, fetchDeadlineMs, this, [self, name, url](const QByteArray &body, const QString &) {
            if (!self)
                return;
            self->m_imageFetches.remove(url);
            if (!body.isEmpty()) {
                // Stored under the name the document asked with, so its next lookup finds it.
                // Marking the whole text dirty forces a new layout, as the image's size was
                // unknown before.
                self->QTextBrowser::document()->addResource(QTextDocument::ImageResource, name, body);
                self->QTextBrowser::document()->markContentsDirty(0, self->QTextBrowser::document()->characterCount());
                self->viewport()->update();
            }
        }));
}

// direction is 1 for down and -1 for up. The scroll bar limits the value to its range, so no check
// is needed at either end.
void CZHtmlView::scrollPage(int direction)
{
    const int step = htmlPageStep(viewport()->height());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + direction * step);
}

void CZHtmlView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

int CZHtmlView::scrollY() const
{
    return verticalScrollBar()->value();
}

// sendEvent delivers before it returns, so both events can live on the stack. Without a focused
// widget the key is dropped.
void CZHtmlView::sendKeyToFocus(int key)
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

bool CZHtmlView::event(QEvent *e)
{
    // Tab and Backtab reach the key handling too while the command line is open.
    if (e->type() == QEvent::KeyPress && viLink->commandLineOpen()) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    return QTextBrowser::event(e);
}

// The order decides who gets a key: Esc for a running load, the open command line, the view's
// fixed keys, the key table, then the browser. With the command line closed, the key table
// therefore cannot change Home, Page Up or the other fixed keys.
void CZHtmlView::keyPressEvent(QKeyEvent *e)
{
    // Keypad keys carry a modifier of their own; without it the keypad's Enter counts as
    // unmodified.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    // With the command line open, Esc belongs to it and the load continues.
    if (key == Qt::Key_Escape && isFetching() && !viLink->commandLineOpen()) {
        cancelFetch();
        e->accept();
        return;
    }
    // The command line is open: its keys, then the key table.
    if (commandLineKey(*viLink, e, ELineOtherKeys::KeyTable)) {
        e->accept();
        return;
    }
    if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        switch (key) {
        case Qt::Key_Colon:
            viLink->start(QStringLiteral(":"));
            return;
        case Qt::Key_Return:
        // Follows the address in the status bar, where the highlighted handler puts the link under
        // the pointer. Text that does not begin with a web scheme is ignored.
        case Qt::Key_Enter: {
            const QString address = env->statusText();
            if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
                navigate(address);
            return;
        }
        case Qt::Key_Home:
            scrollToTop();
            return;
        case Qt::Key_PageDown:
            scrollPage(1);
            return;
        case Qt::Key_PageUp:
            scrollPage(-1);
            return;
        case Qt::Key_Down:
            return;  // the page does not scroll by Down
        default:
            break;
        }
    }
    // ':' typed with Shift on keyboards that need it.
    if (e->text() == QLatin1String(":") && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        viLink->start(QStringLiteral(":"));
        return;
    }
    // An exact match: with Ctrl or Shift added, the key goes on to the key table.
    if (mods == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (key == Qt::Key_Up)
            env->activateOlderView();
        else
            env->activateNewerView();
        return;
    }
    if (viLink->runKeyTable(e))
        return;
    QTextBrowser::keyPressEvent(e);
}

// The frame's focus proxy leads here too, so giving the focus to the frame or to the view runs the
// same steps.
void CZHtmlView::focusInEvent(QFocusEvent *e)
{
    QTextBrowser::focusInEvent(e);
    viLink->activate();
    env->focusGained(this);
}

// ---------------------------------------------------------------- frame

CZHtmlFrame::CZHtmlFrame(CZHtmlDoc *doc, QWidget *parent) : CZMDIChildWnd(parent), m_doc(doc)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new CZHtmlView(doc, this);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    if (doc)
        connect(doc, &CZHtmlDoc::titleChanged, this, &CZHtmlFrame::updateFrameTitle);
}

CZHtmlFrame::~CZHtmlFrame() = default;

QWidget *CZHtmlFrame::activePane() const
{
    return m_view;
}

// Does nothing without a document. Runs on each title change and builds the window, list and tab
// titles from one text.
void CZHtmlFrame::updateFrameTitle()
{
    if (!m_doc)
        return;
    // A number above 0 is appended: the title "Top" with number 2 becomes "Top:2", with 0 it stays
    // "Top". The outline bar gets the plain title as well.
    const int n = windowNumberOf ? windowNumberOf(this) : 0;
    m_windowText = m_doc->title() + (n > 0 ? QStringLiteral(":%1").arg(n) : QString());
    m_listTitle = m_windowText;
    m_tabTitle = m_windowText;
    m_tabPath = m_doc->pathName();
    setWindowTitle(m_windowText);
    // The MDI wrapper around the frame has a caption of its own, which must be set separately.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(m_windowText);
    // A web address has no folder to list the frame under.
    reportToOutlineBar(COutlineBar::KindHtml, m_doc, m_doc->title(), m_listTitle, QString());
    Q_EMIT titleUpdated(m_windowText);
}

// The view stands ahead of its frame in the chain.
void CZHtmlFrame::appendCommandTargets(std::vector<ICommandTarget *> &chain)
{
    chain.push_back(m_view);
    chain.push_back(this);
}

// Accepts without asking; isClosing is set first, so code that runs during the close can see it.
void CZHtmlFrame::closeEvent(QCloseEvent *e)
{
    isClosing = true;
    e->accept();
}
