// The application's tag jumps: the tags lookups and the tag jump from a
// line, which open documents and move views through the application's
// ITagDocuments for the decisions of search/tags and outline/tagjump.

#include "outline/ui/tagjumper.h"

#include "document/docui.h"
#include "document/zndoc.h"
#include "edit/vistate.h"
#include "engine/enginelines.h"
#include "engine/pathutil.h"
#include "outline/outlineglobals.h"
#include "outline/tagjump.h"
#include "search/enginesearch.h"
#include "settings/globaltags.h"
#include "view/layoutpos.h"
#include "view/ui/textviewhandle.h"
#include "engine/ui/desktopopen.h"

#include <QDir>
#include <QUrl>
#include <QWidget>

namespace {

// Not owned: the constructor sets it and the destructor of the same object clears it.
CTagJumper *g_jumper = nullptr;

CZnDoc *docOfView(CTextViewHandle view)
{
    return view ? dynamic_cast<CZnDoc *>(view.document()) : nullptr;
}

// Carries out what tagJumpAtLine decides. It holds only references and lives on the stack of
// tagJumpAtCursor, so it must not be kept beyond that call.
class CAppTagJumpActions : public ITagJumpActions {
public:
    explicit CAppTagJumpActions(CTagJumper &jumper) : m_jumper(jumper), m_docs(jumper.documents()) {}

    bool openAtLine(const QString &file, int line) override
    {
        CZnDoc *doc = m_docs.openTextFile(file, line, true);
        if (!doc)
            return false;
        m_docs.showPosition(doc, line, 0);
        return true;
    }
    bool openDiffTarget(const QString &file, int line) override
    {
        CZnDoc *doc = m_docs.openTextFile(file, 0, true);
        // The target is the view inside the two pane compare, not the document's first text view,
        // so showPosition cannot be used and the caret, activation and focus are handled here one
        // by one.
        const CTextViewHandle view = doc ? CTextViewHandle::of(doc->findViewInTwoPaneCompare()) : nullptr;
        if (!view || !view.lineMgr())
            return false;
        // The line is a logical one, raised to 1 when lower, and goes through toLayout because the
        // cursor is set in layout lines, which differ as soon as a line wraps.
        const STextPos p = doc->engineLines()->clampPosition(STextPos(std::max(1, line), 0));
        view.setCursorPos(view.toLayout(p));
        view.ensureCursorVisible();
        view.syncLinkedCarets();
        view.redraw();
        m_docs.activateDocument(doc);
        view.widget()->setFocus();
        return true;
    }
    bool jumpToTagLine(const QString &text) override { return m_jumper.jumpToTagLine(text); }
    bool jumpInDocument(const QString &text, int line, int column) override
    {
        CZnDoc *doc = m_docs.findDocument(text);
        if (!doc)
            return false;
        m_docs.showPosition(doc, line, column);
        return true;
    }
    bool openAtPosition(const QString &file, int line, int column) override
    {
        CZnDoc *doc = m_docs.openTextFile(file, 0, true);
        if (!doc)
            return false;
        m_docs.showPosition(doc, line, column);
        return true;
    }
    bool openHtml(const QString &file, const QString &anchorExpression) override
    {
        CZnDoc *doc = m_docs.openTextFile(file, 0, false);
        if (!doc)
            return false;
        const int line =
            anchorExpression.isEmpty() ? 0 : findFirstMatchingLine(*doc->engineText(), anchorExpression, true);
        m_docs.showPosition(doc, line, 0);
        return true;
    }
    bool openFile(const QString &file, bool handOver) override { return m_docs.openFile(file, handOver); }
    void openWeb(const QString &url) override
    {
        if (openWebByZunoOf(m_jumper.app().globalSettings())) {
            m_docs.openTextFile(url, 0, false);
            return;
        }
        // Only web addresses go to the desktop's browser.
        const QUrl u(url);
        const QString scheme = u.scheme().toLower();
        // The test stops at the scheme, so an address such as "mailto:x" does not reach
        // openWithDesktop and gets the same message as a browser that failed to start.
        if ((scheme != u"http" && scheme != u"https") || openWithDesktop(u) == EDesktopOpen::Failed)
            docUi().message(QStringLiteral("ブラウザの起動に失敗してしまいました。"));
    }
    void message(const QString &text) override { docUi().message(text); }

private:
    CTagJumper &m_jumper;
    ITagDocuments &m_docs;
};

// Jumps that do nothing, while there is no application.
class CNoTagJumps final : public ITagJumps {
public:
    // False tells callers such as tagJumpFromView that nothing was opened, so they record no
    // position.
    bool tagJumpAtCursor(QObject *, int, const std::function<bool(int n, QString &text)> &) override { return false; }
    void pushJumpPosition(QObject *, int, int) override {}
    void pushJumpPosition(QWidget *, const SLayoutPos &) override {}
    bool jumpToTag(const QString &, const QString &, const std::vector<STagMatch> *, QObject *, bool) override
    {
        return false;
    }
    bool jumpToTagLine(const QString &) override { return false; }
};

}  // namespace

CTagJumper::CTagJumper(ITagDocuments &docs, ITagJumpApp &app) : m_docs(docs), m_app(app)
{
    g_jumper = this;
}

CTagJumper::~CTagJumper()
{
    // A jumper created later may have taken the place, and its registration must survive this
    // one's end.
    if (g_jumper == this)
        g_jumper = nullptr;
}

CTagJumper *CTagJumper::instance()
{
    return g_jumper;
}

ITagJumps &appTagJumps()
{
    // Static, so the returned reference stays valid; the object has no state to share.
    static CNoTagJumps none;
    if (g_jumper)
        return *g_jumper;
    return none;
}

void CTagJumper::pushJumpPosition(QObject *view, int layoutLine, int column)
{
    m_app.pushJumpPosition(view, layoutLine, column);
}

void CTagJumper::pushJumpPosition(QWidget *view, const SLayoutPos &pos)
{
    m_app.pushJumpPosition(view, pos);
}

bool CTagJumper::stepDefinition(int step)
{
    const int count = int(tagList.matches.size());
    const int next = tagList.current + step;
    // Checked before current changes, so a step beyond either end leaves the list and the status
    // bar as they were.
    if (count == 0 || next < 0 || next >= count)
        return false;
    // The position moves on before the open, so a match whose file cannot be opened does not block
    // the steps behind it.
    tagList.current = next;
    const STagMatch &m = tagList.matches[size_t(next)];
    bool opened = false;
    if (m.file.isEmpty()) {
        const QStringList parts = m.address.split(u'|');
        if (CZnDoc *doc = docOfView(m_docs.activeTextView()); doc && parts.size() == 2) {
            m_docs.showPosition(doc, parts[0].toInt(), parts[1].toInt());
            opened = true;
        }
    } else {
        opened = m_docs.openAndSearchPattern(m.file, m.address);
    }
    // Shown counting from 1 and also after a failed open: current 1 of three matches for run reads
    // "#2/3 run".
    m_app.setStatusText(QStringLiteral("#%1/%2 %3").arg(next + 1).arg(count).arg(tagList.name));
    return opened;
}

bool CTagJumper::previousDefinition()
{
    return stepDefinition(-1);
}

bool CTagJumper::nextDefinition()
{
    return stepDefinition(1);
}

// ---------------------------------------------------------------- tags

QStringList CTagJumper::tagsFileList(const QString &tagsFiles) const
{
    QStringList list;
    // Names passed in replace the setting altogether; blank entries are dropped, so "a, ,b" gives
    // two files.
    if (!tagsFiles.isEmpty()) {
        for (const QString &e : tagsFiles.split(u','))
            if (!e.trimmed().isEmpty())
                list << e.trimmed();
    } else if (const CGlobalValues *g = m_app.globalSettings()) {
        // The tags file in the folder of the active document's project joins.
        ::tagsFileList(*g, list, m_docs.activeProjectFolder());
    }
    for (QString &e : list)
        e = makeFullPath(e);
    return list;
}

bool CTagJumper::jumpToTag(const QString &name, const QString &scope, const std::vector<STagMatch> *given,
                           QObject *viewObject, bool classesOnly, const QString &tagsFiles)
{
    // Visual mode ends before the lookup, and so even when that finds nothing.
    if (CViState *vi = viState(m_app.viEngine()))
        vi->visualMode = 0;
    std::vector<STagMatch> matches;
    QString error;
    const bool found = given && !given->empty();
    // Copied, so the caller's vector need only live through this call; tagsJumpAtCaret passes a
    // local one.
    if (found)
        matches = *given;
    else if (!collectTagJumpMatches(matches, error, scope, name, tagsFileList(tagsFiles), classesOnly)) {
        docUi().message(error);
        return false;
    }
    CTextViewHandle view = CTextViewHandle::of(viewObject);
    if (!view)
        view = m_docs.activeTextView();
    const bool listThem = tagsJumpListOf(m_app.globalSettings());
    // The position must be recorded before anything below moves the caret, or the way back would
    // lead to the target itself. It is also recorded when the matches are only listed.
    if (view && view.lineMgr()) {
        const SLayoutPos at = view.cursorPos();
        m_app.pushJumpPosition(view.widget(), at.line, at.offset);
    }
    // A single match, or listing switched off, goes straight to the first match, and the others
    // wait in tagList for nextDefinition. Three matches with listing on open nothing and end in
    // the output.
    if (matches.size() == 1 || !listThem) {
        const STagMatch &m = matches.front();
        if (m.file.isEmpty()) {
            // A match in the view's own text: "line|column".
            const QStringList parts = m.address.split(u'|');
            if (CZnDoc *doc = docOfView(view); doc && parts.size() == 2)
                m_docs.showPosition(doc, parts[0].toInt(), parts[1].toInt());
        } else if (!m_docs.openAndSearchPattern(m.file, m.address)) {
            return false;
        }
        // Stored only after the open worked, so a failed jump leaves the earlier list in place for
        // stepping.
        tagList.name = name;
        tagList.matches = matches;
        tagList.current = 0;
        if (!listThem)
            m_app.setStatusText(QStringLiteral("#1/%1 %2").arg(matches.size()).arg(name));
        return true;
    }
    QString text = QStringLiteral("\n");
    const CZnDoc *doc = docOfView(view);
    // Taken by value because a match in the open text gets the document's path filled in for its
    // output line; if there is no path, it is left out.
    for (STagMatch m : matches) {
        if (m.file.isEmpty())
            m.file = doc ? doc->pathName() : QString();
        if (!m.file.isEmpty())
            text += formatTagMatchLine(m);
    }
    m_app.appendOutput(text);
    // Nothing was opened, and tagList still holds the previous jump's matches.
    return false;
}

bool CTagJumper::jumpToTagLine(const QString &textIn)
{
    QString text = textIn;
    if (text.startsWith(QStringLiteral("tag: ")))
        text.remove(0, 5);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    const qsizetype tab1 = text.indexOf(u'\t');
    // Only the first two tabs divide the line, so tabs inside the address survive: name, tab,
    // "a.cpp", tab, "/^x/" gives the file "a.cpp" and the address "/^x/".
    const qsizetype tab2 = tab1 < 0 ? -1 : text.indexOf(u'\t', tab1 + 1);
    if (tab2 < 0)
        return false;
    const QString file = text.mid(tab1 + 1, tab2 - tab1 - 1);
    return m_docs.openAndSearchPattern(makeFullPath(file), text.mid(tab2 + 1));
}

void CTagJumper::printTagMatches(const QString &name, const QString &tagsFiles)
{
    std::vector<STagMatch> matches;
    QString error;
    // Looks up without a scope and leaves tagList alone, so a listing does not disturb the steps
    // through the last jump.
    if (!findTagInTagsList(matches, error, {}, name, tagsFileList(tagsFiles), false)) {
        docUi().message(error);
        return;
    }
    if (matches.empty())
        return;
    // Emptied only once there is something to show; a failed or empty lookup keeps the old output.
    m_app.clearOutput();
    QString text;
    for (const STagMatch &m : matches)
        text += formatTagMatchLine(m);
    m_app.appendOutput(text);
}

bool CTagJumper::tagJumpAtCursor(QObject *source, int layoutLine,
                                 const std::function<bool(int n, QString &text)> &lineAt)
{
    Q_UNUSED(source);
    STagJumpSettings s;
    fillTagJumpSettings(m_app.globalSettings(), s);
    s.currentDir = QDir::currentPath();
    CAppTagJumpActions actions(*this);
    return tagJumpAtLine(lineAt, layoutLine, s, actions);
}
