#pragma once
// CEditBuffer: an alternative text store kept for the self tests and the
// benchmark: the whole text in a gap buffer plus a gap buffer of line
// lengths (each line with its line end). Line starts are found by scanning
// the text from a cached (line, offset) pair, so sequential access costs one
// line scan per call.

#include "engine/gap_vector.h"

class CEditBuffer {
public:
    CEditBuffer() = default;

    // Appends [first, last), cutting it after each line end (CR LF, LF or CR).
    void append(const char16_t *first, const char16_t *last);
    // Copies [first, last) into the text at an element index through its
    // gap; out is left at the last inserted unit. The line lengths are not
    // touched.
    void insertRaw(gap_vector<char16_t>::iterator &out, int index, const char16_t *first, const char16_t *last);
    // Offset of a 1-based line's start; the text's size for a line beyond
    // the last entry.
    int lineStart(int line);
    // Start offset of a 1-based line and its length (line end included);
    // -1 and length 0 for a line outside 1..lineCount().
    int getLine(int line, int &length);
    // The text is empty or ends with CR or LF.
    bool endsWithNewline() const;
    int lineCount() const { return int(lineLengths.size()); }

    // Units stepped over by line scans since construction (for tests and
    // the benchmark).
    long long scanSteps() const { return m_scanSteps; }

    gap_vector<char16_t> text;
    gap_vector<int> lineLengths;
    int newlineCount = 0;
    int cachedLine = 1;
    int cachedOffset = 0;

private:
    int nextLineStart(int offset);
    int prevLineStart(int offset);
    long long m_scanSteps = 0;
};
