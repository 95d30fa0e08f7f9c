// The compiler: recursive descent over the current lexer into node stores.

#include "engine/appservices.h"
#include "script/scriptlexer.h"
#include "script/scriptrunner.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Turns script text into trees of numbered nodes in a single pass, resolving names as it meets
// them. After the global objects are set up, the statement methods call down through the operator
// levels to single terms, working from the lexer's current token with no tree walk afterwards. A
// node index of 0 stands for nothing to run and kErrorNode for a failure, which callers hand
// upward until the top-level chain picks up again. currentCode decides which store receives new
// nodes, while localScope and globalScope decide where names are declared and found; both
// currentCode and localScope are swapped while a function body is compiled.
const QString kNestingMessage = QStringLiteral("式または文のネストが深すぎます。");
const QString kStoreFullMessage = QStringLiteral("関数またはスクリプトが大きすぎます (ノード数の上限 65534)。");
// Tested only after a top-level statement has failed. Errors that let parsing go on, such as an
// undeclared name, also raise errorCount, so the total can pass 100 before compilation stops.
constexpr int kMaxCompileErrors = 100;
}  // namespace

bool CScriptRunner::enterParse()
{
    // Counts the level first and takes it back on refusal, so a failed call leaves the depth
    // unchanged and must not be paired with leaveParse.
    if (++m_parseDepth > kMaxParseDepth) {
        --m_parseDepth;
        // The flag keeps the callers that unwind from this depth from repeating the message. It
        // also makes the top-level chain stop instead of going on with the next statement.
        if (!m_depthReported) {
            m_depthReported = true;
            reportError(kNestingMessage);
        }
        return false;
    }
    return true;
}

// Holds one nesting level for the life of a parse method, so that every early return gives it
// back. The methods recurse on the C++ stack, and this limit keeps deeply nested script text from
// exhausting it. One pair of parentheses costs three levels: parseAssignment, parseConditional and
// parsePrimary each hold a guard.
class CParseDepthGuard {
public:
    explicit CParseDepthGuard(CScriptRunner *runner) : m_runner(runner), m_ok(runner->enterParse()) {}
    ~CParseDepthGuard()
    {
        // A refused level was already taken back by enterParse; leaving it again would make the
        // count too low.
        if (m_ok)
            m_runner->leaveParse();
    }
    bool ok() const { return m_ok; }

private:
    CScriptRunner *m_runner;
    bool m_ok;
};

// Creates a node in the store of the function or program being compiled. The children are indexes
// into the same store, or string indexes for some kinds.
uint16_t CScriptRunner::node(uint8_t kind, uint16_t line, uint16_t c1, uint16_t c2, uint16_t c3)
{
    // A failed child makes the parent fail without using up a node, so callers may pass results on
    // without testing them first.
    if (c1 == kErrorNode || c2 == kErrorNode || c3 == kErrorNode)
        return kErrorNode;
    const uint16_t n = currentCode->newNode(kind, line);
    if (n == kErrorNode) {
        // Once the store is full, later calls fail too; the flag limits this to one message and
        // ends the top-level chain.
        if (!m_storeFullReported) {
            m_storeFullReported = true;
            reportError(kStoreFullMessage);
        }
        return kErrorNode;
    }
    SScriptNode &nd = currentCode->node(n);
    nd.c1 = c1;
    nd.c2 = c2;
    nd.c3 = c3;
    return n;
}

uint16_t CScriptRunner::wrap(uint16_t expr, uint16_t line)
{
    if (expr == kErrorNode)
        return kErrorNode;
    return node(98, line, expr);
}

// Consumes the token when it matches. Otherwise it reports and leaves the token where it is, so
// the caller can fail and the top-level chain can go on from that point.
bool CScriptRunner::expect(int tokenCode, const char *text)
{
    if (lexer->token == tokenCode) {
        lexer->nextToken();
        return true;
    }
    reportError(QStringLiteral("'%1' expected.").arg(QLatin1String(text)));
    return false;
}

// Prints the message, the source line and a caret under the current position. It does not stop
// anything by itself: the caller decides whether to return kErrorNode or to go on parsing.
void CScriptRunner::reportError(const QString &message)
{
    QString out;
    // The heading with the script name appears above the first error only, which is why errorCount
    // is raised at the end and not before this test.
    if (errorCount == 0)
        out += QStringLiteral("\n■ '%1':\n\n").arg(scriptFileName);
    out += message;
    out += u'\n';
    const QString lineText = lexer ? lexer->currentLineText() : QString();
    int prefix = 0;
    if (!scriptFileName.isEmpty() && lexer) {
        const QString head = QStringLiteral("%1(%2): ").arg(lexer->fileName()).arg(lexer->errorLine());
        // The caret has to move right by the length of the file and line prefix. With the prefix
        // "a.zns(12): " of 11 characters and a caret column of 5, 16 spaces come before the caret.
        prefix = int(head.size());
        out += head + lineText + u'\n';
    } else {
        out += lineText + u'\n';
    }
    const int column = prefix + (lexer ? lexer->caretColumn() : 0);
    out += QString(column, u' ') + QStringLiteral("^\n");
    scriptOutput(out);
    ++errorCount;
}

// ---------------------------------------------------------------------------

void CScriptRunner::compileProgram(CScriptLexer *lex)
{
    lexer = lex;
    errorCount = 0;
    // The tables and the members __argv and __range must be in place before the first statement is
    // parsed, because parseName looks names up during compilation and reports those it cannot
    // find.
    registerScriptTables();
    // __argv: the script's full path first, the other words unchanged.
    QStringList &args = scriptArgumentList();
    if (!args.isEmpty()) {
        CScriptValue argv;
        QString first = args.first();
        const QString dir = appServices().globalString(QStringLiteral("zunoScriptDir"), QString());
        // A relative script name is completed from the script folder, and one without a suffix
        // gets .zns. With the folder /s, "tool" becomes /s/tool.zns, while "tool.txt" becomes
        // /s/tool.txt.
        if (QFileInfo(first).isRelative() && !dir.isEmpty())
            first = QDir(dir).absoluteFilePath(first);
        if (QFileInfo(first).suffix().isEmpty())
            first += QStringLiteral(".zns");
        argv.push(CScriptValue(first));
        for (int k = 1; k < args.size(); ++k)
            argv.push(CScriptValue(args.at(k)));
        globalObject.setMember(QStringLiteral("__argv"), argv);
    } else {
        // Without arguments the member still exists with an empty value, so a script that mentions
        // __argv compiles either way.
        globalObject.setMember(QStringLiteral("__argv"), CScriptValue());
    }
    CScriptValue range;
    range.setMember(QStringLiteral("from"), CScriptValue(rangeFrom));
    range.setMember(QStringLiteral("to"), CScriptValue(rangeTo));
    globalObject.setMember(QStringLiteral("__range"), range);

    // A null localScope means top-level code: parseVar then declares in globalScope, and parseName
    // skips the search for locals.
    localScope = nullptr;
    globalScope = &globalObject;
    classTable.clear();
    currentCode = &topLevel->code;
    // Failed top-level statements are left out and the others are still chained, so a usable root
    // does not mean success; errorCount tells whether anything went wrong. The end token passed
    // here has no effect, since a top-level chain does not test it.
    topLevel->root = chainStatements(lexer->token, TK_ERROR, true);
    // The chain itself fails when its sequence nodes no longer fit; root 0 then stands for an
    // empty program.
    if (topLevel->root == kErrorNode)
        topLevel->root = 0;
    lexer = nullptr;
}

// Statements until the end token (or, with stopAtEnd, the end of the text),
// chained by sequence nodes. An error inside a block or body ends it.
uint16_t CScriptRunner::chainStatements(uint16_t, uint16_t endToken, bool topLevelChain)
{
    std::vector<std::pair<uint16_t, uint16_t>> statements;  // node, line
    for (;;) {
        const uint8_t t = lexer->token;
        // The end of the text ends a block as well. The caller's expect then finds no closing
        // brace and reports it, so an unclosed block cannot loop here.
        if (t == TK_NONE || t == TK_ERROR)
            break;
        if (!topLevelChain && t == endToken)
            break;
        // Taken before parsing, because afterwards the lexer already stands on the next statement.
        const uint16_t line = uint16_t(lexer->nodeLine());
        const int before = lexer->tokenCount;
        const uint16_t s = parseStatement();
        if (s == kErrorNode) {
            if (!topLevelChain)
                return kErrorNode;
            if (errorCount >= kMaxCompileErrors || m_storeFullReported || m_depthReported)
                break;  // a limit ends the compilation
            // A statement can fail without consuming its token: a stray ")" is reported by
            // parsePrimary and stays current. Without this step the same token would be parsed and
            // reported again and again.
            if (lexer->tokenCount == before)
                lexer->nextToken();  // go on from the next token
            continue;
        }
        // Empty statements, function and class definitions and variables without an initializer
        // yield 0 and leave nothing to run.
        if (s != 0)
            statements.emplace_back(s, line);
    }
    if (statements.empty())
        return 0;
    // A lone statement is returned as it is, so callers must not expect a sequence node; an empty
    // chain gives 0.
    if (statements.size() == 1)
        return statements.front().first;
    // Built from the back, because each sequence node needs the index of its successor. Statements
    // a, b, c become 10(a, 10(b, 10(c, 0))). The loop keeps long scripts from using up parse
    // depth, since only nested statements recurse.
    uint16_t next = 0;
    for (auto it = statements.rbegin(); it != statements.rend(); ++it) {
        next = node(10, it->second, it->first, next);
        if (next == kErrorNode)
            return kErrorNode;
    }
    return next;
}

// Picks the statement form by its first token. The result is a node, 0 when the statement leaves
// nothing to run, or kErrorNode.
uint16_t CScriptRunner::parseStatement()
{
    CParseDepthGuard guard(this);
    if (!guard.ok())
        return kErrorNode;
    const uint16_t line = uint16_t(lexer->nodeLine());
    switch (lexer->token) {
    // A brace at the start of a statement opens a block; the brace that builds a value is reached
    // only through parsePrimary, inside an expression.
    case TK_LBRACE:
        return parseBlock();
    case TK_SEMICOLON:
        lexer->nextToken();
        return 0;
    case KW_BREAK:
    case KW_CONTINUE: {
        // The token code doubles as the node kind, 201 or 202, and must be saved before the lexer
        // moves on.
        const uint8_t kind = lexer->token;
        lexer->nextToken();
        if (!expect(TK_SEMICOLON, ";"))
            return kErrorNode;
        return node(kind, line);
    }
    case KW_FOR:
        return parseFor();
    case KW_FUNCTION:
        // A function definition takes effect while compiling, by setting a member of globalScope,
        // even when it stands inside a block or another function.
        return parseFunction(nullptr) ? 0 : kErrorNode;
    case KW_IF:
        return parseIf();
    case KW_RETURN:
        return parseReturn();
    case KW_VAR: {
        const uint16_t n = parseVar(true);
        if (n == kErrorNode)
            return kErrorNode;
        if (!expect(TK_SEMICOLON, ";"))
            return kErrorNode;
        return n;
    }
    case KW_WHILE:
        return parseWhile();
    case KW_STOP:
        return parseStop();
    case KW_CLASS:
        return parseClass() ? 0 : kErrorNode;
    default: {
        const uint16_t e = parseExpression();
        if (e == kErrorNode)
            return kErrorNode;
        if (!expect(TK_SEMICOLON, ";"))
            return kErrorNode;
        return e;
    }
    }
}

// Braces group statements but open no scope: a variable declared inside belongs to the surrounding
// function or to the globals. An empty block gives 0.
uint16_t CScriptRunner::parseBlock()
{
    lexer->nextToken();  // {
    const uint16_t body = chainStatements(0, TK_RBRACE, false);
    if (body == kErrorNode)
        return kErrorNode;
    if (!expect(TK_RBRACE, "}"))
        return kErrorNode;
    return body;
}

uint16_t CScriptRunner::parseExpression()
{
    const uint16_t line = uint16_t(lexer->nodeLine());
    return wrap(parseExpressionList(nullptr), line);
}

// Shared by if and while; the current token must be the keyword itself, which is skipped without a
// test.
uint16_t CScriptRunner::parseKeywordCondition()
{
    lexer->nextToken();
    if (!expect(TK_LPAREN, "("))
        return kErrorNode;
    const uint16_t cond = parseExpression();
    if (cond == kErrorNode || !expect(TK_RPAREN, ")"))
        return kErrorNode;
    return cond;
}

uint16_t CScriptRunner::parseIf()
{
    const uint16_t line = uint16_t(lexer->nodeLine());
    const uint16_t cond = parseKeywordCondition();
    if (cond == kErrorNode)
        return kErrorNode;
    const uint16_t then = parseStatement();
    if (then == kErrorNode)
        return kErrorNode;
    uint16_t otherwise = 0;
    // The innermost parseIf still running sees the else first, so an else belongs to the nearest
    // if. Without one the third child stays 0.
    if (lexer->token == KW_ELSE) {
        lexer->nextToken();
        otherwise = parseStatement();
        if (otherwise == kErrorNode)
            return kErrorNode;
    }
    return node(206, line, cond, then, otherwise);
}

uint16_t CScriptRunner::parseWhile()
{
    const uint16_t line = uint16_t(lexer->nodeLine());
    const uint16_t cond = parseKeywordCondition();
    if (cond == kErrorNode)
        return kErrorNode;
    const uint16_t body = parseStatement();
    if (body == kErrorNode)
        return kErrorNode;
    return node(212, line, cond, body);
}

// Handles both the counting loop and for in. Which one it is shows only after the first clause has
// been parsed, when the token is either "in" or a semicolon.
uint16_t CScriptRunner::parseFor()
{
    const uint16_t line = uint16_t(lexer->nodeLine());
    lexer->nextToken();
    if (!expect(TK_LPAREN, "("))
        return kErrorNode;
    uint16_t init = 0;
    bool initWasVar = false;
    uint16_t loopVariable = 0;
    if (lexer->token == KW_VAR) {
        initWasVar = true;
        init = parseVar(false);
    } else if (lexer->token != TK_SEMICOLON) {
        const uint16_t initLine = uint16_t(lexer->nodeLine());
        // The bare expression is kept beside the wrapped one because for in stores its target
        // without the line node, while the counting loop uses the wrapped form.
        loopVariable = parseExpressionList(nullptr);
        init = wrap(loopVariable, initLine);
    }
    if (init == kErrorNode)
        return kErrorNode;
    if (lexer->token == KW_IN) {
        if (initWasVar) {
            reportError(QStringLiteral("for in 内では変数宣言はできません。"));
            return kErrorNode;
        }
        lexer->nextToken();
        const uint16_t collection = parseExpressionList(nullptr);
        if (collection == kErrorNode || !expect(TK_RPAREN, ")"))
            return kErrorNode;
        const uint16_t body = parseStatement();
        if (body == kErrorNode)
            return kErrorNode;
        return node(11, line, loopVariable, collection, body);
    }
    if (!expect(TK_SEMICOLON, ";"))
        return kErrorNode;
    // Each omitted clause stays 0, so "for (;;)" gives a loop with no start, condition or step.
    uint16_t cond = 0;
    if (lexer->token != TK_SEMICOLON) {
        cond = parseExpression();
        if (cond == kErrorNode)
            return kErrorNode;
    }
    if (!expect(TK_SEMICOLON, ";"))
        return kErrorNode;
    uint16_t step = 0;
    if (lexer->token != TK_RPAREN) {
        step = parseExpression();
        if (step == kErrorNode)
            return kErrorNode;
    }
    if (!expect(TK_RPAREN, ")"))
        return kErrorNode;
    const uint16_t body = parseStatement();
    if (body == kErrorNode)
        return kErrorNode;
    // The loop has four parts but a node holds three children, so a plain node of kind 0 carries
    // condition, step and body. "for (i = 0; i < 3; i++) f();" becomes 204(init, 0(cond, step,
    // body)). If this node fails, the next call passes the failure on.
    const uint16_t clauses = node(0, 0, cond, step, body);
    return node(204, line, init, clauses);
}

uint16_t CScriptRunner::parseReturn()
{
    const uint16_t line = uint16_t(lexer->nodeLine());
    lexer->nextToken();
    if (lexer->token == TK_SEMICOLON) {
        lexer->nextToken();
        return node(209, line);
    }
    const uint16_t value = parseExpression();
    if (value == kErrorNode || !expect(TK_SEMICOLON, ";"))
        return kErrorNode;
    return node(209, line, value);
}

// Accepts "stop;", "stop();" and "stop(expression);". The first two both leave the child 0.
uint16_t CScriptRunner::parseStop()
{
    const uint16_t line = uint16_t(lexer->nodeLine());
    lexer->nextToken();
    uint16_t cond = 0;
    if (lexer->token == TK_LPAREN) {
        lexer->nextToken();
        if (lexer->token != TK_RPAREN) {
            cond = parseExpression();
            if (cond == kErrorNode)
                return kErrorNode;
        }
        if (!expect(TK_RPAREN, ")"))
            return kErrorNode;
    }
    if (!expect(TK_SEMICOLON, ";"))
        return kErrorNode;
    return node(214, line, cond);
}

// Declares the variables during compilation and returns only their assignments. "var a;" gives 0,
// while "var a = 1, b = 2, c = 3;" gives 9(9(a = 1, b = 2), c = 3). The caller checks the closing
// semicolon, because a for clause uses this method too.
uint16_t CScriptRunner::parseVar(bool)
{
    lexer->nextToken();  // var
    if (lexer->token != TK_NAME) {
        reportError(QStringLiteral("変数名が指定されていません。"));
        return kErrorNode;
    }
    uint16_t chain = 0;
    for (;;) {
        if (lexer->token != TK_NAME) {
            reportError(QStringLiteral("変数名が指定されていません。"));
            return kErrorNode;
        }
        const QString name = lexer->tokenText;
        const uint16_t line = uint16_t(lexer->nodeLine());
        CScriptObject *scope = localScope ? localScope : globalScope;
        // A repeated name is reported but parsing goes on. Its initializer is still read, to keep
        // the lexer in step and find further errors, and is then dropped because index was never
        // set.
        bool duplicate = scope->indexOf(name) >= 0;
        int index = -1;
        if (duplicate)
            reportError(QStringLiteral("'%1' は既に宣言されています。").arg(name));
        else
            scope->declare(name, CScriptValue(), index);
        lexer->nextToken();
        if (lexer->token == TK_ASSIGN) {
            lexer->nextToken();
            // Level 0 leaves the comma for the next variable. A conditional or an assignment used
            // as initializer has to stand in parentheses. The name is already declared here, so
            // the initializer can refer to it.
            const uint16_t init = parseBinary(0);
            if (init == kErrorNode)
                return kErrorNode;
            if (!duplicate) {
                const uint16_t var = node(7, line);
                if (var == kErrorNode)
                    return kErrorNode;
                currentCode->node(var).imm = index;
                // A null ptr marks the index as one into the function's locals; otherwise ptr
                // names the object that holds the variable. parseName uses the same convention.
                currentCode->node(var).ptr = localScope ? nullptr : globalScope;
                const uint16_t assign = node(135, line, var, init);
                chain = chain ? node(9, line, chain, assign) : assign;
                if (chain == kErrorNode)
                    return kErrorNode;
            }
        }
        if (lexer->token != TK_COMMA)
            break;
        lexer->nextToken();
    }
    return chain;
}

// Compiles a function into its own node store and registers it in the given member table, or in
// globalScope when that is null. The caller gets only success or failure, as there is nothing to
// run at the place of definition.
bool CScriptRunner::parseFunction(CScriptObject *memberTable)
{
    lexer->nextToken();  // function
    if (lexer->token != TK_NAME) {
        reportError(QStringLiteral("'%1' expected.").arg(QStringLiteral("(")));
        return false;
    }
    const QString name = lexer->tokenText;
    const bool wasInFunction = lexer->inFunction;
    // While this is set, nodeLine gives real lines even inside an included file, where it
    // otherwise gives 0. The function keeps its own file name to go with them.
    lexer->inFunction = true;
    // Puts the old flag back on every return path; a nested function thus leaves it set for the
    // function around it.
    struct Restore {
        CScriptLexer *lexer;
        bool was;
        ~Restore() { lexer->inFunction = was; }
    } restore{lexer, wasInFunction};
    lexer->nextToken();
    CScriptFunction *function = new CScriptFunction(this, lexer->fileName());
    CScriptValue value;
    value.setTagged(ST_FUNCTION, function);  // takes the first count
    keepFunction(function);
    // Registered before the body is parsed, so that the function can call itself by name.
    if (memberTable)
        memberTable->setMember(name, value);
    else
        globalScope->setMember(name, value);
    if (!expect(TK_LPAREN, "("))
        return false;
    lexer->dollarAllowed = false;
    while (lexer->token == TK_NAME) {
        const QString param = lexer->tokenText;
        // Parameters enter locals ahead of the variables of the body, in written order. A repeated
        // name is reported and the first one stays.
        if (function->locals.indexOf(param) >= 0)
            reportError(QStringLiteral("'%1' が２重定義です。").arg(param));
        else
            function->locals.setMember(param, CScriptValue());
        lexer->nextToken();
        if (lexer->token != TK_COMMA)
            break;
        lexer->nextToken();
    }
    lexer->dollarAllowed = true;
    if (!expect(TK_RPAREN, ")"))
        return false;
    // "function f(a);" only announces the name, so that earlier code can refer to a function whose
    // body comes later.
    if (lexer->token == TK_SEMICOLON) {
        lexer->nextToken();
        return true;
    }
    if (!expect(TK_LBRACE, "{"))
        return false;
    // The body gets its own nodes and names. parseName searches just this one local scope and then
    // the globals, so a nested function does not see the locals of the function around it.
    CScriptCode *savedCode = currentCode;
    CScriptObject *savedScope = localScope;
    currentCode = &function->code;
    localScope = &function->locals;
    const uint16_t body = chainStatements(0, TK_RBRACE, false);
    // Restored before the result is tested; otherwise a failed body would leave later statements
    // writing into this function's store and scope.
    currentCode = savedCode;
    localScope = savedScope;
    if (body == kErrorNode)
        return false;
    function->root = body;
    return expect(TK_RBRACE, "}");
}

// Enters the class in classTable and collects its methods through parseFunction, which puts them
// into the class's member table instead of globalScope.
bool CScriptRunner::parseClass()
{
    lexer->nextToken();  // class
    if (lexer->token != TK_NAME) {
        reportError(QStringLiteral("term expected."));
        return false;
    }
    const QString name = lexer->tokenText;
    CScriptClass *cls = new CScriptClass(this, name);
    CScriptValue value;
    value.setTagged(ST_CLASS, cls);
    classTable.setMember(name, value);
    lexer->nextToken();
    if (lexer->token == KW_EXTENDS) {
        lexer->nextToken();
        const QString base = lexer->token == TK_NAME ? lexer->tokenText : QString();
        // The base must already be in classTable. An unknown one is reported and baseName left
        // unset, but the body is still parsed so its errors show up too.
        const CScriptValue *b = classTable.memberPtr(base);
        if (b && b->tag == ST_CLASS)
            cls->baseName = base;
        else
            reportError(QStringLiteral("クラス '%1' は定義されていません。").arg(base));
        lexer->nextToken();
    }
    if (!expect(TK_LBRACE, "{"))
        return false;
    for (;;) {
        const uint8_t t = lexer->token;
        if (t == TK_RBRACE)
            break;
        if (t == KW_VAR) {
            if (parseVar(false) == kErrorNode || !expect(TK_SEMICOLON, ";"))
                return false;
        } else if (t == KW_FUNCTION) {
            if (!parseFunction(&cls->members))
                return false;
        } else if (t == TK_SEMICOLON) {
            lexer->nextToken();
        } else {
            // The end of the text lands here as well, so a class without its closing brace ends
            // with a message and not with an endless loop.
            reportError(QStringLiteral("'%1' expected.").arg(QStringLiteral("}")));
            return false;
        }
    }
    lexer->nextToken();
    if (lexer->token == TK_SEMICOLON)
        lexer->nextToken();
    return true;
}

// ---------------------------------------------------------------------------
// Expressions

uint16_t CScriptRunner::parseExpressionList(QStringList *names)
{
    uint16_t list = 0;
    for (;;) {
        // Labels are accepted only when the caller passes a list to collect them, as array values
        // do; the label goes to names and not into the tree.
        if (names && lexer->isLabel()) {
            names->append(lexer->tokenText);
            lexer->nextToken();  // name
            lexer->nextToken();  // :
        }
        const uint16_t item = parseAssignment();
        if (item == kErrorNode)
            return kErrorNode;
        list = list ? node(147, 0, list, item) : item;
        if (list == kErrorNode)
            return kErrorNode;
        if (lexer->token != TK_COMMA)
            return list;
        lexer->nextToken();
    }
}

uint16_t CScriptRunner::parseAssignment()
{
    CParseDepthGuard guard(this);
    if (!guard.ok())
        return kErrorNode;
    const uint16_t target = parseConditional();
    if (target == kErrorNode)
        return kErrorNode;
    const uint8_t t = lexer->token;
    // Relies on the assignment tokens being consecutive, 135 to 146, and on each token code
    // serving as the node kind.
    if (t >= TK_ASSIGN && t <= TK_OR_ASSIGN) {
        lexer->nextToken();
        // Recursing for the right side groups from the right: a = b = 3 becomes 135(a, 135(b, 3)).
        const uint16_t value = parseAssignment();
        if (value == kErrorNode)
            return kErrorNode;
        return node(t, 0, target, value);
    }
    return target;
}

uint16_t CScriptRunner::parseConditional()
{
    CParseDepthGuard guard(this);
    if (!guard.ok())
        return kErrorNode;
    const uint16_t cond = parseBinary(0);
    if (cond == kErrorNode || lexer->token != TK_QUESTION)
        return cond;
    lexer->nextToken();
    // Both branches are conditionals, so a ? b : c ? d : e becomes 133(a, b, 133(c, d, e)), and an
    // assignment in a branch needs parentheses.
    const uint16_t a = parseConditional();
    if (a == kErrorNode || !expect(TK_COLON, ":"))
        return kErrorNode;
    const uint16_t b = parseConditional();
    if (b == kErrorNode)
        return kErrorNode;
    return node(133, 0, cond, a, b);
}

namespace {
// Operators of each two-operand level, loosest first.
bool levelHas(int level, uint8_t t)
{
    // The level numbers are tied to parseBinary, which starts at 0 and hands over to parseUnary
    // above 9; a new level needs both places changed.
    switch (level) {
    case 0:
        return t == TK_OROR;
    case 1:
        return t == TK_ANDAND;
    case 2:
        return t == TK_BAR;
    case 3:
        return t == TK_CARET;
    case 4:
        return t == TK_AMP;
    case 5:
        return t == TK_EQ || t == TK_NE || t == TK_MATCH;
    case 6:
        return t == TK_LT || t == TK_LE || t == TK_GT || t == TK_GE;
    case 7:
        return t == TK_SHL || t == TK_SHR || t == TK_USHR;
    case 8:
        return t == TK_PLUS || t == TK_MINUS;
    case 9:
        return t == TK_STAR || t == TK_SLASH || t == TK_PERCENT;
    default:
        return false;
    }
}
}  // namespace

// Each level first parses everything that binds tighter, then joins operands with its own
// operators. In a + b * c, level 8 takes a, and its right operand comes from level 9, which has
// already joined b * c.
uint16_t CScriptRunner::parseBinary(int level)
{
    if (level > 9)
        return parseUnary();
    uint16_t left = parseBinary(level + 1);
    if (left == kErrorNode)
        return kErrorNode;
    // This level recurses instead of looping, so a || b || c becomes 132(a, 132(b, c)). The
    // recursion bypasses the guards of the other methods and therefore needs its own.
    if (level == 0) {
        if (lexer->token != TK_OROR)
            return left;
        lexer->nextToken();
        CParseDepthGuard guard(this);
        if (!guard.ok())
            return kErrorNode;
        const uint16_t right = parseBinary(0);
        if (right == kErrorNode)
            return kErrorNode;
        return node(132, 0, left, right);
    }
    // The loop groups from the left: 10 - 3 - 2 becomes 113(113(10, 3), 2), which is 5 and not 9.
    while (levelHas(level, lexer->token)) {
        uint8_t kind = lexer->token;
        // Binary plus and minus get kinds of their own, since 112 as a node kind already means the
        // prefix minus built in parseUnary.
        if (kind == TK_PLUS)
            kind = 115;
        else if (kind == TK_MINUS)
            kind = 113;
        lexer->nextToken();
        const uint16_t right = parseBinary(level + 1);
        if (right == kErrorNode)
            return kErrorNode;
        left = node(kind, 0, left, right);
        if (left == kErrorNode)
            return kErrorNode;
    }
    return left;
}

uint16_t CScriptRunner::parseUnary()
{
    // Prefixes are gathered in a loop, so the depth guard does not count them; the size test
    // applies the same limit by hand, as each prefix adds a level to the tree.
    std::vector<uint8_t> prefixes;
    for (;;) {
        const uint8_t t = lexer->token;
        if (t == TK_NOT || t == TK_TILDE || t == TK_INC || t == TK_DEC || t == TK_MINUS) {
            if (prefixes.size() >= size_t(kMaxParseDepth)) {
                if (!m_depthReported) {
                    m_depthReported = true;
                    reportError(kNestingMessage);
                }
                return kErrorNode;
            }
            prefixes.push_back(t);
        } else if (t != TK_PLUS) {
            // A prefix plus is skipped without leaving a node, so +x compiles to the same as x.
            break;
        }
        lexer->nextToken();
    }
    uint16_t operand = parsePostfix();
    // Applied from the operand outwards: -!x becomes 112(106(x)). Postfix operators were taken
    // first, so -a++ becomes 112(109(a)).
    for (auto it = prefixes.rbegin(); it != prefixes.rend() && operand != kErrorNode; ++it)
        operand = node(*it, 0, operand);
    return operand;
}

// Attaches calls, indexes, postfix steps and members from left to right, each taking the result so
// far as its first child: a.b(1) becomes 205(149(a, "b"), args). The line is taken at the start of
// the whole term, so a call split over several lines is counted at its beginning.
uint16_t CScriptRunner::parsePostfix()
{
    const uint16_t line = uint16_t(lexer->nodeLine());
    uint16_t e = parsePrimary();
    while (e != kErrorNode) {
        const uint8_t t = lexer->token;
        if (t == TK_LPAREN) {
            lexer->nextToken();
            // 0 stands for a call without arguments.
            uint16_t args = 0;
            if (lexer->token != TK_RPAREN) {
                const uint16_t argLine = uint16_t(lexer->nodeLine());
                args = wrap(parseExpressionList(nullptr), argLine);
                if (args == kErrorNode)
                    return kErrorNode;
            }
            if (!expect(TK_RPAREN, ")"))
                return kErrorNode;
            e = node(205, line, e, args);
        } else if (t == TK_LBRACKET) {
            lexer->nextToken();
            const uint16_t index = parseExpression();
            if (index == kErrorNode || !expect(TK_RBRACKET, "]"))
                return kErrorNode;
            e = node(104, 0, e, index);
        } else if (t == TK_INC || t == TK_DEC) {
            lexer->nextToken();
            e = node(t == TK_INC ? 109 : 111, 0, e);
        } else if (t == TK_DOT) {
            lexer->nextToken();
            // Only a name token is accepted here, so a keyword cannot serve as a member name after
            // a dot.
            if (lexer->token != TK_NAME) {
                reportError(QStringLiteral("property name expected.\n"));
                return kErrorNode;
            }
            // The second child of a member node is a string index and not a node.
            const uint16_t name = currentCode->newString(lexer->tokenText);
            lexer->nextToken();
            if (name == kErrorNode)
                return node(0, 0, kErrorNode);
            e = node(149, 0, e, name);
        } else {
            break;
        }
    }
    return e;
}

// Binds a name to its place during compilation: first the locals, then the globals, the built-in
// symbols and finally the extensions. The first match wins, so a local hides a global and a script
// global hides a built-in. Nodes keep index and scope pointer, not the name, so the scope object
// must outlive the code and its members must keep their positions.
uint16_t CScriptRunner::parseName(const QString &name)
{
    if (localScope) {
        const int index = localScope->indexOf(name);
        if (index >= 0) {
            const uint16_t n = node(7, 0);
            if (n != kErrorNode) {
                currentCode->node(n).imm = index;
                currentCode->node(n).ptr = nullptr;
            }
            return n;
        }
    }
    CScriptObject *scopes[2] = {globalScope, &scriptBuiltinSymbols()};
    for (CScriptObject *scope : scopes) {
        const int index = scope->indexOf(name);
        if (index >= 0) {
            const uint16_t n = node(7, 0);
            if (n != kErrorNode) {
                currentCode->node(n).imm = index;
                currentCode->node(n).ptr = scope;
            }
            return n;
        }
    }
    int library = 0;
    void *address = nullptr;
    if (IScriptExtensions *ext = scriptExtensions(); ext && ext->lookup(name, library, address)) {
        const uint16_t n = node(199, 0);
        if (n != kErrorNode) {
            currentCode->node(n).imm = library;
            currentCode->node(n).ptr = address;
        }
        return n;
    }
    reportError(QStringLiteral("'%1' は宣言されていません。").arg(name));
    // An ordinary node is returned in place of kErrorNode, so the rest of the statement is still
    // parsed and its errors are found as well; reportError has already counted this one.
    return node(4, 0);
}

uint16_t CScriptRunner::parsePrimary()
{
    CParseDepthGuard guard(this);
    if (!guard.ok())
        return kErrorNode;
    const uint16_t line = uint16_t(lexer->nodeLine());
    switch (lexer->token) {
    case TK_INT: {
        const uint16_t n = node(1, 0);
        // The value must be copied before nextToken, which replaces what the lexer holds for the
        // current token.
        if (n != kErrorNode)
            currentCode->node(n).imm = lexer->intValue;
        lexer->nextToken();
        return n;
    }
    case TK_REAL: {
        const uint16_t n = node(2, 0);
        if (n != kErrorNode)
            currentCode->node(n).real = lexer->realValue;
        lexer->nextToken();
        return n;
    }
    case TK_STRING: {
        const uint16_t s = currentCode->newString(lexer->tokenText);
        lexer->nextToken();
        if (s == kErrorNode)
            return node(0, 0, kErrorNode);
        return node(3, 0, s);
    }
    case TK_NAME: {
        const QString name = lexer->tokenText;
        lexer->nextToken();
        return parseName(name);
    }
    case TK_DOLLAR: {
        CScriptObject &table = scriptDollarTable();
        // The lexer declares a $-variable when it reads one, so the lookup needs no case for an
        // undeclared name.
        const int index = table.indexOf(lexer->tokenText);
        lexer->nextToken();
        const uint16_t n = node(7, 0);
        if (n != kErrorNode) {
            currentCode->node(n).imm = index;
            currentCode->node(n).ptr = &table;
        }
        return n;
    }
    case TK_LPAREN: {
        lexer->nextToken();
        // Parentheses take a full comma list, and the wrapping node keeps the line of the opening
        // one.
        const uint16_t e = wrap(parseExpressionList(nullptr), line);
        if (e == kErrorNode || !expect(TK_RPAREN, ")"))
            return kErrorNode;
        return e;
    }
    // Three spellings build the same kind of node and differ only in the closing token. {a: 1, b:
    // 2} yields the names a and b and the elements 147(1, 2).
    case TK_LBRACE:
    case TK_LBRACKET:
    case KW_ARRAY: {
        uint8_t close;
        const char *closeText;
        if (lexer->token == KW_ARRAY) {
            lexer->nextToken();
            if (!expect(TK_LPAREN, "("))
                return kErrorNode;
            close = TK_RPAREN;
            closeText = ")";
        } else {
            close = lexer->token == TK_LBRACE ? TK_RBRACE : TK_RBRACKET;
            closeText = close == TK_RBRACE ? "}" : "]";
            lexer->nextToken();
        }
        QStringList names;
        uint16_t elements = 0;
        if (lexer->token != close) {
            elements = parseExpressionList(&names);
            if (elements == kErrorNode)
                return kErrorNode;
        }
        if (!expect(close, closeText))
            return kErrorNode;
        // 0xFFFF marks a value without labels; otherwise this is the position in memberNameLists.
        uint16_t namesIndex = 0xFFFF;
        if (!names.isEmpty()) {
            namesIndex = uint16_t(memberNameLists.size());
            memberNameLists.push_back(names);
        }
        const uint16_t n = node(200, 0, 0, elements);
        // Set after the node exists, because node() compares its children with kErrorNode and this
        // is a list position, not a child.
        if (n != kErrorNode)
            currentCode->node(n).c1 = namesIndex;
        return n;
    }
    // Where a term is expected a slash cannot be division, so the lexer is told to read on as a
    // regular expression. The token /= counts too, for a pattern that begins with an equals sign.
    case TK_SLASH:
    case TK_DIV_ASSIGN: {
        if (!lexer->readRegexpLiteral()) {
            reportError(QStringLiteral("illegal regexp."));
            return kErrorNode;
        }
        const uint16_t pattern = currentCode->newString(lexer->tokenText);
        const uint16_t flags = currentCode->newString(lexer->regexpFlags);
        return node(13, 0, pattern, flags);
    }
    case KW_NEW: {
        lexer->nextToken();
        // The class name is only stored as a string and not looked up here, so a class defined
        // further down can be used. The argument list is optional: "new A" and "new A()" both
        // leave args 0.
        const uint16_t name = currentCode->newString(lexer->tokenText);
        if (lexer->token != TK_ERROR && lexer->token != TK_NONE)
            lexer->nextToken();
        uint16_t args = 0;
        if (lexer->token == TK_LPAREN) {
            lexer->nextToken();
            if (lexer->token != TK_RPAREN) {
                const uint16_t argLine = uint16_t(lexer->nodeLine());
                args = wrap(parseExpressionList(nullptr), argLine);
                if (args == kErrorNode)
                    return kErrorNode;
            }
            if (!expect(TK_RPAREN, ")"))
                return kErrorNode;
        }
        return node(208, 0, name, args);
    }
    case KW_THIS:
        lexer->nextToken();
        return node(210, 0);
    default:
        // The token stays unread; at top level chainStatements steps over it if the statement
        // consumed nothing else.
        reportError(QStringLiteral("term expected."));
        return kErrorNode;
    }
}
