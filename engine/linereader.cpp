#include "engine/linereader.h"

#include <QIODevice>

#include <cstring>
#include <new>

const char16_t *nextLineStart(const char16_t *first, const char16_t *last)
{
    for (const char16_t *p = first; p < last; ++p) {
        if (*p == u'\n')
            return p + 1;
        if (*p == u'\r')
            return (p + 1 < last && p[1] == u'\n') ? p + 2 : p + 1;
    }
    return nullptr;
}

CLineReader::CLineReader(QIODevice *file, int capacityBytes)
    : m_capacity(capacityBytes < 4 ? 4 : capacityBytes), m_file(file)
{
}

CLineReader::~CLineReader() = default;

// Moves the unread units to the start, grows the buffer when it is full and
// reads more units after them. false when the read gave nothing.
bool CLineReader::fill()
{
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, std::size_t(m_end - m_pos) * sizeof(char16_t));
        m_end -= m_pos;
        m_lineStart = 0;
        m_pos = 0;
    }
    const std::size_t units = std::size_t(m_capacity / 2);
    if (m_buffer.size() < units)
        m_buffer.resize(units);
    if (std::size_t(m_end) == m_buffer.size()) {
        // A line longer than the buffer: double it.
        m_capacity *= 2;
        m_buffer.resize(std::size_t(m_capacity / 2));
    }
    if (!m_file)
        return false;
    char *dest = reinterpret_cast<char *>(m_buffer.data() + m_end);
    const qint64 room = qint64(m_buffer.size() - std::size_t(m_end)) * 2;
    qint64 have = 0;
    if (m_pendingByte >= 0) {
        // The first byte of a unit split between two reads.
        dest[0] = char(m_pendingByte);
        m_pendingByte = -1;
        have = 1;
    }
    qint64 got = m_file->read(dest + have, room - have);
    if (got <= 0)
        return false;  // a lone last byte of the file is dropped
    have += got;
    if (have & 1) {
        m_pendingByte = static_cast<unsigned char>(dest[have - 1]);
        --have;
    }
    m_end += int(have / 2);
    return true;
}

bool CLineReader::readLine(QString &line)
{
    if (m_eof)
        return false;
    try {
        int scanFrom = m_pos;
        for (;;) {
            int k = scanFrom;
            for (; k < m_end; ++k) {
                const char16_t u = m_buffer[std::size_t(k)];
                if (u == u'\n' || u == u'\r') {
                    int next = k + 1;
                    if (u == u'\r') {
                        if (next == m_end) {
                            // wait for the next block: it may start with LF
                            break;
                        }
                        if (m_buffer[std::size_t(next)] == u'\n')
                            ++next;
                    }
                    line = QString(reinterpret_cast<const QChar *>(m_buffer.data() + m_pos), next - m_pos);
                    m_lineStart = m_pos;
                    m_pos = next;
                    return true;
                }
            }
            const int scanned = k - m_pos;
            if (!fill()) {
                m_eof = true;
                if (m_pos >= m_end)
                    return false;
                line = QString(reinterpret_cast<const QChar *>(m_buffer.data() + m_pos), m_end - m_pos);
                m_lineStart = m_pos;
                m_pos = m_end;
                return true;
            }
            scanFrom = m_pos + scanned;  // a CR held last is looked at again
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
}
