// The built-in outline parsers for C/C++, the script language and Java.

#include "outline/outlineparsers.h"

#include "outline/sourcereader.h"
#include "settings/builtintypes.h"

namespace {

using R = CSourceReader;

// Finds scopes and functions in a token stream by pattern, without a real grammar, and records
// each as an outline item with title and line range. The parsers share one reader with one current
// token: helpers start with the opening symbol already read, stop on the closing one, and push
// back a token that the calling loop must see. For C++, the scanner's run() hands classes and
// functions to two methods, gathers items locally, and may stop early at a target line. The script
// and Java parsers append straight to the caller's list. runBuiltinOutlineParser picks the parser
// by file type.
bool isSym(const R &r, char16_t c)
{
    const QString &t = r.tokenText();
    return r.tokenKind() == R::TokenSymbol && t.size() == 1 && t.front() == c;
}

// "::" is a single symbol token of two characters, so isSym with ':' does not match it; a lone
// colon and a scope operator stay distinct.
bool isScopeSym(const R &r)
{
    return r.tokenKind() == R::TokenSymbol && r.tokenText() == QLatin1String("::");
}

bool isWord(const R &r)
{
    return r.tokenKind() == R::TokenWord;
}

bool isWord(const R &r, const char *w)
{
    return r.tokenKind() == R::TokenWord && r.tokenText() == QLatin1String(w);
}

// Two neighbours of these kinds would run together if joined without a blank.
bool isWordLike(int kind)
{
    return kind == R::TokenWord || kind == R::TokenNumber;
}

// Reads to the symbol closing an already-read opening one, counting nesting.
bool skipTo(R &r, char16_t open, char16_t close)
{
    // Starts at 1 for the opening symbol the caller has read. In "(a(b)c)" the depth goes 1, 2, 1,
    // 0. On success the closing symbol is the current token, so callers can take its line as the
    // end line. Only symbol tokens count, so a brace inside a string does not.
    int depth = 1;
    for (;;) {
        if (r.nextToken() == R::TokenEnd)
            return false;
        if (isSym(r, open)) {
            ++depth;
        } else if (isSym(r, close) && --depth == 0) {
            return true;
        }
    }
}

void appendWordSeparated(QString &text, const R &r, bool &prevWord)
{
    // The flag belongs to the caller and carries over from call to call: "unsigned", "int", "*",
    // "p" becomes "unsigned int*p".
    const bool word = isWordLike(r.tokenKind());
    if (word && prevWord)
        text += u' ';
    text += r.tokenText();
    prevWord = word;
}

QString functionTitle(const QString &scope, const QString &name, const QString &args, const QString &type)
{
    // Scope "Foo", name "bar", args "int a" and type "void" give "Foo::bar(int a) : void"; an
    // empty scope puts "~global" in front instead.
    QString text = scope.isEmpty() ? QStringLiteral("~global") : scope;
    text += QLatin1String("::") + name + u'(' + args + u')';
    if (!type.isEmpty())
        text += QLatin1String(" : ") + type;
    return text;
}

// ---- C and C++ ----

class CCppScanner {
public:
    CCppScanner(SOutlineItemList *items, R &r, SCppTarget *target) : m_items(items), m_r(r), m_target(target) {}

    bool run();

private:
    // Continue means go on scanning, also after something that proved to be no definition. Found
    // means that the target's function is settled, GiveUp that the scan ran too far past the
    // target. Callers must pass the last two up at once.
    enum EResult { Continue, Found, GiveUp };

    bool pastLimit() const { return m_target && m_r.currentLine() > m_target->line + 100; }
    // Returns an index, which stays right while nested members are appended; the end line is
    // filled in through it when the closing brace is read.
    size_t addItem(quint8 kind, const QString &text, int line, int start)
    {
        m_local.emplace_back(kind, SOutlineItem::ParserLevel, text, line, start, 0, 1);
        return m_local.size() - 1;
    }
    EResult functionDefinition(const QString &type, const QString &scope, const QString &name, int rangeStart);
    EResult classDefinition(const QString &outer, int depth, int rangeStart);
    // After "operator": the operator's name up to the token followed by "(";
    // false when none follows soon.
    bool operatorName(QString &name);
    // The specifiers C++ allows between a parameter list and a body.
    void skipTrailingSpecifiers();

    // May be null when only the target matters.
    SOutlineItemList *m_items;
    R &m_r;
    // Null for a plain outline of the whole text.
    SCppTarget *m_target;
    // Items wait here until run() ends and are then appended to the caller's list in one go.
    SOutlineItemList m_local;
};

bool CCppScanner::operatorName(QString &name)
{
    name = QStringLiteral("operator");
    if (m_r.peekChar() == '(') {
        // operator(): the first "()" belongs to the name.
        m_r.nextToken();
        if (m_r.peekChar() != ')')
            return false;
        m_r.nextToken();
        name += QLatin1String("()");
        return m_r.peekChar() == '(';
    }
    // True from the start because the name already ends in a word: "operator bool" gets its blank,
    // "operator==" does not.
    bool prevWord = true;
    // The limit of eight tokens keeps a stray "operator" from swallowing the text after it.
    for (int i = 0; i < 8; ++i) {
        const int k = m_r.nextToken();
        if (k == R::TokenEnd || isSym(m_r, u';') || isSym(m_r, u'{') || isSym(m_r, u'}')) {
            // The caller's loop has to see this token, as it ends a declaration or closes a scope.
            m_r.pushBack();
            return false;
        }
        appendWordSeparated(name, m_r, prevWord);
        if (m_r.peekChar() == '(')
            return true;
    }
    return false;
}

void CCppScanner::skipTrailingSpecifiers()
{
    // Starts at the token after the parameter list and ends with the first token that is no
    // specifier as the current one, which the caller then tests for ':' or '{'.
    for (;;) {
        if (isWord(m_r, "const") || isWord(m_r, "override") || isWord(m_r, "final") || isWord(m_r, "volatile")) {
            m_r.nextToken();
        } else if (isWord(m_r, "throw") || isWord(m_r, "_THROW0") || isWord(m_r, "noexcept")) {
            m_r.nextToken();
            if (isSym(m_r, u'(')) {
                skipParens(m_r);
                m_r.nextToken();
            }
        } else {
            return;
        }
    }
}

CCppScanner::EResult CCppScanner::functionDefinition(const QString &type, const QString &scope, const QString &name,
                                                     int rangeStart)
{
    // Taken before reading on, while the current token is still the name or the last part of an
    // operator's name.
    const int nameLine = m_r.tokenLine();
    if (m_r.nextToken() != R::TokenSymbol || !isSym(m_r, u'(')) {
        m_r.pushBack();
        return Continue;
    }
    QString args;
    if (!appendParens(m_r, args, true))
        return Continue;
    m_r.nextToken();
    skipTrailingSpecifiers();
    if (isSym(m_r, u':')) {
        // Constructor initialisers: member(args) or member{args}, by ",".
        for (;;) {
            // Tells "member{args}" from the body. In ": a(1), b{2} {" the brace after b follows a
            // name and is skipped as an initialiser; the next token is no comma, so the loop ends
            // with the body's brace current.
            bool named = false;
            while (m_r.nextToken() == R::TokenWord || isScopeSym(m_r))
                named = true;
            if (isSym(m_r, u'<')) {
                QString ignored;
                if (!appendTemplateArgs(m_r, ignored))
                    break;
                m_r.nextToken();
            }
            if (isSym(m_r, u'(')) {
                if (!skipParens(m_r))
                    return Continue;
            } else if (isSym(m_r, u'{') && named) {
                if (!skipBlock(m_r))
                    return Continue;
            } else {
                break;
            }
            m_r.nextToken();
            if (!isSym(m_r, u','))
                break;
        }
    }
    // No body means a prototype, a call or a macro use, so no item is made. The token goes back so
    // that the caller can act on a ';' or '}'.
    if (!isSym(m_r, u'{')) {
        m_r.pushBack();
        return Continue;
    }
    // Added before the body is read. The body is then skipped as a whole, so nothing declared
    // inside it reaches the outline.
    const size_t index =
        addItem(SOutlineItem::KindFunction, functionTitle(scope, name, args, type), nameLine, rangeStart);
    const bool closed = skipBlock(m_r);
    // An end line of 0 marks a body whose closing brace was not found.
    const int endLine = closed ? m_r.tokenLine() : 0;
    m_local[index].endLine = endLine;
    if (m_target) {
        // Each function that starts above the target overwrites this, so the scope of the nearest
        // one before it remains.
        if (nameLine < m_target->line)
            m_target->classContext = scope;
        if (!closed || endLine > m_target->line) {
            m_target->functionScope = scope;
            m_target->functionLine = nameLine;
            return Found;
        }
    }
    return Continue;
}

CCppScanner::EResult CCppScanner::classDefinition(const QString &outer, int depth, int rangeStart)
{
    QString name;
    int nameLine = m_r.tokenLine();
    // Reads the head up to "{" with "class" or "struct" as the current token. Each further word
    // replaces the name, so in "class SOME_EXPORT Foo {" the macro gives way to Foo.
    for (;;) {
        const int k = m_r.nextToken();
        if (k == R::TokenWord) {
            if (m_r.peekChar() == '(') {
                // alignas(…), __declspec(…) and the like before the name.
                m_r.nextToken();
                if (!skipParens(m_r))
                    return Continue;
                continue;
            }
            name = m_r.tokenText();
            nameLine = m_r.tokenLine();
            continue;
        }
        if (isScopeSym(m_r)) {
            if (m_r.nextToken() != R::TokenWord) {
                m_r.pushBack();
                return Continue;
            }
            // The keyword may belong to a return type: "struct Node List::find(int k) {" arrives
            // here with name "List" and is handed on as function "find" of scope "List", with an
            // empty type.
            if (m_r.peekChar() == '(')
                return functionDefinition(QString(), name, m_r.tokenText(), rangeStart);
            name = m_r.tokenText();
            nameLine = m_r.tokenLine();
            continue;
        }
        // Arguments of a specialisation are dropped, so "class Foo<int> {" is titled "Foo".
        if (isSym(m_r, u'<')) {
            QString ignored;
            if (!appendTemplateArgs(m_r, ignored)) {
                m_r.pushBack();
                return Continue;
            }
            continue;
        }
        if (isSym(m_r, u':')) {
            // Base list up to the body.
            for (;;) {
                const int b = m_r.nextToken();
                if (b == R::TokenEnd || isSym(m_r, u';') || isSym(m_r, u'}')) {
                    m_r.pushBack();
                    return Continue;
                }
                if (isSym(m_r, u'{'))
                    break;
                if (isSym(m_r, u'<')) {
                    QString ignored;
                    if (!appendTemplateArgs(m_r, ignored)) {
                        m_r.pushBack();
                        return Continue;
                    }
                }
            }
        }
        // Any other token shows that this is no definition, as in "class Foo;" or "struct Foo
        // *p;".
        if (!isSym(m_r, u'{')) {
            m_r.pushBack();
            return Continue;
        }
        break;
    }

    // "B" inside "A" becomes "A::B". An anonymous struct keeps an empty title until its closing
    // brace has been read.
    QString title = outer.isEmpty() || name.isEmpty() ? name : outer + QLatin1String("::") + name;
    const size_t index = addItem(SOutlineItem::KindScope, title, nameLine, rangeStart);
    QString type;
    bool prevWord = false;
    bool destructor = false;
    // Set once a member with the target's name is seen, but used only at the closing brace, when
    // the line range of the class is known.
    bool declaresName = false;
    auto newMember = [&] {
        type.clear();
        prevWord = false;
        destructor = false;
    };
    for (;;) {
        const int k = m_r.nextToken();
        if (k == R::TokenEnd)
            return Continue;
        if (pastLimit())
            return GiveUp;
        if (k == R::TokenWord) {
            const QString word = m_r.tokenText();
            if (word == QLatin1String("class") || word == QLatin1String("struct")) {
                // Bounds the recursion. The keyword is dropped, and the body that follows is then
                // skipped by the "{" branch below.
                if (depth >= kMaxNesting) {
                    newMember();
                    continue;
                }
                const EResult res = classDefinition(title, depth + 1, m_r.tokenLine());
                if (res != Continue)
                    return res;
                newMember();
                continue;
            }
            if (word == QLatin1String("operator")) {
                QString op;
                if (operatorName(op)) {
                    const EResult res = functionDefinition(type, title, op, 0);
                    if (res != Continue)
                        return res;
                }
                newMember();
                continue;
            }
            // A word in front of "(" is just a candidate; functionDefinition decides whether a
            // body follows and adds the item.
            if (m_r.peekChar() == '(' && !isControlKeyword(word)) {
                const QString fn = destructor ? u'~' + word : word;
                // Checked before the attempt, so a mere declaration of the member counts as well.
                if (m_target && fn == m_target->name)
                    declaresName = true;
                const EResult res = functionDefinition(type, title, fn, 0);
                if (res != Continue)
                    return res;
                newMember();
                continue;
            }
            // A data member needs a type before it and a declarator's end after it: for the name
            // "count", "int count;" matches, while "count x;" does not.
            if (m_target && word == m_target->name && !type.isEmpty()) {
                const int next = m_r.peekChar();
                if (next == ';' || next == ',' || next == '[')
                    declaresName = true;
            }
            appendWordSeparated(type, m_r, prevWord);
            continue;
        }
        if (isSym(m_r, u'}')) {
            SOutlineItem &item = m_local[index];
            item.endLine = m_r.tokenLine();
            if (name.isEmpty()) {
                // An anonymous struct is named by its first declarator.
                if (m_r.nextToken() == R::TokenWord) {
                    name = m_r.tokenText();
                    item.text = outer.isEmpty() ? name : outer + QLatin1String("::") + name;
                    item.line = m_r.tokenLine();
                    title = item.text;
                } else {
                    m_r.pushBack();
                }
            }
            // Both ends of the range are included. An enclosing class closes later and replaces
            // the result if it declares the name too.
            if (m_target && declaresName && item.line <= m_target->line && item.endLine >= m_target->line)
                m_target->classContext = title;
            return Continue;
        }
        // Enum bodies and other blocks not taken as functions are jumped over, so their "}" is not
        // mistaken for the end of the class.
        if (isSym(m_r, u'{')) {
            if (!skipBlock(m_r))
                return Continue;
            // The colon ends a member as well, which keeps "public" in "public:" out of the next
            // member's type.
            newMember();
        } else if (isSym(m_r, u';') || isSym(m_r, u':')) {
            newMember();
        } else if (isSym(m_r, u'~')) {
            destructor = true;
        } else if (isSym(m_r, u'<')) {
            type += u'<';
            if (!appendTemplateArgs(m_r, type)) {
                // The token that broke off the argument list may be a ';' or '}', which this loop
                // must handle itself.
                m_r.pushBack();
                newMember();
            } else {
                type += u'>';
            }
            prevWord = true;
        } else if (isSym(m_r, u'*') || isSym(m_r, u'&') || isSym(m_r, u'[') || isSym(m_r, u']') || isScopeSym(m_r)) {
            appendWordSeparated(type, m_r, prevWord);
        }
        // Keeps text that is not really a declaration from growing the type without bound.
        if (type.size() > 1024)
            newMember();
    }
}

bool CCppScanner::run()
{
    QString type;
    // Holds the qualifiers read last. Whether they belong to the return type or to the function's
    // name shows only at the next word.
    QString scope;
    // True while the tokens still fit a type and a qualified name. Once false, nothing more is
    // collected until the next ';', '{' or '}', though words are still tested for classes and
    // functions.
    bool atStart = true;
    bool destructor = false;
    bool prevWord = false;
    int firstLine = 0;
    int firstComment = 0;
    auto newDeclaration = [&] {
        type.clear();
        scope.clear();
        atStart = true;
        destructor = false;
        prevWord = false;
        firstLine = 0;
        firstComment = 0;
    };
    auto appendToType = [&](const QString &text, bool word) {
        // Qualifiers followed by a plain word were part of the type. In "std::string Foo::name("
        // the scope "std" moves here to give the type "std::string"; "Foo" then becomes the scope,
        // and the title reads "Foo::name(…) : std::string".
        if (!scope.isEmpty()) {
            type += scope + QLatin1String("::");
            scope.clear();
            prevWord = false;
        }
        if (word && prevWord)
            type += u' ';
        type += text;
        prevWord = word;
        if (type.size() > 1024 || m_r.currentLine() > firstLine + 100)
            atStart = false;
    };
    // Every exit of the loop below goes through here, so the items gathered so far are delivered
    // even when the scan stops early.
    auto finish = [&](bool result) {
        if (m_items)
            m_items->insert(m_items->end(), m_local.begin(), m_local.end());
        return result;
    };

    for (;;) {
        const int k = m_r.nextToken();
        if (k == R::TokenEnd)
            return finish(false);
        if (pastLimit())
            return finish(false);
        // 0 means that no token of this declaration has been read yet; its first token fixes the
        // line and the comment in front.
        if (!firstLine) {
            firstLine = m_r.tokenLine();
            firstComment = m_r.commentLine();
        }
        // An item's range starts at the comment before the declaration when there is one.
        const int rangeStart = firstComment ? firstComment : firstLine;
        if (k == R::TokenWord) {
            // A copy, because the reader moves on before the word is used.
            const QString word = m_r.tokenText();
            EResult res = Continue;
            bool handled = true;
            if (word == QLatin1String("class") || word == QLatin1String("struct")) {
                res = classDefinition(QString(), 1, rangeStart);
                newDeclaration();
            } else if (word == QLatin1String("operator")) {
                QString op;
                if (operatorName(op))
                    res = functionDefinition(type, scope, op, rangeStart);
                newDeclaration();
            } else if (m_r.peekChar() == '(' && !isControlKeyword(word)) {
                res = functionDefinition(type, scope, destructor ? u'~' + word : word, rangeStart);
                newDeclaration();
            } else if (atStart && m_r.peekChar() == ':') {
                m_r.nextToken();
                if (isScopeSym(m_r)) {
                    // "A::B::f(" passes here twice, making the scope "A" and then "A::B".
                    scope += scope.isEmpty() ? word : QLatin1String("::") + word;
                    if (m_r.peekChar() == '~') {
                        m_r.nextToken();
                        destructor = true;
                        atStart = false;
                    }
                } else {
                    // A single colon belongs to no qualifier; the word joins the type and the
                    // colon is read again by the loop.
                    m_r.pushBack();
                    appendToType(word, true);
                }
            } else {
                handled = false;
            }
            if (res == Found)
                return finish(true);
            if (res == GiveUp)
                return finish(false);
            if (!handled && atStart)
                appendToType(word, true);
            continue;
        }
        // Unlike in a class, an opening brace is not skipped here, so the contents of a namespace
        // or an extern "C" block are scanned as top-level declarations.
        if (isSym(m_r, u';') || isSym(m_r, u'}') || isSym(m_r, u'{')) {
            newDeclaration();
            // Otherwise a comment from before this point would be counted to the next declaration.
            m_r.setCommentLine(0);
            continue;
        }
        if (!atStart)
            continue;
        if (isSym(m_r, u'*') || isSym(m_r, u'&') || isSym(m_r, u'[') || isSym(m_r, u']')) {
            appendToType(m_r.tokenText(), false);
        } else if (isSym(m_r, u'<')) {
            // Reading the list in one go also keeps the "class" of "template<class T>" from being
            // taken for a class definition; the text stays in the type, as in "template<class T>
            // void".
            appendToType(QStringLiteral("<"), false);
            if (appendTemplateArgs(m_r, type)) {
                type += u'>';
                prevWord = true;
            } else {
                atStart = false;
                m_r.pushBack();
            }
        } else {
            atStart = false;
        }
    }
}

// ---- Script language ----

void scriptFunction(SOutlineItemList &items, R &r, const QString &scope, int rangeStart)
{
    const QString name = r.tokenText();
    const int nameLine = r.tokenLine();
    r.nextToken();  // "("
    QString args;
    if (!appendParens(r, args, true))
        return;
    // Without a body there is no item, so a call or an incomplete function leaves no trace.
    if (r.nextToken() != R::TokenSymbol || !isSym(r, u'{')) {
        r.pushBack();
        return;
    }
    const size_t index = items.size();
    items.emplace_back(SOutlineItem::KindFunction,
                       SOutlineItem::ParserLevel,
                       functionTitle(scope, name, args, {}),
                       nameLine,
                       rangeStart,
                       0,
                       1);
    if (skipBlock(r))
        items[index].endLine = r.tokenLine();
}

// "function name(" with the reader at "function": the function parser.
bool scriptFunctionAt(SOutlineItemList &items, R &r, const QString &scope)
{
    // Has to be read before the next token, as both lines belong to "function".
    const int rangeStart = r.commentLine() ? r.commentLine() : r.tokenLine();
    // An anonymous "function (" has no name to list and is left out.
    if (r.nextToken() != R::TokenWord || r.peekChar() != '(') {
        r.pushBack();
        return false;
    }
    scriptFunction(items, r, scope, rangeStart);
    return true;
}

// ---- Java ----

// Skips an annotation after its "@": the name and an argument list.
void skipAnnotation(R &r)
{
    if (r.nextToken() != R::TokenWord) {
        r.pushBack();
        return;
    }
    // Follows dotted names such as "@a.b.C" before looking for arguments.
    while (r.peekChar() == '.') {
        r.nextToken();
        if (r.nextToken() != R::TokenWord) {
            r.pushBack();
            return;
        }
    }
    if (r.peekChar() == '(') {
        r.nextToken();
        skipParens(r);
    }
}

void javaMethod(SOutlineItemList &items, R &r, const QString &className, const QString &type)
{
    const int rangeStart = r.commentLine();
    const QString name = r.tokenText();
    const int nameLine = r.tokenLine();
    r.nextToken();  // "("
    QString args;
    if (!appendParens(r, args, false))
        return;
    r.nextToken();
    if (isWord(r, "throws")) {
        // Passes over the exception list, including commas and dotted names, and stops at the
        // first other token, normally "{" or ";".
        do {
            r.nextToken();
        } while (isWord(r) || isSym(r, u',') || isSym(r, u'.'));
    }
    // A ";" is accepted too, so abstract methods are listed although they have no body; their end
    // line is not set.
    if (!isSym(r, u'{') && !isSym(r, u';')) {
        r.pushBack();
        return;
    }
    const size_t index = items.size();
    items.emplace_back(SOutlineItem::KindFunction,
                       SOutlineItem::ParserLevel,
                       functionTitle(className, name, args, type),
                       nameLine,
                       rangeStart,
                       0,
                       1);
    if (isSym(r, u'{') && skipBlock(r))
        items[index].endLine = r.tokenLine();
}

}  // namespace

// These words stand before "(" without naming a function.
bool isControlKeyword(const QString &word)
{
    return word == QLatin1String("if") || word == QLatin1String("for") || word == QLatin1String("while")
           || word == QLatin1String("switch");
}

bool skipBlock(CSourceReader &r)
{
    return skipTo(r, u'{', u'}');
}

bool skipParens(CSourceReader &r)
{
    return skipTo(r, u'(', u')');
}

bool skipBrackets(CSourceReader &r)
{
    return skipTo(r, u'[', u']');
}

bool appendParens(CSourceReader &r, QString &text, bool blankAfterComma)
{
    // The outer parentheses are left out and nested ones kept: "(int a, int (*f)(int))" gives "int
    // a, int(*f)(int)" with blankAfterComma set. If the text ends first, what was read so far
    // remains in text.
    int depth = 1;
    bool prevWord = false;
    for (;;) {
        if (r.nextToken() == R::TokenEnd)
            return false;
        if (isSym(r, u'(')) {
            ++depth;
        } else if (isSym(r, u')') && --depth == 0) {
            return true;
        }
        appendWordSeparated(text, r, prevWord);
        if (blankAfterComma && isSym(r, u','))
            text += u' ';
    }
}

bool appendTemplateArgs(CSourceReader &r, QString &text)
{
    // The final ">" is not appended, so callers add it: "<map<int, T>*>" gives "map<int,T>*".
    int depth = 1;
    bool prevWord = false;
    for (;;) {
        const int k = r.nextToken();
        if (k == R::TokenEnd)
            return false;
        if (isSym(r, u'<')) {
            ++depth;
        } else if (isSym(r, u'>')) {
            // Symbols other than '*', '&', ',' and "::" show that "<" was no argument list, as the
            // ';' in "a < b;". That token is then current for the caller to push back, and text
            // keeps what was appended up to it.
            if (--depth == 0)
                return true;
        } else if (k == R::TokenSymbol && !isSym(r, u'*') && !isSym(r, u'&') && !isSym(r, u',') && !isScopeSym(r)) {
            return false;
        }
        appendWordSeparated(text, r, prevWord);
    }
}

void skipStatement(CSourceReader &r)
{
    for (;;) {
        if (r.nextToken() == R::TokenEnd || isSym(r, u';'))
            return;
        // Semicolons inside parentheses do not count, so "for (i = 0; i < 3; ++i) x();" ends at
        // its last one.
        if (isSym(r, u'(') && !skipParens(r))
            return;
    }
}

bool parseCppDeclarations(SOutlineItemList *items, CSourceReader &r, SCppTarget *target)
{
    // True means that a function ended the scan at the target. After false, the target's class
    // context may still have been set on the way.
    CCppScanner scanner(items, r, target);
    return scanner.run();
}

void parseCppOutline(SOutlineItemList &items, CSourceReader &r)
{
    parseCppDeclarations(&items, r, nullptr);
}

void parseScriptOutline(SOutlineItemList &items, CSourceReader &r)
{
    for (;;) {
        const int k = r.nextToken();
        if (k == R::TokenEnd)
            return;
        if (isWord(r, "function")) {
            scriptFunctionAt(items, r, QString());
            continue;
        }
        if (isSym(r, u';') || isSym(r, u'}')) {
            r.setCommentLine(0);
            continue;
        }
        if (!isWord(r, "class"))
            continue;
        const int rangeStart = r.commentLine() ? r.commentLine() : r.tokenLine();
        if (r.nextToken() != R::TokenWord) {
            r.pushBack();
            continue;
        }
        const QString name = r.tokenText();
        const int nameLine = r.tokenLine();
        r.nextToken();
        if (isWord(r, "extends")) {
            if (r.nextToken() != R::TokenWord) {
                r.pushBack();
                continue;
            }
            r.nextToken();
        }
        if (!isSym(r, u'{')) {
            r.pushBack();
            continue;
        }
        const size_t index = items.size();
        items.emplace_back(SOutlineItem::KindScope, SOutlineItem::ParserLevel, name, nameLine, rangeStart, 0, 1);
        // The class has used its comment; left in place, it would be taken for the first member's.
        r.setCommentLine(0);
        for (;;) {
            if (r.nextToken() == R::TokenEnd)
                return;
            // scriptFunction reads past the function's own braces and the branch below past other
            // blocks, so a "}" met in this loop closes the class.
            if (isWord(r, "function")) {
                scriptFunctionAt(items, r, name);
            } else if (isSym(r, u'}')) {
                items[index].endLine = r.tokenLine();
                break;
            } else if (isSym(r, u'{')) {
                if (!skipBlock(r))
                    return;
            } else if (isSym(r, u';')) {
                r.setCommentLine(0);
            }
        }
    }
}

void parseJavaClass(SOutlineItemList &items, CSourceReader &r, const QString &outer, int depth)
{
    // Stays 0 when no comment precedes the class. It is cleared next so that the first member does
    // not take it over.
    const int rangeStart = r.commentLine();
    r.setCommentLine(0);
    if (r.nextToken() != R::TokenWord) {
        r.pushBack();
        return;
    }
    const QString name = outer.isEmpty() ? r.tokenText() : outer + QLatin1String("::") + r.tokenText();
    const int nameLine = r.tokenLine();
    // Type parameters, base class and interfaces are passed over up to the body; a ';' or '}'
    // before it means there is no class to list.
    for (;;) {
        const int k = r.nextToken();
        if (k == R::TokenEnd)
            return;
        if (isSym(r, u'{'))
            break;
        if (isSym(r, u';') || isSym(r, u'}')) {
            r.pushBack();
            return;
        }
    }
    const size_t index = items.size();
    items.emplace_back(SOutlineItem::KindScope, SOutlineItem::ParserLevel, name, nameLine, rangeStart, 0, 1);
    QString type;
    bool prevWord = false;
    // Goes false at a token that fits no member head, until the next ';' or block. In "int a =
    // foo(1);" the "=" does this, so "foo" is not listed as a method.
    bool collecting = true;
    auto newMember = [&] {
        type.clear();
        prevWord = false;
        collecting = true;
    };
    for (;;) {
        const int k = r.nextToken();
        if (k == R::TokenEnd)
            return;
        if (isSym(r, u'}')) {
            items[index].endLine = r.tokenLine();
            return;
        }
        if (isSym(r, u'{')) {
            if (!skipBlock(r))
                return;
            newMember();
            r.setCommentLine(0);
        } else if (isSym(r, u';')) {
            newMember();
            r.setCommentLine(0);
        } else if (!collecting) {
            continue;
        } else if (isWord(r, "class") && depth < kMaxNesting) {
            parseJavaClass(items, r, name, depth + 1);
            newMember();
        } else if (k == R::TokenWord && r.peekChar() == '(') {
            // The type includes the modifiers: "public int size()" in Foo is titled "Foo::size() :
            // public int".
            javaMethod(items, r, name, type);
            newMember();
        } else if (k == R::TokenWord || isSym(r, u'[') || isSym(r, u']')) {
            appendWordSeparated(type, r, prevWord);
        } else if (isSym(r, u'@')) {
            skipAnnotation(r);
        } else if (isSym(r, u'<')) {
            // Collected apart from the type, so a failed attempt leaves no partial text in it.
            QString args;
            if (appendTemplateArgs(r, args)) {
                type += u'<' + args + u'>';
                prevWord = true;
            } else {
                collecting = false;
            }
        } else {
            collecting = false;
        }
    }
}

void parseJavaOutline(SOutlineItemList &items, CSourceReader &r)
{
    for (;;) {
        const int k = r.nextToken();
        if (k == R::TokenEnd)
            return;
        if (isWord(r, "class"))
            parseJavaClass(items, r, QString());
    }
}

bool runBuiltinOutlineParser(const QString &typeName, SOutlineItemList &items, CSourceReader &r)
{
    // For a type without a built-in parser the result is false, with the reader and the items
    // untouched.
    switch (builtinTypeOrDefault(typeName).outlineParser) {
    case EBuiltinOutlineParser::Cpp:
        parseCppOutline(items, r);
        return true;
    case EBuiltinOutlineParser::Script:
        parseScriptOutline(items, r);
        return true;
    case EBuiltinOutlineParser::Java:
        parseJavaOutline(items, r);
        return true;
    case EBuiltinOutlineParser::None:
        break;
    }
    return false;
}
