#include "views/ui/htmlview.h"

#include "outline/ui/outlinebar.h"
#include "settings/cmdids.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

std::function<std::unique_ptr<IHtmlViewEnv>(CZHtmlView *)> CZHtmlView::makeEnv;
std::function<QByteArray(const QUrl &, QString &)> CZHtmlView::fetch = fetchWebResource;

namespace {

bool isWebScheme(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

QByteArray errorPage(const QUrl &url, const QString &error)
{
    return QStringLiteral("<html><body><h3>ページを表示できません</h3><p>%1</p><p>%2</p></body></html>")
        .arg(url.toString().toHtmlEscaped(), error.toHtmlEscaped())
        .toUtf8();
}

}  // namespace

QByteArray fetchWebResource(const QUrl &url, QString &error)
{
    if (!isWebScheme(url) || !QCoreApplication::instance()) {
        error = QStringLiteral("http または https のアドレスではありません。");
        return {};
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(kHtmlResourceTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setRawHeader("User-Agent", "zuno");
    QNetworkReply *reply = manager.get(request);
    QByteArray body;
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > kHtmlResourceLimit) {
            tooLarge = true;
            loop.quit();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!tooLarge)
        body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        error = QStringLiteral("ページが大きすぎます。");
        body.clear();
    } else if (reply->error() != QNetworkReply::NoError && status == 0) {
        error = reply->errorString();
        body.clear();
    }
    reply->abort();
    delete reply;
    return body;
}

// ---------------------------------------------------------------- view

CZHtmlView::CZHtmlView(CZHtmlDoc *doc, QWidget *parent) : QTextBrowser(parent), m_doc(doc)
{
    env = makeEnv ? makeEnv(this) : std::make_unique<IHtmlViewEnv>();
    setOpenLinks(true);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTextBrowser::sourceChanged, this, [this](const QUrl &url) {
        env->navigated(this);
        if (m_doc)
            m_doc->navigateComplete(url.toString());
    });
    connect(this, &QTextBrowser::highlighted, this, [this](const QUrl &url) {
        env->setStatusText(url.isEmpty() ? QString() : source().resolved(url).toString());
    });
    m_commands.on(ID_PREV_EDIT_POSITION, [this] { backward(); });
    m_commands.on(ID_NEXT_EDIT_POSITION, [this] { forward(); });
    m_commands.on(ID_BACKSPACE, [this] { sendKeyToFocus(Qt::Key_Backspace); });
    m_commands.on(ID_DELETE, [this] { sendKeyToFocus(Qt::Key_Delete); });
    m_commands.on(ID_EDIT_PASTE, [] {
        if (QWidget *w = QApplication::focusWidget())
            QMetaObject::invokeMethod(w, "paste");
    });
    m_commands.on(ID_SPLIT_ROWS, [] {});
    m_commands.onUpdate(ID_SPLIT_ROWS, [](SCmdUIState &s) { s.enable(false); });
}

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

void CZHtmlView::navigate(const QString &address)
{
    const QUrl url(address);
    if (url.isValid())
        setSource(url, QTextDocument::HtmlResource);
}

QVariant CZHtmlView::loadResource(int type, const QUrl &name)
{
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!isWebScheme(url))
        return QTextBrowser::loadResource(type, url);
    QString error;
    const QByteArray data = fetch ? fetch(url, error) : QByteArray();
    if (data.isEmpty() && !error.isEmpty() && type == QTextDocument::HtmlResource)
        return errorPage(url, error);
    return data;
}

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
    if (e->type() == QEvent::KeyPress && env->viMode() == 3) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    return QTextBrowser::event(e);
}

void CZHtmlView::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (env->viMode() == 3) {
        // The command line is open: its keys, then the key table.
        char16_t ch = 0;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            ch = u'\n';
        else if (key == Qt::Key_Escape)
            ch = 27;
        else if (key == Qt::Key_Backspace)
            ch = 8;
        else if (key == Qt::Key_Tab)
            ch = 9;
        else if (!e->text().isEmpty() && e->text()[0].unicode() >= 0x20)
            ch = e->text()[0].unicode();
        else if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
            ch = char16_t(key - Qt::Key_A + 1);
        if (ch)
            env->passToViEngine(ch);
        else
            env->runKeyTable(e);
        e->accept();
        return;
    }
    if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        switch (key) {
        case Qt::Key_Colon:
            env->sendViKeys(QStringLiteral(":"));
            return;
        case Qt::Key_Return:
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
        env->sendViKeys(QStringLiteral(":"));
        return;
    }
    if (mods == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (key == Qt::Key_Up)
            env->activateOlderView();
        else
            env->activateNewerView();
        return;
    }
    if (env->runKeyTable(e))
        return;
    QTextBrowser::keyPressEvent(e);
}

void CZHtmlView::focusInEvent(QFocusEvent *e)
{
    QTextBrowser::focusInEvent(e);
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

void CZHtmlFrame::updateFrameTitle()
{
    if (!m_doc)
        return;
    const int n = windowNumberOf ? windowNumberOf(this) : 0;
    m_windowText = m_doc->title() + (n > 0 ? QStringLiteral(":%1").arg(n) : QString());
    m_listTitle = m_windowText;
    m_tabTitle = m_windowText;
    m_tabPath = m_doc->pathName();
    setWindowTitle(m_windowText);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(m_windowText);
    // A web address has no folder to list the frame under.
    reportToOutlineBar(COutlineBar::KindHtml, m_doc, m_doc->title(), m_listTitle, QString());
    Q_EMIT titleUpdated(m_windowText);
}

void CZHtmlFrame::appendCommandTargets(std::vector<ICommandTarget *> &chain)
{
    chain.push_back(m_view);
    chain.push_back(this);
}

void CZHtmlFrame::closeEvent(QCloseEvent *e)
{
    isClosing = true;
    e->accept();
}
