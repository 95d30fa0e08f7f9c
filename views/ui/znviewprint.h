#pragma once
// The printing module of the text view: a print job (view/printjob.h) drawn
// sheet by sheet on a QPainter, for the printer, a PDF file and the print
// preview alike.
//
// A sheet is drawn in hundredths of a millimetre: the painter's window is
// W x H (the paper size in 0.1 mm times ten) with y pointing down. The paper
// comes from the printer's page layout, so a page size is always known.
// Text is laid on a grid of half-width cells C wide and lines P high; each
// run of text is scaled to the cells it covers, so that every face keeps the
// grid whatever its own advance widths.

#include "view/printjob.h"
#include "view/printruled.h"
#include "view/printtoken.h"
#include "views/ui/printfaces.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRawFont>
#include <QString>

#include <functional>
#include <memory>

class CZnView;
class CEditEngine;
class CEngineCsv;
class CTypeRules;
class CTypeSettings;
struct STypeValues;
class CDisplayTokenizer;
class CMapStringToDefInfo;
class CSearchPattern;
class QPainter;
class QPrinter;

// The four faces of a sheet, height 2 x C.
// Glyph indexes of one face by UTF-16 unit, filled as characters come, and
// the faces that draw them.
struct SPrintGlyphs {
    SPrintGlyphs(const QFont &font, double cellWidth) : faces(font, cellWidth), index(0x10000, 0xFFFFFFFFu) {}
    CPrintFaces faces;
    std::vector<quint32> index;  // 0xFFFFFFFF: not looked up yet
};

struct SPrintFonts {
    QFont normalJ, normalE, boldJ, boldE;
    // The glyphs of the four faces in the same order.
    std::shared_ptr<SPrintGlyphs> glyphs[4];
    double em = 0;      // pixel size
    double ascent = 0;  // baseline below the text top
    QFont &pick(bool ascii, bool bold) { return ascii ? (bold ? boldE : normalE) : (bold ? boldJ : normalJ); }
};

class CZnViewPrint {
public:
    // Prints the text of an engine (the view's own, usually).
    explicit CZnViewPrint(CEditEngine *engine);
    ~CZnViewPrint();
    CZnViewPrint(const CZnViewPrint &) = delete;
    CZnViewPrint &operator=(const CZnViewPrint &) = delete;

    // What the header and footer read of the document.
    SPrintDocInfo doc;
    // The view being printed: its selection chooses the range (optional).
    CZnView *view = nullptr;
    // The comparison partner's document, or null.
    CEditEngine *partnerEngine = nullptr;
    PrintDiffProc diffDocuments;
    // Type settings to print with (null: the engine's).
    CTypeSettings *settings = nullptr;
    // The search pattern whose matches get their background with
    // "printMatchedBG" (not owned; null: none).
    CSearchPattern *matchPattern = nullptr;
    // The symbol table for the evaluation of preprocessor conditions (not
    // owned; null: the one the document's engine uses).
    const CMapStringToDefInfo *symbolTable = nullptr;

    CPrintJob job;
    SPrintInfo info;
    // A print time to use instead of the clock (golden outputs); 0: the clock.
    qint64 fixedPrintTime = 0;

    // ---- the print loop ----
    // The job set-up for the printer's paper; false with a message when the
    // job is refused.
    bool OnPreparePrinting(QPrinter &printer, QString *message = nullptr);
    // The same on a paper size in 0.1 mm.
    bool prepareForPaper(int W, int H, QString *message = nullptr);
    void OnBeginPrinting();
    // Draws sheet `page` (from 1) on a painter whose window is the sheet in
    // 0.01 mm (see setUpPainter).
    void OnPrint(QPainter &p, int page);
    void OnEndPrinting();

    // Sets the painter's window to the sheet in 0.01 mm over its device.
    void setUpPainter(QPainter &p) const;
    // Prints every sheet (or the printer's page range) on an open printer.
    bool printAll(QPrinter &printer, QString *message = nullptr);
    // Writes the document as a PDF file without windows.
    bool printToPdf(const QString &path, QString *message = nullptr);

    int pageCount() const { return job.pageCount(); }

    // ---- drawing ----
    int printLineWidth(int n, int c) const;
    void drawPrintHeaderFooter(QPainter &p, int W, int H, int C);
    // The first row of an image at layout line x draws the picture of the
    // line above it at (left, top), scaled from the screen's line height to
    // the line pitch P; the picture's other rows draw nothing.
    void printInlineImage(QPainter &p, CViewLineMgr &mgr, int x, int left, int top, int P);
    void drawPrintColumn(CViewLineMgr &mgr, QPainter &p, int edge, int first, int end, int C, int P, int width, int H,
                         CDisplayTokenizer &tk);
    // One layout line: the segment [segment, segmentEnd) of the logical
    // line [lineStart, lineEnd) (content only), drawn from display column
    // indent + 1 at the text top.
    void drawPrintTextLine(QPainter &p, int edge, int top, const char16_t *lineStart, const char16_t *segment,
                           const char16_t *segmentEnd, const char16_t *lineEnd, int C, CDisplayTokenizer &tk,
                           int indent);
    // Sets the tokenizer to the colouring state at the start of layout line
    // x (the engine keeps the states of its logical lines; a continuation
    // line reads the parts of its line above it).
    void printStartColorState(CViewLineMgr &mgr, int x, CDisplayTokenizer &tk);
    // One layout line in the cell view mode: a table row when the logical
    // line holds cells (cellLine), else its text without borders or inset.
    void drawPrintCsvLine(QPainter &p, int logical, int edge, int slotTop, const QString &text, int C, int P,
                          int indent, bool cellLine);
    // The background of the search matches that cover [segment, segmentEnd)
    // of the logical line [lineStart, lineEnd), from display column indent + 1.
    void drawPrintSearchHighlights(QPainter &p, int edge, int top, const char16_t *lineStart, const char16_t *segment,
                                   const char16_t *segmentEnd, const char16_t *lineEnd, int C, int indent);
    // Text in the English and Japanese faces by runs, from x on the text top.
    void drawMixedText(QPainter &p, int x, int top, const QString &text, int C);
    void drawLineNumber(QPainter &p, int edge, int top, int number, int C);
    void drawRuledSegments(QPainter &p, int textStart, int C, int P);

    // Fonts of the sheet being drawn.
    SPrintFonts fonts;
    static SPrintFonts makePrintFonts(const STypeValues &ts, int C);
    // Draws a run of text at x on the text top, each character at its cell.
    void drawRun(QPainter &p, const QFont &font, int x, int top, const QString &run, int cells, int C);
    // Text through the text layout at x on the baseline, scaled to `cells`.
    static void drawTextPiece(QPainter &p, const QFont &font, int x, double baseline, const QString &text, int cells,
                              int C);

private:
    CTypeRules &ts() const;
    // Back to the screen's measure of the table blocks after a job.
    void restoreCsvMeasure();
    QColor colour(int index) const;

    CEngineCsv *m_engine = nullptr;
    SRuledSegmentLists m_ruled;
    // The job prints tables: the engine's blocks measure display cells until
    // the job ends.
    bool m_csvMode = false;
    bool m_csvBand = false;
    std::vector<QLineF> m_csvBottoms;
    int m_fontCell = 0;
    QString m_fontFaces;
};

// Face names of the print settings turned into installed families: the
// Japanese face falls back to a monospace face with Japanese glyphs when the
// named one has none.
QString printJapaneseFamily(const QString &face);
QString printEnglishFamily(const QString &face);
