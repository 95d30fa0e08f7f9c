#pragma once

// Line ends in UTF-16 text and the buffered line reader over UTF-16LE files.

#include <QChar>
#include <QString>
#include <vector>

class QIODevice;

// The position after the first line end (LF, CR or CR LF) in [first, last);
// null when the range holds no CR or LF. A CR that is the last unit of the
// range ends a line by itself.
const char16_t *nextLineStart(const char16_t *first, const char16_t *last);
inline const QChar *nextLineStart(const QChar *first, const QChar *last)
{
    return reinterpret_cast<const QChar *>(
        nextLineStart(reinterpret_cast<const char16_t *>(first), reinterpret_cast<const char16_t *>(last)));
}

// Reads lines of UTF-16LE units from an open file. One per file being read;
// owns its buffer, not the file. A byte-order mark is not looked at.
class CLineReader {
public:
    CLineReader(QIODevice *file, int capacityBytes = 1024);
    ~CLineReader();
    CLineReader(const CLineReader &) = delete;
    CLineReader &operator=(const CLineReader &) = delete;

    // The next line including its CR, LF or CR LF; the last line of the file
    // without a line end when it has none. false at the end of the file (and
    // for ever after), or when the buffer cannot grow.
    bool readLine(QString &line);

    int capacityBytes() const { return m_capacity; }

private:
    bool fill();

    int m_capacity;  // bytes
    bool m_eof = false;
    std::vector<char16_t> m_buffer;
    int m_end = 0;        // units held
    int m_pos = 0;        // current read position (units)
    int m_lineStart = 0;  // start of the line returned last
    QIODevice *m_file;
    int m_pendingByte = -1;  // odd byte of the last read, completed by the next
};
