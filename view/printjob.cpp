/*
 * Works out how a document is cut into printed columns and pages. CPrintJob::prepare turns the
 * paper size and print settings into line and character counts, builds a separate layout for
 * printing, aligns it with the partner's when two documents are compared, and lets paginate record
 * the layout line on which each column starts. The results stay in the job until end or the next
 * prepare, which drops the old ones first; if prepare fails, no layout is left and the page count
 * is 0.
 */
#include "view/printjob.h"

#include "engine/enginelines.h"
#include "engine/engineside.h"
#include "engine/strutil.h"
#include "search/linediff.h"
#include "settings/typesettings.h"

#include <QCoreApplication>

// Fills out with the page size in lines and characters and the text area of one column. After a
// false return out may hold partial values, so use it only on true. Margins, header and footer are
// counted in lines or characters of the body's own grid.
bool computePrintGeometry(const CTypeSettings &ts, int W, int H, bool comparing, SPrintGeometry &out, QString *message)
{
    out = SPrintGeometry();
    const int T = ts.ints[TI::printTopMargin];
    const int Hd = ts.ints[TI::printHdrLines];
    const int B = ts.ints[TI::printBtmMargin];
    const int F = ts.ints[TI::printFtrLines];
    const int L = ts.ints[TI::printLeftMargin];
    const int R = ts.ints[TI::printRightMargin];
    const int G = ts.ints[TI::printCenterGap];
    const int S = ts.ints[TI::printLineSpace];
    const bool numbers = ts.bools[TB::printLineNumber] != 0;
    // A comparison needs two columns side by side whatever the setting says.
    const bool twoColumns = ts.bools[TB::print2Column] != 0 || comparing;
    // The line spacing is added to 100 and the sum is used as a divisor further down, so it must
    // stay above 0, as must W and H.
    if (W < 1 || H < 1 || S + 100 <= 0) {
        if (message)
            *message = QStringLiteral("ページサイズの取得に失敗しました。");
        return false;
    }
    const int reserved = F + Hd + B + T;
    int body = 0;
    int width = 0;
    switch (ts.enums[TE::printSpecify]) {
    case 0:
    case 1: {
        if (ts.enums[TE::printSpecify] == 0) {
            // The height of one line in the units of H. With S = 0 and font size 10 it is 100 * 10
            // * 254 / 7200 = 35; for H = 2970 and 4 reserved lines the body gets (2970 - 140) / 35
            // = 80 lines.
            int p = int(qint64(S + 100) * ts.ints[TI::printFontSize] * 254 / 7200);
            // A tiny font would round down to 0, and the next step divides by p.
            if (p == 0)
                p = 1;
            body = (H - reserved * p) / p;
        } else {
            body = ts.ints[TI::printLineCount];
        }
        out.pageLineCount = reserved + body;
        // A character is taken as half as wide as a line is high without its extra spacing. 84
        // lines with S = 0 on 2100 by 2970 give 84 * 100 * 2100 / (2970 * 50) = 118 characters.
        // The 64-bit products keep large papers from overflowing.
        out.pageCharCount = int(qint64(out.pageLineCount) * (S + 100) * W / (qint64(H) * 50));
        width = twoColumns ? (out.pageCharCount - G - R - L) / 2 : out.pageCharCount - R - L;
        if (numbers)
            width -= 8;
        break;
    }
    default: {
        // Here the characters per line are given and the line count follows, the reverse of the
        // formula above. Line numbers add 8 characters for each column, so 16 with two.
        width = ts.ints[TI::printCharCount];
        if (twoColumns)
            out.pageCharCount = L + R + G + 2 * width + (numbers ? 16 : 0);
        else
            out.pageCharCount = L + R + width + (numbers ? 8 : 0);
        out.pageLineCount = int(qint64(out.pageCharCount) * H * 50 / (qint64(S + 100) * W));
        body = out.pageLineCount - reserved;
        break;
    }
    }
    out.printWrapWidth = width;
    out.columnBodyLines = body;
    // Margins up to the dialog's limits can eat the whole sheet: with no
    // body line no column would ever end, and a width of nothing cannot be
    // laid out.
    if (body < 1 || width < 1 || out.pageLineCount < 1 || out.pageCharCount < 1) {
        if (message)
            *message = QStringLiteral(
                "余白・ヘッダ・フッタが大きすぎるため、本文を印刷できません。\n印刷設定を見直してください。");
        return false;
    }
    return true;
}

// The part of the link tag setting before its comma, "{{" for "{{,}}"; a setting without a comma
// is used whole.
QString printImageLinkTag(const CTypeSettings &ts)
{
    QString tag = ts.global ? ts.global->strings[GS::shellLinkTag] : QStringLiteral("{{,}}");
    const qsizetype comma = tag.indexOf(u',');
    if (comma >= 0)
        tag.truncate(comma);
    return tag;
}

std::vector<SViewMatchRun> printDiffRuns(const CEditEngine &own, const CEditEngine &partner, int options)
{
    // Too many differences give no runs: both documents then print side by
    // side without spacers.
    bool tooMany = false;
    SDiffMatch *list =
        diffDocuments(options, *engineSide<CEngineText>(&own), *engineSide<CEngineText>(&partner), tooMany);
    std::vector<SViewMatchRun> runs;
    // The runs are copied out because the list is freed just below.
    for (const SDiffMatch *m = list; m; m = m->next)
        runs.push_back(SViewMatchRun{m->line1, m->line2, m->count});
    freeDiffMatchList(list);
    return runs;
}

namespace {

int endOfLineContent(const CEngineLines &engine, int line)
{
    return engine.lineContentLength(line);
}

}  // namespace

CPrintJob::CPrintJob(CEditEngine *e) : engine(e) {}

CPrintJob::~CPrintJob()
{
    end();
}

// Settings given to the job win over those of the engine's document; null when there is neither.
CTypeSettings *CPrintJob::typeSettings() const
{
    return settings ? settings : (engine ? engineSide<CEngineLines>(engine)->typeSettings() : nullptr);
}

// False in a comparison, although the geometry then has two columns: the second one belongs to the
// partner, so each column of this document takes a page of its own.
bool CPrintJob::twoColumns() const
{
    const CTypeSettings *ts = typeSettings();
    return ts && ts->bools[TB::print2Column] && !isComparing();
}

int CPrintJob::pageCount() const
{
    // Rounded up, so that 5 columns make 3 pages.
    return twoColumns() ? (printColumnCount + 1) / 2 : printColumnCount;
}

void CPrintJob::end()
{
    columnStarts.clear();
    // The two layouts point at each other; both links are cut before either is destroyed, so
    // neither is left with a pointer to a freed partner.
    if (printLineMgr)
        printLineMgr->partner = nullptr;
    if (partnerPrintLineMgr)
        partnerPrintLineMgr->partner = nullptr;
    partnerPrintLineMgr.reset();
    printLineMgr.reset();
    printColumnCount = 0;
}

void CPrintJob::getPrintRange(int &first, int &last) const
{
    first = 1;
    // This counts layout lines while a selection gives logical ones; prepare takes a last line
    // beyond the logical count to mean the whole text.
    last = printLineMgr ? printLineMgr->lineCount() : 0;
    if (!selection.stream || selection.start.offset != 0 || !engine)
        return;
    const STextPos end = selection.end;
    const CEngineLines &text = *engineSide<CEngineLines>(engine);
    const int lines = text.lineCount();
    if (end.offset == 0) {
        first = selection.start.line;
        last = end.line - 1;
    } else if (end.line >= lines && end.offset >= endOfLineContent(text, lines)) {
        first = selection.start.line;
        last = end.line;
    }
}

bool CPrintJob::prepare(int W, int H, QString *message)
{
    end();
    CTypeSettings *ts = typeSettings();
    if (!engine || !ts) {
        if (message)
            *message = QStringLiteral("印刷する文書がありません。");
        return false;
    }
    paperWidth = W;
    paperHeight = H;
    printLineMgr = std::make_unique<CViewLineMgr>(engine);
    printLineMgr->imageHeightProvider = imageHeightProvider;
    if (partnerEngine) {
        partnerPrintLineMgr = std::make_unique<CViewLineMgr>(partnerEngine);
    }
    const bool comparing = partnerPrintLineMgr != nullptr;

    SPrintGeometry g;
    printColumnCount = 0;
    printWrapWidth = 0;
    columnBodyLines = 0;
    if (!computePrintGeometry(*ts, W, H, comparing, g, message)) {
        end();
        return false;
    }
    pageLineCount = g.pageLineCount;
    pageCharCount = g.pageCharCount;
    printWrapWidth = g.printWrapWidth;
    columnBodyLines = g.columnBodyLines;

    int width = printWrapWidth;
    const bool layout = ts->bools[TB::printLayout] != 0;
    // The geometry guarantees a width of at least 1, so -1 can come only from here. It forces the
    // rebuild below for comparisons and images even when the print layout is off.
    if (!layout && (comparing || ts->bools[TB::dispImage]))
        width = -1;
    if (layout || width < 0) {
        const bool hanging = ts->bools[TB::printAutoIndent] != 0;
        printLineMgr->hangingIndent = hanging;
        printLineMgr->rebuild(true, width, true, true);
        if (comparing) {
            partnerPrintLineMgr->hangingIndent = hanging;
            partnerPrintLineMgr->rebuild(true, width, true, true);
        }
    }
    if (comparing) {
        printLineMgr->partner = partnerPrintLineMgr.get();
        partnerPrintLineMgr->partner = printLineMgr.get();
        int options = 0;
        if (const CGlobalSettings *gs = ts->global) {
            options |= gs->bools[GB::diffIgnHTSpc] ? DiffIgnoreHeadTailBlanks : 0;
            options |= gs->bools[GB::diffIgnSpcChg] ? DiffIgnoreBlankChange : 0;
            options |= gs->bools[GB::diffIgnSpc] ? DiffIgnoreBlanks : 0;
            options |= gs->bools[GB::diffIgnoreCase] ? DiffIgnoreCase : 0;
        }
        // A diffDocuments set on the job replaces the built-in comparison. Both layouts must be
        // built by now, as the alignment works on their lines.
        const std::vector<SViewMatchRun> runs = diffDocuments ? diffDocuments(*engine, *partnerEngine, options)
                                                              : printDiffRuns(*engine, *partnerEngine, options);
        alignLayoutLinesByDiff(printLineMgr.get(), partnerPrintLineMgr.get(), runs);
    }

    printColumnCount = 1;
    columnStarts.clear();
    int firstLine = 1, lastLine = 1;
    getPrintRange(firstLine, lastLine);
    const int logicalCount = engineSide<CEngineLines>(engine)->lineCount();
    // Clamped to an existing line, and to 1 for an empty text, before it is turned into a layout
    // line.
    const int first = printLineMgr->layoutLineOf(std::max(1, std::min(firstLine, logicalCount)));
    int endScan = 0;
    if (lastLine > logicalCount || (comparing && lastLine >= logicalCount)) {
        // The whole text: the last layout line (spacers after the last line
        // of a comparison included).
        endScan = printLineMgr->lineCount();
    } else {
        // The last segment of the last line, so that a wrapped last line of
        // a selection prints whole.
        endScan = printLineMgr->lastSegmentOf(printLineMgr->layoutLineOf(std::max(1, lastLine)));
    }
    // Keeps at least one line in the range, so that the first column is not empty.
    endScan = std::max(endScan, first);
    columnStarts.push_back(first);
    paginate(first, endScan);
    // Column k runs from entry k up to the line before entry k + 1. The end is stored twice so
    // that the column after the last reads as empty, as the right half of a last page with an odd
    // column count needs.
    columnStarts.push_back(endScan + 1);
    columnStarts.push_back(endScan + 1);
    return true;
}

void CPrintJob::paginate(int first, int endScan)
{
    const CTypeSettings *ts = typeSettings();
    const QString tag = printImageLinkTag(*ts);
    const bool newPage = ts->bools[TB::printNewLine] != 0;
    int n = 0;
    int anchor = 0;
    // Stops before endScan: a break after the last line would open a column with nothing in it.
    for (int x = first; x < endScan; ++x) {
        const QChar *text = nullptr;
        int content = 0;
        if (!printLineMgr->getLineContent(x, text, content) || !text)
            content = 0;
        const int flags = printLineMgr->lineFlags(x);
        if (flags & LayoutFlags::ImageLine) {
            // The column would begin inside an image: it begins at the
            // image's link line instead, unless the image is taller than a
            // column (it is then cut at the column end).
            const std::size_t k = columnStarts.size();
            if (n == 0 && anchor != 0 && k >= 2 && anchor > columnStarts[k - 2] && anchor < columnStarts[k - 1]) {
                n = columnStarts[k - 1] - anchor;
                columnStarts[k - 1] = anchor;
            }
        } else if (printLineMgr->logicalLineOf(x) > 0) {
            // Remembers the latest line that starts with the link tag and has more text after it;
            // another text line forgets it. Lines without a logical number, such as spacers, leave
            // it as it is.
            if (!tag.isEmpty() && content > tag.size()
                && rangeStartsWith(
                    text, text + content, reinterpret_cast<const char16_t *>(tag.utf16()), int(tag.size())))
                anchor = x;
            else
                anchor = 0;
        }
        ++n;
        // A line holding nothing but a form feed does not count as opening with one; it ends its
        // column instead.
        const bool opensWithFeed = content > 1 && text[0] == QChar(0x0C);
        bool brk = n >= columnBodyLines;
        if (!brk && newPage && content > 0 && (text[content - 1] == QChar(0x0C) || text[0] == QChar(0x0C)))
            brk = true;
        // A line that opens with a form feed and already opens its column
        // breaks nothing.
        if (brk && opensWithFeed && x == columnStarts.back() && n < columnBodyLines && text[content - 1] != QChar(0x0C))
            brk = false;
        if (brk) {
            // The line that opens the next column counts on it.
            int carried = 0;
            if (opensWithFeed && x != columnStarts.back()) {
                columnStarts.push_back(x);
                carried = 1;
            } else {
                columnStarts.push_back(x + 1);
            }
            ++printColumnCount;
            n = carried;
        }
    }
}
