// C++ completion: expression types, tags rows and the view's C++ steps.

#include "outline/cppcompletion.h"

#include "engine/asciichar.h"
#include "engine/enginelines.h"
#include "engine/engineside.h"
#include "outline/completion.h"
#include "outline/cppdecl.h"
#include "outline/sourcereader.h"
#include "search/tags.h"
#include "settings/globaltags.h"

#include <QDir>
#include <QFileInfo>

#include <deque>

namespace {

// ASCII letters, digits and the underscore only, so any other character ends a word when the scans
// below walk along a line.
inline bool isIdent(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Unlike isIdent it refuses digits, which keeps a number such as the "1" in "1." from being taken
// as an object name.
inline bool isIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

QString lineOf(const CEngineLines &engine, int line)
{
    // Lines count from 1. A line outside the document reads as empty text, so callers that bound
    // their offsets by size() need no check of their own.
    if (line < 1 || line > engine.lineCount())
        return QString();
    QString s = engine.lineContent(line).toString();
    return s;
}

// The partner '(' of the ')' at close, or -1.
int openParenOf(const QString &s, int close)
{
    // The count starts on the ')' itself. For "f(a(b))" and close 6 the depth goes 1, 2, back to 1
    // at offset 3 and to 0 at offset 1, which is returned. Parentheses inside string literals are
    // counted like the others.
    int depth = 0;
    for (int i = close; i >= 0; --i) {
        if (s[i] == u')')
            ++depth;
        else if (s[i] == u'(' && --depth == 0)
            return i;
    }
    return -1;
}

// The forward counterpart of openParenOf. The character at open must be the '(' itself, because
// the depth has to reach 1 before a ')' can bring it back to 0; -1 means the pair does not close
// on this line.
int closeParenOf(const QString &s, int open)
{
    int depth = 0;
    for (int i = open; i < s.size(); ++i) {
        if (s[i] == u'(')
            ++depth;
        else if (s[i] == u')' && --depth == 0)
            return i;
    }
    return -1;
}

// One link of a member chain: for "a.b()" the links are a, and b with isCall set.
struct SChainElement {
    bool castPointer = false;
    bool isCall = false;
    QString name;
};

// The declaration scan reads "vector<T>::iterator" as a pointer whose type
// is its template argument T.
bool isContainerIterator(const QString &type, const QString &templateArgument, quint8 kind)
{
    // The test for an empty type matters: without it a declaration with neither type nor argument
    // would compare equal and count as an iterator.
    return kind == PointerPlain && !type.isEmpty() && type == templateArgument;
}

// Fills the type part of t only when a row was found, and leaves exprName and exprIsCall alone, so
// the caller sets those itself. An empty cls looks the name up without a class.
bool lookupInTags(const QStringList &files, const QString &cls, const QString &name, SExpressionType &t)
{
    QString type, tmpl;
    quint8 kind = 0;
    if (!findTypeInTagsFiles(files, cls, name, type, tmpl, kind))
        return false;
    t.type = type;
    t.templateArgument = tmpl;
    t.isPointer = kind != PointerNone;
    t.isIterator = isContainerIterator(type, tmpl, kind);
    return true;
}

// The generator's name of an anonymous enum, struct or union ("__anon"
// and a number); a row of its own in the tags data, no name to type.
bool isAnonymousTypeName(const QString &name)
{
    return name.startsWith(QStringLiteral("__anon"));
}

}  // namespace

bool STagRowFields::parse(QStringView row)
{
    // Callers reuse one object for many rows, so each field is reset first; otherwise a row
    // without a scope would inherit that of the row before.
    name.clear();
    kind = QChar();
    classScope.clear();
    enumScope.clear();
    const qsizetype tab = row.indexOf(u'\t');
    if (tab <= 0)
        return false;
    name = row.left(tab).toString();
    // The extension fields start after the three characters semicolon, quote and tab. A row
    // without them is still valid and yields just its name.
    const qsizetype ext = row.indexOf(QStringLiteral(";\"\t"));
    if (ext < 0)
        return true;
    for (QStringView field : row.mid(ext + 3).split(u'\t')) {
        // A field of one character is the kind written without a key. A row ending in "m" and
        // "class:Foo" gives kind m and classScope Foo.
        if (field.size() == 1) {
            kind = field[0];
            continue;
        }
        // The split is at the first colon, so "class:ns::Foo" keeps the whole value "ns::Foo".
        const qsizetype colon = field.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = field.left(colon);
        const QString value = field.mid(colon + 1).toString();
        if (key == u"kind")
            kind = value.isEmpty() ? QChar() : value[0];
        else if (key == u"class" || key == u"struct" || key == u"union")
            classScope = value;
        else if (key == u"enum")
            enumScope = value;
    }
    return true;
}

// Compares whole trailing components: for class "Foo", "ns::Foo" matches because before is 4 and
// offsets 2 and 3 hold the colons, while "MyFoo" does not. An empty class name matches nothing.
bool scopeNamesClass(const QString &scope, const QString &className)
{
    if (className.isEmpty() || !scope.endsWith(className))
        return false;
    const qsizetype before = scope.size() - className.size();
    return before == 0 || (before >= 2 && scope[before - 1] == u':' && scope[before - 2] == u':');
}

// Calls visit for the rows of the tags data until it returns false. When the thread has a tags
// snapshot, that alone is read and tagsFiles is ignored, even if the snapshot holds no rows.
void forEachTagRow(const QStringList &tagsFiles, const std::function<bool(QStringView)> &visit)
{
    if (const std::vector<CTagsFileIndex> *snapshot = threadTagsSnapshot()) {
        // Carries the visitor's answer out of forEachRow, so that a stop ends the loop over the
        // remaining indexes too and not just the current one.
        bool go = true;
        for (const CTagsFileIndex &index : *snapshot) {
            index.forEachRow([&](QStringView row) { return go = visit(row); });
            if (!go)
                return;
        }
        return;
    }
    for (const QString &file : tagsFiles) {
        CTagsFileIndex *index = CTagsDatabase::instance().findOrLoad(file.trimmed());
        // A tags file that yields no index is passed over, and the others still contribute.
        if (!index)
            continue;
        bool go = true;
        index->forEachRow([&](QStringView row) { return go = visit(row); });
        if (!go)
            return;
    }
}

void addClassMembersFromTags(QStringList &list, const QStringList &tagsFiles, const QString &className,
                             const QString &prefix)
{
    STagRowFields f;
    forEachTagRow(tagsFiles, [&](QStringView row) {
        // A row begins with its name, so the prefix can be tested on the raw text and the costlier
        // split into fields is done for matching rows only. The comparison is case-sensitive.
        if (!prefix.isEmpty() && !row.startsWith(prefix))
            return true;
        // The same member can have several rows, for example overloads, hence the check against
        // the list. It also covers names that were in the list when the caller passed it.
        if (f.parse(row) && scopeNamesClass(f.classScope, className) && !isAnonymousTypeName(f.name)
            && !list.contains(f.name))
            list.append(f.name);
        return true;
    });
}

void addScopeMembersFromTags(QStringList &list, const QStringList &tagsFiles, const QString &scope,
                             const QString &prefix)
{
    STagRowFields f;
    forEachTagRow(tagsFiles, [&](QStringView row) {
        if (!row.startsWith(prefix) || !f.parse(row))
            return true;
        bool take = scopeNamesClass(f.classScope, scope);
        if (!take && !f.enumScope.isEmpty()) {
            // The enumerators of an anonymous enum inside the scope.
            const qsizetype sep = f.enumScope.lastIndexOf(QStringLiteral("::"));
            // For "Foo::__anon3" sep is 3, the owner is "Foo" and the last part "__anon3", so the
            // enumerator is offered as a member of Foo. Without a separator there is no owner to
            // compare.
            if (sep > 0) {
                const QString owner = f.enumScope.left(sep);
                const QString last = f.enumScope.mid(sep + 2);
                take = (last == u"<anonymous>" || last.startsWith(QStringLiteral("__anon")))
                       && scopeNamesClass(owner, scope);
            }
        }
        // Only the leading identifier is offered: "operator+" becomes "operator", and "~Foo"
        // becomes empty and is dropped. The duplicate check therefore has to use the shortened
        // name.
        qsizetype n = 0;
        while (n < f.name.size() && isIdent(f.name[n]))
            ++n;
        const QString name = f.name.left(n);
        if (take && !name.isEmpty() && !isAnonymousTypeName(name) && !list.contains(name))
            list.append(name);
        return true;
    });
}

// Takes just the rows of kind 'm' and keeps them in the order visited; constructorInitialisers
// joins them in that order.
void addMemberVariablesFromTags(QStringList &list, const QStringList &tagsFiles, const QString &className)
{
    STagRowFields f;
    forEachTagRow(tagsFiles, [&](QStringView row) {
        if (f.parse(row) && f.kind == u'm' && scopeNamesClass(f.classScope, className) && !list.contains(f.name))
            list.append(f.name);
        return true;
    });
}

// Reads a bare type by turning it into a declaration of a made-up variable: "Foo *" is scanned as
// "Foo * zn_cast_target_;" and gives type Foo with isPointer set. The outputs stay untouched on
// failure, which lets the caller go on with its earlier values.
bool parseDeclarationText(const QString &text, QString &type, QString &templateArgument, bool &isPointer)
{
    CSourceReader *r = nullptr;
    CSourceReader::openOnText(r, text + QStringLiteral(" zn_cast_target_;"), true);
    r->nextToken();
    QString t, tmpl;
    quint8 kind = PointerNone;
    const bool found = scanDeclaration(*r, nullptr, QStringLiteral("zn_cast_target_"), t, tmpl, kind);
    // The reader is closed before the result is judged, so neither return path below can leak it.
    CSourceReader::close(r);
    if (!found || t.isEmpty())
        return false;
    type = t;
    templateArgument = tmpl;
    isPointer = kind != PointerNone;
    return true;
}

// Finds the type of the expression that ends at pos, the place just before the member operator. It
// first walks left and gathers the names, then resolves them from left to right. Only the text of
// pos.line is walked, so an expression is not followed onto the line above.
bool resolveExpressionType(CEditEngine &engine, const STextPos &pos, const QStringList &tagsFiles, SExpressionType &out)
{
    const QString s = lineOf(*engineSide<CEngineLines>(&engine), pos.line);
    // The clamp keeps an offset beyond the end of the line from indexing past the text.
    int cur = std::min<int>(pos.offset, int(s.size()));
    std::deque<SChainElement> chain;
    bool castType = false;
    SExpressionType t;
    static const QStringList kCasts = {QStringLiteral("static_cast"),
                                       QStringLiteral("reinterpret_cast"),
                                       QStringLiteral("const_cast"),
                                       QStringLiteral("dynamic_cast")};
    // Each pass takes one link. For "a.b()" the first pass skips the parentheses and takes b, then
    // steps over the dot; the second takes a and finds no operator before it, which ends the walk.
    while (true) {
        SChainElement e;
        while (cur > 0 && isSpaceOrTab(s[cur - 1]))
            --cur;
        if (cur > 0 && s[cur - 1] == u')') {
            e.isCall = true;
            const int open = openParenOf(s, cur - 1);
            if (open < 0)
                break;
            // A parenthesised C cast: two opening parentheses with no identifier directly before
            // them. In "((Foo*)p)" open is 0 and close 6, so the text is the four characters from
            // offset 2, "Foo*". The cast settles the type, and its operand is not examined.
            if ((open == 0 || !isIdent(s[open - 1])) && open + 1 < s.size() && s[open + 1] == u'(') {
                const int close = closeParenOf(s, open + 1);
                const QString text = close > 0 ? s.mid(open + 2, close - open - 2) : QString();
                if (!text.isEmpty() && parseDeclarationText(text, t.type, t.templateArgument, t.isPointer)) {
                    t.exprName = text;
                    t.exprIsCall = false;
                    castType = true;
                    break;
                }
            } else if (open > 0 && s[open - 1] == u'>') {
                // The angle brackets are matched by depth so that a nested template argument stays
                // whole. In "static_cast<Foo*>(p)" the '<' is at 11 and open at 17, which leaves
                // the four characters "Foo*" as the target.
                int depth = 0;
                int i = open - 1;
                for (; i >= 0; --i) {
                    if (s[i] == u'>')
                        ++depth;
                    else if (s[i] == u'<' && --depth == 0)
                        break;
                }
                if (i < 0)
                    break;
                int w = i;
                while (w > 0 && isIdent(s[w - 1]))
                    --w;
                const QString target = s.mid(i + 1, open - 1 - i - 1);
                // Only the four named casts state their result type between the brackets; any
                // other name with template arguments ends the walk here.
                if (!kCasts.contains(s.mid(w, i - w)))
                    break;
                if (parseDeclarationText(target, t.type, t.templateArgument, t.isPointer)) {
                    t.exprName = target;
                    t.exprIsCall = false;
                    castType = true;
                }
                break;
            }
            // Call arguments do not affect the chain, so the walk goes on at the end of the
            // function's name, with blanks before the parenthesis allowed.
            cur = open;
            while (cur > 0 && isSpaceOrTab(s[cur - 1]))
                --cur;
        }
        int w = cur;
        while (w > 0 && isIdent(s[w - 1]))
            --w;
        // The test for an empty word must come first, since s[w] may lie one past the end of the
        // line when no name was found.
        if (w == cur || !isIdentStart(s[w]))
            break;
        e.name = s.mid(w, cur - w);
        // The walk runs from right to left, so inserting at the front leaves the leftmost name
        // first, the order in which the types must be resolved.
        chain.push_front(e);
        cur = w;
        int b = cur;
        while (b > 0 && isSpaceOrTab(s[b - 1]))
            --b;
        // cur is placed before the operator, so the next pass reads the owner of this name.
        // Anything else in front, "::" included, ends the chain.
        if (b > 0 && s[b - 1] == u'.')
            cur = b - 1;
        else if (b > 1 && s[b - 1] == u'>' && s[b - 2] == u'-')
            cur = b - 2;
        else
            break;
    }
    // No name was gathered: a cast alone is a full answer, and anything else cannot be resolved.
    if (chain.empty()) {
        if (!castType)
            return false;
        out = t;
        return true;
    }
    // A single name is looked for in the document's own declarations, as seen from pos.line, and
    // in the tags only when that finds nothing, so a local declaration wins over a tag of the same
    // name.
    if (!castType && chain.size() == 1) {
        const SChainElement &e = chain.front();
        t.exprName = e.name;
        t.exprIsCall = e.isCall;
        t.isPointer = e.castPointer;
        CSourceReader *r = nullptr;
        CSourceReader::openOnEngine(r, &engine, true);
        QString type, tmpl;
        quint8 kind = PointerNone;
        const bool found = findMembersForExpression(*r, e.name, pos.line, type, tmpl, kind, nullptr);
        CSourceReader::close(r);
        if (found) {
            t.type = type;
            t.templateArgument = tmpl;
            t.isPointer = kind != PointerNone;
            t.isIterator = isContainerIterator(type, tmpl, kind);
        } else if (!lookupInTags(tagsFiles, QString(), e.name, t)) {
            return false;
        }
    }
    // Without a cast, the first of several names is looked up without a class and the next in the
    // type just found: if a has type Foo, b of "a.b" is looked up in Foo. exprName moves along
    // with the type, so a warning names the link the type belongs to.
    for (size_t i = 0; i < chain.size(); ++i) {
        const QString cls = i == 0 && chain.size() > 1 ? QString() : t.type;
        if (i == 0 && chain.size() == 1)
            break;  // the single name is resolved above
        SExpressionType m = t;
        if (lookupInTags(tagsFiles, cls, chain[i].name, m)) {
            t = m;
            t.exprName = chain[i].name;
            t.exprIsCall = chain[i].isCall;
        }
    }
    out = t;
    return true;
}

bool memberOperatorMismatch(const SExpressionType &t, bool isArrow)
{
    // With no known type there is no ground for a warning.
    if (t.type.isEmpty())
        return false;
    // The name ending also catches iterator types that the declaration scan did not flag, such as
    // a typedef called "MapIterator".
    const bool iterator =
        t.isIterator
        || (t.type.size() >= 8
            && (t.type.endsWith(QStringLiteral("iterator")) || t.type.endsWith(QStringLiteral("Iterator"))));
    // An iterator takes both: "->" reaches the element, "." the iterator's
    // own members.
    if (iterator)
        return false;
    // Type Foo without a pointer is a mismatch for "->" and a match for "."; for a pointer it is
    // the reverse.
    return isArrow ? !t.isPointer : t.isPointer;
}

// Does the lookup on an engine of its own, built from the job's text. False means either that the
// type is unknown or that the operator fits; result is written in the second case as well, but
// left alone in the first.
bool runMemberLookup(const SMemberLookupJob &job, SExpressionType &result)
{
    CEngineOwner engine(job.text.constData(), int(job.text.size()), job.typeSettings);
    const CTagsSnapshotScope tags(&job.tags);
    SExpressionType t;
    // The file list is empty because the tags come from the job's snapshot, which the scope object
    // above holds in place until the function ends.
    if (!resolveExpressionType(engine.engine(), job.pos, QStringList(), t))
        return false;
    result = t;
    return memberOperatorMismatch(t, job.isArrow);
}

// isArrow is the operator that was typed; the text recommends the other one. It is meant for an
// expression that memberOperatorMismatch has reported.
QString memberOperatorWarningText(const SExpressionType &t, bool isArrow)
{
    // Name and parentheses go into one arg call, which replaces both places in a single pass, so a
    // percent sign in the expression text is not taken for a place marker.
    const QString call = t.exprIsCall ? QStringLiteral("()") : QString();
    if (isArrow)
        return QStringLiteral("警告： '%1%2' はポインターではないので \"->\" ではなく \".\" を使用してください。")
            .arg(t.exprName, call);
    return QStringLiteral("警告： '%1%2' はポインターなので \".\" ではなく \"->\" を使用してください。")
        .arg(t.exprName, call);
}

// Copies the lines from 1 to lastLine, cut to the document's length; a lastLine below 1 gives an
// empty text.
QString engineSnapshot(const CEngineLines &engine, int lastLine)
{
    QString text;
    const int last = std::min(lastLine, engine.lineCount());
    for (int l = 1; l <= last; ++l)
        text += engine.lineString(l);
    return text;
}

// ---------------------------------------------------------------------------
// The view's C++ steps

namespace {

// Without global settings the list is empty, which scopeCandidates takes as nothing to search. In
// a document without a path, relative names stay as they are.
QStringList tagsFilesOf(ICompletionView *view)
{
    QStringList files;
    if (const CGlobalValues *g = view->globals())
        tagsFileList(*g, files);
    // Relative names are found beside the document.
    const QString doc = view->documentPath();
    if (!doc.isEmpty())
        for (QString &f : files)
            if (QFileInfo(f.trimmed()).isRelative())
                f = QFileInfo(QFileInfo(doc).absoluteDir(), f.trimmed()).absoluteFilePath();
    return files;
}

}  // namespace

// operatorEnd lies just behind the operator, so stepping back one unit for "." or two for "->"
// gives the end of the expression to resolve. The result tells whether the candidate list holds
// anything at all, not just what was added here.
bool CCompletion::memberCandidates(const STextPos &operatorEnd, bool isDot, const STextPos &caret)
{
    const QString s = lineText(operatorEnd.line);
    STextPos before = operatorEnd;
    before.offset -= isDot ? 1 : 2;
    SExpressionType t;
    if (!resolveExpressionType(*m_view->engine(), before, tagsFilesOf(m_view), t))
        return false;
    (void)s;
    // "->" reaches through to the template argument: with type X and argument Foo it lists the
    // members of Foo, while "." lists those of X.
    const QString cls = !isDot && !t.templateArgument.isEmpty() ? t.templateArgument : t.type;
    QStringList list;
    addClassMembersFromTags(list, tagsFilesOf(m_view), cls, m_prefix);
    for (const QString &m : list)
        addCandidate(m, STextPos(-1, -1));
    if (m_prefix.isEmpty()) {
        m_wordStart = caret;
        m_wordStartKey = caret;
        m_caretAtCollection = caret;
        m_caretAtCollection.line = 0;
        m_lastInserted.clear();
        m_parenPos = STextPos();
    }
    return !m_candidates.empty();
}

// False only when there are no tags files; a scope without matching members still returns true.
bool CCompletion::scopeCandidates(const QString &scope, const QString &prefix)
{
    const QStringList files = tagsFilesOf(m_view);
    if (files.isEmpty())
        return false;
    QStringList list;
    addScopeMembersFromTags(list, files, scope, prefix);
    for (const QString &m : list)
        addCandidate(m, STextPos(-1, -1));
    return true;
}

// Recognises a constructor definition before the caret by reading the line from right to left: the
// colon, the parameter list, then name, "::" and the same name. All of it must stand on the
// caret's line.
bool CCompletion::constructorInitialisers(const STextPos &caret)
{
    const QString s = lineText(caret.line);
    int i = caret.offset;
    while (i > 0 && isSpaceOrTab(s[i - 1]))
        --i;
    if (i == 0 || s[i - 1] != u':')
        return false;
    --i;
    while (i > 0 && isSpaceOrTab(s[i - 1]))
        --i;
    if (i == 0 || s[i - 1] != u')')
        return false;
    const int open = openParenOf(s, i - 1);
    if (open < 0)
        return false;
    // Returns the word that ends at the given offset, blanks skipped, with "::" as a word of its
    // own. In "Foo::Foo(int a) :" open is 8; the calls give "Foo" starting at 5, "::" at 3 and
    // "Foo" at 0. A destructor fails because '~' yields an empty word.
    auto wordBefore = [&s](int at, int &start) {
        int e = at;
        while (e > 0 && isSpaceOrTab(s[e - 1]))
            --e;
        start = e;
        if (e >= 2 && s[e - 1] == u':' && s[e - 2] == u':') {
            start = e - 2;
            return QStringLiteral("::");
        }
        while (start > 0 && isIdent(s[start - 1]))
            --start;
        return s.mid(start, e - start);
    };
    int p = 0;
    const QString name = wordBefore(open, p);
    if (name.isEmpty() || !isIdentStart(name[0]))
        return false;
    int q = 0;
    if (wordBefore(p, q) != u"::")
        return false;
    int r = 0;
    if (wordBefore(q, r) != name)
        return false;
    QStringList members;
    addMemberVariablesFromTags(members, tagsFilesOf(m_view), name);
    // The first candidate is the whole list in one string, such as "m_a, m_b"; the single members
    // follow it.
    if (!members.isEmpty())
        addCandidate(members.join(QStringLiteral(", ")), STextPos(-1, -1));
    for (const QString &m : members)
        addCandidate(m, STextPos(-1, -1));
    m_prefix.clear();
    m_wordStart = caret;
    m_wordStartKey = caret;
    m_caretAtCollection = caret;
    m_caretAtCollection.line = 0;
    // True even without members, because the position was recognised as an initialiser list.
    return true;
}

// Walks up from the line above the caret to find out whether it stands directly in a class body. A
// class header or an access specifier answers yes; other text in the first column or the top of
// the document answers no. Indented and empty lines are passed over.
bool CCompletion::accessSpecifiers(const STextPos &caret)
{
    const CEngineLines *engine = m_view->engineLines();
    static const QStringList kEnd = {QStringLiteral("class"),
                                     QStringLiteral("struct"),
                                     QStringLiteral("public:"),
                                     QStringLiteral("protected:"),
                                     QStringLiteral("private:"),
                                     QStringLiteral("public slots:"),
                                     QStringLiteral("protected slots:"),
                                     QStringLiteral("private slots:")};
    bool found = false;
    for (int l = caret.line - 1; l >= 1;) {
        const QString s = lineOf(*engine, l);
        int f = 0;
        while (f < s.size() && isSpaceOrTab(s[f]))
            ++f;
        const QStringView rest = QStringView(s).mid(f);
        // These lines decide nothing, and they must be skipped before the first-column test below,
        // which would otherwise end the search at a brace on a line of its own.
        if (rest.startsWith(u'#') || rest.startsWith(QStringLiteral("//")) || rest.startsWith(u'{')) {
            --l;
            continue;
        }
        if (rest.startsWith(u'}')) {
            // The block's opening brace, then the line above it.
            int depth = 0;
            // 0 stands for not found, as lines count from 1; a nonzero value also ends the outer
            // loop.
            int target = 0;
            for (int k = l; k >= 1 && !target; --k) {
                const QString t = lineOf(*engine, k);
                // On the first line the count starts at the closing brace itself, so whatever
                // follows it, as in "} else {", is left out. The lines above are read from their
                // end.
                for (qsizetype i = (k == l ? f : t.size() - 1); i >= 0; --i) {
                    if (t[i] == u'}')
                        ++depth;
                    else if (t[i] == u'{' && --depth == 0) {
                        target = k;
                        break;
                    }
                }
            }
            if (!target || target == l)
                return false;
            // The line with the opening brace is skipped whole, so a header such as "void f() {"
            // is not tested.
            l = target - 1;
            continue;
        }
        bool end = false;
        for (const QString &k : kEnd)
            if (rest.startsWith(k)) {
                end = true;
                break;
            }
        if (end) {
            found = true;
            break;
        }
        if (!s.isEmpty() && !isSpaceOrTab(s[0]))
            return false;
        --l;
    }
    if (!found)
        return false;
    m_prefix.clear();
    // The list is written directly in this fixed order, without addCandidate.
    for (const char *k :
         {"public:", "protected:", "private:", "public slots:", "protected slots:", "private slots:", "signals:"})
        m_candidates.push_back(QString::fromLatin1(k));
    // The word starts in the first column rather than at the caret, so the range up to the caret
    // takes in the line's indentation.
    m_wordStart = STextPos(caret.line, 0);
    m_wordStartKey = m_wordStart;
    m_caretAtCollection = caret;
    m_lastInserted.clear();
    return true;
}

// Offers loop headers in two situations: in "for (v" the prefix is the container and the iterator
// is called itr; in "for (v it" the word before is the container and the prefix names the
// iterator.
void CCompletion::iteratorSnippets(const STextPos &caret)
{
    const QString s = lineText(caret.line);
    const int prefixStart = m_wordStart.offset;
    // Looks in the document first and then in the tags, and accepts only vector, list and deque.
    // The outputs may be written even when it returns false, so they are valid only after true.
    auto resolve = [&](const QString &name, QString &type, QString &tmpl, bool &ptr) {
        CSourceReader *r = nullptr;
        CSourceReader::openOnEngine(r, m_view->engine(), true);
        quint8 kind = PointerNone;
        bool ok = findMembersForExpression(*r, name, caret.line, type, tmpl, kind, nullptr);
        CSourceReader::close(r);
        if (!ok)
            ok = findTypeInTagsFiles(tagsFilesOf(m_view), QString(), name, type, tmpl, kind);
        ptr = kind != PointerNone;
        return ok && (type == u"vector" || type == u"list" || type == u"deque");
    };
    // "for (" directly before the container name being typed.
    auto forBefore = [&s](int at) {
        int b = at;
        while (b > 0 && isSpaceOrTab(s[b - 1]))
            --b;
        if (b == 0 || s[b - 1] != u'(')
            return false;
        --b;
        while (b > 0 && isSpaceOrTab(s[b - 1]))
            --b;
        // For "for (" and offset 5, b ends at 3 and the three characters before it are "for". The
        // last test rejects a longer identifier that merely ends in "for".
        return b >= 3 && s.mid(b - 3, 3) == u"for" && (b == 3 || !isIdent(s[b - 4]));
    };
    QString T, A;
    bool ptr = false;
    if (forBefore(prefixStart)) {
        const QString C = m_prefix;
        if (!resolve(C, T, A, ptr))
            return;
        const QString sep = ptr ? QStringLiteral("->") : QStringLiteral(".");
        // The forms begin after the "for (" already typed and bring the closing parenthesis along.
        // For a vector<int> v the last one gives "vector<int>::iterator itr = v.begin(); itr !=
        // v.end(); ++itr)".
        const char *forms[] = {
            "%1<%2>::const_reverse_iterator itr = %3%4rbegin(), iend = %3%4rend(); itr != iend; ++itr)",
            "%1<%2>::reverse_iterator itr = %3%4rbegin(); itr != %3%4rend(); ++itr)",
            "%1<%2>::const_iterator itr = %3%4begin(), iend = %3%4end(); itr != iend; ++itr)",
            "%1<%2>::iterator itr = %3%4begin(); itr != %3%4end(); ++itr)",
        };
        for (const char *f : forms)
            addCandidate(QString::fromLatin1(f).arg(T, A, C, sep), STextPos(-1, -1));
        return;
    }
    int e = prefixStart;
    while (e > 0 && isSpaceOrTab(s[e - 1]))
        --e;
    int b = e;
    while (b > 0 && isIdent(s[b - 1]))
        --b;
    if (b == e || !isIdentStart(s[b]) || !forBefore(b))
        return;
    const QString C = s.mid(b, e - b);
    if (!resolve(C, T, A, ptr))
        return;
    const QString I = m_prefix;
    const QString sep = ptr ? QStringLiteral("->") : QStringLiteral(".");
    // Set only once the container is resolved, so the flag tells that the candidates carry the
    // typed iterator name.
    m_namedIteratorSnippets = true;
    const QString cr = QStringLiteral("%1<%2>::const_reverse_iterator %3 = %4%5rbegin(), iend = %4%5rend(); %3 != "
                                      "iend; ++%3)")
                           .arg(T, A, I, C, sep);
    const QString r =
        QStringLiteral("%1<%2>::reverse_iterator %3 = %4%5rbegin(); %3 != %4%5rend(); ++%3)").arg(T, A, I, C, sep);
    const QString c = QStringLiteral("%1<%2>::const_iterator %3 = %4%5begin(), iend = %4%5end(); %3 != iend; ++%3)")
                          .arg(T, A, I, C, sep);
    const QString p = QStringLiteral("%1<%2>::iterator %3 = %4%5begin(); %3 != %4%5end(); ++%3)").arg(T, A, I, C, sep);
    // Same order as the unnamed forms: the constant reverse iterator first, the plain one last.
    for (const QString &x : {cr, r, c, p})
        addCandidate(x, STextPos(-1, -1));
}
