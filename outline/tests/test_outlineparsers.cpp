// The built-in outline parsers: the items they make for C++, script and
// Java sources, and that random or cut text never hangs or crashes them.

#include "engine/editengine.h"
#include "outline/outlineparsers.h"
#include "outline/sourcereader.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// Items as "kind|text|line|range start|range end", one per line.
QString itemsOf(const QString &typeName, const QString &text)
{
    // The engine is declared before the reader is opened on it and is still alive when the reader
    // is closed.
    CEditEngine engine(text.constData(), int(text.size()), nullptr);
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, &engine, true);
    SOutlineItemList items;
    // This check does not end the function when it fails, so the reader is closed in either case.
    EXPECT_TRUE(runBuiltinOutlineParser(typeName, items, *r));
    CSourceReader::close(r);
    QStringList out;
    for (const SOutlineItem &i : items) {
        // Level and icon are the same for all built-in parser items, so they are checked here and
        // left out of the string.
        EXPECT_EQ(i.level, SOutlineItem::ParserLevel);
        EXPECT_EQ(i.icon, 1);
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(i.kind).arg(i.text).arg(i.line).arg(i.commentLine).arg(i.endLine);
    }
    return out.join(u'\n');
}

// An empty items string means that the source must give no item at all. Sources are read as UTF-8,
// the type and the expected items as Latin-1.
struct SParseCase {
    const char *type;
    const char *source;
    const char *items;
};

const SParseCase kParseCases[] = {
    // C++ definitions and declarations.
    {"CPP", "int Foo::bar(int a) const { }", "3|Foo::bar(int a) : int|1|1|1"},
    {"CPP", "void f();", ""},
    {"CPP", "void f() { }", "3|~global::f() : void|1|1|1"},
    {"CPP", "std::string Foo::name() const\n{\n    return s;\n}\n", "3|Foo::name() : std::string|1|1|4"},
    {"CPP",
     "// the entry\n// point\nint main(int argc, char **argv)\n{\n}\n",
     "3|~global::main(int argc, char**argv) : int|3|1|5"},
    {"CPP", "Foo::~Foo() { }", "3|Foo::~Foo()|1|1|1"},
    {"CPP", "Foo::Foo(int x) : m_x(x), m_y{2}\n{\n}\n", "3|Foo::Foo(int x)|1|1|3"},
    {"CPP", "bool Foo::operator==(const Foo &o) const { return true; }", "3|Foo::operator==(const Foo&o) : bool|1|1|1"},
    {"CPP", "namespace N {\nvoid g() {}\n}\nvoid h() {}\n", "3|~global::g() : void|2|2|2\n3|~global::h() : void|4|4|4"},
    {"CPP", "a::b::f(int x, int y) {}", "3|a::b::f(int x, int y)|1|1|1"},
    {"CPP", "void f(a::b c) {}", "3|~global::f(a::b c) : void|1|1|1"},
    {"CPP", "static const char *name(void) {}", "3|~global::name(void) : static const char*|1|1|1"},
    {"CPP", "int x = compute(5);\nif (x) { }\n", ""},
    {"CPP", "void k() noexcept { }\n", "3|~global::k() : void|1|1|1"},
    // Classes, nesting and members.
    {"CPP", "class A { class B { }; };", "2|A|1|1|1\n2|A::B|1|1|1"},
    {"CPP", "typedef struct { int x; } Point;", "2|Point|1|1|1"},
    {"CPP", "struct S;\nclass T;\n", ""},
    {"CPP",
     "class C : public B<int>, private D {\npublic:\n    C();\n    ~C() {}\n    int get() const { return v; }\n"
     "    int v;\n};\n",
     "2|C|1|1|7\n3|C::~C()|4|0|4\n3|C::get() : int|5|0|5"},
    {"CPP",
     "struct Outer {\n  struct Inner {\n    void f() {}\n  };\n};\n",
     "2|Outer|1|1|5\n2|Outer::Inner|2|2|4\n3|Outer::Inner::f() : void|3|0|3"},
    {"CPP",
     "class X {\n  bool operator<(const X &o) const { return false; }\n};\n",
     "2|X|1|1|3\n3|X::operator<(const X&o) : bool|2|0|2"},
    {"CPP", "template <class T> class Box {\n  T get() { return t; }\n};\n", "2|Box|1|1|3\n3|Box::get() : T|2|0|2"},
    {"CPP", "#ifdef X\nvoid a() {\n#else\nvoid b() {\n#endif\n}\n", "3|~global::a() : void|2|2|6"},
    // Script language.
    {"ZNS", "function add(a, b) { }", "3|~global::add(a, b)|1|1|1"},
    {"ZNS",
     "// a stack\nclass Stack extends Base {\n  function push(x) {\n    return x;\n  }\n}\n",
     "2|Stack|2|1|6\n3|Stack::push(x)|3|3|5"},
    {"ZNS", "class Bad extends { }\nfunction g() {}\n", "3|~global::g()|2|2|2"},
    {"ZNS", "function f(x) ;\n", ""},
    // Java.
    {"JAVA",
     "class C {\n  public static int max(int a, int b) {\n    return a;\n  }\n}\n",
     "2|C|1|0|5\n3|C::max(int a,int b) : public static int|2|0|4"},
    {"JAVA", "class A { class B { void f() {} } }", "2|A|1|0|1\n2|A::B|1|0|1\n3|A::B::f() : void|1|0|1"},
    {"JAVA",
     "/** doc */\npublic class A extends B implements C {\n  @Override\n  public String toString() { return \"\"; }\n"
     "  abstract void run() throws IOException, java.io.Foo;\n  List<String> names() { return null; }\n}\n",
     "2|A|2|1|7\n3|A::toString() : public String|4|0|4\n3|A::run() : abstract void|5|0|0\n"
     "3|A::names() : List<String>|6|0|6"},
};

TEST(OutlineParsers, ItemsOfSources)
{
    for (const SParseCase &c : kParseCases)
        EXPECT_EQ(itemsOf(QLatin1String(c.type), QString::fromUtf8(c.source)), QLatin1String(c.items)) << c.source;
}

// Type names match in any letter case, as "cpp" shows. The refused "TEXT" call adds no item and
// uses up nothing of the reader, since the second call on that same reader still finds the
// function.
TEST(OutlineParsers, OnlyKnownTypesHaveParsers)
{
    CSourceReader *r = nullptr;
    CSourceReader::openOnText(r, QStringLiteral("void f() {}"), true);
    SOutlineItemList items;
    EXPECT_FALSE(runBuiltinOutlineParser(QStringLiteral("TEXT"), items, *r));
    EXPECT_TRUE(runBuiltinOutlineParser(QStringLiteral("cpp"), items, *r));
    CSourceReader::close(r);
    EXPECT_EQ(items.size(), 1u);
}

TEST(OutlineParsers, Helpers)
{
    struct SCase {
        const char *text;  // after the opening symbol
        bool ok;
        const char *appended;
    };
    // Reading starts after the opening "<" and ends at its partner, which is not appended. Inner
    // pairs are kept, so "std::map<int, CFoo*>> x" gives "std::map<int,CFoo*>", and blanks survive
    // just where two words would run together. On failure the text read so far stays in the
    // output: "a + b>" stops at the plus and leaves "a".
    const SCase templates[] = {
        {"CFoo>", true, "CFoo"},
        {"std::map<int, CFoo*>> x", true, "std::map<int,CFoo*>"},
        {"unsigned int, const char&>", true, "unsigned int,const char&"},
        {"a + b>", false, "a"},
        {"CFoo", false, "CFoo"},
    };
    for (const SCase &c : templates) {
        CSourceReader *r = nullptr;
        CSourceReader::openOnText(r, QString::fromLatin1(c.text), true);
        QString text;
        EXPECT_EQ(appendTemplateArgs(*r, text), c.ok) << c.text;
        EXPECT_EQ(text, QLatin1String(c.appended)) << c.text;
        CSourceReader::close(r);
    }
    // As with templates, the inner pair is kept and the closing parenthesis dropped, but here the
    // comma keeps a blank after it. Text that ends too early returns false and leaves "x" behind.
    const SCase parens[] = {
        {"int a, (b) c) d", true, "int a, (b)c"},
        {"x", false, "x"},
    };
    for (const SCase &c : parens) {
        CSourceReader *r = nullptr;
        CSourceReader::openOnText(r, QString::fromLatin1(c.text), true);
        QString text;
        EXPECT_EQ(appendParens(*r, text, true), c.ok) << c.text;
        EXPECT_EQ(text, QLatin1String(c.appended)) << c.text;
        CSourceReader::close(r);
    }
    CSourceReader *r = nullptr;
    CSourceReader::openOnText(r, QStringLiteral("a { b { } c } d ( ( ) ) e [ [ ] ] f x(;) ; g"), true);
    // Two steps bring the reader onto the first "{", as the skip functions start with the opening
    // symbol as the current token.
    r->nextToken();
    r->nextToken();
    // The skip passes the inner pair and stops on the matching "}" itself, not behind it, so one
    // more step is needed to reach "d". The parentheses and brackets below follow the same
    // pattern.
    EXPECT_TRUE(skipBlock(*r));
    EXPECT_EQ(r->tokenText(), QLatin1String("}"));
    r->nextToken();
    EXPECT_EQ(r->tokenText(), QLatin1String("d"));
    r->nextToken();
    EXPECT_TRUE(skipParens(*r));
    r->nextToken();
    r->nextToken();
    EXPECT_TRUE(skipBrackets(*r));
    r->nextToken();
    // The semicolon inside "x(;)" does not end the statement; the skip stops on the one after it,
    // so the next token is "g".
    skipStatement(*r);
    r->nextToken();
    EXPECT_EQ(r->tokenText(), QLatin1String("g"));
    // With only "g" left there is no closing brace to find, so the skip reports false instead of
    // waiting for one.
    EXPECT_FALSE(skipBlock(*r));
    CSourceReader::close(r);
    // Only whole words count: "iff" is refused although it begins with "if", and so are "do",
    // "return" and "catch".
    for (const char *w : {"if", "for", "while", "switch"})
        EXPECT_TRUE(isControlKeyword(QLatin1String(w)));
    for (const char *w : {"do", "return", "iff", "catch"})
        EXPECT_FALSE(isControlKeyword(QLatin1String(w)));
}

// Random token soup and every prefix of real sources end the parse.
TEST(OutlineParsers, RandomAndCutTextEnds)
{
    // The pieces mix openers without partners, comment marks and keywords out of place. The two
    // directives bring their own newline, because a directive runs to the end of its line.
    const char *pieces[] = {"class",    "struct",   "A",      "::", "~",        "(",  ")",   "{",        "}",
                            "<",        ">",        ";",      ":",  ",",        "*",  "&",   "operator", "=",
                            "function", "extends",  "throws", "@",  "\"s\"",    "/*", "*/",  "//",       "\n",
                            "#if 0\n",  "#endif\n", "[",      "]",  "template", "if", "for", "7"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator rng(36);
    for (int round = 0; round < 200; ++round) {
        QString text;
        // The bound is exclusive, so a text has 0 to 399 pieces and may be empty.
        const int n = int(rng.bounded(400));
        for (int i = 0; i < n; ++i) {
            text += QLatin1String(pieces[rng.bounded(int(std::size(pieces)))]);
            // The blank keeps neighbouring words apart; without it "class" and "A" would become
            // the single name "classA".
            text += u' ';
        }
        for (const char *type : {"CPP", "ZNS", "JAVA"})
            itemsOf(QLatin1String(type), text);
    }
    for (const SParseCase &c : kParseCases) {
        const QString source = QString::fromUtf8(c.source);
        // Cuts run from the empty text to one unit short of the whole, which ItemsOfSources
        // already covers. Cutting the decoded string means that no UTF-8 sequence is split.
        for (int cut = 0; cut < source.size(); ++cut)
            itemsOf(QLatin1String(c.type), source.left(cut));
    }
    // Deep nesting is skipped, not followed.
    const QString deep = QStringLiteral("class A { ").repeated(5000) + QStringLiteral("}").repeated(5000);
    // A parser that called itself once per level would need 5000 nested calls here and could run
    // out of stack. Both languages allow nested classes, so both parsers get the text.
    itemsOf(QStringLiteral("CPP"), deep);
    itemsOf(QStringLiteral("JAVA"), deep);
}

}  // namespace
