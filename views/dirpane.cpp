/*
 * Drives one pane of a two-pane directory view: it turns the document's entries into display rows,
 * orders and selects them, and runs the key commands. Rows refer to entries by index, so the rows
 * must be rebuilt after a pane's entries are read or sorted again. An ordinary move stores the
 * path in the document, reads it and calls fillList; in compare mode compareWithOtherPane rebuilds
 * both panes together so that matching rows line up. What needs the window, such as scrolling and
 * opening files, goes through the host.
 */
#include "views/dirpane.h"

#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "engine/wildcard.h"
#include "views/dirsettings.h"

#include <QDir>

#include <algorithm>

namespace {

// A plain text is a prefix: "*" is appended unless it holds a wildcard.
QString filterPattern(const QString &text)
{
    if (text.contains(u'*') || text.contains(u'?'))
        return text;
    return text + u'*';
}

QString cleanDirectory(const QString &path)
{
    if (path.startsWith(u'*'))
        return path;
    QString p = QDir::cleanPath(path);
    normalizePath(p, false);
    return p;
}

// True when path is root or lies below it.
bool pathStartsWith(const QString &path, const QString &root, QString &rest)
{
    if (root.isEmpty())
        return false;
    if (path == root) {
        rest.clear();
        return true;
    }
    // Comparing with the slash added keeps "/data/ab" from passing as a path below "/data/a".
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    if (!path.startsWith(base))
        return false;
    // rest keeps its leading slash, so it can be appended to another root: path "/a/src" below
    // root "/a" has base "/a/" of size 3, and mid(2) gives "/src".
    rest = path.mid(base.size() - 1);
    return true;
}

qint64 wholeSeconds(qint64 ms)
{
    // Rounds down on both sides of 1970, where plain division would round negative times towards
    // zero: 1999 gives 1, -1 gives -1 and -1001 gives -2.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

}  // namespace

// m_pane is the document pane shown and changes in swapPanes; m_column starts equal to it and is
// the side on the screen, which swapPanes leaves alone.
CDirPane::CDirPane(CDirDoc *doc, int pane, IDirPaneHost *host) : m_doc(doc), m_pane(pane), m_column(pane), m_host(host)
{
    // A null host is replaced by one shared static object, so the methods can use m_host without
    // testing it.
    static IDirPaneHost none;
    if (!m_host)
        m_host = &none;
}

// ---------------------------------------------------------------- rows

const SDirEntry *CDirPane::entryOf(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    const int e = m_rows[size_t(row)].entry;
    const std::vector<SDirEntry> &list = entries();
    return e >= 0 && e < int(list.size()) ? &list[size_t(e)] : nullptr;
}

bool CDirPane::isDirectoryItem(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    if (m_rows[size_t(row)].entry == SDirRow::Parent)
        return true;
    const SDirEntry *e = entryOf(row);
    return e && !isDriveList() && e->isDirectory();
}

QString CDirPane::fullPathOf(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    // A blank comparison row would give the directory itself with "/" at the end, so the methods
    // that collect paths test for empty text first.
    const QString &text = m_rows[size_t(row)].text;
    if (isDriveList())
        return driveRootOf(text);
    return joinDirPath(dir(), text);
}

int CDirPane::selectedCount() const
{
    return int(std::count(m_selected.begin(), m_selected.end(), char(1)));
}

std::vector<int> CDirPane::selectedRows() const
{
    std::vector<int> out;
    for (int i = 0; i < rowCount(); ++i)
        if (m_selected[size_t(i)])
            out.push_back(i);
    return out;
}

void CDirPane::setFocusRow(int row)
{
    // std::clamp needs a lower bound not above the upper one, and rowCount() - 1 is -1 for an
    // empty list.
    if (m_rows.empty()) {
        m_focus = 0;
        return;
    }
    m_focus = std::clamp(row, 0, rowCount() - 1);
    m_host->ensureVisible(m_focus);
    m_host->rowsChanged();
}

void CDirPane::setSelected(int row, bool on)
{
    if (row >= 0 && row < rowCount())
        m_selected[size_t(row)] = on ? 1 : 0;
    m_host->rowsChanged();
}

void CDirPane::selectOnly(int row)
{
    // The row stays selected only if it already was; an unselected row is not selected by this
    // call.
    const bool keep = isSelected(row);
    std::fill(m_selected.begin(), m_selected.end(), char(0));
    if (keep)
        m_selected[size_t(row)] = 1;
    m_host->rowsChanged();
}

void CDirPane::selectAll()
{
    std::fill(m_selected.begin(), m_selected.end(), char(1));
    m_host->rowsChanged();
}

bool CDirPane::selectItemByText(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (isDriveList())
        // A volume is found by its mount path.
        for (int i = 0; i < rowCount(); ++i)
            if (driveRootOf(m_rows[size_t(i)].text) == text) {
                // The volume gets the focus but is not selected, unlike a row found by
                // selectEntry.
                listCtrlClearSelection(*this);
                ensureVisible(i, true);
                setFocusedItem(i);
                m_host->rowsChanged();
                return true;
            }
    const bool found = listCtrlSelectItemByText(*this, text);
    m_host->rowsChanged();
    return found;
}

bool CDirPane::selectEntry(const QString &name)
{
    for (int i = 0; i < rowCount(); ++i)
        if (m_rows[size_t(i)].text.compare(name, Qt::CaseInsensitive) == 0) {
            std::fill(m_selected.begin(), m_selected.end(), char(0));
            m_selected[size_t(i)] = 1;
            setFocusRow(i);
            return true;
        }
    return false;
}

QStringList CDirPane::collectSelectedPaths() const
{
    QStringList out;
    // With nothing selected the focused row stands in, so a file command works on the row under
    // the cursor.
    std::vector<int> rows = selectedRows();
    if (rows.empty() && m_focus >= 0 && m_focus < rowCount())
        rows.push_back(m_focus);
    for (int r : rows) {
        const SDirRow &row = m_rows[size_t(r)];
        if (row.entry < 0 || row.text.isEmpty())
            continue;
        out << fullPathOf(r);
    }
    return out;
}

bool CDirPane::getSelectedEntryPath(QString &out, bool fullPath) const
{
    out.clear();
    const std::vector<int> sel = selectedRows();
    if (sel.size() > 1 || isDriveList())
        return false;
    const int row = sel.empty() ? m_focus : sel.front();
    if (row < 0 || row >= rowCount() || m_rows[size_t(row)].text.isEmpty())
        return false;
    const QString full = fullPathOf(row);
    out = fullPath ? full : m_rows[size_t(row)].text;
    // A directory gives false with out filled, while the earlier failures give false with out
    // empty. The test uses the full path even when the caller asked for the bare name.
    return !isDirectory(full);
}

// ---------------------------------------------------------------- listing

void CDirPane::resetRows()
{
    // m_rows and m_selected run in parallel, so they are cleared together here and grow together
    // in addRow.
    m_rows.clear();
    m_selected.clear();
    m_focus = 0;
}

void CDirPane::addRow(int entry, QChar mark)
{
    SDirRow r;
    r.entry = entry;
    if (entry == SDirRow::Parent) {
        r.text = QStringLiteral("..");
    } else if (entry >= 0) {
        const SDirEntry &e = entries()[size_t(entry)];
        if (!isDriveList() && e.isDirectory()) {
            // The "/" that marks a directory entry is not displayed: "src/" appears as "src". The
            // mark argument is dropped for directories and volumes, so the comparison marks are
            // set on files.
            r.text = e.name.chopped(1);
        } else {
            r.text = e.name;
            if (!isDriveList())
                r.mark = mark;
        }
    }
    m_rows.push_back(r);
    m_selected.push_back(0);
}

// Builds the rows from entries already in the document, so readPane must have run for the current
// directory. ".." is added without a look at the filter and stays in the list whatever the filter
// is; volumes are not filtered either.
void CDirPane::fillList(bool addToHistory)
{
    resetRows();
    const QString pattern = filterPattern(filter);
    const QString d = dir();
    if (!isDriveList() && changeCurrentDir && dirChangeCurrentDir())
        changeCurrentDir(d);
    if (addToHistory) {
        history.add(d);
        historyPos = 0;
    }
    m_host->pathShown(d);
    if (!isDriveList())
        addRow(SDirRow::Parent, QChar());
    const std::vector<SDirEntry> &list = entries();
    for (int i = 0; i < int(list.size()); ++i) {
        if (isDriveList())
            addRow(i, QChar());
        else if (matchWildcard(list[size_t(i)].name, pattern))
            addRow(i, u' ');
    }
    sortList();
    m_focus = 0;
    m_host->rowsReset();
}

// Takes entry indexes, negative ones for rows without an entry. These and the directories are
// placed before sortAscending is looked at, so ".." stays on top and directories stay before files
// in a descending sort too.
int CDirPane::compareItems(int a, int b) const
{
    if (a < 0)
        return b < 0 ? 0 : -1;
    if (b < 0)
        return 1;
    const std::vector<SDirEntry> &list = entries();
    const SDirEntry &ea = list[size_t(a)], &eb = list[size_t(b)];
    const bool da = ea.isDirectory(), db = eb.isDirectory();
    if (da != db)
        return da ? -1 : 1;
    int c = 0;
    // A directory's byte size says nothing of its contents, so in a size sort directories are
    // ordered by name.
    if (da && sortKey == 1) {
        c = compareDirEntries(ea, eb);
    } else {
        switch (sortKey) {
        case 0:
            c = compareDirEntries(ea, eb);
            break;
        case 1:
            c = ea.size < eb.size ? -1 : ea.size > eb.size ? 1 : 0;
            break;
        case 2:
            c = ea.lastWrite < eb.lastWrite ? -1 : ea.lastWrite > eb.lastWrite ? 1 : 0;
            break;
        default:
            return 0;
        }
    }
    return sortAscending ? c : -c;
}

void CDirPane::sortList()
{
    // In compare mode row n of one pane faces row n of the other, so sorting one pane alone would
    // break the pairs.
    if (compareMode || isDriveList() || m_rows.size() < 2)
        return;
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const SDirRow &x, const SDirRow &y) {
        return compareItems(x.entry, y.entry) < 0;
    });
    // The flags belong to row positions and did not move with the rows, so old ones would select
    // other files.
    std::fill(m_selected.begin(), m_selected.end(), char(0));
}

void CDirPane::headerClicked(int column)
{
    sortKey = column;
    // Clicking column 2 twice after another column sorts by time ascending, then descending.
    if (column == lastHeaderColumn) {
        sortAscending = !sortAscending;
    } else {
        lastHeaderColumn = column;
        sortAscending = true;
    }
    sortList();
    m_host->rowsReset();
}

void CDirPane::refresh(const QString &nameToSelect)
{
    if (compareMode) {
        compareWithOtherPane(true);
        return;
    }
    // Row 0 is ".." outside the drive list and is not restored. The text must be saved before
    // fillList throws the rows away.
    const QString before = m_focus > 0 && m_focus < rowCount() ? m_rows[size_t(m_focus)].text : QString();
    m_doc->readPane(m_pane);
    fillList(true);
    if (!selectItemByText(nameToSelect.isEmpty() ? before : nameToSelect) && !nameToSelect.isEmpty())
        selectItemByText(before);
}

// ---------------------------------------------------------------- comparison

void CDirPane::leaveCompareMode()
{
    // Both flags are cleared before either refresh, because refresh in compare mode starts the
    // comparison again.
    compareMode = false;
    if (other)
        other->compareMode = false;
    refresh();
    if (other)
        other->refresh();
}

// With redo false the call switches the mode: it starts a comparison, or ends one that is running.
// With redo true it rebuilds the running comparison after a move, a swap or a filter change. Both
// panes get the same number of rows, so that a row index means the same line on both sides.
void CDirPane::compareWithOtherPane(bool redo)
{
    if (!other)
        return;
    if (isDriveList() || other->isDriveList()) {
        m_host->messageBox(QStringLiteral("ドライブリストを比較することはできません。"));
        leaveCompareMode();
        return;
    }
    if (compareMode && !redo) {
        leaveCompareMode();
        return;
    }
    if (isSamePath(dir(), other->dir())) {
        m_host->messageBox(QStringLiteral("同一ディレクトリを比較することはできません。"));
        return;
    }
    if (addRecentDirectory) {
        addRecentDirectory(cleanDirectory(dir()));
        addRecentDirectory(cleanDirectory(other->dir()));
    }
    compareMode = other->compareMode = true;
    // The roots are kept through a redo, so moves into subdirectories are still mapped from the
    // place where the comparison began.
    if (!redo) {
        m_doc->compareRoot[m_pane] = dir();
        m_doc->compareRoot[other->m_pane] = other->dir();
    }
    // The merge below needs both lists in compareDirEntries order, and the rows store entry
    // indexes, so reading and sorting must come before the first addRow for an entry.
    m_doc->readPane(m_pane);
    m_doc->readPane(other->m_pane);
    m_doc->sortPane(m_pane);
    m_doc->sortPane(other->m_pane);
    resetRows();
    other->resetRows();
    addRow(SDirRow::Parent, QChar());
    other->addRow(SDirRow::Parent, QChar());
    QString f = filter;
    if (!f.isEmpty() && !f.contains(u'*') && !f.contains(u'?'))
        f += u'*';
    // Both panes must use one filter, or a file hidden on one side would look missing there.
    other->filter = f;
    other->m_host->filterShown(f);
    const std::vector<SDirEntry> &a = entries();
    const std::vector<SDirEntry> &b = other->entries();
    size_t i = 0, j = 0;
    // Merges two sorted lists: with A.txt and C.txt here and B.txt and C.txt there, the rows
    // become A.txt beside a blank, a blank beside B.txt, and C.txt beside C.txt. Filtered entries
    // are stepped over first, so they leave no blank behind.
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && !matchWildcard(a[i].name, f)) {
            ++i;
            continue;
        }
        if (j < b.size() && !matchWildcard(b[j].name, f)) {
            ++j;
            continue;
        }
        if (i < a.size() && j < b.size() && a[i].name == b[j].name) {
            // Times are compared in whole seconds, so 5900 ms and 5100 ms are equal and both sides
            // get "=". With 7000 and 5900 the difference is 2, so this side gets "*" for newer and
            // the other a space.
            const qint64 d = wholeSeconds(a[i].lastWrite) - wholeSeconds(b[j].lastWrite);
            addRow(int(i), d > 0 ? u'*' : d == 0 ? u'=' : u' ');
            other->addRow(int(j), d < 0 ? u'*' : d == 0 ? u'=' : u' ');
            ++i;
            ++j;
        } else if (j >= b.size() || (i < a.size() && compareDirEntries(a[i], b[j]) < 0)) {
            addRow(int(i), u'+');
            other->addRow(SDirRow::Empty, QChar());
            ++i;
        } else {
            addRow(SDirRow::Empty, QChar());
            other->addRow(int(j), u'+');
            ++j;
        }
    }
    m_host->pathShown(dir());
    other->m_host->pathShown(other->dir());
    m_host->rowsReset();
    other->m_host->rowsReset();
}

// Finds the directory the other pane should show when this one moves to newPath. With roots "/a"
// and "/b", "/a/src" leads to "/b/src". A path outside the root is paired by its last component
// below the other pane's current directory. When the partner is no existing directory the result
// is false, on which setDirectory ends the comparison.
bool CDirPane::computePartnerPath(const QString &newPath, QString &partner) const
{
    if (!other)
        return false;
    QString rest;
    if (pathStartsWith(newPath, m_doc->compareRoot[m_pane], rest))
        partner = m_doc->compareRoot[other->m_pane] + rest;
    else
        partner = joinDirPath(other->dir(), lastPathComponent(newPath));
    return isDirectory(partner);
}

void CDirPane::selectMarked(int kind)
{
    if (!compareMode)
        return;
    std::fill(m_selected.begin(), m_selected.end(), char(0));
    // On a differing pair "*" stands on the newer side and a space on the older, so kind 2 finds
    // the files newer on the left from either pane: the left one looks for "*", the right one for
    // a space. Kind 3 is the mirror image; other kinds pick files present on one side.
    QChar want = u'+';
    if (kind == 2)
        want = m_column == 0 ? u'*' : u' ';
    else if (kind == 3)
        want = m_column == 1 ? u'*' : u' ';
    int n = 0;
    for (int i = 1; i < rowCount(); ++i)
        if (m_rows[size_t(i)].mark == want) {
            m_selected[size_t(i)] = 1;
            ++n;
        }
    m_host->rowsChanged();
    m_host->setStatus(QStringLiteral("%1個のファイルを選択しました。").arg(n));
}

// Gives the other pane the same focus row and scroll position, which works because compared panes
// have matching rows. The focus is set directly instead of through setFocusRow, whose
// ensureVisible could scroll the other pane away from the copied position.
void CDirPane::syncOtherPane()
{
    if (!compareMode || !other || m_focus < 0 || m_focus >= rowCount())
        return;
    other->m_focus = std::min(m_focus, std::max(0, other->rowCount() - 1));
    other->m_host->setFirstVisibleRow(m_host->firstVisibleRow());
    other->m_host->rowsChanged();
}

// ---------------------------------------------------------------- navigation

bool CDirPane::setDirectory(const QString &pathIn, bool several, bool addToHistory)
{
    // A path that is not a directory is ignored, but the result is still true; false comes only
    // from the host, when it refuses the move or openOwnView returns false.
    if (!pathIn.isEmpty() && !pathIn.startsWith(u'*') && !isDirectory(pathIn))
        return true;
    selectionMode = false;
    const QString path = cleanDirectory(pathIn.isEmpty() ? QString::fromUtf16(kDriveListPath) : pathIn);
    m_host->pathShown(path);
    // In a comparison both panes move together when the partner directory exists. Otherwise the
    // comparison ends, the other pane gets its plain list back, and this pane goes on as in an
    // ordinary move.
    if (compareMode && other) {
        QString partner;
        if (computePartnerPath(path, partner)) {
            m_doc->setPaneDir(m_pane, path);
            m_doc->setPaneDir(other->m_pane, cleanDirectory(partner));
            other->m_host->pathShown(other->dir());
            compareWithOtherPane(true);
            syncOtherPane();
            return true;
        }
        compareMode = other->compareMode = false;
        other->refresh();
    }
    // The host's outline has a say in moves of the left column alone. Refused and Done end the
    // call; OwnView hands the path to openOwnView, except for the drive list, which is shown in
    // this pane.
    if (m_column == 0) {
        switch (m_host->outlineMove(path, several)) {
        case IDirPaneHost::EOutlineMove::Refused:
            return false;
        case IDirPaneHost::EOutlineMove::Done:
            return true;
        case IDirPaneHost::EOutlineMove::OwnView:
            if (!path.startsWith(u'*'))
                return m_host->openOwnView(path);
            break;
        case IDirPaneHost::EOutlineMove::MovePane:
            break;
        }
    }
    if (addToHistory) {
        history.add(path);
        historyPos = 0;
    }
    // fillList works on the document's path and entries, so both must be in place before it.
    m_doc->setPaneDir(m_pane, path);
    m_doc->readPane(m_pane);
    fillList(addToHistory);
    return true;
}

void CDirPane::goParentDirectory()
{
    selectionMode = false;
    m_host->command(EDirCmd::ToFront);
    if (isDriveList())
        return;
    const QString old = dir();
    QString parent;
    getParentDir(old, parent);
    // An empty parent stays empty, because setDirectory takes it as the drive list.
    parent = parent.isEmpty() ? QString() : cleanDirectory(parent);
    if (parent == old)
        return;
    if (!compareMode || !other) {
        if (!setDirectory(parent, false, true))
            return;
    } else {
        // In a comparison both sides go up together: "/a/src" and "/b/src" become "/a" and "/b".
        // setDirectory is passed over because above the compare roots it would look for the
        // partner below the other pane's directory.
        QString otherParent;
        getParentDir(other->dir(), otherParent);
        const QString drives = QString::fromUtf16(kDriveListPath);
        m_doc->setPaneDir(m_pane, parent.isEmpty() ? drives : parent);
        m_doc->setPaneDir(other->m_pane, otherParent.isEmpty() ? drives : cleanDirectory(otherParent));
        m_host->pathShown(dir());
        other->m_host->pathShown(other->dir());
        compareWithOtherPane(true);
        syncOtherPane();
    }
    // The directory just left is looked up in the new list: leaving "/home/user/src" looks for
    // "src", while in the drive list a volume is found by its whole mount path.
    selectItemByText(isDriveList() ? old : lastPathComponent(old));
}

void CDirPane::historyOlder()
{
    if (historyPos + 1 >= history.count())
        return;
    ++historyPos;
    // A refresh reached from within setDirectory can set historyPos back to 0 through fillList, so
    // the position is put back after the call.
    const int keep = historyPos;
    setDirectory(history.getAt(historyPos), false, false);
    historyPos = keep;
}

void CDirPane::historyNewer()
{
    if (historyPos <= 0)
        return;
    --historyPos;
    const int keep = historyPos;
    setDirectory(history.getAt(historyPos), false, false);
    historyPos = keep;
}

void CDirPane::makeOtherPaneSame()
{
    if (compareMode || !other)
        return;
    m_doc->setPaneDir(other->m_pane, dir());
    m_doc->readPane(other->m_pane);
    other->fillList(true);
    other->m_host->pathShown(other->dir());
}

void CDirPane::swapPanes()
{
    if (!other)
        return;
    m_doc->leftPane ^= 1;
    // The two panes keep their places on the screen and exchange the document panes they show.
    // Outside compare mode the entries need no new reading, just new rows.
    std::swap(m_pane, other->m_pane);
    const CDirPane *left = m_column == 0 ? this : other;
    m_doc->setPathName(m_doc->getPaneDir(left->m_pane), false);
    if (compareMode) {
        compareWithOtherPane(true);
    } else {
        fillList(true);
        other->fillList(true);
    }
    // Filling the other pane may have changed the current directory, so this pane's directory is
    // set last.
    if (changeCurrentDir && !isDriveList())
        changeCurrentDir(dir());
}

// ---------------------------------------------------------------- keys

QString CDirPane::itemText(int item, int) const
{
    return item >= 0 && item < rowCount() ? m_rows[size_t(item)].text : QString();
}

// The helpers' changes are shown once the key or search that made them is
// done (rowsChanged), not row by row.
void CDirPane::setFocusedItem(int item)
{
    // The pane always has a focused row while it has rows.
    if (item >= 0 && item < rowCount())
        m_focus = item;
}

void CDirPane::setItemSelected(int item, bool on)
{
    if (item >= 0 && item < rowCount())
        m_selected[size_t(item)] = on ? 1 : 0;
}

void CDirPane::ensureVisible(int item, bool)
{
    m_host->ensureVisible(item);
}

int CDirPane::topIndex() const
{
    return m_host->firstVisibleRow();
}

int CDirPane::countPerPage() const
{
    // At least one row, so that paging still moves when the host reports none.
    return std::max(1, m_host->visibleRowCount());
}

void CDirPane::scrollByHeight(bool down, bool half)
{
    const int page = countPerPage();
    const int step = half ? std::max(1, page / 2) : page;
    m_host->setFirstVisibleRow(
        std::clamp(m_host->firstVisibleRow() + (down ? step : -step), 0, std::max(0, rowCount() - 1)));
}

void CDirPane::afterMove()
{
    syncOtherPane();
}

void CDirPane::rememberSearchStart(bool forward)
{
    searchStartRow = listCtrlCurrentItem(*this, forward);
}

void CDirPane::onEscape()
{
    selectionMode = false;
    // The focused row keeps its selection if it had one. The count is cleared below because
    // handleKeyChar returns straight after this method, before its own reset.
    selectOnly(m_focus);
    count = 0;
    countGiven = false;
    m_host->command(EDirCmd::Escape);
    m_host->setStatus(QStringLiteral("[%1] (Ctrl + L でコマンド一覧)").arg(dir()));
}

void CDirPane::handleKeyChar(char16_t ch, bool shift)
{
    // The key before this one began a two-key command. Whatever this key is, it uses up the prefix
    // and the count, so a wrong second key cancels the command and is not run as a command itself.
    if (pendingKey) {
        const char16_t first = pendingKey;
        pendingKey = 0;
        count = 0;
        countGiven = false;
        m_host->setStatus(QString());
        if (first == u'\'' || first == u'`') {
            if (ch >= u'A' && ch <= u'Z')
                m_host->command(first == u'\'' ? EDirCmd::MarkLine : EDirCmd::Mark, int(ch));
        } else if (first == u'w' || first == u'W') {
            // f, s and d stand for columns 0, 1 and 2, the same order as the sort keys below. w
            // adds 20 to the width and W takes 20 off, stopping at 0.
            const int column = ch == u'f' ? 0 : ch == u's' ? 1 : ch == u'd' ? 2 : -1;
            if (column >= 0) {
                columnWidth[column] = std::max(0, columnWidth[column] + (first == u'w' ? 20 : -20));
                m_host->columnWidthsChanged();
            }
        } else if (first == u's') {
            const QChar c(ch);
            const int key = c.toLower() == u'f' ? 0 : c.toLower() == u's' ? 1 : c.toLower() == u'd' ? 2 : -1;
            if (key >= 0) {
                sortKey = key;
                // In compare mode just the key is kept, as the paired rows must not be sorted.
                // Otherwise a small letter sorts ascending and a capital descending, so "sD" puts
                // the newest files first.
                if (!compareMode) {
                    sortAscending = c.isLower();
                    sortList();
                    m_focus = std::min(m_focus, std::max(0, rowCount() - 1));
                    m_host->rowsReset();
                }
            }
        }
        return;
    }
    // Digits gather into a count: 1, 2, 0 gives 1, 12, 120. A 0 with no digit before it is the
    // command that goes to the top.
    if ((ch >= u'1' && ch <= u'9') || (ch == u'0' && countGiven)) {
        count = count * 10 + int(ch - u'0');
        countGiven = true;
        m_host->setStatus(QString::number(count));
        return;
    }
    m_pendingStatus.clear();
    bool toFront = false;
    switch (ch) {
    case 13:
    case 10:
        m_host->command(EDirCmd::OpenSelected, shift ? 1 : 0);
        toFront = true;
        break;
    case 27:
        onEscape();
        return;
    case u' ':
        if (m_focus >= 0 && m_focus < rowCount())
            m_selected[size_t(m_focus)] ^= 1;
        listCtrlMoveDown(*this, false, true, false);
        afterMove();
        break;
    case u'0':
        listCtrlGoTop(*this);
        afterMove();
        break;
    case u'G':
        if (countGiven) {
            // The typed count starts at 1 and row indexes at 0, so "5G" goes to index 4.
            listCtrlGoToIndex(*this, count - 1);
        } else {
            // The rows from the focus to the end join the selection before the move changes
            // m_focus.
            if (selectionMode)
                for (int i = std::max(0, m_focus); i < rowCount(); ++i)
                    m_selected[size_t(i)] = 1;
            listCtrlGoBottom(*this, !selectionMode);
        }
        afterMove();
        break;
    case u'H':
        listCtrlGoPageTop(*this);
        afterMove();
        break;
    case u'M':
        listCtrlGoPageMiddle(*this);
        afterMove();
        break;
    case u'L':
        listCtrlGoPageBottom(*this);
        afterMove();
        break;
    case u'j':
        // The selection spans the rows between the anchor and the focus. With the anchor at 5, j
        // from row 3 drops row 3 and goes to 4, while j from row 5 goes to 6 and adds it.
        if (selectionMode) {
            if (m_focus < selectionAnchor)
                m_selected[size_t(m_focus)] = 0;
            listCtrlMoveDown(*this, false, true, false);
            if (m_focus >= selectionAnchor)
                m_selected[size_t(m_focus)] = 1;
        } else {
            listCtrlMoveDown(*this, false, true, false);
        }
        afterMove();
        break;
    case u'k':
        if (selectionMode) {
            // The mirror of j: at or above the anchor the row reached is added; below it the row
            // left is dropped, so with the anchor at 5, k from 7 drops 7 and goes to 6.
            if (m_focus <= selectionAnchor) {
                listCtrlMoveUp(*this, false, true, false);
                m_selected[size_t(m_focus)] = 1;
            } else {
                m_selected[size_t(m_focus)] = 0;
                listCtrlMoveUp(*this, false, true, false);
            }
        } else {
            listCtrlMoveUp(*this, false, true, false);
        }
        afterMove();
        break;
    case u'v':
    case u'V':
        if (!selectionMode) {
            selectionMode = true;
            selectionAnchor = m_focus;
            setSelected(m_focus, true);
        } else {
            selectionMode = false;
            selectOnly(-1);
        }
        break;
    case u'h':
    case u'l':
        m_host->command(EDirCmd::ActivatePane, ch == u'h' ? 0 : 1);
        toFront = true;
        break;
    case u'a':
        m_host->command(EDirCmd::AliasDirectory);
        break;
    case u'b':
    case u'[':
        historyOlder();
        break;
    case u']':
        historyNewer();
        break;
    case u'B':
        m_host->command(EDirCmd::OpenBinary);
        toFront = true;
        break;
    case u'O':
        m_host->command(EDirCmd::OpenAsText);
        toFront = true;
        break;
    case u'o':
        m_host->command(EDirCmd::OpenSelected);
        toFront = true;
        break;
    case u'e':
        m_host->command(EDirCmd::OpenAssociated);
        toFront = true;
        break;
    case u'c':
        m_host->command(EDirCmd::CopyToOther);
        toFront = true;
        break;
    case u'm':
        m_host->command(EDirCmd::MoveToOther);
        toFront = true;
        break;
    case u'd':
    case u'x':
        m_host->command(EDirCmd::DeleteToTrash);
        toFront = true;
        break;
    case u'X':
        m_host->command(EDirCmd::DeletePermanent);
        toFront = true;
        break;
    case u'r':
        m_host->command(EDirCmd::StartRename);
        toFront = true;
        break;
    case u'p':
        m_host->command(EDirCmd::PasteFiles);
        toFront = true;
        break;
    case u'P':
        m_host->command(EDirCmd::AddToProject);
        break;
    case u'y':
        m_host->command(EDirCmd::CopyFiles);
        break;
    case u'f':
        m_host->command(EDirCmd::CopyNames);
        break;
    case u'F':
        m_host->command(EDirCmd::CopyFullPaths);
        break;
    case u'J':
        m_host->command(EDirCmd::ChooseDirectory);
        toFront = true;
        break;
    case u'K':
        m_host->command(EDirCmd::FindFiles);
        break;
    case u'n':
    case u'N':
        searchNext(ch == u'N');
        break;
    case u'/':
    case u'?':
        listCtrlDeselectAll(*this, true);
        // searchByCommandLine goes back to the remembered row at each change of the typed text, so
        // the row is stored before the search command is sent.
        rememberSearchStart(ch == u'/');
        m_host->command(EDirCmd::StartSearch, int(ch));
        break;
    case u':':
        m_host->command(EDirCmd::ExCommand);
        break;
    case u'q':
        m_host->command(EDirCmd::FocusOutline);
        break;
    case u'R':
        refresh();
        break;
    case u'T':
        filter.clear();
        m_host->filterShown(filter);
        if (compareMode)
            compareWithOtherPane(true);
        else
            fillList(true);
        break;
    case u't':
        m_host->command(EDirCmd::FocusFilter);
        break;
    case u'@':
        m_host->command(EDirCmd::FocusPath);
        break;
    case u'=':
        makeOtherPaneSame();
        break;
    case u'^':
        swapPanes();
        break;
    case u'-':
        compareWithOtherPane(false);
        toFront = true;
        break;
    case u'+':
        selectMarked(1);
        break;
    case u'>':
        selectMarked(2);
        break;
    case u'<':
        selectMarked(3);
        break;
    case u'\'':
    case u'`':
    case u's':
    case u'w':
    case u'W':
        // The prefix waits in pendingKey for the next call, and m_pendingStatus keeps the row name
        // below from replacing it in the status line.
        pendingKey = ch;
        m_pendingStatus = QString(QChar(ch));
        break;
    default:
        break;
    }
    if (!m_pendingStatus.isEmpty())
        m_host->setStatus(m_pendingStatus);
    // A key that gets here ends the count, so a count serves a single command.
    count = 0;
    countGiven = false;
    if (m_focus > 0 && m_focus < rowCount() && m_pendingStatus.isEmpty())
        m_host->setStatus(m_rows[size_t(m_focus)].text);
    if (toFront)
        m_host->command(EDirCmd::ToFront);
    m_host->rowsChanged();
}

bool CDirPane::handleListKey(int key, bool shift, bool ctrl)
{
    if (key == Qt::Key_Home || key == Qt::Key_End)
        selectionMode = false;
    // Tested before the branches that look at shift, so Ctrl+Shift+F and Ctrl+Shift+B page too.
    if (ctrl && (key == Qt::Key_F || key == Qt::Key_B)) {
        pageScroll(key == Qt::Key_F);
        return true;
    }
    if (ctrl && !shift) {
        switch (key) {
        case Qt::Key_K:
            listCtrlMoveUp(*this, false, true, false);
            afterMove();
            m_host->rowsChanged();
            return true;
        case Qt::Key_J:
            listCtrlMoveDown(*this, false, true, false);
            afterMove();
            m_host->rowsChanged();
            return true;
        case Qt::Key_Space:
            listCtrlFocusAndSelect(*this, m_focus);
            m_host->rowsChanged();
            return true;
        case Qt::Key_L:
            m_host->command(EDirCmd::CommandList);
            return true;
        default:
            break;
        }
    }
    if (key == Qt::Key_Backspace || (ctrl && key == Qt::Key_H)) {
        goParentDirectory();
        return true;
    }
    if (!shift && !ctrl) {
        switch (key) {
        case Qt::Key_Delete:
            // Delete goes through handleKeyChar, so it behaves as x does, including the reset of
            // the count and the use of a pending prefix.
            handleKeyChar(u'x');
            return true;
        case Qt::Key_Left:
            m_host->command(EDirCmd::ActivatePane, 0);
            return true;
        case Qt::Key_Right:
            m_host->command(EDirCmd::ActivatePane, 1);
            return true;
        default:
            break;
        }
    }
    if (shift && !ctrl && key == Qt::Key_Delete) {
        handleKeyChar(u'X');
        return true;
    }
    if (shift && !ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        m_host->command(EDirCmd::OpenAssociated);
        return true;
    }
    // The list's own keys.
    if (!listCtrlHandleViKey(*this, listCtrlVirtualKey(key), shift, ctrl, true))
        return false;
    afterMove();
    m_host->rowsChanged();
    // Up and Down name the row they reach.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && m_focus >= 0 && m_focus < rowCount())
        m_host->setStatus(m_rows[size_t(m_focus)].text);
    return true;
}

void CDirPane::pageScroll(bool down)
{
    // The list scrolls by a page; the focus goes to the page's edge that
    // shows where the list went (or could not go).
    const int top = m_host->firstVisibleRow();
    scrollByHeight(down, false);
    // The focus depends on whether the first visible row changed: a page down that moved puts it
    // at the top of the new page, and one that could not move puts it at the bottom. Paging up is
    // the reverse: bottom after a move, top when already at the start.
    const bool moved = m_host->firstVisibleRow() != top;
    if (down != moved)
        listCtrlGoPageBottom(*this);
    else
        listCtrlGoPageTop(*this);
    afterMove();
    m_host->rowsChanged();
}

// ---------------------------------------------------------------- search

bool CDirPane::searchByCommandLine(const QString &line)
{
    // Each change of the line searches again from where the search began.
    if (searchStartRow >= 0 && searchStartRow < rowCount())
        m_focus = searchStartRow;
    const bool found = listCtrlSearchFromCommandLine(*this, line, true, 0);
    m_host->rowsChanged();
    syncOtherPane();
    return found;
}

void CDirPane::searchNext(bool reverse)
{
    const QString pattern = listCtrlSearchPattern();
    if (pattern.isEmpty())
        return;
    // reverse turns the stored direction round: after a backward search, N gives false != true,
    // which is forward.
    const bool forward = listCtrlSearchForward() != reverse;
    rememberSearchStart(forward);
    // When nothing matches, the focus goes back to the row where the search started.
    if (!listCtrlFindItem(*this, forward, pattern, true, 0))
        setFocusRow(searchStartRow);
    m_host->rowsChanged();
    syncOtherPane();
}

// ---------------------------------------------------------------- command list

const std::vector<SDirCommandRow> &dirCommandList()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<SDirCommandRow> rows = [] {
        struct R {
            const char16_t *keys, *shown, *description;
        };
        static const R table[] = {
            {u" ", u"[Space]", u"カーソル位置選択"},
            {u"\x1b", u"[Esc]", u"選択解除"},
            {u"\x08", u"[BackSpace]", u"親ディレクトリに移動"},
            {u"0", nullptr, u"先頭移動"},
            {u"a", nullptr, u"定義済みディレクトリに移動"},
            {u"b", nullptr, u"以前のディレクトリに移動"},
            {u"B", nullptr, u"選択ファイルをバイナリモードでオープン"},
            {u"[", nullptr, u"以前のディレクトリに移動"},
            {u"]", nullptr, u"次のディレクトリに移動"},
            {u"c", nullptr, u"選択ファイルを相手ペインにコピー"},
            {u"d", nullptr, u"選択ファイルを削除（確認あり）"},
            {u"e", nullptr, u"選択ファイルを実行・オープン"},
            {u"f", nullptr, u"ファイル名をクリップボードにコピー"},
            {u"F", nullptr, u"フルパス名をクリップボードにコピー"},
            {u"G", nullptr, u"最後移動"},
            {u"j", nullptr, u"カーソル下移動"},
            {u"k", nullptr, u"カーソル上移動"},
            {u"K", nullptr, u"ファイル検索"},
            {u"J", nullptr, u"ディレクトリ選択"},
            {u"m", nullptr, u"選択ファイルを相手ペインに移動"},
            {u"n", nullptr, u"次検索"},
            {u"N", nullptr, u"前検索"},
            {u"o", nullptr, u"選択ファイルをZunoでオープン"},
            {u"O", nullptr, u"選択ファイルをテキストとしてオープン"},
            {u"\r", u"[Enter]", u"オープン/選択ファイルを実行"},
            {u"p", nullptr, u"クリップボードからファイルをペースト"},
            {u"P", nullptr, u"選択ファイルをプロジェクトに追加"},
            {u"q", nullptr, u"アウトラインバーにフォーカス移動"},
            {u"r", nullptr, u":rename 自動入力"},
            {u"R", nullptr, u"リフレッシュ"},
            {u"sd", nullptr, u"ファイル更新日付をキーにしてソート"},
            {u"sf", nullptr, u"ファイル名をキーにしてソート"},
            {u"ss", nullptr, u"ファイルサイズをキーにしてソート"},
            {u"t", nullptr, u"フィルターコントロールにフォーカス移動"},
            {u"T", nullptr, u"フィルター文字列をクリア"},
            {u"\t", u"[TAB]", u"左右ペイン間フォーカス移動"},
            {u"v", nullptr, u"選択モード切替"},
            {u"V", nullptr, u"選択モード切替"},
            {u"wf", nullptr, u"ファイル名欄を拡張"},
            {u"Wf", nullptr, u"ファイル名欄を縮小"},
            {u"x", u"x または Delete", u"選択ファイルを削除（ごみ箱へ移動）"},
            {u"X", u"X または Shift + Delete", u"選択ファイルを削除（確認あり）"},
            {u"y", u"y または Ctrl + C", u"選択ファイルをクリップボードにコピー"},
            {u"/", u"/文字列 [Enter]", u"文字列順方向検索"},
            {u"?", u"?文字列 [Enter]", u"文字列逆方向検索"},
            {u":mkdir ", u":(mkdir|md) <newDirName>", u"新規ディレクトリ作成"},
            {u":rename ", u":(rename|rn) <newFileName>", u"選択ファイルをリネーム"},
            {u"@", nullptr, u"パス指定コントロールにフォーカス移動"},
            {u"=", nullptr, u"反対側ペインを同じディレクトリに"},
            {u"^", nullptr, u"左右ペイン入れ替え"},
            {u"-", nullptr, u"ディレクトリ比較"},
            {u"+", nullptr, u"新規ファイル選択（ディレクトリ比較時）"},
            {u">", nullptr, u"左側ペインが新しいファイル選択（ディレクトリ比較時）"},
            {u"<", nullptr, u"右側ペインが新しいファイル選択（ディレクトリ比較時）"},
            {u"'", u"'<英大文字>", u"グローバルマークジャンプ"},
            {u"`", u"`<英大文字>", u"グローバルマークジャンプ"},
        };
        std::vector<SDirCommandRow> out;
        for (const R &r : table) {
            const QString keys = QString::fromUtf16(r.keys);
            // A null shown text means that the keys themselves are displayed: "a" appears as "a",
            // while " " appears as "[Space]".
            out.push_back({keys, r.shown ? QString::fromUtf16(r.shown) : keys, QString::fromUtf16(r.description)});
        }
        return out;
    }();
    return rows;
}
