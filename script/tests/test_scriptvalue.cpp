// The value model: conversions, equality, arithmetic, copy on write,
// vector growth and printing.

#include "script/scriptcode.h"
#include "script/scriptvalue.h"

#include <gtest/gtest.h>

namespace {
// Checks CScriptValue and its helper functions directly, with no script parsed or run. Each test
// builds values through constructors, push, setElement and setMember, then compares conversions,
// printed text or the shared object behind the handle. Text values are made from UTF-8 here, so
// the tables can use plain literals. The expected numbers pin down edge behaviour that scripts can
// observe, such as overflow, division by zero and the spelling of printed vectors.
CScriptValue str(const char *text)
{
    return CScriptValue(QString::fromUtf8(text));
}
}  // namespace

// Text converts by its leading part: an optional minus and digits, or a hex prefix, up to the
// first character that does not fit. A leading blank or plus gives 0. Integers wrap to 32 bits, so
// 4294967297, which is 2^32 + 1, becomes 1. Reals are cut toward zero, so -2.9 becomes -2.
TEST(ScriptValue, ToIntTable)
{
    const struct {
        CScriptValue v;
        int expected;
    } cases[] = {
        {str("0x1F"), 31},
        {str("0X1f"), 31},
        {str("0x"), 0},
        {str("-12abc"), -12},
        {str(" 5"), 0},
        {str("abc"), 0},
        {str("+5"), 0},
        {str("4294967297"), 1},
        {CScriptValue(2.9), 2},
        {CScriptValue(-2.9), -2},
        {CScriptValue(), 0},
        {CScriptValue(7), 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.v.toInt(), c.expected) << c.v.toString().toStdString();
}

TEST(ScriptValue, ToRealFollowsStrtodWithoutLocale)
{
    // Unlike toInt, this conversion skips leading blanks.
    EXPECT_DOUBLE_EQ(str("  -1.5e3xyz").toReal(), -1500.0);
    EXPECT_DOUBLE_EQ(str(".5").toReal(), 0.5);
    EXPECT_DOUBLE_EQ(str("0x10").toReal(), 16.0);
    // The comma ends the number, whatever decimal sign the user's locale has.
    EXPECT_DOUBLE_EQ(str("1,5").toReal(), 1.0);
    EXPECT_DOUBLE_EQ(str("abc").toReal(), 0.0);
    EXPECT_TRUE(std::isinf(str("inf").toReal()));
    EXPECT_EQ(scriptFormatReal(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(scriptFormatReal(1e20), QStringLiteral("1e+20"));
    // Six significant digits are kept, so the last three digits of 123456789 are lost in the text.
    EXPECT_EQ(scriptFormatReal(123456789.0), QStringLiteral("1.23457e+08"));
    EXPECT_EQ(scriptFormatReal(2.5), QStringLiteral("2.5"));
}

TEST(ScriptValue, EqualityTable)
{
    CScriptValue nul, empty = str(""), zero(0), ten = str("10"), tenInt(10), one(1), oneReal(1.0);
    // Null equals the empty string but not 0, so the three are not interchangeable.
    EXPECT_TRUE(CScriptValue::equals(nul, empty));
    EXPECT_TRUE(CScriptValue::equals(empty, nul));
    EXPECT_FALSE(CScriptValue::equals(nul, zero));
    EXPECT_TRUE(CScriptValue::equals(ten, tenInt));
    EXPECT_TRUE(CScriptValue::equals(one, oneReal));
    CScriptValue a, b;
    a.push(one);
    a.push(str("x"));
    b.push(oneReal);
    b.push(str("x"));
    EXPECT_TRUE(CScriptValue::equals(a, b));
    b.push(one);
    EXPECT_FALSE(CScriptValue::equals(a, b));
    EXPECT_FALSE(CScriptValue::equals(a, one));
    CScriptValue o1, o2;
    // Equal values under different member names make unequal objects.
    o1.setMember(QStringLiteral("x"), one);
    o2.setMember(QStringLiteral("y"), one);
    EXPECT_FALSE(CScriptValue::equals(o1, o2));
}

TEST(ScriptValue, CopyOnWrite)
{
    CScriptValue a;
    a.push(CScriptValue(1));
    a.push(CScriptValue(2));
    CScriptValue b = a;
    EXPECT_EQ(a.asObject(), b.asObject());
    EXPECT_EQ(a.asObject()->refCount, 2);
    // The write gives b an object of its own first; a keeps its 1 and is again the sole owner.
    b.setElement(0, CScriptValue(9));
    EXPECT_NE(a.asObject(), b.asObject());
    EXPECT_EQ(a.elementPtr(0)->toInt(), 1);
    EXPECT_EQ(b.elementPtr(0)->toInt(), 9);
    EXPECT_EQ(a.asObject()->refCount, 1);
}

TEST(ScriptValue, VectorGrowthAndPrinting)
{
    CScriptValue a;
    // Writing past the end fills the gap with nulls. Index 10 makes 11 elements, and capacity 18
    // leaves room for 7 more.
    a.setElement(10, CScriptValue(1));
    EXPECT_EQ(a.asObject()->count(), 11);
    EXPECT_EQ(a.asObject()->elements.capacity(), 18);
    EXPECT_EQ(a.elementPtr(3)->tag, ST_NULL);
    // push stays linear: capacity grows geometrically.
    CScriptValue p;
    for (int i = 0; i < 100000; ++i)
        p.push(CScriptValue(i));
    EXPECT_EQ(p.asObject()->count(), 100000);
    CScriptValue arr;
    arr.push(CScriptValue(1));
    arr.push(CScriptValue(2));
    arr.push(str("ab"));
    // Strings are quoted inside a vector but printed bare on their own.
    EXPECT_EQ(arr.toString(), QStringLiteral("{1, 2, \"ab\"}"));
    EXPECT_EQ(str("ab").toString(), QStringLiteral("ab"));
    CScriptValue empty;
    empty.makeObject();
    EXPECT_EQ(empty.toString(), QStringLiteral("{object}"));
    CScriptValue named;
    named.setMember(QStringLiteral("a"), CScriptValue(1));
    named.setMember(QStringLiteral("b"), str("x"));
    EXPECT_EQ(named.toString(), QStringLiteral("{a : 1, b : \"x\"}"));
    EXPECT_EQ(CScriptValue().toString(), QStringLiteral("(null)"));
    // Indexes count from 0, so this one would need one element more than the limit.
    EXPECT_THROW(a.setElement(kMaxScriptElements, CScriptValue(1)), std::bad_alloc);
}

TEST(ScriptValue, Arithmetic)
{
    CScriptValue r;
    // Division by zero does not fail: integers give the largest int, and a real operand gives the
    // largest double.
    scriptDivide(r, CScriptValue(7), CScriptValue(0));
    EXPECT_EQ(r.toInt(), 2147483647);
    scriptDivide(r, CScriptValue(7.0), CScriptValue(0));
    EXPECT_EQ(r.toReal(), 1.7976931348623157e308);
    // The true quotient, 2^31, does not fit an int, and plain C++ division would be undefined
    // here. The result stays the smallest int.
    scriptDivide(r, CScriptValue(int(0x80000000u)), CScriptValue(-1));
    EXPECT_EQ(r.toInt(), int(0x80000000u));
    EXPECT_EQ(scriptIntModulo(int(0x80000000u), -1), 0);
    CScriptValue date;
    date.setDate(1000);
    scriptAdd(r, date, CScriptValue(5));
    EXPECT_EQ(r.tag, ST_DATE);
    EXPECT_EQ(r.asTime(), 1005);
    // The result is also the left operand, so the operands must be read before r is overwritten.
    // Date minus date is a plain number: 1005 - 1000 = 5.
    scriptSubtract(r, r, date);
    EXPECT_EQ(r.toInt(), 5);
    CScriptValue a, b, o;
    a.push(CScriptValue(1));
    b.push(CScriptValue(2));
    scriptAdd(r, a, b);
    EXPECT_EQ(r.toString(), QStringLiteral("{1, 2}"));
    // The sum is a new vector; the left operand must not grow.
    EXPECT_EQ(a.asObject()->count(), 1);
    o.setMember(QStringLiteral("x"), CScriptValue(1));
    scriptAdd(r, o, a);
    EXPECT_EQ(r.toString(), QStringLiteral("{x : 1}"));
}

TEST(ScriptValue, DumpSimpleMembers)
{
    CScriptObject o;
    o.setMember(QStringLiteral("i"), CScriptValue(3));
    o.setMember(QStringLiteral("r"), CScriptValue(1.5));
    o.setMember(QStringLiteral("s"), CScriptValue(QStringLiteral("t")));
    QString out;
    // The real member is left out of both the text and the returned count.
    EXPECT_EQ(o.dumpSimpleMembers(out, true), 2);
    EXPECT_EQ(out, QStringLiteral("  $i = 3\r\n  $s = \"t\"\r\n"));
}
