#pragma once
// A print job of a text view, without windows: the sheet geometry derived
// from the print settings of the document's type, the private layout lines
// made for the printer (wrapped at the printed width, with comparison
// spacers), and the division of those lines into printed columns and
// sheets. The drawing of a sheet reads everything it needs from the job.
//
// Units: the paper size W x H comes in 0.1 mm. The job counts in lines and
// half-width cells; a full-width character takes two cells.
//
// Contract: after prepare() returned true, columnStarts holds the first
// layout line of every printed column in order, followed by two end
// entries (the last line scanned + 1, twice), so that column i spans
// [columnStarts[i], columnStarts[i + 1]) and the second column of the last
// sheet of a two-column job with an odd column count is empty.

#include "engine/textpos.h"
#include "view/viewlinemgr.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CEditEngine;
class CTypeSettings;

// The print settings of a type that decide the geometry.
struct SPrintGeometry {
    int pageLineCount = 0;    // sheet height in line pitches, margins, header and footer included
    int pageCharCount = 0;    // sheet width in half-width cells, margins included
    int columnBodyLines = 0;  // text lines in one printed column
    int printWrapWidth = 0;   // wrap width of the print layout in cells
};

// The geometry for paper W x H (0.1 mm); comparing: two documents side by
// side. False, with a message, when the settings leave no body line or no
// character of width (margins too large for the sheet).
bool computePrintGeometry(const CTypeSettings &ts, int W, int H, bool comparing, SPrintGeometry &out,
                          QString *message = nullptr);

// The view's selection as far as the print range cares: a stream selection
// between two logical positions (start before end).
struct SPrintSelection {
    bool stream = false;
    STextPos start;
    STextPos end;
};

// Compares two documents line by line (the own one first) with the diff
// option bits 1 ignore blanks and tabs at the ends, 2 ignore changes in the
// number of blanks, 4 ignore all blanks, 8 ignore case.
std::vector<SViewMatchRun> printDiffRuns(const CEditEngine &own, const CEditEngine &partner, int options);
// A comparison to use instead of the line diff (tests).
using PrintDiffProc = std::function<std::vector<SViewMatchRun>(CEditEngine &own, CEditEngine &partner, int options)>;

class CPrintJob {
public:
    explicit CPrintJob(CEditEngine *engine);
    ~CPrintJob();
    CPrintJob(const CPrintJob &) = delete;
    CPrintJob &operator=(const CPrintJob &) = delete;

    // ---- inputs, set before prepare ----
    CEditEngine *engine = nullptr;
    // The comparison partner's document, or null.
    CEditEngine *partnerEngine = nullptr;
    // Null: the line diff (printDiffRuns).
    PrintDiffProc diffDocuments;
    SPrintSelection selection;
    // Type settings to print with (null: the engine's).
    CTypeSettings *settings = nullptr;
    // Height in screen pixels of the image shown under a logical line (0:
    // none), handed to the print layout while the type shows images.
    std::function<int(int logicalLine)> imageHeightProvider;

    // The job set-up for paper W x H (0.1 mm): geometry, print layout,
    // comparison spacers and pagination. False, with a message, when the
    // job is refused.
    bool prepare(int W, int H, QString *message = nullptr);
    // Frees the print layouts and empties the column list.
    void end();

    CTypeSettings *typeSettings() const;
    bool isComparing() const { return partnerPrintLineMgr != nullptr; }
    bool twoColumns() const;
    // Number of sheets.
    int pageCount() const;
    // The logical lines to print.
    void getPrintRange(int &first, int &last) const;

    // ---- job state ----
    std::unique_ptr<CViewLineMgr> printLineMgr;
    std::unique_ptr<CViewLineMgr> partnerPrintLineMgr;
    int columnBodyLines = 0;
    int printWrapWidth = 0;
    int pageLineCount = 0;
    int pageCharCount = 0;
    int printColumnCount = 0;
    std::vector<int> columnStarts;
    int paperWidth = 0;   // 0.1 mm
    int paperHeight = 0;  // 0.1 mm

private:
    void paginate(int first, int endScan);
};

// The image link tag of the shell-link setting: its first item up to the
// first comma ("{{" when the setting is empty).
QString printImageLinkTag(const CTypeSettings &ts);
