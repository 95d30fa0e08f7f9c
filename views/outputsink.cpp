// The output sink and its helpers.
#include "views/outputsink.h"

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/lockedstring.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

void COutputSink::convertLineEnds(QString &text)
{
    // Read through a view: a read of the string itself would copy a text
    // shared with its source before anything is known to change. The LFs
    // are found by the library's vectorised search, and the text between
    // two of them goes over in one piece.
    const QStringView view(text);
    const QChar *chars = view.data();
    auto lone = [&](qsizetype lf) { return lf == 0 || chars[lf - 1] != u'\r'; };
    qsizetype n = 0;
    for (qsizetype lf = view.indexOf(u'\n'); lf >= 0; lf = view.indexOf(u'\n', lf + 1))
        n += lone(lf);
    if (n == 0)
        return;
    QString out;
    // n is the exact number of CRs to insert, so the appends below never have to grow the string.
    out.reserve(view.size() + n);
    qsizetype from = 0;
    for (qsizetype lf = view.indexOf(u'\n'); lf >= 0; lf = view.indexOf(u'\n', lf + 1)) {
        if (!lone(lf))
            continue;
        out.append(chars + from, lf - from);
        out.append(u'\r');
        // The LF opens the next piece, so "a\nb" goes out as "a", CR and "\nb".
        from = lf;
    }
    out.append(chars + from, view.size() - from);
    text = std::move(out);
}

void COutputSink::append(const QString &text, bool flush, bool toGrep, IOutputDestination &dest)
{
    if (text.isEmpty())
        return;
    m_pending += text;
    if (!flush && !m_pending.endsWith(u'\n'))
        return;
    // Converting the joined buffer lets a CR at the end of one text and an LF at the start of the
    // next count as a pair. Text that stays buffered is converted again on the next call, which
    // leaves finished pairs as they are.
    convertLineEnds(m_pending);
    if (dest.outputToBar()) {
        dest.appendToBar(m_pending);
    } else if (toGrep) {
        if (!dest.hasOutputView(true))
            dest.openOutputView(true, true);
        // Opening may have failed. Returning here skips the clear below, so the text waits and
        // goes out with a later append, to the destination that call picks.
        if (!dest.hasOutputView(true))
            return;
        dest.writeToView(true, m_pending);
    } else {
        dest.openOutputView(false, false);
        if (!dest.hasOutputView(false))
            return;
        dest.writeToView(false, m_pending);
    }
    m_pending.clear();
}

void forEachOutputLine(const QString &text, const std::function<void(const QString &line)> &emit)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', start);
        // The end lies one past the LF, so "a\nb" gives "a\n" and then "b", and a text ending in
        // LF gives no empty last line.
        const qsizetype end = lf < 0 ? text.size() : lf + 1;
        emit(text.mid(start, end - start));
        start = end;
    }
}

bool localeIsUtf8()
{
    const char *cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

int readShellOutput(const std::function<qint64(char *buf, qint64 max)> &read, CLockedString &queue,
                    std::atomic<bool> &busy, bool utf8)
{
    CTextDecoder decoder(utf8 ? CharCodeUtf8 : CharCodeSjis);
    char buf[4096];
    QString text;
    for (;;) {
        // One byte of the buffer is held back because the stream reader below passes max + 1 to
        // fgets, which also stores a NUL: 4095 becomes 4096, the whole buffer.
        const qint64 n = read(buf, sizeof buf - 1);
        if (n <= 0)
            break;
        text.clear();
        decoder.decode(buf, buf + n, text, false);
        if (!text.isEmpty())
            queue.appendString(text);
    }
    text.clear();
    decoder.decode(buf, buf, text, true);
    queue.appendString(text + QStringLiteral("\r\n"));
    // Cleared after the last append, so a thread that sees busy false finds the whole output
    // already in the queue.
    busy = false;
    return 0;
}

int readShellOutput(FILE *stream, CLockedString &queue, std::atomic<bool> &busy)
{
    // Line by line, a longer line in pieces of at most 4095 bytes.
    const int r = readShellOutput(
        [stream](char *buf, qint64 max) -> qint64 {
            // A null stream counts as ended at once, so the queue still gets its CR LF and busy is
            // still cleared.
            if (!stream || !std::fgets(buf, int(max + 1), stream))
                return 0;
            return qint64(std::strlen(buf));
        },
        queue,
        busy,
        localeIsUtf8());
    if (stream)
        std::fclose(stream);
    return r;
}

COutputStream &appOutputInt(COutputStream &s, int value)
{
    return s.put(QString::number(value));
}

COutputStream &appOutputReal(COutputStream &s, double value)
{
    char buf[64];
    // Six significant digits at most, without trailing zeros: 2.50 prints as 2.5 and 1234567 as
    // 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%g", value);
    return s.put(QString::fromLatin1(buf));
}

COutputStream &appOutputString(COutputStream &s, const QString &text)
{
    return s.put(text);
}
