#pragma once
// The line diff: O(NP) comparison (Wu, Manber, Myers and Miller) of the lines
// of two documents, of two UTF-16 texts unit by unit, or of two word lists.
//
// Contract:
// - Results are runs of equal elements (SDiffMatch, engine/diffmatch.h) in
//   ascending order, owned by the caller (freeDiffMatchList). No equal element
//   at all is a null list, which is not an error.
// - Lines are compared by a comparator chosen from option bits: 1 leading and
//   trailing blanks ignored, 2 runs of blanks equal, 4 all blanks ignored,
//   8 ASCII case ignored. Blanks are space and TAB. A last line without a
//   newline never equals a line with one. Line ends are not compared unless
//   asked for (16).
// - The path is found in two passes: a distance pass with a hard limit (2000
//   iterations for lines; a distance of 1000 for units and words, and a length
//   difference over 1000 fails at once), then a pass that records one
//   direction byte per computed point. A direction table larger than a fixed
//   memory cap also counts as too many differences.
// - Matches are slid so that an inserted or deleted block ends at a natural
//   boundary: an empty line or a line starting with '}' for lines, a blank or
//   punctuation for units.
// - Not reentrant: the comparator and options of the running comparison are
//   held for its duration (user-interface thread only).

#include "engine/diffmatch.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

class CEngineText;

// Option bits of a line comparison.
enum : int {
    DiffIgnoreHeadTailBlanks = 1,
    DiffIgnoreBlankChange = 2,
    DiffIgnoreBlanks = 4,
    DiffIgnoreCase = 8,
    // Lines are compared with their line ends (CR LF, LF and CR differ),
    // with none of the options above: a log of revisions needs every byte.
    DiffCompareLineEnds = 16,
};

// Receives the pieces of a listing one by one.
using DiffTextSink = std::function<void(QStringView)>;

// The largest direction table a comparison may allocate.
inline constexpr std::int64_t kDiffDirectionTableCap = std::int64_t(1) << 30;

// One past the last real line: the line count, plus one when the text ends
// with a newline or is empty.
int diffEndLine(const CEngineText &doc);

// Edit distance D between lines [first1, end1) and [first2, end2); -1 with
// tooMany when the distance pass gives up.
int diffLines(int options, const CEngineText &doc1, int first1, int end1, const CEngineText &doc2, int first2, int end2,
              bool &tooMany);
// The runs of equal lines (document line numbers); null with tooMany set when
// there are too many differences.
SDiffMatch *diffLineRanges(int options, const CEngineText &doc1, int first1, int end1, const CEngineText &doc2,
                           int first2, int end2, bool &tooMany);
// diffLineRanges over lines 1 to lineCount of both.
SDiffMatch *diffDocuments(int options, const CEngineText &doc1, const CEngineText &doc2, bool &tooMany);

// The lines of a text read front to back, pass after pass: a side of a
// comparison that is not held in memory (a file, engine/fileload.h).
class IDiffLineSource {
public:
    virtual ~IDiffLineSource() = default;
    // Starts a pass at the first line; false when the text cannot be read.
    virtual bool rewind() = 0;
    // The next lines (at least one), each with its line end but the very
    // last line of the text, which may have none; false after the last line.
    // Valid until the next call.
    virtual bool nextLines(std::vector<QStringView> &lines) = 0;
};

// A line comparison whose first side is read from a source: the runs that
// diffDocuments gives for an engine holding the source's text, found in one
// pass over the source that keeps a number per line of it (the lines of
// `second` are hashed into a table; each source line is looked up as it is
// read). firstLines receives the source's line count. Null with tooMany set
// as diffDocuments; null with failed set when the source cannot be read.
SDiffMatch *diffSourceWithDocument(int options, IDiffLineSource &first, const CEngineText &second, int &firstLines,
                                   bool &tooMany, bool &failed);

// Runs of equal units (0-based positions); null with ok false when there are
// too many differences.
SDiffMatch *diffChars(const char16_t *a, int na, const char16_t *b, int nb, bool &ok);
SDiffMatch *diffCharStrings(const QString &a, const QString &b, bool &ok);
// diffChars over the text of each line range, line ends included.
SDiffMatch *diffRangesByChar(int options, const CEngineText &doc1, int first1, int end1, const CEngineText &doc2,
                             int first2, int end2, bool &ok);
// The text of lines [first, end) with their own line ends.
QString rangeText(const CEngineText &doc, int first, int end);

// A word of a line: units that share a character class (Japanese classes
// also take the iteration marks).
struct SDiffWord {
    const QChar *text = nullptr;
    int length = 0;
    int line = 0;
    int offset = 0;
};
bool wordRecordsEqual(const SDiffWord &a, const SDiffWord &b);
// Fills words (cleared first) from lines [first, end).
void collectWordRecords(std::vector<SDiffWord> &words, const CEngineText &doc, int first, int end);
// Runs of equal records (0-based indices), without sliding.
SDiffMatch *diffRecords(const std::vector<SDiffWord> &a, const std::vector<SDiffWord> &b, bool &ok);

// The normal-diff listing ("3,4d2", "< " and "> " lines, "---") of a match
// list over the two ranges. Returns the number of differences, -1 when
// Escape stopped it (what was written stays). A null sink only counts.
int writeDiffListing(const SDiffMatch *list, const CEngineText &doc1, int first1, int end1, const CEngineText &doc2,
                     int first2, int end2, const DiffTextSink &sink);
int writeDocumentDiffListing(const SDiffMatch *list, const CEngineText &doc1, const CEngineText &doc2,
                             const DiffTextSink &sink);
// writeDocumentDiffListing with the first side read from a source of
// firstLines lines (one pass, only when the sink is set).
int writeSourceDiffListing(const SDiffMatch *list, IDiffLineSource &first, int firstLines, const CEngineText &second,
                           const DiffTextSink &sink);

// The character listing of two texts and their unit match list (0-based
// positions, the first text's in line1): three lines side by side, "< " and
// the first text, "> " and the second, and a marker line with '^' under every
// unmatched unit; each unmatched stretch counts one difference. Columns are
// display widths; TAB, LF and CR are written "\t", "\n" and "\r". The
// pieces go to the sink as "\r\n" and then the three lines, each ending in
// "\r\n". A width of 3 columns or more cuts the lines into blocks of that
// width (nothing is written below 3); 0 writes them whole. Returns the number
// of differences, -1 when Escape stopped it ("\r\n" is written then).
int writeCharDiffListing(QStringView a, QStringView b, const SDiffMatch *list, const DiffTextSink &sink, int width = 0);
