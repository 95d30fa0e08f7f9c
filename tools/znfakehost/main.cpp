// znfakehost: the editor's web services on 127.0.0.1 for trying them out
// without the real host. It answers the whole catalogue (message board,
// tips, questionnaires, the start page and its information check) and a
// few HTML pages (/page.html, /long.html). Posted messages are kept while
// it runs.
//
//   znfakehost [port]        (default 8080; 0 picks a free one)
//
// then set "webServiceHost" in the profile's "Settings" to the printed base.

#include "tools/znfakehost/cataloguehost.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = true;
    const quint16 port = args.size() > 1 ? quint16(args[1].toUInt(&ok)) : 8080;
    if (!ok) {
        QTextStream(stderr) << "usage: znfakehost [port]\n";
        return 2;
    }
    CCatalogueHost host(port);
    if (!host.isListening()) {
        QTextStream(stderr) << "znfakehost: cannot listen on 127.0.0.1:" << port << ": " << host.errorString() << "\n";
        return 1;
    }
    QTextStream(stdout) << host.base() << "\n" << Qt::flush;
    return app.exec();
}
