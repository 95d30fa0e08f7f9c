/*
 * Cuts text into printable runs and control characters, and fills the three header or footer texts
 * from a template; the two parts share nothing. The iterator reads its first token on construction
 * and points into the caller's text, which has to outlive it. The template expansion formats
 * printTime, so that has to be set before the first sheet.
 */
#include "view/printtoken.h"

#include <ctime>

qint64 printTime = 0;

print_token_iterator::print_token_iterator(const QChar *first, const QChar *last) : current(first), end(last)
{
    read();
}

print_token_iterator &print_token_iterator::operator++()
{
    // After the last token next is null, so a further step stays at the end.
    current = next;
    read();
    return *this;
}

void print_token_iterator::read()
{
    if (!current)
        return;
    if (current >= end) {
        token.clear();
        current = next = nullptr;
        return;
    }
    next = current;
    // For ab, two tabs and c this gives four tokens, one for each tab.
    if (current->unicode() >= 0x20) {
        while (next < end && next->unicode() >= 0x20)
            ++next;
    } else {
        ++next;
    }
    token = QString(current, int(next - current));
}

QString formatPrintTime(qint64 time, const char *format)
{
    const std::time_t t = std::time_t(time);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return QString();
    char buffer[64];
    // strftime returns 0 when the result and its terminator do not fit the buffer, which gives an
    // empty text.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return QString::fromLocal8Bit(buffer, qsizetype(n));
}

void expandPrintTemplate(const SPrintDocInfo &doc, const SPrintInfo &info, const QString &templ, QString &left,
                         QString &centre, QString &right)
{
    // templ must not be one of the outputs, as it would be emptied before it is read.
    left.clear();
    centre.clear();
    right.clear();
    // Switching keeps what a text already holds: a&rb&lc gives ac on the left and b on the right.
    QString *target = &left;
    const int n = int(templ.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = templ.at(i);
        if (c != u'&') {
            target->append(c);
            continue;
        }
        if (i + 1 >= n) {
            target->append(u'&');
            break;
        }
        const QChar t = templ.at(++i);
        switch (t.unicode()) {
        case u'f':
            // Inserted text is not scanned again, so an & in a title stays as it is.
            target->append(doc.title);
            break;
        case u'F':
            target->append(doc.path);
            break;
        case u'd':
            target->append(formatPrintTime(printTime, "%y/%m/%d"));
            break;
        case u'D':
            target->append(formatPrintTime(printTime, "%Y/%m/%d"));
            break;
        case u't':
            target->append(formatPrintTime(printTime, "%H:%M:%S"));
            break;
        case u'p':
            target->append(QString::number(info.currentPage));
            break;
        case u'P':
            target->append(QString::number(info.maxPage));
            break;
        case u'u':
            if (doc.hasFileTime)
                target->append(formatPrintTime(doc.fileTime, "%y/%m/%d"));
            break;
        case u'U':
            if (doc.hasFileTime)
                target->append(formatPrintTime(doc.fileTime, "%Y/%m/%d"));
            break;
        case u'v':
            if (doc.hasFileTime)
                target->append(formatPrintTime(doc.fileTime, "%H:%M:%S"));
            break;
        case u'l':
            target = &left;
            break;
        case u'c':
            target = &centre;
            break;
        case u'r':
            target = &right;
            break;
        default:
            target->append(t);
            break;
        }
    }
}
