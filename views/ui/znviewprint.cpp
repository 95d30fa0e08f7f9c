/*
 * Lays out a document for paper and paints it on a printer, a PDF file or another paint device.
 * prepareForPaper fills the print job and must succeed first; OnBeginPrinting, OnPrint for each
 * sheet and OnEndPrinting follow, and printAll runs that whole sequence. OnPrint works from the
 * sheet down to columns, layout lines, tokens and runs, on a grid whose cells are C wide and 2 x C
 * high in slots of height P. In table mode the engine's table blocks hold printer widths during
 * the job, so each way out has to pass through restoreCsvMeasure.
 */
#include "views/ui/znviewprint.h"

#include "edit/ruledline.h"
#include "engine/cell_iterator.h"
#include "engine/charwidth.h"
#include "engine/enginecsv.h"
#include "engine/engineside.h"
#include "engine/imagecache.h"
#include "engine/imagelines.h"
#include "engine/lineend.h"
#include "search/searchpattern.h"
#include "settings/colorstate.h"
#include "settings/displaytoken.h"
#include "settings/typerules.h"
#include "view/ui/textviewhandle.h"
#include "view/viewcsv.h"
#include "view/ui/colorref.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPrinter>

namespace {

constexpr char16_t kFormFeed = 0x0C;
constexpr char16_t kIdeographicSpace = 0x3000;

// QChar holds one UTF-16 unit with the same layout as char16_t, so the text is viewed in place.
// The result lives no longer than the string behind p.
const char16_t *u16p(const QChar *p)
{
    return reinterpret_cast<const char16_t *>(p);
}

// The pen of text: set only when its colour changes (a pen change costs the
// PDF output a graphics state).
void setTextColour(QPainter &p, const QColor &colour)
{
    // The style is compared as well, because a pen with another style can carry the same colour;
    // setPen with a colour gives a solid pen again.
    if (p.pen().color() != colour || p.pen().style() != Qt::SolidLine)
        p.setPen(colour);
}

// A null separator in the settings means none is set, and a comma stands in for it, so that
// measuring and drawing split the cells alike.
char16_t csvSeparatorOf(const STypeLayout &t)
{
    return t.cellSeparator() ? t.cellSeparator() : u',';
}

bool hasJapanese(const QString &family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

}  // namespace

// Keeps the wanted face if it is installed and covers Japanese. Any other face, the empty name
// included, gets one common fallback that does not depend on the name asked for.
QString printJapaneseFamily(const QString &face)
{
    // Found on the first call that needs it and kept for the life of the process, since listing
    // the families is slow. A font installed later does not change it.
    static QString fallback;
    if (!face.isEmpty() && QFontDatabase::hasFamily(face) && hasJapanese(face))
        return face;
    if (fallback.isEmpty()) {
        // A fixed-pitch face with Japanese glyphs: the CJK mono faces first.
        const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
        // The passes go from strict to loose: a CJK mono face by name, then a fixed-pitch or
        // "Mono" face, then the first Japanese family, and plain "monospace" if there is none.
        for (const QString &f : families)
            if (f.contains(QLatin1String("Mono CJK JP"))) {
                fallback = f;
                break;
            }
        if (fallback.isEmpty())
            for (const QString &f : families)
                if (QFontDatabase::isFixedPitch(f) || f.contains(QLatin1String("Mono"))) {
                    fallback = f;
                    break;
                }
        if (fallback.isEmpty())
            fallback = families.isEmpty() ? QStringLiteral("monospace") : families.front();
    }
    return fallback;
}

// Unlike the Japanese face, this one is resolved anew for each name, so two missing faces can end
// in different substitutes.
QString printEnglishFamily(const QString &face)
{
    if (!face.isEmpty() && QFontDatabase::hasFamily(face))
        return face;
    // fontconfig's substitute for the name (Courier New becomes a metric
    // or monospace alias), else the fixed face of the system.
    QFont f(face.isEmpty() ? QStringLiteral("monospace") : face);
    f.setStyleHint(QFont::Monospace);
    // QFontInfo tells the family that was really matched, whereas QFont::family would just repeat
    // the name asked for.
    const QString resolved = QFontInfo(f).family();
    return resolved.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : resolved;
}

// Builds the four faces for a cell width. With C = 100 the Japanese faces get 200 pixels, the
// English ones 180, and the baseline lies 176 below the top of the cell.
SPrintFonts CZnViewPrint::makePrintFonts(const STypeValues &ts, int C)
{
    SPrintFonts f;
    // The faces are as high as the cell (2 x C) and a half-width character
    // is C wide, as the printer fonts of the original are made. The English
    // face is a little smaller (its letters are wider than half its height),
    // its advances fitted to C by the letter spacing; the Japanese face's
    // half-width advance is half its height already.
    const double cell = 2.0 * C;
    f.em = std::max(1.0, cell);
    auto make = [&](const QString &family, int weight, double em) {
        QFont font(family);
        // A pixel size is counted in the painter's logical units, as C is, so the dots per inch of
        // the device do not enter. The size is cut to a whole number and kept at 1 or more.
        font.setPixelSize(std::max(1, int(em)));
        font.setWeight(QFont::Weight(weight));
        font.setStyleHint(QFont::Monospace);
        // Kerning would move pairs of letters off the grid, and hinting would round the advances
        // to the pixels of one device.
        font.setKerning(false);
        font.setHintingPreference(QFont::PreferNoHinting);
        // The digit 0 stands for all half-width characters. If it is 90 wide and C is 100, the
        // spacing becomes 111.1 percent and the advance 100; a face without an advance for it is
        // left as it is.
        const double half = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
        if (half > 0 && std::abs(half - C) > 0.01)
            font.setLetterSpacing(QFont::PercentageSpacing, 100.0 * C / half);
        return font;
    };
    const QString j = printJapaneseFamily(ts.strings[TS::printJFontFace]);
    const QString e = printEnglishFamily(ts.strings[TS::printEFontFace]);
    f.normalJ = make(j, 400, f.em);
    f.boldJ = make(j, 700, f.em);
    f.normalE = make(e, 400, f.em * 0.9);
    f.boldE = make(e, 700, f.em * 0.9);
    // Baseline: 88% of the cell below its top.
    f.ascent = cell * 0.88;
    // The order normalJ, normalE, boldJ, boldE must match the array in drawRun, which pairs
    // glyphs[k] with the face at the same place.
    const QFont *faces[4] = {&f.normalJ, &f.normalE, &f.boldJ, &f.boldE};
    for (int k = 0; k < 4; ++k) {
        f.glyphs[k] = std::make_shared<SPrintGlyphs>(*faces[k], double(C));
    }
    return f;
}

namespace {

// Print jobs alive (the preview's among them): the face copies stay in the
// font database while there is one.
int livePrintJobs = 0;

}  // namespace

CZnViewPrint::CZnViewPrint(CEditEngine *engine) : job(engine), m_engine(engineSide<CEngineCsv>(engine))
{
    // Balanced by the destructor; the count decides when the shared face copies may go.
    ++livePrintJobs;
}

CZnViewPrint::~CZnViewPrint()
{
    // A job dropped before OnEndPrinting would leave the engine with printer widths, so they are
    // put back here too. After a regular end this does nothing.
    restoreCsvMeasure();
    if (--livePrintJobs == 0)
        releasePrintFaceCopies();
}

// Dereferences without a check, so the job must have type settings. prepareForPaper tests for them
// before its first use of this method.
CTypeRules &CZnViewPrint::ts() const
{
    return *typeRulesOf(job.typeSettings());
}

QColor CZnViewPrint::colour(int index) const
{
    return colorFromRef(uint32_t(ts().ints[index]));
}

// The distance from a column's edge to text cell n, counted from 1: two cells of margin, and six
// more for the line number if it is printed. With c = 100, cell 1 starts at 200 without numbers
// and at 800 with them. A width of 0 takes the character width of the settings.
int CZnViewPrint::printLineWidth(int n, int c) const
{
    if (c == 0)
        c = std::max(1, ts().charWidth);
    return ts().bools[TB::printLineNumber] ? c * (n + 7) : c * (n + 1);
}

// ---------------------------------------------------------------- print loop

bool CZnViewPrint::OnPreparePrinting(QPrinter &printer, QString *message)
{
    // The paper from the page layout in 0.1 mm, turned as the orientation.
    const QPageLayout layout = printer.pageLayout();
    const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
    // Adding a half before the cut rounds to the nearest tenth of a millimetre. Upright A4 gives W
    // = 2100 and H = 2970.
    const int W = int(mm.width() * 10 + 0.5);
    const int H = int(mm.height() * 10 + 0.5);
    return prepareForPaper(W, H, message);
}

// Takes the paper size in 0.1 mm and needs no printer. It may be called again for another size:
// the selection is reset and the table measure put back before both are set up anew.
bool CZnViewPrint::prepareForPaper(int W, int H, QString *message)
{
    job.partnerEngine = partnerEngine;
    job.diffDocuments = diffDocuments;
    job.settings = settings;
    // Reset first, so that a selection from an earlier preparation does not linger. Just a stream
    // selection is handed on; with another kind, or without a view, the job keeps the default.
    job.selection = SPrintSelection();
    if (const CTextViewHandle v(view); v && v.hasStreamSelection()) {
        STextPos from, to;
        if (v.selectionRange(from, to)) {
            job.selection.stream = true;
            job.selection.start = from;
            job.selection.end = to;
        }
    }
    // This test has to come before the first ts() below, which would dereference a null pointer.
    if (!job.typeSettings()) {
        if (message)
            *message = QStringLiteral("印刷する文書がありません。");
        return false;
    }
    // Table columns are measured in display cells for the printer (the
    // screen measure comes back when the job ends).
    restoreCsvMeasure();
    if (ts().bools[TB::ViewCSVMode] && m_engine) {
        const QString header = ts().strings[TS::CSVHeaderStartChar];
        // The second argument asks for the printer measure. drawPrintCsvLine later takes its
        // column widths from these blocks, and m_csvMode records that the engine has to be set
        // back.
        m_engine->rebuildCsvBlocks(csvSeparatorOf(ts()), true, &header);
        m_csvMode = true;
    }
    // If this fails, the printer measure stays in force until the next preparation, OnEndPrinting
    // or the destructor.
    if (!job.prepare(W, H, message))
        return false;
    info.minPage = 1;
    info.maxPage = job.pageCount();
    info.currentPage = 1;
    return true;
}

void CZnViewPrint::OnBeginPrinting()
{
    // Read once, so that the whole job has one time. A nonzero fixedPrintTime replaces the clock,
    // and repeated jobs then share the same time.
    printTime = fixedPrintTime ? fixedPrintTime : QDateTime::currentSecsSinceEpoch();
}

void CZnViewPrint::OnEndPrinting()
{
    job.end();
    restoreCsvMeasure();
}

// May be called at any moment and any number of times: the flag is cleared first, so that just the
// first call after a table job rebuilds the blocks.
void CZnViewPrint::restoreCsvMeasure()
{
    if (!m_csvMode)
        return;
    m_csvMode = false;
    // The settings come from the engine and not from ts(), as OnEndPrinting has already called
    // job.end() by now.
    if (m_engine && m_engine->typeSettings()) {
        const STypeLayout &t = *typeLayoutOf(m_engine->typeSettings());
        const QString header = t.strings[TS::CSVHeaderStartChar];
        m_engine->rebuildCsvBlocks(csvSeparatorOf(t), false, &header);
    }
}

// Maps the sheet onto the whole device, with ten logical units to one unit of the job's paper
// size. A paperWidth of 2100 makes the sheet 21000 units wide at any resolution, so the drawing
// code needs no device sizes. The job must be prepared.
void CZnViewPrint::setUpPainter(QPainter &p) const
{
    const int W = job.paperWidth * 10, H = job.paperHeight * 10;
    p.setWindow(0, 0, W, H);
    p.setViewport(0, 0, p.device()->width(), p.device()->height());
}

bool CZnViewPrint::printAll(QPrinter &printer, QString *message)
{
    // Full page puts the origin at the corner of the paper and not of the printable area; the
    // margins are counted in cells from there by OnPrint.
    printer.setFullPage(true);
    if (!OnPreparePrinting(printer, message))
        return false;
    OnBeginPrinting();
    // Pages count from 1, and a last page of 0 means up to the end. With 8 pages, a range of 3 to
    // 20 prints sheets 3 to 8, and a start beyond the last page skips the loop.
    int from = 1, to = pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    QPainter p;
    if (!p.begin(&printer)) {
        if (message)
            *message = QStringLiteral("プリンタを開けませんでした。");
        // The job is already prepared and begun here, so it must be ended on this path as well, or
        // the table blocks would keep their printer widths.
        OnEndPrinting();
        return false;
    }
    for (int page = from; page <= to; ++page) {
        // The first sheet is open once the painter has begun, so a new page is asked for between
        // sheets; doing it after each one would add an empty page.
        if (page > from)
            printer.newPage();
        setUpPainter(p);
        OnPrint(p, page);
    }
    // Ending the painter finishes the document on the printer, before the job it was drawn from is
    // taken down.
    p.end();
    OnEndPrinting();
    return true;
}

// Fixed to A4 with zero printer margins, because the margins of the type settings are part of the
// layout. Any nonzero printOri gives landscape.
bool CZnViewPrint::printToPdf(const QString &path, QString *message)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const STypeValues *t = typeValuesOf(job.typeSettings());
    printer.setPageOrientation(t && t->enums[TE::printOri] != 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setCreator(QStringLiteral("Zuno"));
    printer.setDocName(doc.title);
    return printAll(printer, message);
}

// ---------------------------------------------------------------- sheet

void CZnViewPrint::OnPrint(QPainter &p, int page)
{
    // Must be set before the header and footer are drawn, since their templates are expanded with
    // info.
    info.currentPage = page;
    CTypeRules &t = ts();
    const int W = job.paperWidth * 10;
    const int H = job.paperHeight * 10;
    // Both counts are divisors below and in drawPrintHeaderFooter.
    if (job.pageLineCount < 1 || job.pageCharCount < 1)
        return;
    // P is the height of a line slot and C the width of a half-width cell, both cut to whole
    // units. A sheet of 21000 x 29700 with 100 characters and 66 lines gives C = 210 and P = 450.
    const int P = H / job.pageLineCount;
    const int C = W / job.pageCharCount;
    const int T = t.ints[TI::printTopMargin], Hd = t.ints[TI::printHdrLines];
    const int B = t.ints[TI::printBtmMargin], F = t.ints[TI::printFtrLines];
    const int X1 = C * t.ints[TI::printLeftMargin];
    const int X2 = (W + t.ints[TI::printRightMargin]) / 2;
    const bool colourOn = t.bools[TB::printColor];
    const bool twoColumns = t.bools[TB::print2Column];
    p.save();
    p.setClipping(false);
    p.setBackgroundMode(Qt::TransparentMode);

    // With line highlighting on, drawPrintColumn paints every second row in this same colour, and
    // filling the whole sheet would hide the stripes.
    if (t.bools[TB::printFillBg] && colourOn && !t.bools[TB::printLineHighlight])
        p.fillRect(0, 0, W, H, colour(TI::colorBG));
    // The strip behind the numbers ends where text cell 1 begins, and leaves out the margins,
    // header and footer at top and bottom.
    if (t.bools[TB::printLineNumber] && colourOn) {
        const int top = (T + Hd) * P;
        const int height = H - (T + Hd + B + F) * P;
        p.fillRect(X1, top, printLineWidth(1, C), height, colour(TI::colorLineNumBg));
        if (twoColumns)
            p.fillRect(X2, top, printLineWidth(1, C), height, colour(TI::colorLineNumBg));
    }
    // The faces of a job stay the same from sheet to sheet: made again only
    // when the cell or a face name changed (a font engine is costly to open).
    const QString faces = t.strings[TS::printJFontFace] + u'\n' + t.strings[TS::printEFontFace];
    if (m_fontCell != C || m_fontFaces != faces) {
        fonts = makePrintFonts(t, C);
        m_fontCell = C;
        m_fontFaces = faces;
    }
    p.setFont(fonts.normalJ);
    drawPrintHeaderFooter(p, W, H, C);

    if (twoColumns && t.bools[TB::printDankanLine] && job.columnBodyLines > 0) {
        const qint64 per = qint64(t.ints[TI::printLineSpace] + 100) * job.columnBodyLines;
        const int y0 = int(qint64(T + B) * H * 100 / per);
        const int y1 = H - int(qint64(F) * H * 100 / per);
        // Width 0 is a cosmetic pen: one device pixel, whatever the scale of the window.
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(W / 2, y0, W / 2, y1);
    }

    CDisplayTokenizer tk(t);
    // Neighbouring entries bound a column: s[i] is its first layout line and s[i + 1] the line
    // after its last. So there is one entry more than there are columns.
    const std::vector<int> &s = job.columnStarts;
    // Both documents are drawn over the same span of layout lines, the partner on the left, so
    // that equal rows stand side by side. Each side has its own tokenizer, because the colour
    // state carries on from line to line.
    if (job.isComparing()) {
        const std::size_t k = std::size_t(page);
        if (k < s.size()) {
            CDisplayTokenizer partnerTk(t);
            drawPrintColumn(*job.partnerPrintLineMgr, p, X1, s[k - 1], s[k], C, P, W / 2 - X1, H, partnerTk);
            drawPrintColumn(*job.printLineMgr, p, X2, s[k - 1], s[k], C, P, W / 2 - X1, H, tk);
        }
    } else {
        // Page 3 starts at entry 2 with one column and at entry 4 with two. The last sheet may
        // have a left column alone, hence the separate test for the right one.
        const std::size_t i = std::size_t(page - 1) * (twoColumns ? 2 : 1);
        if (i + 1 < s.size()) {
            // With two columns the left one stops at the middle of the sheet; a single column
            // stops at the right margin.
            const int width = twoColumns ? W / 2 - X1 : W - t.ints[TI::printRightMargin] * C - X1;
            drawPrintColumn(*job.printLineMgr, p, X1, s[i], s[i + 1], C, P, width, H, tk);
            if (twoColumns && i + 2 < s.size())
                drawPrintColumn(*job.printLineMgr, p, X2, s[i + 1], s[i + 2], C, P, width, H, tk);
        }
    }
    p.restore();
}

// Draws a run that is cells wide, with x at its left edge and top at the top of the cell. The font
// must be one of the four members of fonts to be drawn glyph by glyph; otherwise the whole run
// goes through drawTextPiece.
void CZnViewPrint::drawRun(QPainter &p, const QFont &font, int x, int top, const QString &run, int cells, int C)
{
    // Blanks at either end draw nothing.
    qsizetype first = 0, last = run.size();
    // Leading blanks move x and shrink the width, trailing ones just shrink it. With C = 100, a
    // space, an ideographic space and an A move x by 300 and bring 4 cells down to 1.
    while (first < last && (run.at(first) == u' ' || run.at(first).unicode() == kIdeographicSpace)) {
        x += (run.at(first) == u' ' ? 1 : 2) * C;
        cells -= run.at(first) == u' ' ? 1 : 2;
        ++first;
    }
    while (last > first && (run.at(last - 1) == u' ' || run.at(last - 1).unicode() == kIdeographicSpace)) {
        cells -= run.at(last - 1) == u' ' ? 1 : 2;
        --last;
    }
    if (first >= last || cells <= 0)
        return;
    // The trimmed run has no blanks left at its ends, so this call goes no deeper than once.
    if (first > 0 || last < run.size())
        return drawRun(p, font, x, top, run.mid(first, last - first), cells, C);
    const double baseline = top + fonts.ascent;
    // Each character is placed at its own cell as a glyph of the face,
    // without shaping: the grid holds whatever the face's advances are. A
    // character is drawn from the face that names its glyph by it alone
    // (printfaces.h), so that the PDF reads it back. Characters the face
    // lacks (and surrogate pairs) go through the text layout with the face's
    // fallbacks instead, piece by piece at their own cells.
    const QFont *faces[4] = {&fonts.normalJ, &fonts.normalE, &fonts.boldJ, &fonts.boldE};
    SPrintGlyphs *glyphs = nullptr;
    // The addresses are compared, not the values, so a copy of a face is not recognised here.
    for (int k = 0; k < 4; ++k)
        if (faces[k] == &font && fonts.glyphs[k] && fonts.glyphs[k]->faces.isValid())
            glyphs = fonts.glyphs[k].get();
    if (!glyphs)
        return drawTextPiece(p, font, x, baseline, run, cells, C);
    // Looks up a glyph and remembers it in the table shared by the sheets of the job. 0xFFFFFFFF
    // marks a character not looked up yet, 0 one the face lacks. Half of a surrogate pair is no
    // character by itself and counts as lacking.
    auto glyphOf = [&](char16_t u) -> quint32 {
        if (QChar::isSurrogate(u))
            return 0;
        quint32 &g = glyphs->index[u];
        if (g == 0xFFFFFFFFu) {
            const QChar ch(u);
            quint32 found = 0;
            int n = 1;
            if (!glyphs->faces.face().glyphIndexesForChars(&ch, 1, &found, &n) || n != 1)
                found = 0;
            g = found;
        }
        return g;
    };
    // A space is left out, because it draws nothing and needs no fallback even if the face lacks
    // it.
    auto laidOut = [&](char16_t u) { return u != u' ' && glyphOf(u) == 0; };
    // The glyphs by the face they are drawn from.
    struct SFaceRun {
        const QRawFont *face;
        QVector<quint32> indexes;
        QVector<QPointF> positions;
    };
    // One entry for each raw face in use, so that a face costs one drawing call however its
    // characters are mixed with others. There are few, so a linear search will do.
    std::vector<SFaceRun> runs;
    const qsizetype n = run.size();
    int column = 0;
    for (qsizetype i = 0; i < n;) {
        const char16_t u = run.at(i).unicode();
        if (laidOut(u)) {
            // Marks that take no cell go with the character before them.
            qsizetype j = i + 1;
            // Neighbouring characters the face lacks are taken together, which also keeps both
            // halves of a surrogate pair in one piece.
            while (j < n && (laidOut(run.at(j).unicode()) || getCharWidth(run.at(j)) == 0))
                ++j;
            const QString piece = run.mid(i, j - i);
            // A piece made of marks alone has width 0. It is drawn one cell wide, since a width of
            // 0 would squeeze it to nothing, but the column moves by its real width.
            const int width = getRangeWidth(piece.constData(), piece.constData() + piece.size());
            drawTextPiece(p, font, x + column * C, baseline, piece, std::max(1, width), C);
            column += width;
            i = j;
            continue;
        }
        // Blanks inside the run add no glyph but still advance the column below.
        if (u != u' ' && u != kIdeographicSpace) {
            const QRawFont *face = &glyphs->faces.faceFor(u);
            auto r = std::find_if(runs.begin(), runs.end(), [&](const SFaceRun &fr) { return fr.face == face; });
            if (r == runs.end())
                r = runs.insert(runs.end(), SFaceRun{face, {}, {}});
            r->indexes.push_back(glyphOf(u));
            // Positions are relative to the start of the run on the baseline, which is passed as
            // the origin when the run is drawn.
            r->positions.push_back(QPointF(double(column) * C, 0));
        }
        column += getCharWidth(u);
        ++i;
    }
    for (const SFaceRun &r : runs) {
        QGlyphRun glyphRun;
        glyphRun.setRawFont(*r.face);
        glyphRun.setGlyphIndexes(r.indexes);
        glyphRun.setPositions(r.positions);
        p.drawGlyphRun(QPointF(x, baseline), glyphRun);
    }
}

// Draws text through Qt's layout and stretches or squeezes it sideways to exactly its cells; the
// height stays. An advance of 250 in 2 cells of 100 gives a factor of 0.8.
void CZnViewPrint::drawTextPiece(QPainter &p, const QFont &font, int x, double baseline, const QString &text, int cells,
                                 int C)
{
    if (p.font() != font)
        p.setFont(font);
    const double wanted = double(cells) * C;
    const double advance = QFontMetricsF(font).horizontalAdvance(text);
    // Text without an advance cannot be scaled, as that would divide by zero, and a difference
    // below half a unit is not worth a change of transform.
    if (advance <= 0 || std::abs(advance - wanted) < 0.5) {
        p.drawText(QPointF(x, baseline), text);
        return;
    }
    p.save();
    // The origin moves to x before scaling; the other way round, x itself would be scaled and the
    // piece would leave its cell.
    p.translate(x, baseline);
    p.scale(wanted / advance, 1.0);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

void CZnViewPrint::drawPrintHeaderFooter(QPainter &p, int W, int H, int C)
{
    CTypeRules &t = ts();
    const int P = H / job.pageLineCount;
    const int L = t.ints[TI::printLeftMargin], R = t.ints[TI::printRightMargin];
    p.setPen(Qt::black);
    // Draws one template line: texts[0] at the left margin, texts[1] centred on the sheet,
    // texts[2] against the right margin. Empty parts are skipped.
    auto line = [&](const QString &templ, int y) {
        QString texts[3];
        expandPrintTemplate(doc, info, templ, texts[0], texts[1], texts[2]);
        for (int k = 0; k < 3; ++k) {
            const QString &text = texts[k];
            if (text.isEmpty())
                continue;
            // Positions by display width, so that full-width titles stay
            // inside the margins.
            const int width = getRangeWidth(text.constData(), text.constData() + text.size());
            // With W = 21000 and 100 characters a line, a centred text of 20 cells takes 4200 and
            // starts at 8400; at the right with a margin of 5 it starts at 15750. Dividing last
            // avoids the rounding already in C.
            int x = C * L;
            if (k == 1)
                x = int((W - qint64(W) * width / job.pageCharCount) / 2);
            else if (k == 2)
                x = int(W - qint64(W) * (width + R) / job.pageCharCount);
            drawMixedText(p, x, y, text, C);
        }
    };
    line(t.strings[TS::printHeader], t.ints[TI::printTopMargin] * P);
    // The footer fills the last line above the bottom margin, raised by 10 units. With H = 29700,
    // P = 450 and a margin of 2 its top is at 28340.
    line(t.strings[TS::printFooter], H - (t.ints[TI::printBtmMargin] + 1) * P - 10);
}

void CZnViewPrint::drawMixedText(QPainter &p, int x, int top, const QString &text, int C)
{
    // Runs below U+0080 in the English face (with printUseANSIFont), the
    // others in the Japanese one; tabs and control characters are skipped.
    const bool ansi = ts().bools[TB::printUseANSIFont];
    const int n = int(text.size());
    int i = 0;
    int column = 0;
    while (i < n) {
        const char16_t u = text.at(i).unicode();
        // A control character takes one blank cell; a tab is not widened to a tab stop here.
        if (u < 0x20) {
            ++i;
            ++column;
            continue;
        }
        // Without printUseANSIFont this is false for every character, and runs then break at
        // control characters alone, all in the Japanese face.
        const bool ascii = ansi && u < 0x80;
        int j = i + 1;
        while (j < n && text.at(j).unicode() >= 0x20 && (ansi ? ((text.at(j).unicode() < 0x80) == ascii) : true))
            ++j;
        const QString run = text.mid(i, j - i);
        const int cells = getRangeWidth(run.constData(), run.constData() + run.size());
        drawRun(p, ascii ? fonts.normalE : fonts.normalJ, x + column * C, top, run, cells, C);
        column += cells;
        i = j;
    }
}

// ---------------------------------------------------------------- columns

void CZnViewPrint::drawLineNumber(QPainter &p, int edge, int top, int number, int C)
{
    // Right-aligned in six cells: 42 gets four spaces before it, which drawRun skips. A seventh
    // digit runs into the two cells of margin before the text.
    const QString text = QStringLiteral("%1").arg(number, 6);
    setTextColour(p, ts().bools[TB::printColor] ? colour(TI::colorLineNum) : QColor(Qt::black));
    drawRun(p, fonts.normalE, edge, top, text, int(text.size()), C);
}

// Brings the tokenizer to the colour state at layout line x, which may lie in the middle of a
// wrapped line when a column starts there.
void CZnViewPrint::printStartColorState(CViewLineMgr &mgr, int x, CDisplayTokenizer &tk)
{
    CEditEngine *engine = mgr.getEngine();
    // A row without a logical line of its own, such as a spacer of a comparison, takes the state
    // of the line that nearestLogicalLine finds.
    const int logical = mgr.logicalLineOf(x) > 0 ? mgr.logicalLineOf(x) : mgr.nearestLogicalLine(x, 1);
    if (!engine || logical < 1 || logical > mgr.engineLines()->lineCount()) {
        tk.beginLine();
        return;
    }
    // The symbol table is set after this call, here and in drawPrintColumn, so that the one of the
    // print job has the last word.
    prepareTokenizerForLine(*engine, tk, logical);
    if (symbolTable)
        tk.defineMap = symbolTable;
    const int firstSegment = mgr.firstSegmentOf(x);
    // The first segment of a line has nothing above it to read, and a row without a line has no
    // text.
    if (firstSegment == x || mgr.logicalLineOf(x) <= 0)
        return;
    // Read the parts of the line above the segment for the state.
    const QChar *text = nullptr, *lineStart = nullptr, *lineEnd = nullptr, *contentEnd = nullptr;
    int length = 0, flags = 0, indent = 0;
    if (!mgr.getLineDetails(x, text, length, lineStart, lineEnd, contentEnd, flags, indent) || !text)
        return;
    const char16_t *ls = u16p(lineStart), *seg = u16p(text), *le = u16p(contentEnd);
    const char16_t *q = ls;
    // The tokens are read for their effect on the state and then dropped. The pass ends if a call
    // makes no progress, which would otherwise loop forever.
    while (q < seg) {
        const char16_t *b = q;
        tk.nextDisplayToken(ls, q, seg, le);
        if (q == b)
            break;
    }
    // Hands on the columns passed so far, so that the next part goes on counting: column 81 on a
    // base of 80 gives 160.
    tk.beginPart(tk.column - 1 + tk.columnBase);
}

void CZnViewPrint::printInlineImage(QPainter &p, CViewLineMgr &mgr, int x, int left, int top, int P)
{
    CEditEngine *engine = mgr.getEngine();
    // The picture is drawn once, from its first row, and reaches down over the others. The first
    // row is known by the row before it, which is text; that row's line owns the image.
    if (!engine || x <= 1 || (mgr.lineFlags(x - 1) & LayoutFlags::ImageLine))
        return;
    const int owner = mgr.logicalLineOf(x - 1);
    const SImageEntry *entry = owner > 0 ? findImageEntry(*engine, owner) : nullptr;
    if (!entry)
        return;
    // The picture is scaled from screen line height to paper line height, so that it covers as
    // many rows on paper. With P = 450 and 18 pixels a line the factor is 25; 16 stands in for a
    // height that is not set.
    const int screenLine = mgr.params().lineHeight > 0 ? mgr.params().lineHeight : 16;
    // The sheet runs downwards here, so the picture is not flipped.
    entry->draw(&p, left, top, double(P) / screenLine, false);
}

// Paints layout lines first to end - 1, one slot each, from the first line below the header.
// Within a row the order is stripe, marks, then text, so that fills do not cover text; ruled lines
// follow after the last row.
void CZnViewPrint::drawPrintColumn(CViewLineMgr &mgr, QPainter &p, int edge, int first, int end, int C, int P,
                                   int width, int H, CDisplayTokenizer &tk)
{
    CTypeRules &t = ts();
    CEditEngine *engine = mgr.getEngine();
    const CEngineCsv *doc = mgr.engineCsv();
    const int T = t.ints[TI::printTopMargin], Hd = t.ints[TI::printHdrLines];
    // Centres the 2 x C high text in its slot: P = 450 and C = 210 leave 15 above it. Fills use
    // slot, text uses top.
    const int g = (P - 2 * C) / 2;
    const bool colourOn = t.bools[TB::printColor];
    const bool numbers = t.bools[TB::printLineNumber];
    const bool connect = t.bools[TB::printConnectKeisen];
    const bool comparing = job.isComparing();
    const int textStart = edge + printLineWidth(1, C);
    const int right = edge + width;
    // Ruled segments and the table's banding build up from row to row and must not carry over from
    // the column drawn before.
    m_ruled.clear();
    m_csvBand = false;
    m_csvBottoms.clear();
    const SLayoutParams &params = mgr.params();
    // Layout lines count from 1, so the last one is lineCount() itself and this limit lies one
    // past it.
    const int last = std::min(end, mgr.lineCount() + 1);
    bool stateReady = false;
    int n = 0;
    // n is the row within the column and also grows on continue, so that spacers and image rows
    // keep their slot.
    for (int x = first; x < last; ++x, ++n) {
        const int slot = (T + Hd + n) * P;
        const int top = slot + g;
        if (t.bools[TB::printLineHighlight] && (n & 1))
            p.fillRect(edge, slot - g, width, P, colour(TI::colorBG));
        const int logical = mgr.logicalLineOf(x);
        if (logical <= 0) {
            // A spacer of the comparison, or a row of an image.
            if (mgr.lineFlags(x) & LayoutFlags::ImageLine) {
                printInlineImage(p, mgr, x, textStart, slot, P);
            } else if (comparing) {
                if (colourOn)
                    p.fillRect(textStart, slot, right - textStart, P, colour(TI::colorDiffDel));
                p.setPen(Qt::black);
                // The mark stands one and a half cells before the text, inside the margin that
                // printLineWidth leaves.
                drawRun(p, fonts.normalE, textStart - 3 * C / 2, top, QStringLiteral("-"), 1, C);
            }
            continue;
        }
        const bool segmentStart = mgr.isSegmentStart(x);
        if (numbers) {
            // Logical numbers appear on the first segment of a wrapped line; otherwise each text
            // row shows its layout line number.
            if (t.bools[TB::printLgcNumber]) {
                if (segmentStart)
                    drawLineNumber(p, edge, top, logical, C);
            } else {
                drawLineNumber(p, edge, top, x, C);
            }
        }
        if (comparing && doc && segmentStart) {
            const int mark = doc->getLineDiffMark(logical);
            // Bit 0 wins over bit 1, so a mark of 3 is drawn as modified, with "!".
            const int colourIndex = (mark & 1) ? TI::colorDiffMod : (mark & 2) ? TI::colorDiffIns : -1;
            if (colourIndex >= 0) {
                if (colourOn)
                    p.fillRect(textStart, slot, right - textStart, P, colour(colourIndex));
                p.setPen(Qt::black);
                drawRun(p,
                        fonts.normalE,
                        textStart - 3 * C / 2,
                        top,
                        (mark & 1) ? QStringLiteral("!") : QStringLiteral("+"),
                        1,
                        C);
            }
        }
        const QChar *text = nullptr, *lineStart = nullptr, *lineEnd = nullptr, *contentEnd = nullptr;
        int length = 0, flags = 0, indent = 0;
        static const QChar empty[1] = {QChar(0)};
        if (!mgr.getLineDetails(x, text, length, lineStart, lineEnd, contentEnd, flags, indent) || !text) {
            // A row without details goes on as an empty one, so that the table code and the text
            // code need no null checks.
            text = lineStart = lineEnd = contentEnd = empty;
            length = 0;
        }
        // The segment's own content, and the end of the line's content.
        const QChar *segEnd = std::min(text + length, contentEnd);
        // The content may end before the segment starts, for instance where the segment holds just
        // the line end. The segment is then empty, not negative in length.
        if (segEnd < text)
            segEnd = text;
        // The rest of the logical line runs to its content end (a wrapped
        // segment's own end is not the line's).
        const QChar *lineContentEnd =
            std::max(segEnd, lineStart + lengthWithoutLineEnd(lineStart, int(lineEnd - lineStart)));
        // A copy, because collectRuledSegments may blank the ruled characters in it while the
        // document's own text has to stay.
        QString segment(text, int(segEnd - text));

        if (connect)
            collectRuledSegments(m_ruled, segment, n, &mgr, x, params, ruledCharBits);

        if (m_csvMode) {
            bool header = false;
            // Just the first segment of a line is split into cells; a continuation is drawn as
            // plain text.
            const bool cellLine = segmentStart && doc && doc->isCsvLine(logical, header);
            drawPrintCsvLine(p, logical, edge, slot, segment, C, P, indent, cellLine);
            stateReady = false;
            continue;
        }
        // The first text row of a column works its state out from the document, a new logical line
        // prepares the tokenizer for that line, and a continuation keeps the colours and counts
        // its columns on.
        if (!stateReady || segmentStart) {
            if (!stateReady)
                printStartColorState(mgr, x, tk);
            else if (engine) {
                prepareTokenizerForLine(*engine, tk, logical);
                if (symbolTable)
                    tk.defineMap = symbolTable;
            }
            stateReady = true;
        } else {
            tk.beginPart(tk.column - 1 + tk.columnBase);
        }
        // Joined ruled characters are blanked in a copy of the line.
        if (segment.size() == segEnd - text
            && !std::equal(segment.constData(), segment.constData() + segment.size(), text)) {
            // The blanked segment has the same length as the original, so offsets into the line
            // stay valid. The copy must outlive the drawing call, which works on pointers into it.
            QString line(lineStart, int(lineContentEnd - lineStart));
            const int at = int(text - lineStart);
            line.replace(at, segment.size(), segment);
            const char16_t *ls = reinterpret_cast<const char16_t *>(line.utf16());
            drawPrintTextLine(p, edge, top, ls, ls + at, ls + at + segment.size(), ls + line.size(), C, tk, indent);
        } else {
            drawPrintTextLine(
                p, edge, top, u16p(lineStart), u16p(text), u16p(segEnd), u16p(lineContentEnd), C, tk, indent);
        }
    }
    (void)H;
    // Drawn last, so that no stripe or shading of a later row covers a line that crosses several
    // rows.
    drawRuledSegments(p, textStart, C, P);
}

void CZnViewPrint::drawPrintTextLine(QPainter &p, int edge, int top, const char16_t *lineStart, const char16_t *segment,
                                     const char16_t *segmentEnd, const char16_t *lineEnd, int C, CDisplayTokenizer &tk,
                                     int indent)
{
    CTypeRules &t = ts();
    const bool colourOn = t.bools[TB::printColor];
    const bool newPage = t.bools[TB::printNewLine];
    const bool ansi = t.bools[TB::printUseANSIFont];
    // The shading goes first and the text is painted over it.
    if (t.bools[TB::printMatchedBG])
        drawPrintSearchHighlights(p, edge, top, lineStart, segment, segmentEnd, lineEnd, C, indent);
    const char16_t *pos = segment;
    while (pos < segmentEnd) {
        const char16_t *before = pos;
        // Read before the next token is fetched, because fetching moves the tokenizer's column
        // past it.
        int c = tk.column + indent;
        const SDisplayToken &tok = tk.nextDisplayToken(lineStart, pos, segmentEnd, lineEnd);
        if (pos <= before)
            break;
        // Blank characters draw nothing here; the tokenizer has already counted their width.
        const char16_t first = *before;
        if (first == u'\t' || first == kIdeographicSpace || (newPage && first == kFormFeed))
            continue;
        if (tok.kind == EDisplayTokenKind::Tab || tok.kind == EDisplayTokenKind::ZenSpace || tok.box)
            continue;
        const QColor tokenColour = colorFromRef(tok.colour);
        if (tok.invert) {
            // An inverted token sits on a filled cell, with its text in the complement of its
            // colour: (0, 0, 128) becomes (255, 255, 127). Without colour it is white on black.
            const QColor box = colourOn ? tokenColour : QColor(Qt::black);
            p.fillRect(edge + printLineWidth(c, C), top, C, 2 * C, box);
            setTextColour(p,
                          colourOn
                              ? QColor(255 - tokenColour.red(), 255 - tokenColour.green(), 255 - tokenColour.blue())
                              : QColor(Qt::white));
        } else {
            setTextColour(p, colourOn ? tokenColour : QColor(Qt::black));
        }
        // A token's text may point into the line or to a replacement held elsewhere. A replacement
        // is drawn whole in the Japanese face and not split at ASCII.
        const bool fromSource = tok.text >= lineStart && tok.text < lineEnd;
        const QString text = QString::fromUtf16(tok.text, tok.length);
        if (!fromSource || !ansi) {
            const int cells = std::max(1, getRangeWidth(u16p(text.constData()), u16p(text.constData()) + text.size()));
            drawRun(p, tok.bold ? fonts.boldJ : fonts.normalJ, edge + printLineWidth(c, C), top, text, cells, C);
            continue;
        }
        // Runs of ASCII in the English face, the rest in the Japanese one.
        const int n = int(text.size());
        int i = 0;
        while (i < n) {
            const bool ascii = text.at(i).unicode() < 0x80;
            int j = i + 1;
            while (j < n && (text.at(j).unicode() < 0x80) == ascii)
                ++j;
            const QString run = text.mid(i, j - i);
            const int cells = getRangeWidth(u16p(run.constData()), u16p(run.constData()) + run.size());
            drawRun(p, fonts.pick(ascii, tok.bold != 0), edge + printLineWidth(c, C), top, run, cells, C);
            c += cells;
            i = j;
        }
    }
}

void CZnViewPrint::drawPrintSearchHighlights(QPainter &p, int edge, int top, const char16_t *lineStart,
                                             const char16_t *segment, const char16_t *segmentEnd,
                                             const char16_t *lineEnd, int C, int indent)
{
    if (!matchPattern || !matchPattern->hasPattern() || segment >= segmentEnd || !job.printLineMgr)
        return;
    CSearchPattern &pat = *matchPattern;
    const SLayoutParams &params = job.printLineMgr->params();
    const QColor band = colour(TI::colorMatched);
    // The display column where unit q of the segment stands.
    auto columnAt = [&](const char16_t *q) {
        // Measured from the segment's start with its indent, not from the line's start, as a
        // wrapped segment begins at the left again.
        return columnAfterText(params, reinterpret_cast<const QChar *>(segment), int(q - segment), indent);
    };
    // Matches are searched from the line's start, so that one that begins
    // on an earlier segment shades its part of this one.
    const char16_t *from = lineStart;
    // Equality is allowed so that an empty match at the very end of the line is found.
    while (from <= lineEnd && pat.find(lineStart, lineEnd, from)) {
        const char16_t *mb = pat.matchBegin;
        const char16_t *me = pat.matchEnd;
        // A match at the segment's end belongs to the next segment, but an
        // empty one at the line's end to the last.
        if (!mb || mb < from || mb > segmentEnd || (mb == segmentEnd && (me > mb || segmentEnd < lineEnd)))
            break;
        if (me <= mb) {
            // An empty match has no width to shade, so a bar of a fifth of a cell marks its place.
            if (mb >= segment)
                p.fillRect(edge + printLineWidth(columnAt(mb), C), top, std::max(1, C / 5), 2 * C, band);
            if (pat.anchoredAtLineEnd())
                break;
        } else if (me > segment) {
            // Cut to the segment: for a match over units 70 to 90 and a segment starting at 80,
            // units 80 to 90 are shaded here.
            const char16_t *b = std::max(mb, segment);
            const char16_t *e = std::min(me, segmentEnd);
            const int x0 = edge + printLineWidth(columnAt(b), C);
            const int x1 = edge + printLineWidth(columnAt(e), C);
            if (x1 > x0)
                p.fillRect(x0, top, x1 - x0, 2 * C, band);
        }
        // Goes on one unit after the start of the match, not after its end, so that overlapping
        // matches are shaded too. It also makes every pass advance, even after an empty match.
        from = mb + 1;
    }
}

// ---------------------------------------------------------------- tables

void CZnViewPrint::drawPrintCsvLine(QPainter &p, int logical, int edge, int slotTop, const QString &text, int C, int P,
                                    int indent, bool cellLine)
{
    CTypeRules &t = ts();
    const bool colourOn = t.bools[TB::printColor];
    const int g = (P - 2 * C) / 2;
    const int y0 = slotTop, y1 = slotTop + P;
    bool header = false;
    const SCsvBlock *block = nullptr;
    if (cellLine) {
        m_engine->isCsvLine(logical, header);
        block = m_engine->csvBlockHolding(logical);
    }
    // Lives as long as the program, so that widths can refer to it when the row belongs to no
    // block.
    static const std::vector<int> noWidths;
    const std::vector<int> &widths = block ? block->widths : noWidths;
    const QPen rightPen(colourOn ? colour(TI::colorCellBorderRight) : QColor(Qt::black), 0);
    const QPen bottomPen(colourOn ? colour(TI::colorCellBorderBottom) : QColor(Qt::black), 0);
    const QPen topPen(colourOn ? colour(TI::colorCSVTableBorderTop) : QColor(Qt::black), 0);
    const QPen leftPen(colourOn ? colour(TI::colorCSVTableBorderLeft) : QColor(Qt::black), 0);
    const QFont &font = (header && t.bools[TB::CSVHeaderBold]) ? fonts.boldJ : fonts.normalJ;
    const int inset = cellLine ? C / 2 : 0;
    int column = indent + 1;
    int x0 = edge + printLineWidth(column, C);
    // Each column takes its width plus one cell of spacing: widths of 5 and 3 make 10 cells.
    int tableCells = int(widths.size());
    for (int w : widths)
        tableCells += w;

    std::vector<QLineF> bottoms;
    if (cellLine && colourOn) {
        if (header) {
            p.fillRect(x0, y0, tableCells * C, P - 1, colour(TI::colorCSVHeaderBG));
        } else {
            // Every second data row is filled. The bottom borders of the row above lie one unit
            // over the fill, which can be the same device pixel, so they are drawn again.
            m_csvBand = !m_csvBand;
            if (m_csvBand) {
                p.fillRect(x0, y0, tableCells * C, P - 1, colour(TI::colorCSVBilineBG));
                p.setPen(bottomPen);
                for (const QLineF &l : m_csvBottoms)
                    p.drawLine(l);
            }
        }
    }
    if (cellLine && t.bools[TB::drawCSVTableBorderTop]) {
        bool previousHeader = false;
        // A table begins at a header, at the first line of the document or after a line that is
        // not part of a table. Setting the band here leaves the next data row unfilled.
        if (header || logical == 1 || !m_engine->isCsvLine(logical - 1, previousHeader)) {
            p.setPen(topPen);
            p.drawLine(x0, y0, x0 + tableCells * C, y0);
            m_csvBand = true;
        }
    }
    if (cellLine && t.bools[TB::drawCSVTableBorderLeft]) {
        p.setPen(leftPen);
        p.drawLine(x0, y0, x0, y1);
    }
    // The cell's text and whether its bottom border is left out (the cell
    // goes on in the next row: its text ends in a backslash mark).
    auto drawCell = [&](const QString &cell, int w, bool numericRight) {
        const int display = getRangeWidth(u16p(cell.constData()), u16p(cell.constData()) + cell.size());
        // Text starts at the left unless centred or right-aligned. A width of 10 with 4 cells of
        // text and C = 100 centres it 300 further right.
        int tx = x0;
        if (header && t.bools[TB::CSVHeaderCenter])
            tx = x0 + (w - display) * C / 2;
        else if (numericRight)
            tx = x0 + (w - int(cell.size())) * C;
        // Half a cell keeps the text off the left border; as a cell is w + 1 wide, half a cell
        // also remains on the right.
        tx += inset;
        p.setPen(Qt::black);
        int cx = tx;
        for (print_token_iterator it(cell.constData(), cell.constData() + cell.size()); it.valid(); ++it) {
            if (it.token.at(0).unicode() == kFormFeed)
                break;
            if (it.token.at(0).unicode() < 0x20) {
                cx += C;
                continue;
            }
            const int cells = getRangeWidth(u16p(it.token.constData()), u16p(it.token.constData()) + it.token.size());
            drawRun(p, font, cx, y0 + g, it.token, cells, C);
            cx += cells * C;
        }
    };
    // Plain rows get no borders, and neither centring nor right alignment applies, since header is
    // still false for them.
    if (!cellLine) {
        drawCell(text, 0, false);
        return;
    }
    // Cells from the engine's parser: quotes removed, doubled quotes as one,
    // the underline mark taken off the text.
    for (const_cell_iterator it(text.constData(), text.constData() + text.size(), csvSeparatorOf(t), true); !it.isEnd();
         ++it) {
        const QString &cell = it.text();
        const std::size_t k = std::size_t(it.index());
        // A row may have more cells than the block has widths; the extra ones take the width of
        // their own text.
        const int w = k < widths.size() ? widths[k] : it.textWidth();
        drawCell(cell, w, !header && t.bools[TB::CSVDigitsAlgnRight] && isNumericCell(cell));
        // Without its bottom border the cell looks joined to the one below.
        if (!it.underlined()) {
            const QLineF bottom(x0, y1 - 1, x0 + (w + 1) * C, y1 - 1);
            p.setPen(bottomPen);
            p.drawLine(bottom);
            if (colourOn)
                bottoms.push_back(bottom);
        }
        // From column 1, a cell of width 5 puts the next one at column 7.
        column += w + 1;
        x0 = edge + printLineWidth(column, C);
        p.setPen(rightPen);
        p.drawLine(x0, y0, x0, y1);
    }
    // Kept for the next row, whose fill may have to draw these borders again.
    m_csvBottoms = std::move(bottoms);
}

// ---------------------------------------------------------------- ruled lines

void CZnViewPrint::drawRuledSegments(QPainter &p, int textStart, int C, int P)
{
    using namespace RuledSegmentFlag;
    if (m_ruled.all.empty())
        return;
    CTypeRules &t = ts();
    const int T = t.ints[TI::printTopMargin], Hd = t.ints[TI::printHdrLines];
    // The size of the arrow heads, a little over a third of a cell: 71 for C = 210.
    const int e = C / 3 + 1;
    // Heavy lines are twice as thick as light ones, 42 against 21 for C = 210. Flat caps make a
    // line stop exactly at its computed end.
    const QPen heavyPen(Qt::black, std::max(1, 2 * C / 10), Qt::SolidLine, Qt::FlatCap);
    const QPen lightPen(Qt::black, std::max(1, C / 10), Qt::SolidLine, Qt::FlatCap);
    const std::vector<SRuledSegment> &all = m_ruled.all;
    for (const SRuledSegment &s : all) {
        p.setPen((s.flags & Heavy) ? heavyPen : lightPen);
        if (s.flags & Vertical) {
            // One cell right of the start column is the middle of a full-width ruled character.
            // Mid flags start or stop the line at half the character's height, where the
            // horizontal lines run.
            const int x = textStart + C * (s.startColumn + 1);
            int top = P * (Hd + s.startLine + T) + ((s.flags & MidStart) ? C : 0);
            int bottom = P * (Hd + s.endLine + T) + ((s.flags & MidEnd) ? C : 2 * C);
            if (s.flags & ArrowStart) {
                // Four strokes draw one head: from the tip to each wing and back to a notch half
                // as deep.
                p.drawLine(x, top, x - e, top + e);
                p.drawLine(x - e, top + e, x, top + e / 2);
                p.drawLine(x, top, x + e, top + e);
                p.drawLine(x + e, top + e, x, top + e / 2);
            } else if (meetsHeavyEnd(all, s.startColumn, s.startLine)) {
                // Shortened by 30 units where it meets the end of a heavy line.
                top += 30;
            }
            if (meetsHeavyEnd(all, s.endColumn, s.endLine))
                bottom -= 30;
            p.drawLine(x, top, x, bottom);
            if (s.flags & ArrowEnd) {
                p.drawLine(x, bottom, x - e, bottom - e);
                p.drawLine(x - e, bottom - e, x, bottom - e / 2);
                p.drawLine(x, bottom, x + e, bottom - e);
                p.drawLine(x + e, bottom - e, x, bottom - e / 2);
            }
        } else {
            const int y = P * (Hd + s.startLine + T) + C;
            int left = textStart + C * s.startColumn + ((s.flags & MidStart) ? C : 0);
            // The last character is two cells wide, so the line runs to its far side and a tenth
            // of a cell beyond, or to its middle with MidEnd. With C = 100 and an end column of 4
            // that is 610 or 500 from the text start.
            int right = textStart + C * (s.endColumn + 2) + ((s.flags & MidEnd) ? -C : C / 10);
            if (s.flags & ArrowStart) {
                p.drawLine(left, y, left + e, y - e);
                p.drawLine(left + e, y - e, left + e / 2, y);
                p.drawLine(left, y, left + e, y + e);
                p.drawLine(left + e, y + e, left + e / 2, y);
            } else if (meetsHeavyEnd(all, s.startColumn, s.startLine)) {
                left += 30;
            }
            if (meetsHeavyEnd(all, s.endColumn, s.endLine))
                right -= 30;
            p.drawLine(left, y, right, y);
            if (s.flags & ArrowEnd) {
                p.drawLine(right, y, right - e, y - e);
                p.drawLine(right - e, y - e, right - e / 2, y);
                p.drawLine(right, y, right - e, y + e);
                p.drawLine(right - e, y + e, right - e / 2, y);
            }
        }
    }
    m_ruled.clear();
}
