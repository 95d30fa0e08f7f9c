// Built-in suite of the gap-buffer container.

#include "engine/editbuffer.h"
#include "engine/gap_vector.h"
#include "engine/testframework.h"

namespace {

#define GV_FILE testSourceName(__FILE__)
// The number is a literal carried by the check, not its position in the source, so it must travel
// with the check when code moves. These macros expand to a local named tc, which has to be in
// scope.
#define GV_TRUE(line, a) tc.checkTrue((a), GV_FILE, (line))
// The cast lets sizes, char elements and char16_t units share one integer check.
#define GV_INT(line, e, a) tc.checkEqualInt((e), int(a), GV_FILE, (line))
#define GV_PTR(line, e, a) tc.checkEqualPtrQuiet((e), (a), GV_FILE, (line))
#define GV_CHAR(line, e, a) tc.checkEqualCharQuiet((e), (a), GV_FILE, (line))

}  // namespace

bool gapVectorTest()
{
    CTestCase tc(QStringLiteral("gap_vector"));
    {
        gap_vector<char> v;
        GV_TRUE(19, v.empty());
        GV_INT(20, 0, v.size());
    }
    {
        gap_vector<char> v;
        for (char c = 1; c <= 5; ++c)
            v.push_back(c);
        GV_TRUE(27, !v.empty());
        GV_INT(28, 5, v.size());
        // Pins the growth exactly: five single appends end at 8, and the same 8 must remain after
        // clear() below.
        GV_INT(29, 8, v.capacity());
        // Each pass reports its own number, 30 to 34, so a failure tells which element was wrong:
        // v[3] is expected to be 4 under number 33.
        for (int i = 0; i < 5; ++i)
            GV_INT(30 + i, i + 1, v[i]);

        gap_vector<char>::iterator itr = v.begin() + 2;
        *itr = 33;
        GV_INT(38, 33, v[2]);
        // Equal addresses show that the iterator and operator[] reach the same element, not merely
        // equal values.
        GV_PTR(40, static_cast<const void *>(&v[2]), static_cast<const void *>(&*itr));

        v.clear();
        GV_TRUE(49, v.empty());
        GV_INT(50, 0, v.size());
        GV_INT(51, 8, v.capacity());
    }
    {
        gap_vector<char> v;
        v.insert(v.begin(), 'a');
        GV_TRUE(56, !v.empty());
        GV_INT(57, 1, v.size());
        GV_CHAR(58, 'a', v[0]);
    }
    {
        gap_vector<char> v;
        v.reserve(5);
        GV_TRUE(63, v.empty());
        GV_INT(64, 0, v.size());
        GV_TRUE(65, v.capacity() > 4);
        // With room reserved but nothing stored, end() must still place the element at index 0.
        v.insert(v.end(), 'a');
        GV_TRUE(70, !v.empty());
        GV_INT(71, 1, v.size());
        GV_CHAR(72, 'a', v[0]);
    }
    {
        CEditBuffer buf;
        const char16_t abc[] = u"abc";
        gap_vector<char16_t>::iterator itr;
        // The iterator is default-constructed rather than taken from buf.text, so an empty buffer
        // has to accept it. The range stops at abc + 3 to leave out the terminating zero.
        buf.insertRaw(itr, 0, abc, abc + 3);
        GV_TRUE(80, !buf.text.empty());
        GV_INT(81, 3, buf.text.size());
        GV_INT(82, 97, buf.text[0]);
        GV_INT(83, 98, buf.text[1]);
        GV_INT(84, 99, buf.text[2]);
    }
    {
        gap_vector<char> v;
        v.reserve(5);
        GV_TRUE(90, v.empty());
        GV_INT(91, 0, v.size());
        GV_TRUE(92, v.capacity() > 4);
        v.push_back(1);
        v.push_back(2);
        GV_TRUE(96, !v.empty());
        GV_INT(97, 2, v.size());
        GV_TRUE(98, v.capacity() > 4);
        GV_INT(100, 1, v[0]);
        GV_INT(101, 2, v[1]);
        // Raising the reservation with two elements present must keep the size and both values.
        v.reserve(7);
        GV_TRUE(103, !v.empty());
        GV_INT(104, 2, v.size());
        GV_TRUE(105, v.capacity() > 6);
        GV_INT(107, 1, v[0]);
        GV_INT(108, 2, v[1]);
    }
    {
        gap_vector<char> v;
        for (char c = 1; c <= 5; ++c)
            v.push_back(c);
        const gap_vector<char>::iterator b = v.begin();
        const gap_vector<char>::iterator m = v.begin() + 2;
        const gap_vector<char>::iterator e = v.end();
        GV_TRUE(120, b < m);
        GV_INT(121, 2, m - b);
        GV_INT(122, -2, b - m);
        GV_TRUE(123, b < e);
        GV_INT(124, 5, e - b);
        GV_INT(125, -5, b - e);

        // The elements 1 to 5 add up to 15, so one skipped or repeated element in any loop form
        // below changes the sum.
        int sum = 0;
        for (auto i = v.begin(); i != v.end(); ++i)
            sum += *i;
        GV_INT(131, 15, sum);
        sum = 0;
        for (auto i = v.begin(); i != v.end(); i++)
            sum += *i;
        GV_INT(138, 15, sum);
        sum = 0;
        // Postfix increment must yield the old position; otherwise 1 is missed and the last read
        // lands on end().
        for (auto i = v.begin(); i != v.end();)
            sum += *i++;
        GV_INT(144, 15, sum);
        sum = 0;
        for (auto i = v.begin(); i < v.end(); ++i)
            sum += *i;
        GV_INT(150, 15, sum);
    }
    return true;
}

ZN_UNIT_SUITE(GapVector, "gap_vector", gapVectorTest);
