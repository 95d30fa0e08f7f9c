/*
 * Holds the updater's dialogue on a terminal: texts are written in the local 8-bit encoding, and a
 * reply is read back as one line and sorted into Yes, No or Cancel.
 */
#include "updater/updaterui.h"

namespace {

void put(FILE *out, const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    fputs(t.toLocal8Bit().constData(), out);
    fputc('\n', out);
    // Without the flush a prompt could stay in the buffer while ask() already waits for input.
    fflush(out);
}

}  // namespace

void CTerminalUpdaterUi::message(const QString &text)
{
    put(m_out, text);
}

IUpdaterUi::EAnswer CTerminalUpdaterUi::parseAnswer(const QString &line)
{
    const QString a = line.trimmed().toLower();
    if (a == QLatin1String("y") || a == QLatin1String("yes") || a == QStringLiteral("はい"))
        return Yes;
    if (a == QLatin1String("n") || a == QLatin1String("no") || a == QStringLiteral("いいえ"))
        return No;
    return Cancel;
}

IUpdaterUi::EAnswer CTerminalUpdaterUi::ask(const QString &text)
{
    put(m_out, text + QStringLiteral(" [y/n/c]"));
    char line[256];
    if (!fgets(line, sizeof line, m_in))
        return Cancel;
    return parseAnswer(QString::fromLocal8Bit(line));
}
