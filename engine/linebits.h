#pragma once
// One bit per line of a run of lines, as undo items and the line table keep
// the change marks of the lines an edit touches. Most edits touch a line or
// a few: the first 64 bits are held in place, so recording them allocates
// nothing; longer runs spill into a vector of words.

#include <QtGlobal>

#include <cstddef>
#include <initializer_list>
#include <vector>

class CLineBits {
public:
    CLineBits() = default;
    CLineBits(std::size_t count, bool value)
    {
        for (std::size_t i = 0; i < count; ++i)
            push_back(value);
    }
    CLineBits(std::initializer_list<bool> bits)
    {
        for (bool b : bits)
            push_back(b);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear()
    {
        m_size = 0;
        m_first = 0;
        m_more.clear();
    }

    void push_back(bool b)
    {
        const std::size_t i = m_size++;
        if (i < kInline) {
            if (b)
                m_first |= quint64(1) << i;
            return;
        }
        const std::size_t w = (i - kInline) / kInline, bit = (i - kInline) % kInline;
        if (w >= m_more.size())
            m_more.push_back(0);
        if (b)
            m_more[w] |= quint64(1) << bit;
    }

    bool operator[](std::size_t i) const
    {
        if (i < kInline)
            return (m_first >> i) & 1u;
        return (m_more[(i - kInline) / kInline] >> ((i - kInline) % kInline)) & 1u;
    }

    friend bool operator==(const CLineBits &a, const CLineBits &b)
    {
        return a.m_size == b.m_size && a.m_first == b.m_first && a.m_more == b.m_more;
    }

private:
    static constexpr std::size_t kInline = 64;
    std::size_t m_size = 0;
    quint64 m_first = 0;
    std::vector<quint64> m_more;
};
