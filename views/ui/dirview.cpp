/*
 * Runs one pane of a directory view: a path box, a filter box and a file list, with the file
 * operations started from them. The state of the rows (entries, selection, focus row, comparison
 * marks) lives in m_pane; the table, its model and its delegate just show it, and m_pane calls
 * back through the host methods when something has to be redrawn or asked. Input from all the
 * child widgets arrives in eventFilter and is passed to m_pane, to the vi command line or to an
 * operation. Copying, moving and pasting share runTransfer, which reports back through progress
 * and conflict. Services of the application are reached through env, and the neighbour through
 * m_other, which the frame sets after both panes exist.
 */
#include "views/ui/dirview.h"

#include "edit/cmdhistory.h"
#include "edit/exregistry.h"
#include "engine/effectgate.h"
#include "engine/fileops.h"
#include "engine/numformat.h"
#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "outline/ui/completiondlg.h"
#include "outline/ui/outlinebar.h"
#include "engine/syserror.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_views.h"
#include "settings/menu.h"
#include "views/dirdoc.h"
#include "views/dirsettings.h"
#include "views/ui/diraliasdlg.h"
#include "views/ui/dirframe.h"
#include "view/ui/colorref.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <algorithm>

// The hooks are static, so one setting serves every view in the process. Each replaces a default:
// makeEnv the plain IDirViewEnv, the others a dialog or a menu that would wait for the user.
std::function<std::unique_ptr<IDirViewEnv>(CDirView *)> CDirView::makeEnv;
std::function<EConflictAnswer(const QString &)> CDirView::conflictHook;
std::function<int(const QString &)> CDirView::questionHook;
std::function<void(const QString &)> CDirView::messageHook;
std::function<int(const std::vector<std::pair<int, bool>> &)> CDirView::builtinMenuHook;
std::function<bool(CCompletionDlg &)> CDirView::commandListHook;

namespace {

// On the offscreen platform nobody can answer a modal dialog, so the callers use this to take a
// fixed answer or the status bar instead of blocking.
bool headless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

QString gnomeFormat()
{
    return QStringLiteral("x-special/gnome-copied-files");
}

// Used both as the fixed section size of the table and as the divisor in visibleRowCount; the two
// have to stay equal for paging to be right.
constexpr int kRowHeight = 18;

// Paints the rows from the pane's state: the selection, the comparison's
// colours and the focus frame.
class CDirDelegate : public QStyledItemDelegate {
public:
    // The delegate is a child of the table and keeps a plain pointer to the pane, which belongs to
    // the same view.
    CDirDelegate(CDirPane *pane, QTableView *list) : QStyledItemDelegate(list), m_pane(pane), m_list(list) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        // The colours are read again for each cell, so changed settings show at the next repaint.
        const SDirViewColors colors = dirViewColors();
        QColor bg = colorFromRef(colors.background);
        QColor fg = colorFromRef(colors.text);
        if (m_pane->compareMode) {
            // The comparison marks choose the text colour: a space is the older file, an asterisk
            // the newer one, a plus a file that is new on this side. A row beyond the pane's rows
            // gets a null mark and keeps the normal colour.
            const QChar mark = row < m_pane->rowCount() ? m_pane->rows()[size_t(row)].mark : QChar();
            if (mark == u' ')
                fg = colorFromRef(colors.ancient);
            else if (mark == u'*')
                fg = colorFromRef(colors.recent);
            else if (mark == u'+')
                fg = colorFromRef(colors.created);
            if (row % 2)
                bg = colorFromRef(colors.highlightBackground);
        }
        // Comes after the comparison colours and so overrides them. The Active group is used in
        // every case, which keeps the selection in full colour when the other pane has the focus.
        if (m_pane->isSelected(row)) {
            bg = option.palette.color(QPalette::Active, QPalette::Highlight);
            fg = option.palette.color(QPalette::Active, QPalette::HighlightedText);
        }
        p->fillRect(option.rect, bg);
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The background is already painted and the text colour chosen. With the selected or focus
        // state left in, the style would draw its own highlight and frame over them.
        o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        o.palette.setColor(QPalette::Text, fg);
        o.backgroundBrush = Qt::NoBrush;
        QStyledItemDelegate::paint(p, o, index);
        // The frame spans the whole row but is drawn cell by cell: each column adds its top and
        // bottom line, column 0 the left edge and column 3 the right one. In column 0 it starts 18
        // pixels in, past the 16 pixel icon.
        if (row == m_pane->focusedRow() && m_list->hasFocus()) {
            p->save();
            p->setPen(QPen(QColor(128, 128, 128), 1));
            QRect r = option.rect.adjusted(0, 0, -1, -1);
            if (index.column() == 0)
                r.setLeft(r.left() + 18);
            p->drawLine(r.topLeft(), r.topRight());
            p->drawLine(r.bottomLeft(), r.bottomRight());
            if (index.column() == 0)
                p->drawLine(r.topLeft(), r.bottomLeft());
            if (index.column() == 3)
                p->drawLine(r.topRight(), r.bottomRight());
            p->restore();
        }
    }

private:
    CDirPane *m_pane;
    QTableView *m_list;
};

}  // namespace

// ---------------------------------------------------------------- helpers

bool shellOpenFile(const QString &path, QString *message)
{
    if (path.isEmpty())
        return false;
    // For an empty path or a refused effect the result is false and message stays as it was; text
    // is written only after a real attempt failed.
    if (!effectAllowed(EEffect::Program, path))
        return false;
    const QFileInfo fi(path);
    bool ok = false;
    // An executable file is started directly, detached and with its own folder as the working
    // directory. Other existing files and folders go to the desktop's handler, and a path that
    // does not exist leaves ok false.
    if (fi.isFile() && fi.isExecutable())
        ok = QProcess::startDetached(fi.absoluteFilePath(), {}, fi.absolutePath());
    else if (fi.exists())
        ok = QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    if (!ok && message)
        *message = QStringLiteral("%1 を実行・オープン出来ませんでした。").arg(path);
    return ok;
}

QMimeData *fileListMimeData(const QStringList &paths, bool cut)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QString &p : paths) {
        const QUrl u = QUrl::fromLocalFile(p);
        urls << u;
        gnome += '\n' + u.toEncoded();
    }
    data->setUrls(urls);
    data->setData(gnomeFormat(), gnome);
    return data;
}

QStringList localFilesOf(const QMimeData *data, bool *cut)
{
    QStringList out;
    if (cut)
        *cut = false;
    if (!data)
        return out;
    // This format is read just for the word on its first line; the files themselves come from the
    // URL list below. Data without it counts as a copy.
    if (data->hasFormat(gnomeFormat())) {
        const QList<QByteArray> lines = data->data(gnomeFormat()).split('\n');
        if (cut && !lines.isEmpty())
            *cut = lines.front().trimmed() == "cut";
    }
    // URLs that are not local files are dropped, so the result can be empty even when the data
    // holds URLs.
    for (const QUrl &u : data->urls())
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            out << u.toLocalFile();
    return out;
}

// ---------------------------------------------------------------- model

CDirListModel::CDirListModel(CDirPane *pane, QObject *parent) : QAbstractTableModel(parent), m_pane(pane) {}

int CDirListModel::rowCount(const QModelIndex &parent) const
{
    // A table has rows only under the invalid root index; a valid parent is a cell, which has no
    // children.
    return parent.isValid() ? 0 : m_pane->rowCount();
}

int CDirListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QIcon CDirListModel::iconFor(int row) const
{
    static QFileIconProvider provider;
    const SDirRow &r = m_pane->rows()[size_t(row)];
    // A row without text has no file behind it and gets no icon.
    if (r.text.isEmpty())
        return QIcon();
    if (m_pane->isDriveList()) {
        const SDirEntry *e = m_pane->entryOf(row);
        // In the drive list the size field of an entry carries the drive's type: 4 takes the
        // network icon, any other value the drive icon.
        const quint64 type = e ? e->size : 3;
        return provider.icon(type == 4 ? QFileIconProvider::Network : QFileIconProvider::Drive);
    }
    if (m_pane->isDirectoryItem(row))
        return provider.icon(QFileIconProvider::Folder);
    // Icons are cached by lower-case extension, so the first file with an extension decides the
    // icon for the rest: "a.TXT" and "b.txt" share the key "txt". The test is dot > 0, so "README"
    // and ".profile" both use the key ".", which cannot clash with a real extension.
    const qsizetype dot = r.text.lastIndexOf(u'.');
    const QString ext = dot > 0 ? r.text.mid(dot + 1).toLower() : QStringLiteral(".");
    auto it = m_icons.find(ext);
    if (it == m_icons.end())
        it = m_icons.insert(ext, provider.icon(QFileInfo(m_pane->fullPathOf(row))));
    return *it;
}

QVariant CDirListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row >= m_pane->rowCount())
        return QVariant();
    const SDirRow &r = m_pane->rows()[size_t(row)];
    const SDirEntry *e = m_pane->entryOf(row);
    // Size, date and mark are shown for files only. Drives, directories and rows without an entry,
    // for which entryOf gives null, leave those columns empty.
    const bool file = e && !m_pane->isDriveList() && !e->isDirectory();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return r.text;
        case 1:
            return file ? formatThousands(e->size) : QString();
        case 2:
            return file ? QDateTime::fromMSecsSinceEpoch(e->lastWrite).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                        : QString();
        case 3:
            return file && !r.mark.isNull() ? QString(r.mark) : QString();
        default:
            return QVariant();
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0)
        return iconFor(row);
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

QVariant CDirListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const char16_t *const titles[] = {u"名前(sf|sF)", u"ｻｲｽﾞ(ss|sS)", u"更新日付(sd|sD)", u""};
    // A section outside 0 to 3 gives an empty title instead of reading past the array.
    return section >= 0 && section < 4 ? QString::fromUtf16(titles[section]) : QString();
}

void CDirListModel::reset()
{
    // For a new set of rows. The icon cache is emptied inside the reset, so the view asks for
    // fresh icons as soon as it reads the model again.
    beginResetModel();
    m_icons.clear();
    endResetModel();
}

void CDirListModel::changed()
{
    // For new contents in the same rows: the table keeps its scroll position, unlike after reset.
    // An empty model is left out because it has no valid index to report.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 3));
}

// ---------------------------------------------------------------- view

CDirView::CDirView(CDirDoc *doc, int pane, QWidget *parent) : QWidget(parent), m_doc(doc), m_pane(doc, pane, this)
{
    // The factory may be unset or may return null; either way the plain IDirViewEnv steps in, so
    // the code after this can use env without a check.
    if (makeEnv)
        env = makeEnv(this);
    if (!env)
        env = std::make_unique<IDirViewEnv>();
    viLink = makeViewViLink(this);
    // The ex commands are registered for the whole process, so installOnce is used instead of
    // registering them with each new pane.
    CExCommandRegistry::instance().installOnce("directory view", registerDirectoryViewExCommands);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    setFont(font);
    m_pathLabel = new QLabel(QStringLiteral("パス(<u>@</u>):"), this);
    m_filterLabel = new QLabel(QStringLiteral("フィルタ(<u>T</u>):"), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filterBox"));
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("fileList"));
    m_path = new QComboBox(this);
    m_path->setObjectName(QStringLiteral("pathBox"));
    m_path->setEditable(true);
    m_path->setInsertPolicy(QComboBox::NoInsert);
    m_model = new CDirListModel(&m_pane, this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CDirDelegate(&m_pane, m_list));
    // Qt's own selection is switched off: m_pane holds the selected rows and CDirDelegate paints
    // them. Turning it on would give the table a second selection that the commands know nothing
    // about.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->setIconSize(QSize(16, 16));
    m_list->setAcceptDrops(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->setDragEnabled(false);
    m_list->setFocusPolicy(Qt::StrongFocus);
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Base, colorFromRef(dirViewColors().background));
    m_list->setPalette(pal);
    // Runs before sectionResized is connected, so setting the initial widths does not write them
    // back into the pane.
    columnWidthsChanged();
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { m_pane.headerClicked(c); });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int w) {
        if (c >= 0 && c < 4)
            m_pane.columnWidth[c] = w;
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // While comparing, both panes show the same line at the top. The two scroll bars do not
        // call each other forever, because setting a scroll bar to the value it already has emits
        // no signal.
        if (m_pane.compareMode && m_other)
            m_other->setFirstVisibleRow(firstVisibleRow());
    });
    connect(m_path, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // Text picked from the drop-down comes through here; a path typed and ended with Enter is
        // handled in boxKey.
        const QString p = m_path->itemText(i);
        if (!p.isEmpty())
            m_pane.setDirectory(p, false, true);
    });
    // textEdited reports the user's edits only. The setText in filterShown does not raise it, so
    // the pane can show a filter without starting another refill.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_pane.filter = t;
        refill();
    });
    // The list delivers its keys to itself and its mouse and drop events to its viewport, and an
    // editable combo box has a line edit of its own. That is why five objects are watched for
    // three controls.
    for (QObject *o : {static_cast<QObject *>(m_list),
                       static_cast<QObject *>(m_list->viewport()),
                       static_cast<QObject *>(m_filter),
                       static_cast<QObject *>(m_path),
                       static_cast<QObject *>(m_path->lineEdit())})
        o->installEventFilter(this);
    // The pane logic asks for these effects through callbacks: the process's current directory and
    // the list of recent directories.
    m_pane.changeCurrentDir = [](const QString &dir) { QDir::setCurrent(dir); };
    m_pane.addRecentDirectory = [this](const QString &dir) { env->addRecentDirectory(dir); };
    setFocusProxy(m_list);
    buildCommands();
}

CDirView::~CDirView() = default;

QString CDirView::viewTitle() const
{
    return m_doc ? m_doc->title() : QString();
}

QString CDirView::viewDirectory() const
{
    // The drive list stands for no folder, so the process's current directory is given instead.
    return m_pane.isDriveList() ? QDir::currentPath() : m_pane.dir();
}

bool CDirView::viewKey(char16_t ch, int count)
{
    // A count of 0 or less still sends the key once; a count of 3 sends it three times.
    for (int i = 0; i < std::max(1, count); ++i)
        m_pane.handleKeyChar(ch);
    return true;
}

bool CDirView::viewSearch(const QString &text, bool forward)
{
    // The direction travels as the first character, as on the vi command line: a backward search
    // for abc is passed as "?abc".
    return m_pane.searchByCommandLine((forward ? u'/' : u'?') + text);
}

void CDirView::setOtherView(CDirView *other)
{
    // The link is kept twice, view to view and pane to pane, and both must change together. It
    // goes one way only, so the frame calls this on each of the two views.
    m_other = other;
    m_pane.other = other ? &other->m_pane : nullptr;
}

void CDirView::initialUpdate()
{
    const QString dir = m_pane.dir();
    m_path->clear();
    m_path->addItem(dir);
    m_pane.fillList(true);
}

void CDirView::resizeEvent(QResizeEvent *)
{
    const int cx = width(), cy = height();
    // The labels keep their whole text in any font.
    const int labelWidth = std::max({66, m_pathLabel->sizeHint().width() + 8, m_filterLabel->sizeHint().width() + 8});
    m_pathLabel->setGeometry(4, 2, labelWidth - 4, 20);
    m_filterLabel->setGeometry(4, 22, labelWidth - 4, 18);
    m_path->setGeometry(labelWidth, 1, std::max(10, cx - labelWidth - 2), 21);
    m_filter->setGeometry(labelWidth, 22, std::max(10, cx - labelWidth - 4), 17);
    m_list->setGeometry(0, 40, cx, std::max(0, cy - 40));
}

void CDirView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

void CDirView::focusInEvent(QFocusEvent *)
{
    m_list->setFocus();
}

void CDirView::gainedFocus()
{
    // An unfiltered list outside a comparison has one row more than it has entries, so 10 entries
    // go with 11 rows; any other count makes the pane refresh. With a filter or in a comparison
    // the counts differ anyway and say nothing.
    if (!m_pane.compareMode && !m_pane.isDriveList() && int(m_pane.entries().size()) != m_pane.rowCount() - 1
        && m_pane.filter.isEmpty())
        m_pane.refresh();
    // The process's current directory follows the pane that has the focus, so relative paths are
    // taken from there.
    if (!m_pane.isDriveList())
        QDir::setCurrent(m_pane.dir());
    if (!viLink->commandLineOpen())
        setStatus(QStringLiteral("[%1] (Ctrl + L でコマンド一覧）").arg(m_pane.dir()));
    viLink->activate();
    env->focusGained(this);
    // The frame listens to this to remember the active pane and to pass its focus on to it.
    Q_EMIT focused(this);
}

// ---------------------------------------------------------------- IDirPaneHost

void CDirView::rowsReset()
{
    m_model->reset();
    m_list->viewport()->update();
}

void CDirView::rowsChanged()
{
    m_model->changed();
    m_list->viewport()->update();
}

void CDirView::ensureVisible(int row)
{
    // Guards against -1 and against a row number kept from a longer list.
    if (row >= 0 && row < m_model->rowCount())
        m_list->scrollTo(m_model->index(row, 0));
}

int CDirView::firstVisibleRow() const
{
    // rowAt gives -1 for an empty list; callers get 0 then.
    return std::max(0, m_list->rowAt(0));
}

int CDirView::visibleRowCount() const
{
    // Counts whole rows only: 100 pixels hold 5 rows of 18. The result is at least 1, so a page
    // step always moves.
    return std::max(1, m_list->viewport()->height() / kRowHeight);
}

void CDirView::setFirstVisibleRow(int row)
{
    // Works because the table scrolls by item, which makes the scroll bar's value a row number.
    m_list->verticalScrollBar()->setValue(row);
}

void CDirView::setStatus(const QString &text)
{
    // While the vi command line is open the status bar shows it.
    if (viLink->commandLineOpen())
        return;
    env->setStatusText(text);
}

void CDirView::messageBox(const QString &text)
{
    // The hook comes first, then the status bar when nobody can close a box, and the modal box
    // last.
    if (messageHook) {
        messageHook(text);
        return;
    }
    if (headless()) {
        setStatus(text);
        return;
    }
    QMessageBox::information(window(), QStringLiteral("Zuno"), text);
}

int CDirView::ask(const QString &question)
{
    if (questionHook)
        return questionHook(question);
    if (headless())
        return QMessageBox::Cancel;
    return QMessageBox::question(
        window(), QStringLiteral("Zuno"), question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

void CDirView::pathShown(const QString &path)
{
    m_path->setEditText(path);
    // A new path goes to the top of the drop-down; a path already in it keeps its place and is not
    // added twice.
    if (m_path->findText(path) < 0)
        m_path->insertItem(0, path);
    if (auto *f = parentWidget())
        f->update();
}

void CDirView::filterShown(const QString &filter)
{
    m_filter->setText(filter);
}

void CDirView::columnWidthsChanged()
{
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, m_pane.columnWidth[c]);
}

bool CDirView::openOwnView(const QString &path)
{
    return env->openDirectoryView(path);
}

IDirPaneHost::EOutlineMove CDirView::outlineMove(const QString &path, bool several)
{
    // Decides what happens when the pane is about to change folder while the outline bar is in
    // use. MovePane lets this pane change, OwnView asks for a separate view, Done means another
    // view was brought forward, and Refused leaves the pane where it is.
    COutlineBar *bar = getOutlineBar();
    CDirFrame *frame = nullptr;
    // The direct parent is the splitter, so the search climbs until it meets the frame.
    for (QWidget *w = parentWidget(); w && !frame; w = w->parentWidget())
        frame = qobject_cast<CDirFrame *>(w);
    if (!bar || !frame)
        return IDirPaneHost::outlineMove(path, several);
    QTreeWidgetItem *item = bar->findFrameItem(frame);
    const bool closeDuplicate = dirCloseDuplicate();
    QTreeWidgetItem *found = bar->findDirectoryItem(path, true);
    // The simple case: one folder, and the frame's own outline item has no children. The pane
    // moves unless duplicates are to be closed and the folder already has an item.
    if (!several && !(item && item->childCount() > 0)) {
        if (!closeDuplicate || !found)
            return EOutlineMove::MovePane;
        bar->selectItemQuietly(found);
        if (QWidget *bound = bar->getItemFrame(found)) {
            // Another view shows the folder already: it takes over.
            if (bound != frame) {
                QWidget *sub = qobject_cast<QMdiSubWindow *>(frame->parentWidget());
                QPointer<QWidget> gone = sub ? sub : static_cast<QWidget *>(frame);
                // The close waits for the event loop. This view is a child of the frame and is
                // still running the call, so closing at once could destroy it under its own feet.
                // The guarded pointer covers a window that is gone by then.
                QTimer::singleShot(0, gone, [gone] {
                    if (gone)
                        gone->close();
                });
                env->activateFrame(bound);
            }
            return EOutlineMove::Refused;
        }
        // The folder has an item but no window: the item is tied to this frame, and the pane moves
        // there.
        bar->bindItemToFrame(found, frame);
        return EOutlineMove::MovePane;
    }
    const int kind = bar->getItemKind(found);
    // The frame's item has children, or several folders are being opened. A folder shown in
    // another frame is brought forward, while this frame stays open, unlike in the simple case
    // above.
    if (closeDuplicate && (kind == COutlineBar::ItemOpenDirectory || kind == COutlineBar::ItemClosedDirectory)) {
        bar->selectItemQuietly(found);
        QWidget *bound = bar->getItemFrame(found);
        if (bound && bound != frame) {
            env->activateFrame(bound);
            return EOutlineMove::Done;
        }
        if (!bound)
            bar->bindItemToFrame(found, frame);
    }
    // Several folders cannot share one pane, so each gets its own view; a single one does so only
    // when the setting for it is on.
    if (several || dirAutoOpen())
        return EOutlineMove::OwnView;
    return EOutlineMove::MovePane;
}

void CDirView::refill()
{
    // A comparison lines up the rows of both panes, so a new filter has to run the comparison
    // again; filling this pane alone would break the alignment.
    if (m_pane.compareMode)
        m_pane.compareWithOtherPane(true);
    else
        m_pane.fillList(true);
}

void CDirView::command(EDirCmd cmd, int arg)
{
    // arg depends on the command: for OpenSelected a value other than 0 means the associated
    // program, for StartSearch and the marks it is a character, for ActivatePane the column of the
    // pane wanted. The number given to openSelected is 0 for a normal open, 1 for binary and 2 for
    // text.
    switch (cmd) {
    case EDirCmd::OpenSelected:
        if (arg)
            openWithAssociatedApp();
        else
            openSelected(0);
        break;
    case EDirCmd::OpenBinary:
        openSelected(1);
        break;
    case EDirCmd::OpenAsText:
        openSelected(2);
        break;
    case EDirCmd::OpenAssociated:
        openWithAssociatedApp();
        break;
    case EDirCmd::CopyToOther:
        copyToOtherPane();
        break;
    case EDirCmd::MoveToOther:
        moveToOtherPane();
        break;
    case EDirCmd::DeleteToTrash:
        deleteSelected(true);
        break;
    case EDirCmd::DeletePermanent:
        deleteSelected(false);
        break;
    case EDirCmd::StartRename:
        startRename();
        break;
    case EDirCmd::PasteFiles:
        pasteFiles();
        break;
    case EDirCmd::AddToProject:
        if (m_pane.selectedCount() == 0)
            messageBox(QStringLiteral("プロジェクトに追加するファイルを選択してからp を実行してください。"));
        else if (!env || !env->addFilesToProject(m_pane.collectSelectedPaths()))
            messageBox(QStringLiteral("プロジェクトが開かれていません。"));
        break;
    case EDirCmd::CopyFiles:
        copyFilesToClipboard();
        break;
    case EDirCmd::CopyNames:
        copyNamesToClipboard(false);
        break;
    case EDirCmd::CopyFullPaths:
        copyNamesToClipboard(true);
        break;
    case EDirCmd::ChooseDirectory:
        chooseDirectory();
        break;
    case EDirCmd::FindFiles:
        setStatus(QStringLiteral("ファイル検索はこのシステムでは使えません。"));
        break;
    case EDirCmd::StartSearch:
        viLink->start(QString(QChar(char16_t(arg))));
        break;
    case EDirCmd::ExCommand:
        viLink->start(QStringLiteral(":"));
        break;
    case EDirCmd::FocusOutline:
        env->focusOutlineBar();
        break;
    case EDirCmd::FocusFilter:
        // m_focusedControl is 121 for the path box, 122 for the filter box and 123 for the list.
        // The clipboard commands in buildCommands read it to know where to act.
        m_focusedControl = 122;
        m_filter->setFocus();
        break;
    case EDirCmd::FocusPath:
        m_focusedControl = 121;
        m_path->setFocus();
        // With the old path selected, the first character typed replaces it.
        m_path->lineEdit()->selectAll();
        break;
    case EDirCmd::ActivatePane: {
        // Outside a pair m_other is null, and a request for the other column does nothing.
        CDirView *target = m_pane.column() == arg ? this : m_other;
        if (target)
            target->m_list->setFocus();
        break;
    }
    case EDirCmd::AliasDirectory:
        goAliasDirectory();
        break;
    case EDirCmd::MarkLine:
    case EDirCmd::Mark:
        viLink->jumpToMark(char16_t(arg), cmd == EDirCmd::MarkLine);
        break;
    case EDirCmd::Escape:
        viLink->start(QString());
        m_list->setFocus();
        break;
    case EDirCmd::CommandList:
        showCommandList();
        break;
    case EDirCmd::ToFront:
        // The left pane stands for the window: the right one passes its neighbour whenever it has
        // one.
        env->toFront(m_pane.column() == 0 || !m_other ? this : m_other);
        break;
    case EDirCmd::OpenOwnView:
        break;
    }
}

// ---------------------------------------------------------------- keys and mouse

bool CDirView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m_list)
            m_focusedControl = 123;
        else if (watched == m_filter)
            m_focusedControl = 122;
        else if (watched == m_path || watched == m_path->lineEdit())
            m_focusedControl = 121;
        // Runs for whichever control got the focus, so a click into the filter box makes this pane
        // the active one too. The event then goes on to the control itself.
        gainedFocus();
        if (watched == m_list)
            m_list->viewport()->update();
        break;
    case QEvent::FocusOut:
        if (watched == m_list)
            m_list->viewport()->update();
        break;
    case QEvent::ShortcutOverride: {
        // Every key of the list is the pane's, before any shortcut.
        auto *k = static_cast<QKeyEvent *>(event);
        if (watched == m_list || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backspace) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of
            // firing a shortcut. From the two boxes only Tab and Backspace are claimed this way.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        // F5 is handled before the key is split by control, so it refreshes both panes from the
        // list and from either box.
        if (k->key() == Qt::Key_F5 && !(k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            m_pane.refresh();
            if (m_other)
                m_other->m_pane.refresh();
            return true;
        }
        if (k->key() == Qt::Key_Escape && (k->modifiers() & Qt::ShiftModifier)
            && !(k->modifiers() & Qt::ControlModifier)) {
            env->showOutput();
            return true;
        }
        // Tab goes to the other pane from any of the controls. While the vi command line is open
        // it is left alone and goes on to the code below.
        if (k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier) && !viLink->commandLineOpen()) {
            command(EDirCmd::ActivatePane, m_pane.column() == 0 ? 1 : 0);
            return true;
        }
        if (watched == m_list)
            return listKey(k);
        if (watched == m_filter || watched == m_path || watched == m_path->lineEdit())
            return boxKey(watched, k);
        break;
    }
    case QEvent::MouseButtonPress:
        if (watched == m_list->viewport()) {
            // The table never sees the press, so its own selection and drag handling stay out of
            // the way.
            listMousePress(static_cast<QMouseEvent *>(event));
            return true;
        }
        break;
    case QEvent::MouseMove:
        // A drag needs a press on a row that was already selected and a move of at least the
        // platform's drag distance, so a slightly unsteady click does not start one.
        if (watched == m_list->viewport() && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)
            && m_pressOnSelected && !m_draggingFromHere
            && (static_cast<QMouseEvent *>(event)->pos() - m_pressPos).manhattanLength()
                   >= QApplication::startDragDistance()) {
            startDrag();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_list->viewport() && m_pressOnSelected) {
            // A press on a selected row without dragging.
            auto *m = static_cast<QMouseEvent *>(event);
            // The selection shrinks at the release and not at the press: with five rows selected,
            // a press on one of them has to keep all five for a possible drag. With Ctrl or Shift
            // held it stays as it is.
            if (!(m->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
                m_pane.selectOnly(-1);
                m_pane.setSelected(m_pressRow, true);
            }
            m_pressOnSelected = false;
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_list->viewport()) {
            auto *m = static_cast<QMouseEvent *>(event);
            const int row = m_list->rowAt(m->pos().y());
            if (row < 0)
                return true;
            m_pane.setFocusRow(row);
            if (m->modifiers() & Qt::ShiftModifier) {
                // With the selection dropped, openWithAssociatedApp falls back to the focus row,
                // which was set to the clicked row just above.
                m_pane.selectOnly(-1);
                openWithAssociatedApp();
                return true;
            }
            QString file;
            const QString exts = dirExecExtensions();
            if (m_pane.getSelectedEntryPath(file, true)) {
                const QString ext = QFileInfo(file).suffix();
                // The setting is a comma separated list compared without case and with blanks
                // around the entries ignored, so "sh, py" matches RUN.SH. A file without an
                // extension matches nothing. A match ends the double click even if the start
                // fails.
                for (const QString &e : exts.split(u',', Qt::SkipEmptyParts))
                    if (!ext.isEmpty() && e.trimmed().compare(ext, Qt::CaseInsensitive) == 0) {
                        QString message;
                        if (!shellOpenFile(file, &message))
                            messageBox(message);
                        return true;
                    }
            }
            openSelected(0);
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (watched == m_list->viewport()) {
            // A drag enter event is also a drag move event in Qt, so one cast serves both cases.
            auto *d = static_cast<QDragMoveEvent *>(event);
            const int old = m_dropHighlight;
            if (dropAllowed(d->mimeData(), d->position().toPoint(), nullptr)) {
                // Moving is the default and Ctrl makes it a copy; dropFiles reads the same key
                // again, and the two must agree for the cursor to tell the truth.
                d->setDropAction((d->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
                d->accept();
            } else {
                d->ignore();
            }
            if (old != m_dropHighlight)
                m_list->viewport()->update();
            return true;
        }
        break;
    case QEvent::DragLeave:
        if (watched == m_list->viewport()) {
            m_dropHighlight = -1;
            m_list->viewport()->update();
            return true;
        }
        break;
    case QEvent::Drop:
        if (watched == m_list->viewport()) {
            auto *d = static_cast<QDropEvent *>(event);
            const Qt::DropAction done = dropFiles(d->mimeData(), d->position().toPoint(), d->modifiers());
            // The source learns what was really done: nothing after a failure.
            d->setDropAction(done);
            if (done == Qt::IgnoreAction)
                d->ignore();
            else
                d->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

Qt::DropAction CDirView::dropFiles(const QMimeData *data, const QPoint &pos, Qt::KeyboardModifiers mods)
{
    QString dest;
    const QStringList files = localFilesOf(data);
    // The target is worked out again at the drop, this time with dest, since the earlier checks
    // during the drag asked only whether a drop is allowed.
    if (files.isEmpty() || !dropAllowed(data, pos, &dest))
        return Qt::IgnoreAction;
    const bool copy = mods & Qt::ControlModifier;
    const bool ok = runTransfer(files, dest, !copy, QStringLiteral("ファイルコピー・移動..."));
    m_dropHighlight = -1;
    // Both refreshes happen even after a failure, because part of the files may have arrived. The
    // other pane is refreshed only if it shows the target folder.
    m_pane.refresh();
    if (m_other && isSamePath(m_other->m_pane.dir(), dest))
        m_other->m_pane.refresh();
    return ok ? (copy ? Qt::CopyAction : Qt::MoveAction) : Qt::IgnoreAction;
}

bool CDirView::listKey(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const int key = e->key();
    // Every path of this method returns true, so the table's own key handling never runs. The
    // order matters: the open command line comes first, then the fixed keys, then the pane's
    // movement keys, then typed characters, and the key table gets what is left.
    if (commandLineKey(*viLink, e))
        return true;
    if (key == Qt::Key_Escape && !shift) {
        m_pane.onEscape();
        return true;
    }
    if (key == Qt::Key_Menu) {
        showContextMenu(mapToGlobal(QPoint(5, 5)));
        return true;
    }
    if (ctrl && !shift && (key == Qt::Key_A)) {
        m_pane.selectAll();
        return true;
    }
    if (ctrl && !shift && key == Qt::Key_C) {
        copyFilesToClipboard();
        return true;
    }
    if (ctrl && !shift && key == Qt::Key_V) {
        pasteFiles();
        return true;
    }
    if (ctrl && !shift && key == Qt::Key_R) {
        m_pane.refresh();
        return true;
    }
    if (m_pane.handleListKey(key, shift, ctrl))
        return true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is passed on as character 13, so it is recorded and handled like any other typed
        // key.
        typeChar(13, shift);
        return true;
    }
    const QString t = e->text();
    const bool alt = e->modifiers() & Qt::AltModifier;
    // Accepts a single printable character; control characters below 0x20 and 0x7F (Delete) are
    // left to the key table, as is anything typed with Ctrl or Alt.
    if (!ctrl && !alt && t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7F) {
        typeChar(t[0].unicode(), shift);
        return true;
    }
    viLink->runKeyTable(e);
    return true;
}

void CDirView::typeChar(char16_t ch, bool shift)
{
    // Every character but ":" goes to the command history first.
    if (ch != u':')
        env->recordKey(ch);
    // viewKey and showCommandList call handleKeyChar directly, so the keys they send are not
    // recorded by this method.
    m_pane.handleKeyChar(ch, shift);
}

bool CDirView::boxKey(QObject *box, QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Enter in the path box goes to the typed folder; a relative path is taken from the pane's
        // folder. Enter in the filter box just returns to the list, since the filter already works
        // while typing, and Escape leaves either box without going anywhere.
        if (box != m_filter && key != Qt::Key_Escape) {
            const QString typed = m_path->currentText().trimmed();
            m_focusedControl = 123;
            m_list->setFocus();
            if (!typed.isEmpty())
                m_pane.setDirectory(makeFullPath(typed, m_pane.isDriveList() ? QString() : m_pane.dir()), false, true);
            return true;
        }
        m_focusedControl = 123;
        m_list->setFocus();
        return true;
    }
    // Editing keys stay in the box; commands with Ctrl or Alt and the
    // function keys go to the key table.
    const bool command =
        (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || (key >= Qt::Key_F1 && key <= Qt::Key_F35);
    // These Ctrl combinations belong to text editing: Ctrl+C copies the marked text in the box,
    // while Ctrl+L, for example, goes to the key table.
    const bool editing = (e->modifiers() & Qt::ControlModifier)
                         && (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X
                             || key == Qt::Key_Z || key == Qt::Key_Left || key == Qt::Key_Right);
    if (command && !editing)
        return viLink->runKeyTable(e);
    if (box == m_filter && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        // The list follows the filter after the box has its edit.
        QTimer::singleShot(0, this, [this] {
            if (m_pane.filter != m_filter->text()) {
                m_pane.filter = m_filter->text();
                refill();
            }
        });
    }
    // False lets the box handle the key itself.
    return false;
}

void CDirView::listMousePress(QMouseEvent *e)
{
    m_list->setFocus();
    const int row = m_list->rowAt(e->pos().y());
    m_pressRow = row;
    m_pressPos = e->pos();
    m_pressOnSelected = false;
    if (row < 0 || e->button() != Qt::LeftButton) {
        // A press with another button moves the focus row but keeps the selection, so the context
        // menu still works on all the selected rows.
        if (row >= 0)
            m_pane.setFocusRow(row);
        return;
    }
    setStatus(m_pane.rows()[size_t(row)].text);
    if (m_pane.isSelected(row)) {
        // The row stays selected with its companions, and the release or a drag decides what
        // becomes of them.
        m_pressOnSelected = true;
        m_pane.setFocusRow(row);
        return;
    }
    if (e->modifiers() & Qt::ControlModifier) {
        m_pane.setSelected(row, true);
    } else if (e->modifiers() & Qt::ShiftModifier) {
        // The range runs between the old focus row and the clicked one: focus on 3 and a click on
        // 6 select 3 to 6. The focus row must therefore change only afterwards. Rows selected
        // earlier stay selected.
        const int from = std::min(row, m_pane.focusedRow()), to = std::max(row, m_pane.focusedRow());
        for (int i = from; i <= to; ++i)
            m_pane.setSelected(i, true);
    } else {
        m_pane.selectOnly(-1);
        m_pane.setSelected(row, true);
    }
    m_pane.setFocusRow(row);
    m_pane.syncOtherPane();
}

void CDirView::startDrag()
{
    if (m_pane.isDriveList())
        return;
    const QStringList paths = m_pane.collectSelectedPaths();
    if (paths.isEmpty())
        return;
    // exec runs until the drop is over, and dropAllowed of this same view can be called meanwhile.
    // The flag tells it that the files come from here; the other pane has its own flag and sees a
    // drag from outside.
    m_draggingFromHere = true;
    // Cleared so that a later release is not taken for a plain click that shrinks the selection.
    m_pressOnSelected = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(fileListMimeData(paths, false));
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    m_draggingFromHere = false;
    // A move reported by the target: what it moved is gone here.
    if (done == Qt::MoveAction)
        m_pane.refresh();
}

bool CDirView::dropAllowed(const QMimeData *data, const QPoint &pos, QString *dest)
{
    m_dropHighlight = -1;
    if (m_pane.isDriveList())
        return false;
    const QStringList files = localFilesOf(data);
    if (files.isEmpty())
        return false;
    const int row = m_list->rowAt(pos.y());
    const bool overDir = row >= 0 && m_pane.isDirectoryItem(row);
    QString from;
    getDirectoryPart(files.front(), from, false);
    from = QFileInfo(files.front()).absolutePath();
    // A directory row always takes the drop. The free area and file rows take it only if the drag
    // began elsewhere and the files lie in another folder: dragging /a/x.txt within the pane of /a
    // is allowed onto the row of /a/sub but not beside it. The folder of the first file stands for
    // all.
    if (!(overDir || (!m_draggingFromHere && !isSamePath(from, m_pane.dir()))))
        return false;
    if (overDir)
        m_dropHighlight = row;
    if (dest) {
        // On the parent row the target is the folder above, worked out from the pane's own folder;
        // where there is none, the folder itself is used.
        if (overDir && m_pane.rows()[size_t(row)].entry == SDirRow::Parent) {
            QString parent;
            getParentDir(m_pane.dir(), parent);
            *dest = parent.isEmpty() ? m_pane.dir() : parent;
        } else {
            *dest = overDir ? m_pane.fullPathOf(row) : m_pane.dir();
        }
    }
    return true;
}

// ---------------------------------------------------------------- operations

bool CDirView::progress(qint64 done, qint64 total, const QString &current)
{
    // Called by the running file operation; the result false asks it to stop. Without a dialog
    // there is nobody to cancel, so the answer is true.
    if (!m_progress)
        return true;
    m_progress->setLabelText(current);
    // The bar runs from 0 to 1000 whatever the size of the job: 5 of 20 give 250. A total of 0
    // shows 0 and avoids a division by zero.
    m_progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !m_progress->wasCanceled();
}

EConflictAnswer CDirView::conflict(const QString &target)
{
    if (conflictHook)
        return conflictHook(target);
    if (headless())
        return EConflictAnswer::Cancel;
    QMessageBox box(QMessageBox::Question,
                    QStringLiteral("Zuno"),
                    QStringLiteral("%1 は既に存在しています。\r\n上書きしますか？").arg(target),
                    QMessageBox::NoButton,
                    window());
    QPushButton *over = box.addButton(QStringLiteral("上書き"), QMessageBox::YesRole);
    QPushButton *skip = box.addButton(QStringLiteral("スキップ"), QMessageBox::NoRole);
    box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == over)
        return EConflictAnswer::Overwrite;
    if (box.clickedButton() == skip)
        return EConflictAnswer::Skip;
    // Closing the box in any other way also ends here, so no file is overwritten without the
    // button for it.
    return EConflictAnswer::Cancel;
}

bool CDirView::runTransfer(const QStringList &sources, const QString &dest, bool move, const QString &title)
{
    // The effect gate is asked before anything is shown or touched; a refusal returns false
    // without a message.
    if (!effectAllowed(EEffect::File, dest))
        return false;
    // The view itself is handed over as the partner of the operation, which calls its progress and
    // conflict while it runs.
    CFileOperation op(this);
    if (!headless()) {
        m_progress = new QProgressDialog(title, QStringLiteral("キャンセル"), 0, 1000, window());
        m_progress->setWindowTitle(title);
        // A transfer shorter than half a second shows no dialog at all.
        m_progress->setMinimumDuration(500);
        m_progress->setWindowModality(Qt::WindowModal);
    }
    const bool ok = move ? op.move(sources, dest) : op.copy(sources, dest);
    delete m_progress;
    // progress tests this pointer, so it must not outlive the dialog.
    m_progress = nullptr;
    // A transfer that the user cancelled needs no error message, but the result is still false.
    if (!ok && !op.cancelled())
        messageBox((move ? QStringLiteral("ファイルを移動できませんでした。\n")
                         : QStringLiteral("ファイルコピーできませんでした。\n"))
                   + op.errorString());
    return ok;
}

void CDirView::openSelected(int how)
{
    std::vector<int> rows = m_pane.selectedRows();
    if (rows.empty()) {
        // Binary mode needs a real selection; the other modes fall back to the focus row.
        if (how == 1)
            return;
        rows.push_back(m_pane.focusedRow());
    }
    QStringList paths;
    for (int r : rows)
        if (r >= 0 && r < m_pane.rowCount() && !m_pane.rows()[size_t(r)].text.isEmpty())
            paths << m_pane.fullPathOf(r);
    const bool several = paths.size() > 1;
    const int row = rows.size() == 1 ? rows.front() : -1;
    const QChar mark = row >= 0 && row < m_pane.rowCount() ? m_pane.rows()[size_t(row)].mark : QChar();
    bool opened = false;
    for (const QString &p : paths) {
        if (p.isEmpty())
            continue;
        if (isDirectory(p)) {
            const QString old = m_pane.dir();
            const bool up = p.endsWith(QLatin1String("/.."));
            m_pane.setDirectory(p, several, true);
            // Going up selects the folder just left: from /a/b to /a the row "b" is selected. For
            // the root the part after the last slash is empty, so the whole old path is searched
            // for.
            if (up) {
                const QString name = old.mid(old.lastIndexOf(u'/') + 1);
                m_pane.selectItemByText(name.isEmpty() ? old : name);
            }
            continue;
        }
        opened = env->openFile(p, how);
    }
    // Comparing: a file in both panes with different times opens both, and
    // the two documents are compared.
    if (m_pane.compareMode && opened && paths.size() == 1 && how == 0 && (mark == u'*' || mark == u' ') && m_other) {
        const QString partner = m_other->m_pane.fullPathOf(row);
        if (!partner.isEmpty() && env->openFile(partner, 0))
            env->compareDocuments(paths.front(), partner);
    }
}

void CDirView::openWithAssociatedApp()
{
    std::vector<int> rows = m_pane.selectedRows();
    if (rows.empty() && m_pane.focusedRow() >= 0 && m_pane.rowCount() > 0)
        rows.push_back(m_pane.focusedRow());
    QStringList paths;
    for (int r : rows)
        if (!m_pane.rows()[size_t(r)].text.isEmpty())
            paths << m_pane.fullPathOf(r);
    // With no usable row the folder itself is opened, except in the drive list, where nothing
    // happens.
    if (paths.isEmpty() && !m_pane.isDriveList())
        paths << m_pane.dir();
    for (const QString &p : paths) {
        QString message;
        if (!shellOpenFile(p, &message)) {
            messageBox(message);
            // The first failure ends the loop, so a selection of many files does not raise one box
            // after another.
            break;
        }
    }
}

void CDirView::copyToOtherPane()
{
    if (!m_other)
        return;
    if (m_pane.isDriveList()) {
        messageBox(QStringLiteral("ドライブをコピーすることはできません。"));
        return;
    }
    const QString dest = m_other->m_pane.dir();
    if (isSamePath(m_pane.dir(), dest)) {
        messageBox(QStringLiteral("同一ディレクトリ間でコピーすることはできません。"));
        return;
    }
    if (!isDirectory(dest)) {
        messageBox(QStringLiteral("コピー先ディレクトリが存在しません。"));
        return;
    }
    const QStringList paths = m_pane.collectSelectedPaths();
    if (paths.isEmpty())
        return;
    // The focus row is noted before the transfer and put back afterwards when comparing, as the
    // refresh of the other pane can disturb the lined-up rows.
    const int keep = m_pane.focusedRow();
    const bool ok = runTransfer(paths, dest, false, QStringLiteral("ファイルコピー中..."));
    // Refreshed even after a failure or a cancel, since some files may already be there.
    m_other->m_pane.refresh();
    if (ok)
        setStatus(QStringLiteral("%1 個のファイルをコピーしました。").arg(paths.size()));
    if (m_pane.compareMode)
        m_pane.setFocusRow(keep);
}

void CDirView::moveToOtherPane()
{
    if (!m_other)
        return;
    if (m_pane.isDriveList()) {
        messageBox(QStringLiteral("ドライブを移動することはできません。"));
        return;
    }
    const QString dest = m_other->m_pane.dir();
    if (isSamePath(m_pane.dir(), dest)) {
        messageBox(QStringLiteral("同一ディレクトリ間で移動することはできません。"));
        return;
    }
    if (!isDirectory(dest)) {
        messageBox(QStringLiteral("移動先ディレクトリが存在しません。"));
        return;
    }
    const QStringList paths = m_pane.collectSelectedPaths();
    if (paths.isEmpty())
        return;
    const bool ok = runTransfer(paths, dest, true, QStringLiteral("ファイル移動中..."));
    if (ok)
        setStatus(QStringLiteral("%1 個のファイルを移動しました。").arg(paths.size()));
    // Both panes are refreshed whatever the result: a move that stopped halfway has changed both
    // folders.
    m_pane.refresh();
    m_other->m_pane.refresh();
}

void CDirView::deleteSelected(bool toTrash)
{
    if (m_pane.isDriveList()) {
        messageBox(QStringLiteral("ドライブを削除することはできません。"));
        return;
    }
    const QStringList paths = m_pane.collectSelectedPaths();
    if (paths.isEmpty() || !effectAllowed(EEffect::File, paths.front()))
        return;
    // One path is named in the question; several are called the selected files.
    auto question = [&paths](bool trash) {
        return (paths.size() > 1 ? QStringLiteral("選択されたファイル") : paths.front() + u' ')
               + (trash ? QStringLiteral("をゴミ箱に移動") : QStringLiteral("を削除"))
               + QStringLiteral("します。\r\nよろしいですか？");
    };
    // Deleting for good always asks. Moving to the trash asks only if the setting says so, because
    // the files can be fetched back.
    if ((!toTrash || dirConfirmDelete()) && ask(question(toTrash)) != QMessageBox::Yes)
        return;
    bool permanent = !toTrash;
    if (toTrash) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::vector<QString> list(paths.begin(), paths.end());
        QString error;
        const bool ok = deleteToRecycleBin(list, &error);
        QApplication::restoreOverrideCursor();
        if (ok) {
            setStatus((paths.size() == 1 ? paths.front() : QStringLiteral("%1 個のファイル").arg(paths.size()))
                      + QStringLiteral("を削除しました（ごみ箱が有効であれば、削除ファイルをごみ箱に移動しました）。"));
        } else {
            // Nothing goes for good without the user's word.
            setStatus(QStringLiteral("ファイル削除できませんでした。"));
            // This second question starts the permanent loop below for the same list. Any answer
            // but Yes, including the fixed Cancel without a screen, leaves the files alone.
            if (ask(error + QStringLiteral("\r\n\r\nごみ箱に移せなかったファイルを完全に削除しますか？"))
                == QMessageBox::Yes)
                permanent = true;
        }
    }
    if (permanent) {
        CFileOperation op;
        QStringList failed;
        for (const QString &p : paths) {
            // The trash may have taken some of the paths before it failed, so missing ones are
            // passed over. exists() follows links and is false for a dangling link, hence the
            // separate test.
            if (!QFileInfo(p).exists() && !QFileInfo(p).isSymLink())
                continue;
            // Read before the removal, as it picks the message afterwards. A link to a directory
            // counts as a file here.
            const bool dir = QFileInfo(p).isDir() && !QFileInfo(p).isSymLink();
            if (!op.removeForGood(p)) {
                if (dir)
                    messageBox(
                        QStringLiteral("ディレクトリを削除できませんでした。\r\nディレクトリが空ではない。または、"
                                       "ディレクトリがカレントディレクトリか\r\nルート ディレクトリの場合は削除"
                                       "できません。\r\n")
                        + op.errorString());
                else
                    failed << op.errorString();
            }
        }
        // Failures of files are gathered into one box, while each directory reports its own at
        // once.
        if (!failed.isEmpty())
            messageBox(QStringLiteral("ファイル削除できませんでした。\r\n") + failed.join(QStringLiteral("\r\n")));
    }
    m_pane.selectionMode = false;
    m_pane.refresh();
}

void CDirView::startRename()
{
    if (m_pane.selectedCount() >= 2) {
        messageBox(QStringLiteral("リネームするファイルをひとつだけ選択してください。"));
        return;
    }
    QString name;
    QString keys = QStringLiteral(":rename ");
    // Nothing is renamed here: the command line opens with ":rename " and the name of the entry,
    // ready to be edited. If no entry can be named, the user types the name after the command.
    if (m_pane.getSelectedEntryPath(name, false))
        keys += name;
    viLink->start(keys);
}

bool CDirView::renameEntry(const QString &text, QString &message)
{
    message.clear();
    const std::vector<int> sel = m_pane.selectedRows();
    // One selected row is taken, with none the focus row, and with several -1, which ends in the
    // message below. Rows with a negative entry, such as the parent row, cannot be renamed.
    const int row = sel.size() == 1 ? sel.front() : sel.empty() ? m_pane.focusedRow() : -1;
    if (row < 0 || row >= m_pane.rowCount() || m_pane.rows()[size_t(row)].entry < 0) {
        message = QStringLiteral("リネームするファイルをひとつだけ選択してください。");
        return false;
    }
    const QString oldName = m_pane.rows()[size_t(row)].text;
    const QString oldPath = m_pane.fullPathOf(row);
    QString newName;
    if (!env->expandMacros(text.trimmed(), oldPath, newName))
        return false;
    // The new name stays in the pane's folder.
    if (newName.isEmpty() || newName.contains(u'/') || newName == QLatin1String(".")
        || newName == QLatin1String("..")) {
        message = QStringLiteral("%1 はファイル名に使えません（別のディレクトリへは移動しません）。").arg(newName);
        return false;
    }
    // An unchanged name is a success without any work. It has to be tested before the check for an
    // existing file, which would find the file itself.
    if (newName == oldName)
        return true;
    const QString newPath = QDir(m_pane.dir()).filePath(newName);
    // rename replaces an existing file without asking, so the target is checked first; a dangling
    // link counts as existing too.
    if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink()) {
        message = newPath + QStringLiteral(" は既に存在しています。");
        return false;
    }
    if (!effectAllowed(EEffect::File, newPath))
        return false;
    if (::rename(QFile::encodeName(oldPath).constData(), QFile::encodeName(newPath).constData()) != 0) {
        message = newPath + QStringLiteral(" にリネームできませんでした。") + u' ' + systemErrorText(errno);
        return false;
    }
    // Handing the new name to refresh lets the pane find the entry again after its place in the
    // order has changed.
    m_pane.refresh(newName);
    return true;
}

void CDirView::copyFilesToClipboard()
{
    if (m_pane.isDriveList()) {
        messageBox(QStringLiteral("ドライブをコピーすることはできません。"));
        return;
    }
    const QStringList paths = m_pane.collectSelectedPaths();
    if (paths.isEmpty())
        return;
    // The clipboard takes ownership of the data object. The list is always marked as a copy, so
    // pasting it leaves the originals in place.
    QGuiApplication::clipboard()->setMimeData(fileListMimeData(paths, false));
    setStatus(QStringLiteral("%1 個のファイルをクリップボードにコピーしました。").arg(paths.size()));
}

void CDirView::copyNamesToClipboard(bool fullPath)
{
    QStringList out;
    std::vector<int> rows = m_pane.selectedRows();
    const bool single = rows.empty();
    if (single)
        rows.push_back(m_pane.focusedRow());
    for (int r : rows) {
        if (r < 0 || r >= m_pane.rowCount())
            continue;
        out << (fullPath ? m_pane.fullPathOf(r) : m_pane.rows()[size_t(r)].text);
    }
    QString text = out.join(QStringLiteral("\r\n"));
    // Selected names each end with CRLF, even a single one; the name taken from the focus row
    // stands alone without a line end, so it can be pasted into the middle of a line.
    if (!single)
        text += QStringLiteral("\r\n");
    QGuiApplication::clipboard()->setText(text);
}

void CDirView::pasteFiles()
{
    if (m_pane.isDriveList())
        return;
    bool cut = false;
    const QStringList files = localFilesOf(QGuiApplication::clipboard()->mimeData(), &cut);
    if (files.isEmpty())
        return;
    // The word found in the clipboard data decides: files that were cut are moved here, all others
    // are copied.
    const bool ok = runTransfer(files, m_pane.dir(), cut, QStringLiteral("ファイルコピー中..."));
    if (ok)
        setStatus(QStringLiteral("%1 個のファイルを%2しました。")
                      .arg(files.size())
                      .arg(cut ? QStringLiteral("移動") : QStringLiteral("コピー")));
    // Cut files are where they were pasted now: the clipboard forgets them.
    if (ok && cut)
        QGuiApplication::clipboard()->clear();
    // Runs after a failure too, as some files may have arrived.
    m_pane.refresh();
}

void CDirView::goAliasDirectory()
{
    QString dir;
    if (chooseDirAlias(window(), dir))
        m_pane.setDirectory(dir, false, true);
}

void CDirView::chooseDirectory()
{
    const QString dir = QFileDialog::getExistingDirectory(
        window(), QStringLiteral("ディレクトリを選択してください"), m_pane.isDriveList() ? QString() : m_pane.dir());
    // A cancelled dialog returns an empty string and leaves the pane where it is.
    if (!dir.isEmpty())
        m_pane.setDirectory(dir, false, true);
}

void CDirView::showCommandList()
{
    if (viLink->commandLineOpen())
        return;
    const std::vector<SDirCommandRow> &rows = dirCommandList();
    CCompletionDlg dlg(window());
    dlg.title = QStringLiteral("コマンド一覧");
    // The three lists run in parallel, one element of each per row; texts holds the key strings by
    // which the result is recognised below.
    for (const SDirCommandRow &r : rows) {
        dlg.texts << r.keys;
        dlg.formats << r.shown;
        dlg.descriptions << r.description;
    }
    const bool accepted = commandListHook ? commandListHook(dlg) : dlg.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    // The row taken: its key string, perhaps with the " " of the Space key.
    QString keys = dlg.resultText;
    // The blank is cut only if the text with it is no row and the text without it is one: "o "
    // becomes "o", but a row that really ends in a blank stays whole.
    if (!dlg.texts.contains(keys) && keys.endsWith(u' ') && dlg.texts.contains(keys.chopped(1)))
        keys.chop(1);
    if (!dlg.texts.contains(keys))
        return;
    // Keys handled only as key presses do nothing from here.
    if (keys == QLatin1String("\x08") || keys == QLatin1String("\t"))
        return;
    if (keys.startsWith(u':')) {
        // An ex command is placed on the command line for the user to finish, and is not run at
        // once.
        viLink->start(keys);
        return;
    }
    // The keys go in one by one as if typed, so "sf" sends s and then f.
    for (QChar c : keys)
        m_pane.handleKeyChar(c.unicode());
}

void CDirView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard there is no useful mouse position, so the menu opens near the top left
    // corner of the view.
    showContextMenu(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos());
}

void CDirView::showContextMenu(const QPoint &globalPos)
{
    // A menu defined by the user takes precedence; the built-in one below appears only when there
    // is none.
    if (env->trackUserPopup(MenuDirectoryViewContext, globalPos))
        return;
    struct SItem {
        int id;
        const char16_t *text;
    } const items[] = {{ID_DIRVIEW_OPEN, u"&Zuno でｵｰﾌﾟﾝ\to"},
                       {ID_DIRVIEW_OPEN_AS_TEXT, u"ﾃｷｽﾄとしてｵｰﾌﾟﾝ(&O)\tO"},
                       {ID_DIRVIEW_OPEN_BINARY, u"バイナリモードでオープン(&B)"},
                       {ID_DIRVIEW_RUN_ASSOCIATED, u"関連付ｱﾌﾟﾘで実行・ｵｰﾌﾟﾝ(&E)\te"},
                       {ID_PROJECT_ADD, u"ﾌﾟﾛｼﾞｪｸﾄに追加(&P)\tP"},
                       {ID_DIRVIEW_COPY_FULL_PATH, u"ﾌﾙﾊﾟｽ名をｺﾋﾟｰ(&T)"},
                       {ID_DIRVIEW_COPY_NAME, u"ﾌｧｲﾙ名をｺﾋﾟｰ(&F)"},
                       {0, nullptr},
                       {ID_DIRVIEW_COPY_TO_OTHER, u"相手ﾍﾟｲﾝにｺﾋﾟｰ(&C)\tc"},
                       {ID_DIRVIEW_MOVE_TO_OTHER, u"相手ﾍﾟｲﾝに移動(&M)\tm"},
                       {0, nullptr},
                       {ID_DIRVIEW_OPEN_VIEW, u"ﾃﾞｨﾚｸﾄﾘﾋﾞｭｰを開く(&V)"},
                       {ID_DIRVIEW_REFRESH, u"ﾘﾌﾚｯｼｭ(&R)\tR"},
                       {ID_DIRVIEW_SETTINGS, u"設定(&S)"}};
    auto enabled = [this](int id) {
        SCmdUIState st;
        st.id = id;
        // A command without an update handler counts as enabled.
        return updateCommandUI(id, st) ? st.enabled : true;
    };
    auto run = [this](int id) {
        // The view's own commands are tried first, and what it does not handle goes to the
        // application.
        if (!onCommand(id))
            env->runAppCommand(id);
    };
    if (builtinMenuHook) {
        std::vector<std::pair<int, bool>> seen;
        for (const SItem &it : items)
            seen.emplace_back(it.id, it.id ? enabled(it.id) : false);
        if (const int id = builtinMenuHook(seen))
            run(id);
        return;
    }
    QMenu menu(this);
    int chosen = 0;
    for (const SItem &it : items) {
        if (!it.text) {
            menu.addSeparator();
            continue;
        }
        QAction *a = menu.addAction(QString::fromUtf16(it.text));
        a->setEnabled(enabled(it.id));
        // chosen is captured by reference, which holds because exec below does not return before
        // the menu has closed.
        connect(a, &QAction::triggered, this, [&chosen, id = it.id] { chosen = id; });
    }
    menu.exec(globalPos);
    // The command runs once the menu is gone.
    if (chosen)
        run(chosen);
}

bool CDirView::insertFileEntry(const QString &path)
{
    // A file that could not be created leaves the list untouched and the result false.
    if (!createNewFile(path))
        return false;
    QString name;
    getFileName(path, name);
    m_pane.refresh(name);
    return true;
}

void CDirView::refreshAndSelect(const QString &path)
{
    QString name;
    getFileName(path, name);
    m_pane.refresh(name);
}

void CDirView::buildCommands()
{
    CCommandMap &m = commandMap();
    // These are the same operations that command() reaches from the keys, bound here to the ids of
    // menus and toolbars. The handlers capture this, and the map belongs to the view.
    m.on(ID_SELECT_ALL, [this] { m_pane.selectAll(); });
    m.on(ID_DIRVIEW_OPEN, [this] { openSelected(0); });
    m.on(ID_DIRVIEW_OPEN_AS_TEXT, [this] { openSelected(2); });
    m.on(ID_DIRVIEW_OPEN_BINARY, [this] { openSelected(1); });
    m.on(ID_DIRVIEW_RUN_ASSOCIATED, [this] { openWithAssociatedApp(); });
    m.on(ID_DIRVIEW_COPY_FULL_PATH, [this] { copyNamesToClipboard(true); });
    m.on(ID_DIRVIEW_COPY_NAME, [this] { copyNamesToClipboard(false); });
    m.on(ID_DIRVIEW_COPY_TO_OTHER, [this] { copyToOtherPane(); });
    m.on(ID_DIRVIEW_MOVE_TO_OTHER, [this] { moveToOtherPane(); });
    m.on(ID_DIRVIEW_REFRESH, [this] { m_pane.refresh(); });
    // Redo has no meaning for a list of files and refreshes it instead, like Ctrl+R in listKey.
    m.on(ID_EDIT_REDO, [this] { m_pane.refresh(); });
    m.on(ID_ESCAPE, [this] { m_pane.onEscape(); });
    m.on(ID_COMPARE_DIRECTORIES, [this] { m_pane.compareWithOtherPane(false); });
    m.on(ID_PROJECT_ADD, [this] { command(EDirCmd::AddToProject, 0); });
    m.on(ID_DIRVIEW_SETTINGS, [this] { env->openSettings(14); });
    m.on(ID_EDIT_COPY, [this] {
        // Goes by the control that had the focus last and not by the present focus, so the command
        // still finds its box when it is started from a menu.
        if (m_focusedControl == 122)
            m_filter->copy();
        else if (m_focusedControl == 121)
            m_path->lineEdit()->copy();
        else
            copyFilesToClipboard();
    });
    // In the list this does nothing; files are not cut here.
    m.on(ID_EDIT_CUT, [this] {
        if (m_focusedControl == 122)
            m_filter->cut();
        else if (m_focusedControl == 121)
            m_path->lineEdit()->cut();
    });
    m.on(ID_EDIT_PASTE, [this] {
        if (m_focusedControl == 122) {
            m_filter->paste();
            // The pasted text is taken over as the filter at once and the list filled again.
            m_pane.filter = m_filter->text();
            refill();
        } else if (m_focusedControl == 121) {
            m_path->lineEdit()->paste();
        } else {
            pasteFiles();
        }
    });
    auto rowsSelected = [this](SCmdUIState &s) { s.enable(m_pane.selectedCount() > 0); };
    for (int id : {ID_PROJECT_ADD,
                   ID_DIRVIEW_OPEN_AS_TEXT,
                   ID_DIRVIEW_OPEN_BINARY,
                   ID_DIRVIEW_COPY_FULL_PATH,
                   ID_DIRVIEW_COPY_NAME,
                   ID_DIRVIEW_OPEN})
        m.onUpdate(id, rowsSelected);
    auto otherUsable = [this](SCmdUIState &s) {
        // Repeats the conditions that copyToOtherPane and moveToOtherPane check themselves, so the
        // menu item is grey where they would just show a message. Their own checks are still
        // needed, because the keys c and m do not pass through here.
        s.enable(m_other && !m_pane.isDriveList() && !isSamePath(m_pane.dir(), m_other->m_pane.dir())
                 && isDirectory(m_other->m_pane.dir()));
    };
    m.onUpdate(ID_DIRVIEW_COPY_TO_OTHER, otherUsable);
    m.onUpdate(ID_DIRVIEW_MOVE_TO_OTHER, otherUsable);
    // A directory view has nothing to save.
    m.on(ID_FILE_SAVE, [] {});
    m.onUpdate(ID_FILE_SAVE, [](SCmdUIState &s) { s.enable(false); });
}
