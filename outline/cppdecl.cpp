// Declared types of C/C++ names: the declaration scan, the statement
// walker and the lookups in the document and in tags files.

#include "outline/cppdecl.h"

#include "outline/outlineglobals.h"
#include "outline/outlineparsers.h"
#include "outline/sourcereader.h"
#include "search/tags.h"
#include "settings/globaltags.h"

namespace {

using R = CSourceReader;

// Finds the declared type of a name by reading tokens. scanDeclaration reads one statement or
// parameter list and picks out type, template text and pointer kind; CStatementWalker applies it
// to the statements of a function and drops names whose block has closed. walkFunction finds the
// function's name, scans its parameters and hands the body to the walker. What the function does
// not declare can come from tags rows, whose search pattern goes through the same scan, read from
// the thread's snapshot or else from the database.
bool isSym(const R &r, char16_t c)
{
    const QString &t = r.tokenText();
    return r.tokenKind() == R::TokenSymbol && t.size() == 1 && t.front() == c;
}

bool isWord(const R &r, const char *w)
{
    return r.tokenKind() == R::TokenWord && r.tokenText() == QLatin1String(w);
}

bool endsDeclarator(int c)
{
    return c == ';' || c == ',' || c == '=' || c == '(' || c == ')' || c == '[';
}

struct SDeclared {
    QString type;
    QString templateArgs;
    quint8 pointerKind = PointerNone;
    bool found = false;
};

// What is known at one point of the walk. A nested block is walked with a state of its own, so
// leaving its scope means not copying that state back.
struct SWalkState {
    SDeclarationList list;
    SDeclared out;
};

class CStatementWalker {
public:
    CStatementWalker(R &r, const QString &name, int targetLine, bool longForScope)
        : m_r(r), m_name(name), m_target(targetLine), m_longForScope(longForScope)
    {
    }

    // The statement at the current token; afterwards its last token is
    // the current one.
    void walkStatement(SWalkState &s);
    // After "{": the block with a fresh scope.
    void walkBlock(SWalkState &s);
    // The statements of a block up to its "}" or the target line; true
    // when the "}" was read.
    bool walkBlockStatements(SWalkState &s);
    void scan(SWalkState &s)
    {
        // Works on a copy: with an empty name scanDeclaration writes its outputs at the end of the
        // text and still returns false, and s.out must not change then.
        SDeclared d = s.out;
        if (scanDeclaration(m_r, &s.list, m_name, d.type, d.templateArgs, d.pointerKind)) {
            d.found = true;
            s.out = d;
        }
    }

private:
    void skipToSemicolon()
    {
        while (m_r.tokenKind() != R::TokenEnd && !isSym(m_r, u';'))
            m_r.nextToken();
    }
    // The sub-statement after a condition: a block or one statement.
    void walkBody(SWalkState &s)
    {
        m_r.nextToken();
        if (isSym(m_r, u'{'))
            walkBlock(s);
        else
            walkStatement(s);
    }

    R &m_r;
    const QString &m_name;
    int m_target;
    bool m_longForScope;
    int m_depth = 0;
};

void CStatementWalker::walkStatement(SWalkState &s)
{
    if (m_r.tokenKind() == R::TokenEnd || m_r.tokenLine() > m_target)
        return;
    if (m_depth >= kMaxNesting) {
        skipStatement(m_r);
        return;
    }
    ++m_depth;
    const int k = m_r.tokenKind();
    // Without this branch "return x;" would scan as a declaration of x with the type "return".
    if (isWord(m_r, "return") || isWord(m_r, "delete")) {
        skipStatement(m_r);
    } else if (isWord(m_r, "if") || isWord(m_r, "while") || isWord(m_r, "switch") || isWord(m_r, "else")) {
        if (m_r.peekChar() == '(') {
            m_r.nextToken();
            skipParens(m_r);
        }
        walkBody(s);
    } else if (isWord(m_r, "do")) {
        walkBody(s);
        m_r.nextToken();
        if (isWord(m_r, "while")) {
            if (m_r.peekChar() == '(') {
                m_r.nextToken();
                skipParens(m_r);
            }
        } else {
            m_r.pushBack();
        }
    } else if (isWord(m_r, "for")) {
        m_r.nextToken();
        if (isSym(m_r, u'(')) {
            // The header can declare a name, as in "for (int i = 0; ...)", so the state before it
            // is kept to drop that name after the loop.
            const SWalkState before = s;
            m_r.nextToken();
            scan(s);
            // The scan stops at the first ";" of the header, or at ")" when there is none; after a
            // ";" the rest of the header is still to be skipped.
            if (!isSym(m_r, u')'))
                skipParens(m_r);
            walkBody(s);
            // Once the reader is past the target line, the target may lie inside the loop, so its
            // names stay visible.
            if (m_r.tokenLine() <= m_target && !m_longForScope)
                s = before;
        } else {
            skipToSemicolon();
        }
    } else if (isWord(m_r, "case")) {
        skipToSemicolon();
    } else if (isWord(m_r, "class") || isWord(m_r, "struct") || isWord(m_r, "enum")) {
        m_r.nextToken();
        scan(s);
    } else if (isSym(m_r, u'{')) {
        walkBlock(s);
    } else if (k != R::TokenWord) {
        skipToSemicolon();
    } else {
        scan(s);
    }
    if (m_r.peekChar() == ';')
        m_r.nextToken();
    --m_depth;
}

bool CStatementWalker::walkBlockStatements(SWalkState &s)
{
    while (m_r.tokenLine() <= m_target) {
        if (m_r.nextToken() == R::TokenEnd)
            return false;
        if (isSym(m_r, u'}'))
            return true;
        walkStatement(s);
        if (m_r.tokenKind() == R::TokenEnd)
            return false;
    }
    return false;
}

void CStatementWalker::walkBlock(SWalkState &s)
{
    SWalkState inner;
    if (m_depth >= kMaxNesting) {
        skipBlock(m_r);
        return;
    }
    ++m_depth;
    const bool closed = walkBlockStatements(inner);
    --m_depth;
    if (closed && m_r.tokenLine() <= m_target)
        return;  // the block ended before the target line: its names are gone
    // A name found in the inner block hides the outer one, so the outer list is replaced and not
    // extended.
    if (!inner.list.empty())
        s.list = std::move(inner.list);
    if (inner.out.found)
        s.out = inner.out;
}

// The start of the pattern in a tags line and its length, with "\/" and
// "\\" taken out; false without "/^" or a pattern end.
bool tagPattern(const QString &line, QString &pattern)
{
    const qsizetype start = line.indexOf(QLatin1String("/^"));
    if (start < 0)
        return false;
    pattern.clear();
    for (qsizetype i = start + 2; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The character after a backslash is taken as it stands, so an escaped "/" is not mistaken
        // for the end of the pattern.
        if (c == u'\\' && i + 1 < line.size()) {
            pattern += line.at(++i);
            continue;
        }
        if (c == u'$' && i + 1 < line.size() && line.at(i + 1) == u'/')
            return true;
        if (c == u'/')
            return true;  // a pattern cut at the generator's length limit
        pattern += c;
    }
    return false;
}

// Kind and scope of a tags row, read from its extension fields by key.
void tagFields(QStringView row, QString &kind, QString &scope)
{
    kind.clear();
    scope.clear();
    // The last mark is taken because the pattern before it may contain the same characters. If the
    // fields after it are "m" and "class:Foo", kind becomes "m" and scope "Foo"; 3 is the length
    // of the mark.
    const qsizetype mark = row.lastIndexOf(QLatin1String(";\"\t"));
    if (mark < 0)
        return;
    const QStringView fields = row.mid(mark + 3);
    for (QStringView field : fields.split(u'\t')) {
        const qsizetype colon = field.indexOf(u':');
        if (colon < 0) {
            if (kind.isEmpty())
                kind = field.toString();
        } else if (field.startsWith(QLatin1String("kind:"))) {
            kind = field.mid(5).toString();
        } else if (field.startsWith(QLatin1String("class:")) || field.startsWith(QLatin1String("struct:"))) {
            scope = field.mid(colon + 1).toString();
        }
    }
}

bool rowMayDeclareMember(QStringView row, const QString &className)
{
    QString kind;
    QString scope;
    tagFields(row, kind, scope);
    if (kind == QLatin1String("v") || kind == QLatin1String("variable"))
        return true;
    if (className.isEmpty())
        return true;
    if (kind != QLatin1String("m") && kind != QLatin1String("member"))
        return false;
    // "ns::Foo" matches the class "Foo", while "MyFoo" does not, because the "::" is part of the
    // test.
    return scope == className || scope.endsWith(QLatin1String("::") + className);
}

}  // namespace

// Keeps the last word read in t as the type until a word is followed by a declarator character. In
// "std::vector<Foo> *a;" t goes from "std" to "vector", the "*" sets kind 1, and a, followed by
// ";", is the declarator. If the name is declared twice within one scan, the later one sets the
// outputs.
bool scanDeclaration(CSourceReader &r, SDeclarationList *list, const QString &name, QString &type,
                     QString &templateArgs, quint8 &pointerKind)
{
    QString t;
    QString tmpl;
    quint8 kind = PointerNone;
    bool collecting = true;
    bool found = false;
    bool reread = true;  // the current token is the first one
    for (;;) {
        if (!reread)
            r.nextToken();
        reread = false;
        const int k = r.tokenKind();
        if (k == R::TokenEnd) {
            // A text such as "CFoo *" has no declarator, so with an empty name the result stays
            // false and the caller has to read the outputs.
            if (name.isEmpty()) {
                type = t;
                templateArgs = tmpl;
                pointerKind = kind;
            }
            return found;
        }
        if (isSym(r, u';') || isSym(r, u')'))
            return found;
        // After something like "=" no more names are taken; parentheses are skipped whole so that
        // the ")" of "= f(x)" does not end the scan.
        if (!collecting) {
            if (isSym(r, u'(') && !skipParens(r))
                return found;
            continue;
        }
        if (k == R::TokenWord) {
            const QString &w = r.tokenText();
            const int next = r.peekChar();
            // t must be set first: in "x = 3;" the word x comes while t is empty and becomes t, so
            // the assignment is not taken for a declaration.
            if (!t.isEmpty() && endsDeclarator(next)) {
                // A declarator: of the name, or of another one that keeps
                // the type for the next declarator after ",".
                if (w == name) {
                    if (list) {
                        list->push_back({name,
                                         QString(),
                                         QString::number(r.tokenLine()) + u'|' + QString::number(r.tokenColumn())});
                    }
                    type = t;
                    templateArgs = tmpl;
                    pointerKind = next == '[' ? quint8(PointerPlain) : kind;
                    found = true;
                }
                continue;
            }
            if (w != QLatin1String("const") && w != QLatin1String("enum") && w != QLatin1String("struct"))
                t = w;
            continue;
        }
        if (isSym(r, u'*')) {
            kind = PointerPlain;
        } else if (isSym(r, u'[')) {
            kind = PointerPlain;
            if (!skipBrackets(r))
                return found;
        } else if (isSym(r, u'&') || (k == R::TokenSymbol && r.tokenText() == QLatin1String("::"))) {
            // passed over
        } else if (isSym(r, u',')) {
            // In "int *a, b" the star belongs to a; t is kept, so b is an int with PointerNone.
            kind = PointerNone;
            tmpl.clear();
        } else if (isSym(r, u'(')) {
            if (!skipParens(r))
                return found;
        } else if (isSym(r, u'<')) {
            // "unique_ptr<Foo>" gives PointerSmart; a "*" after the ">" sets PointerPlain instead.
            if (t.size() >= 5 && t.endsWith(QLatin1String("_ptr")))
                kind = PointerSmart;
            tmpl.clear();
            // When no argument list can be read, collecting ends, and the current token is looked
            // at again because it may be the ";" that ends the scan.
            if (!appendTemplateArgs(r, tmpl)) {
                collecting = false;
                reread = true;
                continue;
            }
            if (r.peekChar() == ':') {
                r.nextToken();
                if (r.tokenText() == QLatin1String("::")) {
                    // An iterator counts as a pointer to its element: "vector<Foo>::iterator it;"
                    // gives the type "Foo" and kind 1.
                    if (r.nextToken() == R::TokenWord && r.tokenText().size() >= 8
                        && r.tokenText().endsWith(QLatin1String("iterator"))) {
                        t = tmpl;
                        kind = PointerPlain;
                        continue;
                    }
                }
                reread = true;
            }
        } else {
            collecting = false;
        }
    }
}

bool walkFunction(CSourceReader &r, int functionLine, SDeclarationList &list, const QString &name, int targetLine,
                  QString &type, QString &templateArgs, quint8 &pointerKind)
{
    r.seekLine(functionLine);
    // The qualified name up to its "(".
    QStringList scope;
    // scope collects the words before "::" and is cleared by a word that is neither qualified
    // further nor the function's name. In "std::string CFoo::bar(" it holds "std", is emptied at
    // "string" and holds "CFoo" when the loop ends at "bar".
    for (;;) {
        const int k = r.nextToken();
        if (k == R::TokenEnd || r.currentLine() > functionLine + 100)
            return false;
        if (k != R::TokenWord)
            continue;
        const QString word = r.tokenText();
        if (r.peekChar() == ':') {
            r.nextToken();
            if (r.tokenText() == QLatin1String("::")) {
                scope.append(word);
                continue;
            }
            r.pushBack();
        }
        if (r.peekChar() == '(' && !isControlKeyword(word))
            break;
        scope.clear();
    }
    if (name == QLatin1String("this")) {
        if (scope.isEmpty())
            return false;
        type = scope.front();
        templateArgs.clear();
        pointerKind = PointerPlain;
        return true;
    }
    CStatementWalker walker(r, name, targetLine, cppLongScopeSetting());
    SWalkState state;
    state.list = list;
    r.nextToken();  // "("
    // The scan expects its first token to be the current one. For "()" that is the ")", and it
    // ends at once.
    r.nextToken();
    walker.scan(state);
    // Up to the body.
    for (;;) {
        // Constructor initialisers such as ": m_a(1)" can stand before the body, so their
        // parentheses are skipped; a ";" means there is no body.
        const int k = r.nextToken();
        if (k == R::TokenEnd || isSym(r, u';'))
            break;
        if (isSym(r, u'(') && !skipParens(r))
            break;
        if (isSym(r, u'{')) {
            walker.walkBlock(state);
            break;
        }
    }
    list = std::move(state.list);
    if (!state.out.found)
        return false;
    type = state.out.type;
    templateArgs = state.out.templateArgs;
    pointerKind = state.out.pointerKind;
    return true;
}

bool findLocalDeclarations(CSourceReader &r, SDeclarationList &list, const QString &name, int targetLine, QString &type,
                           QString &templateArgs, quint8 &pointerKind, QString *classContext)
{
    SCppTarget target;
    target.name = name;
    target.line = targetLine;
    if (parseCppDeclarations(nullptr, r, &target))
        walkFunction(r, target.functionLine, list, name, targetLine, type, templateArgs, pointerKind);
    if (classContext)
        *classContext = target.classContext;
    return !list.empty();
}

bool findMembersForExpression(CSourceReader &r, const QString &name, int targetLine, QString &type,
                              QString &templateArgs, quint8 &pointerKind, QString *classContext)
{
    SCppTarget target;
    target.name = name;
    target.line = targetLine;
    bool found = false;
    if (parseCppDeclarations(nullptr, r, &target)) {
        SDeclarationList list;
        found = walkFunction(r, target.functionLine, list, name, targetLine, type, templateArgs, pointerKind);
    }
    // With an empty class name rowMayDeclareMember would let every row pass, so the tags are
    // searched only when the function has a scope.
    if (!found && !target.functionScope.isEmpty())
        found = findTypeInTags(target.functionScope, name, type, templateArgs, pointerKind);
    if (classContext)
        *classContext = target.classContext;
    return found;
}

bool parseTagLine(const QString &name, const QString &line, QString &type, QString &templateArgs, quint8 &pointerKind,
                  bool *declared)
{
    if (declared)
        *declared = false;
    QString pattern;
    if (!tagPattern(line, pattern))
        return false;
    // The reader has to be closed again, so a return added between here and the close call would
    // leave it open.
    CSourceReader *reader = nullptr;
    CSourceReader::openOnText(reader, pattern, true);
    reader->nextToken();
    QString t;
    QString tmpl;
    quint8 kind = PointerNone;
    if (scanDeclaration(*reader, nullptr, name, t, tmpl, kind)) {
        type = t;
        templateArgs = tmpl;
        pointerKind = kind;
        if (declared)
            *declared = true;
    }
    CSourceReader::close(reader);
    return true;
}

bool findTypeInTagsFiles(const QStringList &tagsFiles, const QString &className, const QString &name, QString &type,
                         QString &templateArgs, quint8 &pointerKind)
{
    if (name.isEmpty())
        return false;
    auto search = [&](const CTagsFileIndex &index) {
        const QStringList rows = index.rowsOfName(name);
        for (const QString &row : rows) {
            if (!rowMayDeclareMember(row, className))
                continue;
            bool declared = false;
            if (parseTagLine(name, row, type, templateArgs, pointerKind, &declared) && declared)
                return true;
        }
        return false;
    };
    // An installed snapshot replaces the listed files completely: tagsFiles is not looked at, and
    // a miss does not fall back to the database.
    if (const std::vector<CTagsFileIndex> *snapshot = threadTagsSnapshot()) {
        for (const CTagsFileIndex &index : *snapshot)
            if (search(index))
                return true;
        return false;
    }
    for (const QString &file : tagsFiles) {
        const CTagsFileIndex *index = CTagsDatabase::instance().findOrLoad(file);
        if (index && search(*index))
            return true;
    }
    return false;
}

namespace {
// One pointer per thread, null until a scope is opened there. It does not own the vector, which
// must outlive the scope.
thread_local const std::vector<CTagsFileIndex> *t_tagsSnapshot = nullptr;
}

CTagsSnapshotScope::CTagsSnapshotScope(const std::vector<CTagsFileIndex> *tags) : m_previous(t_tagsSnapshot)
{
    t_tagsSnapshot = tags;
}

// Puts back the pointer the constructor found, so scopes can nest as long as they end in reverse
// order on the thread that opened them.
CTagsSnapshotScope::~CTagsSnapshotScope()
{
    t_tagsSnapshot = m_previous;
}

const std::vector<CTagsFileIndex> *threadTagsSnapshot()
{
    return t_tagsSnapshot;
}

// Goes to the database even when a snapshot is installed, so it has to run before the work is
// handed to a worker.
std::vector<CTagsFileIndex> takeTagsSnapshot(const QStringList &tagsFiles)
{
    std::vector<CTagsFileIndex> out;
    for (const QString &file : tagsFiles)
        if (const CTagsFileIndex *index = CTagsDatabase::instance().findOrLoad(file.trimmed()))
            out.push_back(*index);
    return out;
}

bool findTypeInTags(const QString &className, const QString &name, QString &type, QString &templateArgs,
                    quint8 &pointerKind)
{
    QStringList files;
    // With a snapshot installed the file list stays empty, as findTypeInTagsFiles does not read it
    // then, and the global setting is not consulted.
    if (!threadTagsSnapshot()) {
        if (!globalTagsFileList(files))
            return false;
    }
    return findTypeInTagsFiles(files, className, name, type, templateArgs, pointerKind);
}
