/*
 * Implements an editable sequence in which an insertion first makes room, then moves the gap to
 * the index and writes into its front, while an erase moves the gap there and widens it over the
 * elements. Logical indices become storage slots by adding the gap length from the gap onwards.
 * Storage comes from new T[], so slots inside the gap are live objects too and T must be default
 * constructible. Reallocation and copying both leave the gap at the end. Insert and erase return a
 * new iterator because older ones still carry the previous gap bounds.
 */
#pragma once
// gap_vector<T>: a contiguous array with one movable gap. Insertions and
// deletions at one place cost only the elements between the old and the
// new gap position; appends are amortised constant time.
//
// Storage is [begin, end) with the gap [gapBegin, gapEnd); the elements are
// [begin, gapBegin) followed by [gapEnd, end). Iterators carry the gap
// bounds so that stepping forward onto gapBegin jumps to gapEnd. Any
// operation that changes the gap invalidates iterators.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

template <typename T> class gap_vector {
public:
    using value_type = T;
    using size_type = std::ptrdiff_t;
    using difference_type = std::ptrdiff_t;
    using reference = T &;
    using const_reference = const T &;

    // An iterator rests on an element or on the end, not inside a non-empty gap. Each element
    // therefore has one address, which is what lets equality and ordering compare m_pos alone.
    template <bool Const> class basic_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T *, T *>;
        using reference = std::conditional_t<Const, const T &, T &>;

        basic_iterator() = default;
        basic_iterator(T *pos, T *gapBegin, T *gapEnd) : m_pos(pos), m_gapBegin(gapBegin), m_gapEnd(gapEnd) {}
        // Mutable to const.
        template <bool C = Const, typename = std::enable_if_t<C>>
        basic_iterator(const basic_iterator<false> &o)
            : m_pos(o.position()), m_gapBegin(o.gapBegin()), m_gapEnd(o.gapEnd())
        {
        }

        reference operator*() const { return *m_pos; }
        pointer operator->() const { return m_pos; }
        reference operator[](difference_type n) const { return *(*this + n); }

        basic_iterator &operator++()
        {
            ++m_pos;
            // With an empty gap both bounds are equal and the jump changes nothing. With the gap
            // at the end of the storage it lands on m_end, which is end().
            if (m_pos == m_gapBegin)
                m_pos = m_gapEnd;
            return *this;
        }
        basic_iterator operator++(int)
        {
            basic_iterator t = *this;
            ++*this;
            return t;
        }
        basic_iterator &operator--()
        {
            // The first element behind the gap steps back to the last one in front of it, so the
            // jump has to come before the decrement.
            if (m_pos == m_gapEnd)
                m_pos = m_gapBegin;
            --m_pos;
            return *this;
        }
        basic_iterator operator--(int)
        {
            basic_iterator t = *this;
            --*this;
            return t;
        }
        basic_iterator &operator+=(difference_type n)
        {
            const difference_type gap = m_gapEnd - m_gapBegin;
            if (n > 0) {
                // Reaching m_gapBegin already counts as crossing, since that slot holds no
                // element. With the gap at slots 3 to 4, slot 1 plus 2 gives 1 + 2 + 2 = 5, while
                // slot 1 plus 1 stays in front at 2.
                if (m_pos < m_gapBegin && n >= m_gapBegin - m_pos)
                    m_pos += n + gap;
                else
                    m_pos += n;
            } else if (n < 0) {
                // Going back, m_gapEnd itself is a valid stop, hence the strict comparison. With
                // the same gap, slot 6 minus 1 is slot 5, and slot 6 minus 2 is 6 - 2 - 2 = 2.
                if (m_pos >= m_gapEnd && -n > m_pos - m_gapEnd)
                    m_pos += n - gap;
                else
                    m_pos += n;
            }
            return *this;
        }
        basic_iterator &operator-=(difference_type n) { return *this += -n; }
        friend basic_iterator operator+(basic_iterator it, difference_type n) { return it += n; }
        friend basic_iterator operator+(difference_type n, basic_iterator it) { return it += n; }
        friend basic_iterator operator-(basic_iterator it, difference_type n) { return it += -n; }
        // Element distance: the gap is never counted.
        friend difference_type operator-(const basic_iterator &a, const basic_iterator &b)
        {
            // Both iterators must come from the same container state, as only the bounds of a are
            // used. With the gap at slots 3 to 4, slot 6 minus slot 1 is 5 - 2 = 3 elements.
            difference_type d = a.m_pos - b.m_pos;
            const difference_type gap = a.m_gapEnd - a.m_gapBegin;
            if (a.m_pos >= a.m_gapEnd && b.m_pos < a.m_gapBegin)
                d -= gap;
            else if (b.m_pos >= a.m_gapEnd && a.m_pos < a.m_gapBegin)
                d += gap;
            return d;
        }
        friend bool operator==(const basic_iterator &a, const basic_iterator &b) { return a.m_pos == b.m_pos; }
        friend bool operator!=(const basic_iterator &a, const basic_iterator &b) { return a.m_pos != b.m_pos; }
        friend bool operator<(const basic_iterator &a, const basic_iterator &b) { return a.m_pos < b.m_pos; }
        friend bool operator>(const basic_iterator &a, const basic_iterator &b) { return a.m_pos > b.m_pos; }
        friend bool operator<=(const basic_iterator &a, const basic_iterator &b) { return a.m_pos <= b.m_pos; }
        friend bool operator>=(const basic_iterator &a, const basic_iterator &b) { return a.m_pos >= b.m_pos; }

        T *position() const { return m_pos; }
        T *gapBegin() const { return m_gapBegin; }
        T *gapEnd() const { return m_gapEnd; }

    private:
        T *m_pos = nullptr;
        T *m_gapBegin = nullptr;
        T *m_gapEnd = nullptr;
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    gap_vector() = default;
    gap_vector(const gap_vector &o) { copyFrom(o); }
    // The members start out null, so the swap leaves the source unallocated but usable.
    gap_vector(gap_vector &&o) noexcept { swap(o); }
    gap_vector &operator=(const gap_vector &o)
    {
        if (this != &o) {
            // The copy is finished before anything here changes, so a throwing allocation or
            // element copy leaves this container as it was. The old storage is freed with t.
            gap_vector t(o);
            swap(t);
        }
        return *this;
    }
    gap_vector &operator=(gap_vector &&o) noexcept
    {
        if (this != &o) {
            // Taking the storage through a temporary leaves o unallocated and frees the old array
            // at the end of this block, instead of handing it to o.
            gap_vector t(std::move(o));
            swap(t);
        }
        return *this;
    }
    ~gap_vector() { delete[] m_begin; }

    void swap(gap_vector &o) noexcept
    {
        std::swap(m_begin, o.m_begin);
        std::swap(m_gapBegin, o.m_gapBegin);
        std::swap(m_gapEnd, o.m_gapEnd);
        std::swap(m_end, o.m_end);
    }

    bool empty() const { return !m_begin || size() == 0; }
    size_type size() const { return (m_gapBegin - m_begin) + (m_end - m_gapEnd); }
    size_type capacity() const { return m_end - m_begin; }
    size_type gapSize() const { return m_gapEnd - m_gapBegin; }
    // Logical index where the gap starts.
    size_type gapPosition() const { return m_gapBegin - m_begin; }

    // Indices are not range checked here or in operator[]; i must lie in 0 to size() - 1. front()
    // and back() likewise need a non-empty container.
    T &at(size_type i) { return *slot(i); }
    const T &at(size_type i) const { return *slot(i); }
    T &operator[](size_type i) { return *slot(i); }
    const T &operator[](size_type i) const { return *slot(i); }
    T &front() { return at(0); }
    T &back() { return at(size() - 1); }

    iterator begin() { return iterator(firstSlot(), m_gapBegin, m_gapEnd); }
    iterator end() { return iterator(m_end, m_gapBegin, m_gapEnd); }
    const_iterator begin() const { return const_iterator(firstSlot(), m_gapBegin, m_gapEnd); }
    const_iterator end() const { return const_iterator(m_end, m_gapBegin, m_gapEnd); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator iteratorAt(size_type i) { return iterator(slotForIterator(i), m_gapBegin, m_gapEnd); }
    const_iterator iteratorAt(size_type i) const { return const_iterator(slotForIterator(i), m_gapBegin, m_gapEnd); }
    size_type indexOf(const const_iterator &it) const { return it - begin(); }

    // Places the gap at a logical position (clamped to the size).
    void moveGap(size_type index)
    {
        index = std::clamp<size_type>(index, 0, size());
        T *target = m_begin + index;
        // An empty gap can be placed anywhere without moving elements. This also covers
        // unallocated storage, where the index is clamped to 0 and the pointers stay null.
        if (m_gapBegin == m_gapEnd) {
            m_gapBegin = m_gapEnd = target;
            return;
        }
        // The elements between target and the gap slide to the gap's far side. With the gap at
        // slots 3 to 4 and index 1, slots 1 and 2 move to 3 and 4 and the gap becomes slots 1 to
        // 2. Copying backward matters because the ranges overlap when more elements move than the
        // gap is long.
        if (target < m_gapBegin) {
            const size_type n = m_gapBegin - target;
            std::move_backward(target, m_gapBegin, m_gapEnd);
            m_gapBegin = target;
            m_gapEnd -= n;
        } else if (target > m_gapBegin) {
            // The mirror case takes n elements from behind the gap. With the gap at slots 3 to 4
            // and index 6, slots 5 to 7 move to 3 to 5 and the gap becomes slots 6 to 7.
            const size_type n = target - m_gapBegin;
            std::move(m_gapEnd, m_gapEnd + n, m_gapBegin);
            m_gapBegin += n;
            m_gapEnd += n;
        }
    }
    // All elements contiguous from the start of the storage.
    void moveGapToEnd() { moveGap(size()); }
    // Contiguous elements (moves the gap to the end); null when unallocated.
    T *data()
    {
        moveGapToEnd();
        return m_begin;
    }

    // New storage of exactly n elements when the capacity is below n; the
    // elements in front, the gap after them.
    void reserve(size_type n)
    {
        if (capacity() >= n)
            return;
        reallocate(n);
    }
    // Doubles from the capacity (at least 2) until it reaches n.
    void ensureCapacity(size_type n)
    {
        if (capacity() >= n)
            return;
        // For example, an unallocated container asked for 5 goes through 2 and 4 to 8. Starting at
        // 2 keeps the loop from doubling zero forever.
        size_type c = std::max<size_type>(capacity(), 2);
        while (c < n)
            c *= 2;
        reserve(c);
    }

    void push_back(const T &value)
    {
        // Growth comes first because it guarantees at least one free slot for the write and
        // relocates the gap to the end, so the gap is positioned afterwards.
        growIfFull();
        moveGap(size());
        *m_gapBegin++ = value;
    }

    // Inserts before the iterator's element; returns an iterator to the new element.
    iterator insert(const_iterator pos, const T &value) { return insert(pos - begin(), value); }
    iterator insert(size_type index, const T &value)
    {
        growIfFull();
        index = std::clamp<size_type>(index, 0, size());
        moveGap(index);
        *m_gapBegin++ = value;
        return iteratorAt(index);
    }
    // Inserts a range at an index (clamped to the size); returns an iterator
    // at the last inserted element (at the index when the range is empty).
    template <typename It> iterator insert(size_type index, It first, It last)
    {
        // The range is walked twice, once to count and once to copy, so it needs iterators that
        // allow several passes. It must not point into this container, whose elements may move
        // before the copy.
        const size_type count = size_type(std::distance(first, last));
        index = std::clamp<size_type>(index, 0, size());
        if (count <= 0)
            return iteratorAt(index);
        // The gap now holds at least count slots, so the copy below cannot run into the elements
        // behind it.
        ensureCapacity(size() + count);
        moveGap(index);
        m_gapBegin = std::copy(first, last, m_gapBegin);
        // For example, three elements inserted at index 2 occupy 2 to 4, and the result points at
        // 4.
        return iteratorAt(index + count - 1);
    }
    template <typename It> iterator insert(const_iterator pos, It first, It last)
    {
        return insert(pos - begin(), first, last);
    }

    // Removes [first, last) by widening the gap; returns an iterator at the
    // element after them.
    iterator erase(const_iterator first, const_iterator last)
    {
        // Both positions are turned into indices before the gap moves, since moving it would make
        // the iterators' bounds stale. A reversed range gives a negative count, which eraseAt
        // treats as zero.
        const size_type i0 = first - begin();
        const size_type i1 = last - begin();
        return eraseAt(i0, i1 - i0);
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator eraseAt(size_type index, size_type count)
    {
        index = std::clamp<size_type>(index, 0, size());
        // The count is cut to what follows the index: with 5 elements, index 3 and count 10 remove
        // 2.
        count = std::clamp<size_type>(count, 0, size() - index);
        if (count > 0) {
            moveGap(index);
            // Slots taken into the gap are not destroyed until the array is deleted, so they are
            // overwritten with T() to let go of what they hold.
            if constexpr (!std::is_trivially_destructible_v<T>)
                std::fill(m_gapEnd, m_gapEnd + count, T());
            m_gapEnd += count;
        }
        return iteratorAt(index);
    }

    // Empties the container and keeps its storage.
    void clear()
    {
        if (!m_begin)
            return;
        // Elements may lie on both sides of the gap, so both parts are reset before the gap is
        // spread over the whole storage.
        if constexpr (!std::is_trivially_destructible_v<T>) {
            std::fill(m_begin, m_gapBegin, T());
            std::fill(m_gapEnd, m_end, T());
        }
        m_gapBegin = m_begin;
        m_gapEnd = m_end;
    }

    void resize(size_type n, const T &fill = T())
    {
        if (n < 0)
            n = 0;
        // With the gap last, the elements fill the storage from m_begin, so changing the size only
        // means moving m_gapBegin.
        moveGapToEnd();
        const size_type s = size();
        if (n < s) {
            if constexpr (!std::is_trivially_destructible_v<T>)
                std::fill(m_begin + n, m_gapBegin, T());
            m_gapBegin = m_begin + n;
        } else if (n > s) {
            // Grows to exactly n rather than doubling, and keeps the gap behind the elements, so
            // the new slots directly follow them.
            reserve(n);
            std::fill(m_gapBegin, m_begin + n, fill);
            m_gapBegin = m_begin + n;
        }
    }

    template <typename It> void assign(It first, It last)
    {
        clear();
        const size_type count = size_type(std::distance(first, last));
        if (count <= 0)
            return;
        // The container is empty here, so a reallocation moves no elements and the copy can start
        // at m_begin.
        reserve(count);
        m_gapBegin = std::copy(first, last, m_begin);
        m_gapEnd = m_end;
    }

    // Raw storage pointers (for tests and low-level readers).
    T *storageBegin() const { return m_begin; }
    T *storageGapBegin() const { return m_gapBegin; }
    T *storageGapEnd() const { return m_gapEnd; }
    T *storageEnd() const { return m_end; }

private:
    // When the gap sits at the front, the first element is behind it. In an empty container the
    // gap reaches m_end, so begin() equals end().
    T *firstSlot() const { return m_gapBegin == m_begin ? m_gapEnd : m_begin; }
    T *slot(size_type i) const
    {
        // With the gap at slots 3 to 4, index 2 is slot 2 and index 3 is slot 5. Index size() maps
        // to m_end, which iteratorAt relies on for the end position.
        T *p = m_begin + i;
        return p < m_gapBegin ? p : p + (m_gapEnd - m_gapBegin);
    }
    T *slotForIterator(size_type i) const
    {
        i = std::clamp<size_type>(i, 0, size());
        return slot(i);
    }
    void growIfFull()
    {
        if (m_gapBegin != m_gapEnd)
            return;
        // An empty gap means size equals capacity, so doubling the size doubles the storage; the
        // first allocation gets one slot.
        const size_type s = size();
        reallocate(s ? s * 2 : 1);
    }
    void reallocate(size_type n)
    {
        // Callers pass an n no smaller than size(). The allocation precedes any change, so if it
        // throws the container is untouched.
        T *nb = new T[size_t(n)];
        T *p = std::move(m_begin, m_gapBegin, nb);
        p = std::move(m_gapEnd, m_end, p);
        delete[] m_begin;
        m_begin = nb;
        m_gapBegin = p;
        m_gapEnd = m_end = nb + n;
    }
    void copyFrom(const gap_vector &o)
    {
        if (!o.m_begin)
            return;
        // Runs only from the copy constructor, so there is no old storage to free. The copy keeps
        // the source's capacity but not its gap position.
        m_begin = new T[size_t(o.capacity())];
        T *p = std::copy(o.m_begin, o.m_gapBegin, m_begin);
        p = std::copy(o.m_gapEnd, o.m_end, p);
        m_gapBegin = p;
        m_gapEnd = m_end = m_begin + o.capacity();
    }

    // Either all four are null, or m_begin <= m_gapBegin <= m_gapEnd <= m_end within one array
    // owned by this object.
    T *m_begin = nullptr;
    T *m_gapBegin = nullptr;
    T *m_gapEnd = nullptr;
    T *m_end = nullptr;
};
