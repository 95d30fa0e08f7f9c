// Text blocks between processes: taking one that another process hands
// over ("m=", "-mmf=") and handing an output document's text to another.

#include "engine/enginetext.h"
#include "handover/handover.h"
#include "shell/sharedmemfile.h"
#include "handover/ui/handoverlink.h"
#include "shell/framestatus.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void report(const QString &text)
{
    if (CMainFrame *f = getMainFrame())
        setFrameStatusText(f, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

bool CZnApp::loadSharedText(const QString &name)
{
    const qint64 pid = pidOfSharedBlock(name);
    const QString server = pid > 0 ? processServerName(pid) : QString();
    // Only a running instance of this user may hand a block over.
    if (server.isEmpty() || !otherProcessServers(applicationPid()).contains(server)) {
        report(QStringLiteral("受け渡し用のテキスト %1 を受け取れませんでした。").arg(name));
        return false;
    }
    CSharedMemFile block;
    QString message;
    if (!block.open(name, fetchHandoverBlock(server, name), &message)) {
        report(message);
        return false;
    }
    return loadOutputText(block.kind, block.text());
}

bool CZnApp::handOverOutputText(QObject *document, const QString &server)
{
    auto *doc = qobject_cast<CZnDoc *>(document);
    CDocManager *mgr = CDocManager::instance();
    if (!doc || !mgr)
        return false;
    static quint32 sequence = 0;
    const quint32 tick = quint32(QDeadlineTimer::current().deadline()) + ++sequence;
    auto block = std::make_shared<CSharedMemFile>();
    const QString name = sharedBlockName(applicationPid(), tick);
    if (!block->create(name)) {
        report(QStringLiteral("通信用メモリマップトファイルの作成に失敗しました。"));
        return false;
    }
    block->kind = doc->title().startsWith(u'G') ? 1 : 0;
    const QString text = doc->engineText()->text();
    block->write(text.constData(), text.constData() + text.size());
    // The receiver fetches the block from this process, so the request
    // must not wait here for its answer.
    auto *timer = new QTimer(this);
    // The request stays connected while this process waits (the receiver
    // runs no request whose sender has gone).
    const bool sent =
        server.isEmpty()
            ? mgr->openInNewInstance(QString(), 0, name)
            : openHandover(server, EHandoverKind::Tokens, encodeHandoverTokens({QStringLiteral("m=") + name}), timer)
                  != nullptr;
    if (!sent) {
        delete timer;
        return false;
    }
    auto polls = std::make_shared<int>(0);
    QPointer<CZnDoc> target(doc);
    const int maxPolls = textHandOverPolls;
    connect(timer, &QTimer::timeout, this, [timer, block, polls, target, mgr, maxPolls] {
        if (block->acknowledged()) {
            timer->deleteLater();
            if (target && CDocManager::instance() == mgr)
                mgr->closeDocument(target, false);
            block->close();
        } else if (++*polls >= maxPolls) {
            timer->deleteLater();
            block->close();
            report(QStringLiteral("他の Zuno がテキストを受け取らなかったため、文書を閉じませんでした。"));
        }
    });
    timer->start(100);
    return true;
}
