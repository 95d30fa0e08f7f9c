/*
 * Computes figures and listings from the view's text, or from a backup log, without editing the
 * text. The commands take a host and a view core, check that there is something to work on, and
 * send the result to the host as status, clipboard, output or message box text. The parsing,
 * arithmetic and formatting behind them sit in functions that know neither host nor view. Where a
 * command reads the two ends of a stream selection itself, it puts them in order first.
 */
#include "edit/viewinfo.h"

#include "edit/editops.h"
#include "edit/vihost.h"
#include "engine/codec.h"
#include "engine/enginetext.h"
#include "engine/jis.h"
#include "search/difflog.h"
#include "view/viewcore.h"

#include <algorithm>
#include <cmath>

// Collects the accepted characters in digits and converts them once at the end. "x-1,234.5kg"
// gives "-1234.5": x and - clear the buffer, the 1 looks back and finds the sign, the comma is
// skipped and k ends the number. Without a digit, value is 0 and the result is false.
bool parseNumberText(const QChar *first, const QChar *last, double &value)
{
    value = 0;
    QString digits;
    bool seen = false, dot = false;
    for (const QChar *p = first; p < last; ++p) {
        const char16_t c = p->unicode();
        if (c >= u'0' && c <= u'9') {
            if (!seen && p > first && p[-1] == u'-')
                digits += QLatin1Char('-');
            digits += QChar(c);
            seen = true;
        } else if (c == u',' && seen && !dot) {
            continue;
        } else if (c == u'.' && !dot) {
            dot = true;
            digits += QLatin1Char('.');
        } else if (seen) {
            break;
        } else {
            // A point counts only when it leads straight to the digits: ".5" reads 0.5, but in
            // "a.b7" the b drops the point and the result is 7.
            dot = false;
            digits.clear();
        }
    }
    if (!seen)
        return false;
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    value = digits.toDouble();
    return true;
}

// For 2, 4, 6 the shift is 2, sum is 0+2+4 = 6 and squares is 0+4+16 = 20, so the result is the
// root of (20 - 36/3)/3, about 1.63. The floor of 0 matters because rounding could leave a tiny
// negative number, whose root would be NaN.
double populationDeviation(const std::vector<double> &values)
{
    if (values.empty())
        return 0;
    // Sums of the values less the first one: equal values give exactly 0
    // and nearby values lose no digits to the size of the mean.
    const double shift = values.front();
    double sum = 0, squares = 0;
    for (double v : values) {
        sum += v - shift;
        squares += (v - shift) * (v - shift);
    }
    const double n = double(values.size());
    return std::sqrt(std::max(0.0, (squares - sum * sum / n) / n));
}

namespace {

void copyTextWithStatus(IViHost *host, const QString &text, const QString &label)
{
    host->setClipboardText(text, ClipboardPlain);
    host->showStatus(label + QLatin1Char(' ') + text);
}

}  // namespace

bool boxNumbers(IViHost *host, CViewCore *core, EBoxNumbers kind)
{
    CViewLineMgr *m = core ? core->getLineMgr() : nullptr;
    if (!m || core->selectionKind != SelectionBox)
        return false;
    int top = 0, bottom = 0, left = 0, right = 0;
    CEditOps(host, core).getBoxRect(top, bottom, left, right);
    std::vector<double> values;
    for (int n = top; n <= bottom; ++n) {
        // Each row is read alone, so it gives at most one number, the first in it. Rows without a
        // number are left out and do not count in the average's divisor.
        QString text;
        if (!m->getBoxText(text, n, n, left, right))
            break;
        double v = 0;
        if (parseNumberText(text.constData(), text.constData() + text.size(), v))
            values.push_back(v);
    }
    if (values.empty())
        return false;
    double sum = 0;
    for (double v : values)
        sum += v;
    double result = sum;
    QString label = QStringLiteral("合計：");
    if (kind == EBoxNumbers::Average) {
        result = sum / double(values.size());
        label = QStringLiteral("平均：");
    } else if (kind == EBoxNumbers::Deviation) {
        result = populationDeviation(values);
        label = QStringLiteral("標準偏差：");
    }
    // "%g" keeps six significant digits, so a sum of 1234567 is shown and copied as 1.23457e+06.
    copyTextWithStatus(host, QString::asprintf("%g", result), label);
    return true;
}

bool showSelectionStatistics(IViHost *host, CViewCore *core)
{
    if (!core || core->selectionKind != SelectionStream)
        return false;
    SLayoutPos from = core->getSelStart(), to = core->getSelEnd();
    if (to < from)
        std::swap(from, to);
    CViewLineMgr *m = core->getLineMgr();
    const STextPos a = m ? m->toLogical(from) : STextPos(from.line, from.offset);
    const STextPos b = m ? m->toLogical(to) : STextPos(to.line, to.offset);
    const int lines = b.line - a.line + (b.offset != 0 ? 1 : 0);
    QString text;
    core->getSelectedText(text);
    int chars = 0;
    for (QChar c : text)
        if (c != u'\r' && c != u'\n')
            ++chars;
    const QString report =
        QStringLiteral("行数：%1、バイト数（含改行）：%2、文字数（除改行）：%3").arg(lines).arg(text.size()).arg(chars);
    host->showStatus(report);
    host->setClipboardText(report, ClipboardPlain);
    return true;
}

namespace {

// The characters one row shows, byte by byte from its first byte.
QString rowCharacters(const QByteArray &row, int code)
{
    QString out;
    const int n = int(row.size());
    // What decodes to nothing, to a control character or to a kept byte unit is shown as one dot
    // for each byte it used.
    const auto shown = [&out](const QString &decoded, int bytes) {
        if (decoded.size() == 1 && decoded[0].unicode() < 32)
            out += QString(bytes, QLatin1Char('.'));
        else if (decoded.isEmpty() || (decoded.size() == 1 && isKeptByteUnit(decoded[0].unicode())))
            out += QString(bytes, QLatin1Char('.'));
        else
            out += decoded;
    };
    // The loop header has no step: each branch must move i on by the bytes it consumed, or the
    // loop would not end.
    for (int i = 0; i < n;) {
        const unsigned b = quint8(row[i]);
        if (code == CharCodeUtf16Le || code == CharCodeUtf16Be) {
            if (i + 1 >= n) {
                out += QLatin1Char('.');
                break;
            }
            // The bytes 41 30 form 0x3041 in little endian and 0x4130 in big endian.
            const unsigned lo = code == CharCodeUtf16Le ? b : quint8(row[i + 1]);
            const unsigned hi = code == CharCodeUtf16Le ? quint8(row[i + 1]) : b;
            shown(QString(QChar(char16_t(lo | (hi << 8)))), 2);
            i += 2;
            continue;
        }
        if (b >= 0x20 && b <= 0x7E) {
            out += QChar(char16_t(b));
            ++i;
            continue;
        }
        int len = 0;
        if (code == CharCodeSjis) {
            if (isSjisLeadByte(b) && i + 1 < n)
                len = 2;
            else if (b >= 0xA1 && b <= 0xDF)
                len = 1;
        } else if (code == CharCodeEucJp) {
            if ((b & 0x80) && i + 1 < n)
                len = 2;
        } else if (code == CharCodeUtf8) {
            // The leading one bits give the length: 0xE3 is 1110 0011, so l stops at 3. A sequence
            // that runs past the row's end keeps len 0, so a character split over two rows appears
            // as dots in both.
            if ((b & 0xC0) == 0xC0) {
                int l = 2;
                while (l < 6 && (b & (0x80 >> l)))
                    ++l;
                if (i + l <= n)
                    len = l;
            }
        }
        if (len == 0) {
            out += QLatin1Char('.');
            ++i;
            continue;
        }
        shown(decodeText(QByteArrayView(row.constData() + i, len), code).text, len);
        i += len;
    }
    return out;
}

}  // namespace

QString charCodeDumpText(const QByteArray &bytes, int code)
{
    QString out;
    for (qsizetype start = 0; start < bytes.size(); start += 16) {
        const QByteArray row = bytes.mid(start, 16);
        // The offset has four digits and starts again at 0000 after 65536 bytes.
        out += QString::asprintf("%04x:", unsigned(start & 0xFFFF));
        for (qsizetype i = 0; i < row.size(); ++i) {
            out += QString::asprintf(" %02x", unsigned(quint8(row[i])));
            if (i == 7)
                out += QLatin1Char(' ');
        }
        out += QStringLiteral("   ");
        // The extra gap is printed after the eighth byte, so a shorter row needs it here. With
        // three blanks for each missing byte, the characters start in the same column on each row.
        if (row.size() < 8)
            out += QLatin1Char(' ');
        for (qsizetype i = row.size(); i < 16; ++i)
            out += QStringLiteral("   ");
        out += rowCharacters(row, code);
        out += QStringLiteral("\r\n");
    }
    out += QStringLiteral("\r\n");
    return out;
}

bool dumpSelectionCharCodes(IViHost *host, CViewCore *core)
{
    QString text;
    if (!core || core->selectionKind != SelectionStream || !core->getSelectedText(text) || text.isEmpty())
        return false;
    const CEngineText *engine = core->engineText();
    int code = engine ? int(engine->charCode()) : int(CharCodeSjis);
    if (code < CharCodeSjis || code > CharCodeUtf8)
        code = CharCodeSjis;
    // The bytes shown come from encoding the selected text again, not from reading the file.
    const SEncodeResult enc = encodeText(text, code);
    host->appendOutput(charCodeDumpText(enc.bytes, code));
    return true;
}

QString lineRevisionsText(const QStringList &labels, const QStringList &lines, int first, int last)
{
    QString out;
    // Capping at the shorter of the two lists keeps n - 1 a valid index in both. If last falls
    // below first, only the closing newline is returned.
    last = std::min<int>(last, int(std::min(labels.size(), lines.size())));
    for (int n = std::max(1, first); n <= last; ++n)
        out += labels[n - 1] + QString::asprintf("%7d: ", n) + lines[n - 1];
    out += QStringLiteral("\r\n");
    return out;
}

bool showLineRevisions(IViHost *host, CViewCore *core, const QString &logPath)
{
    QStringList labels, lines;
    if (logPath.isEmpty() || !collectLineRevisions(logPath, labels, lines)) {
        host->messageBox(QStringLiteral("差分バックアップファイルが存在しません。"));
        return false;
    }
    int first = 1, last = int(labels.size());
    CViewLineMgr *m = core ? core->getLineMgr() : nullptr;
    if (m && core->selectionKind == SelectionStream) {
        SLayoutPos from = core->getSelStart(), to = core->getSelEnd();
        if (to < from)
            std::swap(from, to);
        const STextPos a = m->toLogical(from), b = m->toLogical(to);
        first = a.line;
        last = std::min(last, b.offset == 0 && b.line > a.line ? b.line - 1 : b.line);
    }
    host->appendOutput(lineRevisionsText(labels, lines, first, last));
    return true;
}

void showFoldedLinesStatus(IViHost *host, CViewCore *core)
{
    CViewLineMgr *m = core ? core->getLineMgr() : nullptr;
    if (!m || !m->isLayoutMode())
        return;
    // The last layout line's fold runs to the end of the text.
    const int n = core->getCursorPos().line;
    if (n > m->lineCount())
        return;
    const int hidden = m->logicalLineOf(n + 1) - m->logicalLineOf(n) - 1;
    if (hidden > 0)
        host->showStatus(QStringLiteral("（%1 行が折り畳まれています）").arg(hidden));
}
