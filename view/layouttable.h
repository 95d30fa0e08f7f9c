#pragma once
// The layout-line record and the table that holds one record per layout line.
//
// The table is a gap array. Besides keeping inserts and erases near the
// caret cheap, it renumbers lazily: the logical-line numbers of the text
// records behind the gap carry one pending delta, so that a change of the
// line count (Enter, a deleted line) shifts every later record in O(1) and
// only the records the gap passes over are touched when it moves.
//
// Element access through operator[] and iterators hands out references; the
// pending delta is folded into the stored records before such a reference is
// given for a record behind the gap, so what callers read is always the true
// logical line. The line manager itself uses the copying accessors (get,
// logicalAt), which never fold. Whether a record is a text record is fixed
// when it is inserted; writing its logical line through a reference does not
// change that.

#include <QtGlobal>
#include <cstddef>
#include <iterator>
#include <vector>

struct SLayoutLine {
    qint32 logicalLine = 0;  // 0: spacer or image line
    qint32 offset = 0;       // segment start in the logical line (UTF-16 units)
    qint32 length = 0;       // segment length; the last segment includes the newline
    quint16 flags = 0;       // LayoutFlags
    qint16 indent = 0;       // hanging indent in display columns

    SLayoutLine() = default;
    constexpr SLayoutLine(int line, int off, int len, quint16 f = 0, int ind = 0)
        : logicalLine(line), offset(off), length(len), flags(f), indent(qint16(ind))
    {
    }
    friend bool operator==(const SLayoutLine &a, const SLayoutLine &b)
    {
        return a.logicalLine == b.logicalLine && a.offset == b.offset && a.length == b.length && a.flags == b.flags
               && a.indent == b.indent;
    }
};

namespace LayoutFlags {
constexpr quint16 FoldHead = 0x0001;   // the logical lines after this one up to the next text record are hidden
constexpr quint16 ImageLine = 0x0002;  // a row reserved below a line for its image
}  // namespace LayoutFlags

class CLayoutTable {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = SLayoutLine;
        using difference_type = std::ptrdiff_t;
        using pointer = SLayoutLine *;
        using reference = SLayoutLine &;

        iterator() = default;
        iterator(CLayoutTable *table, int index) : m_table(table), m_index(index) {}

        SLayoutLine &operator*() const { return (*m_table)[m_index]; }
        SLayoutLine *operator->() const { return &(*m_table)[m_index]; }
        iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        iterator operator++(int)
        {
            iterator t = *this;
            ++m_index;
            return t;
        }
        iterator &operator--()
        {
            --m_index;
            return *this;
        }
        iterator operator--(int)
        {
            iterator t = *this;
            --m_index;
            return t;
        }
        iterator &operator+=(difference_type n)
        {
            m_index += int(n);
            return *this;
        }
        iterator &operator-=(difference_type n)
        {
            m_index -= int(n);
            return *this;
        }
        friend iterator operator+(iterator it, difference_type n)
        {
            it.m_index += int(n);
            return it;
        }
        friend iterator operator-(iterator it, difference_type n)
        {
            it.m_index -= int(n);
            return it;
        }
        friend difference_type operator-(const iterator &a, const iterator &b) { return a.m_index - b.m_index; }
        friend bool operator==(const iterator &a, const iterator &b) { return a.m_index == b.m_index; }
        friend bool operator!=(const iterator &a, const iterator &b) { return a.m_index != b.m_index; }
        friend bool operator<(const iterator &a, const iterator &b) { return a.m_index < b.m_index; }

        // Index of the designated record (0-based).
        int index() const { return m_index; }

    private:
        CLayoutTable *m_table = nullptr;
        int m_index = 0;
    };

    CLayoutTable() = default;

    int size() const { return int(m_buf.size()) - m_gapLen; }
    bool empty() const { return size() == 0; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    iterator iteratorAt(int index) { return iterator(this, index); }

    // Reference access (folds the pending delta first when needed). The
    // kind of a record (text or not) is fixed when it is inserted.
    SLayoutLine &operator[](int index)
    {
        if (index >= m_gapBegin && m_tailDelta != 0)
            foldDelta();
        return m_buf[std::size_t(phys(index))].rec;
    }

    // Copying access with the true logical line.
    SLayoutLine get(int index) const
    {
        const SSlot &s = m_buf[std::size_t(phys(index))];
        SLayoutLine r = s.rec;
        if (index >= m_gapBegin && s.text)
            r.logicalLine += m_tailDelta;
        return r;
    }
    int logicalAt(int index) const
    {
        const SSlot &s = m_buf[std::size_t(phys(index))];
        return (index >= m_gapBegin && s.text) ? s.rec.logicalLine + m_tailDelta : s.rec.logicalLine;
    }
    quint16 flagsAt(int index) const { return m_buf[std::size_t(phys(index))].rec.flags; }
    int offsetAt(int index) const { return m_buf[std::size_t(phys(index))].rec.offset; }
    int lengthAt(int index) const { return m_buf[std::size_t(phys(index))].rec.length; }
    int indentAt(int index) const { return m_buf[std::size_t(phys(index))].rec.indent; }
    void setFlags(int index, quint16 flags) { m_buf[std::size_t(phys(index))].rec.flags = flags; }

    void insert(int index, const SLayoutLine &rec)
    {
        moveGapTo(index);
        if (m_gapLen == 0)
            grow(1);
        m_buf[std::size_t(m_gapBegin)] = SSlot{rec, rec.logicalLine > 0};
        ++m_gapBegin;
        --m_gapLen;
    }
    // Inserts before the iterator; returns the iterator just after the new record.
    iterator insert(iterator it, const SLayoutLine &rec)
    {
        insert(it.index(), rec);
        return iterator(this, it.index() + 1);
    }
    void push_back(const SLayoutLine &rec) { insert(size(), rec); }

    void erase(int index, int count = 1)
    {
        if (count <= 0 || index < 0 || index >= size())
            return;
        if (index + count > size())
            count = size() - index;
        moveGapTo(index);
        m_gapLen += count;
    }
    // Erases one record; returns the iterator at the record that followed it.
    iterator erase(iterator it)
    {
        erase(it.index(), 1);
        return iterator(this, it.index());
    }

    // Empties the table, keeping its storage.
    void clear()
    {
        m_gapBegin = 0;
        m_gapLen = int(m_buf.size());
        m_tailDelta = 0;
    }
    void reserve(int n)
    {
        if (n > int(m_buf.size()))
            grow(n - size());
    }

    // Adds delta to the logical line of every text record from index on.
    void shiftLogical(int index, int delta)
    {
        if (delta == 0 || index < 0 || index >= size())
            return;
        moveGapTo(index);
        m_tailDelta += delta;
    }

    // Where the gap stands (for tests and the benchmark).
    int gapPosition() const { return m_gapBegin; }

private:
    int phys(int index) const { return index < m_gapBegin ? index : index + m_gapLen; }

    void moveGapTo(int index)
    {
        if (index == m_gapBegin)
            return;
        if (m_gapLen == 0) {
            // Without a gap the tail still carries the delta: re-base it.
            if (m_tailDelta != 0) {
                if (index < m_gapBegin) {
                    for (int i = index; i < m_gapBegin; ++i)
                        if (m_buf[std::size_t(i)].text)
                            m_buf[std::size_t(i)].rec.logicalLine -= m_tailDelta;
                } else {
                    for (int i = m_gapBegin; i < index; ++i)
                        if (m_buf[std::size_t(i)].text)
                            m_buf[std::size_t(i)].rec.logicalLine += m_tailDelta;
                }
            }
            m_gapBegin = index;
            return;
        }
        if (index < m_gapBegin) {
            // Records [index, gapBegin) move behind the gap.
            for (int i = m_gapBegin - 1; i >= index; --i) {
                SSlot r = m_buf[std::size_t(i)];
                if (r.text)
                    r.rec.logicalLine -= m_tailDelta;
                m_buf[std::size_t(i + m_gapLen)] = r;
            }
        } else {
            // Records behind the gap up to index move before it.
            for (int i = m_gapBegin; i < index; ++i) {
                SSlot r = m_buf[std::size_t(i + m_gapLen)];
                if (r.text)
                    r.rec.logicalLine += m_tailDelta;
                m_buf[std::size_t(i)] = r;
            }
        }
        m_gapBegin = index;
    }

    void grow(int extra)
    {
        const int n = size();
        int cap = int(m_buf.size());
        int want = cap < 64 ? 64 : cap * 2;
        if (want < n + extra)
            want = n + extra;
        std::vector<SSlot> nb(static_cast<std::size_t>(want));
        for (int i = 0; i < m_gapBegin; ++i)
            nb[std::size_t(i)] = m_buf[std::size_t(i)];
        const int tail = n - m_gapBegin;
        const int newGap = want - n;
        for (int i = 0; i < tail; ++i)
            nb[std::size_t(m_gapBegin + newGap + i)] = m_buf[std::size_t(m_gapBegin + m_gapLen + i)];
        m_buf.swap(nb);
        m_gapLen = newGap;
    }

    void foldDelta()
    {
        const int from = m_gapBegin + m_gapLen;
        for (int i = from; i < int(m_buf.size()); ++i)
            if (m_buf[std::size_t(i)].text)
                m_buf[std::size_t(i)].rec.logicalLine += m_tailDelta;
        m_tailDelta = 0;
    }

    // A record and whether it is a text record (its logical line, stored
    // relative to the pending delta behind the gap, may then read as any number).
    struct SSlot {
        SLayoutLine rec;
        bool text = false;
    };
    std::vector<SSlot> m_buf;
    int m_gapBegin = 0;
    int m_gapLen = 0;
    int m_tailDelta = 0;
};
