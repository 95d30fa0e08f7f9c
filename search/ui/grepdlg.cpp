/*
 * Moves a grep run's settings between plain members and controls, and keeps the path text, the
 * folder chain and the volume list in step while the user moves about. Control runs from exec()
 * through initControls() and the user's events to accept(), which reads the controls back before
 * the dialog closes. Folder changes from the path box, favourites, volumes and keys meet in
 * changeFolder(); the folder list moves itself first and then only reports its path through
 * setDirText(), so the two do not call each other in a loop. The progress dialog stands apart: it
 * holds a pointer to the running job and talks to it by setting flags.
 */
#include "search/ui/grepdlg.h"

#include "engine/pathabbrev.h"
#include "engine/pathname.h"
#include "search/grep.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives folders one spelling so that they can be compared as text: "/a/b/../c/" becomes "/a/c".
// The root keeps its slash, and an empty path stays empty, which callers test for.
QString cleanFolder(QString path)
{
    if (path.isEmpty())
        return path;
    path = QDir::cleanPath(path);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString entryName(const QString &entry)
{
    // Skips the two depth digits and the kind letter: "02oshare" gives "share".
    return entry.mid(3);
}

}  // namespace

// ---- CDirListBox ----

CDirListBox::CDirListBox(CGrepDlg *dialog, QWidget *parent) : QListWidget(parent), m_dialog(dialog)
{
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) { openEntry(row(it)); });
}

// Rebuilds m_entries first and then one row per entry in the same order, so a row number is also
// an index into m_entries; openEntry() and the key search rely on this. For "/usr/share" the
// entries are "00o/", "01ousr", "02oshare", then subfolders such as "03cdoc". An empty path shows
// the root.
void CDirListBox::setDirectory(const QString &pathIn)
{
    const QString path = cleanFolder(pathIn.isEmpty() ? QStringLiteral("/") : pathIn);
    m_shown = path;
    m_entries.clear();
    m_entries << QStringLiteral("00o/");
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i)
        m_entries << QStringLiteral("%1o%2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(parts[i]);
    // Taken before the subfolders are added, so it is the row of the shown folder itself: 2 for
    // "/usr/share", 0 for "/".
    const int shownRow = int(m_entries.size()) - 1;
    // Left unsorted here because the list is sorted below without regard to case; names that begin
    // with a dot are dropped first.
    QStringList subs = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    subs.erase(
        std::remove_if(subs.begin(), subs.end(), [](const QString &n) { return n.startsWith(QLatin1Char('.')); }),
        subs.end());
    std::sort(subs.begin(), subs.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &s : subs)
        m_entries << QStringLiteral("%1c%2").arg(parts.size() + 1, 2, 10, QLatin1Char('0')).arg(s);
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (const QString &e : m_entries) {
        const int depth = e.left(2).toInt();
        // Passing this as the parent appends the item to the list, which then owns it. The indent
        // is two blanks per level of depth.
        auto *it = new QListWidgetItem(
            e.at(2) == QLatin1Char('o') ? open : closed, QString(depth * 2, QLatin1Char(' ')) + entryName(e), this);
        it->setData(Qt::UserRole, e);
    }
    setCurrentRow(shownRow);
}

// Turns a row into a path and moves there. Rows outside the entries are ignored, which covers the
// -1 of a list without a current row.
void CDirListBox::openEntry(int n)
{
    if (n < 0 || n >= m_entries.size())
        return;
    QString path;
    if (m_entries[n].at(2) == QLatin1Char('o')) {
        path = QStringLiteral("/");
        // In the open chain the row number equals the depth, so joining entries 1 to n gives the
        // path: row 2 of the "/usr/share" chain gives "/usr/share", row 1 "/usr". For row 0 the
        // loop does not run and the path stays "/".
        for (int i = 1; i <= n; ++i) {
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            path += entryName(m_entries[i]);
        }
    } else {
        // A closed entry lies directly below the shown folder. The root already ends in a slash,
        // so none is added there.
        path = (m_shown == QLatin1String("/") ? m_shown : m_shown + QLatin1Char('/')) + entryName(m_entries[n]);
    }
    // The path must be complete by now, because this call replaces both m_entries and m_shown.
    setDirectory(path);
    if (m_dialog)
        m_dialog->setDirText(path);
}

// Enter arrives here because the dialog's event filter leaves that key to this list. Keys not used
// here go on to the base class.
void CDirListBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        openEntry(currentRow());
        return;
    }
    const QString t = e->text();
    // Only a single printable character without Ctrl or Alt starts a name search, so key
    // combinations stay free for other uses.
    if (t.size() == 1 && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const int from = std::max(0, currentRow());
        bool later = false;
        for (int i = from; i < m_entries.size() && !later; ++i)
            later = entryName(m_entries[i]).startsWith(t, Qt::CaseInsensitive);
        if (later)
            for (int i = 0; i < m_entries.size(); ++i)
                if (entryName(m_entries[i]).startsWith(t, Qt::CaseInsensitive)) {
                    setCurrentRow(i);
                    return;
                }
    }
    QListWidget::keyPressEvent(e);
}

// ---- CDriveComboBox ----

CDriveComboBox::CDriveComboBox(CGrepDlg *dialog, QWidget *parent) : QComboBox(parent), m_dialog(dialog)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The index also changes while fillDrives() clears and refills the box. Without the
        // m_filling test each such change would call the dialog, which fills the box again. The
        // folder passed on is the entry's text between the type digit and the first blank.
        if (!m_filling && m_dialog && i >= 0 && i < m_entries.size())
            m_dialog->setDirectory(m_entries[i].mid(1).section(QLatin1Char(' '), 0, 0));
    });
}

// The file system type is tested before the mount point, so an "iso9660" volume under "/media/"
// gives "3" and an "nfs" one under "/mnt/" gives "2". What matches no test counts as fixed, "1".
QString CDriveComboBox::typeDigit(const QByteArray &fs, const QString &mountPoint)
{
    static const QByteArrayList remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
    if (remote.contains(fs))
        return QStringLiteral("2");
    if (fs == "iso9660" || fs == "udf")
        return QStringLiteral("3");
    if (fs == "tmpfs" || fs == "ramfs")
        return QStringLiteral("4");
    if (mountPoint.startsWith(QLatin1String("/media/")) || mountPoint.startsWith(QLatin1String("/run/media/"))
        || mountPoint.startsWith(QLatin1String("/mnt/")))
        return QStringLiteral("0");
    return QStringLiteral("1");
}

// Lists the volumes that are ready, sorted by mount point, and selects the one that holds the
// path. No change made here reaches the dialog, as m_filling is set throughout.
void CDriveComboBox::fillDrives(const QString &path)
{
    m_filling = true;
    clear();
    m_entries.clear();
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo &a, const QStorageInfo &b) {
        return a.rootPath() < b.rootPath();
    });
    int best = -1, bestLength = -1;
    for (const QStorageInfo &v : volumes) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QString root = v.rootPath();
        const QString name = v.displayName();
        // The entry and the visible item are added together, after unusable volumes are skipped,
        // so both have the same index.
        m_entries << typeDigit(v.fileSystemType(), root) + root + QLatin1Char(' ') + name;
        addItem(root + QLatin1Char(' ') + (name == root ? QString() : name));
        // The slash added to the mount point keeps "/home2" from counting as part of "/home".
        const bool under =
            path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        // The longest mount point wins: for "/home/work" both "/" and "/home" match, and "/home"
        // is taken. If none matches, best stays -1 and nothing is selected.
        if (under && root.size() > bestLength) {
            best = int(m_entries.size()) - 1;
            bestLength = int(root.size());
        }
    }
    setCurrentIndex(best);
    m_filling = false;
}

// ---- CGrepDlg ----

CGrepDlg::CGrepDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("grep （ファイルから検索）"));
    auto *grid = new QGridLayout;
    int row = 0;
    // Puts a label and its control on the current grid row and steps to the next. Controls placed
    // without it must advance row themselves.
    auto label = [&](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
        grid->addWidget(buddy, row, 1, 1, 3);
        ++row;
    };
    m_pattern = new QComboBox;
    m_pattern->setEditable(true);
    // The typed text is not added to the list on Enter; the caller supplies the histories.
    m_pattern->setInsertPolicy(QComboBox::NoInsert);
    label(QStringLiteral("検索文字列(&S)："), m_pattern);
    m_types = new QComboBox;
    m_types->setEditable(true);
    m_types->setInsertPolicy(QComboBox::NoInsert);
    label(QStringLiteral("ﾌｧｲﾙ種別(&T)："), m_types);
    m_excluded = new QLineEdit;
    label(QStringLiteral("非検索種別(&X)："), m_excluded);
    m_folder = new QComboBox;
    m_folder->setEditable(true);
    m_folder->setInsertPolicy(QComboBox::NoInsert);
    label(QStringLiteral("ﾃﾞｨﾚｸﾄﾘ(&D)：  (親：^K  前回：^P  ｶﾚﾝﾄ：^T)"), m_folder);
    m_dirList = new CDirListBox(this);
    m_dirList->setMinimumHeight(140);
    grid->addWidget(m_dirList, row++, 1, 1, 3);
    m_drives = new CDriveComboBox(this);
    // The row is not advanced here because the add button shares it.
    grid->addWidget(m_drives, row, 1, 1, 2);
    m_addFavorite = new QPushButton(QStringLiteral("現dirを追加(&A)"));
    grid->addWidget(m_addFavorite, row++, 3);
    m_favorites = new QComboBox;
    m_favorites->setEditable(false);
    label(QStringLiteral("お気に入りのgrep dir(&K)："), m_favorites);
    m_subdir = new QCheckBox(QStringLiteral("ｻﾌﾞﾃﾞｨﾚｸﾄﾘも検索(&R)"));
    m_excludedDirs = new QLineEdit;
    auto *subRow = new QHBoxLayout;
    subRow->addWidget(m_subdir);
    auto *subLabel = new QLabel(QStringLiteral("非検索Su&bDir名："));
    subLabel->setBuddy(m_excludedDirs);
    subRow->addWidget(subLabel);
    subRow->addWidget(m_excludedDirs);
    grid->addLayout(subRow, row++, 0, 1, 4);

    m_case = new QComboBox;
    m_case->addItems({QStringLiteral("英大文字・小文字を区別"),
                      QStringLiteral("英小文字検索時：英大小文字同一視"),
                      QStringLiteral("英大文字・小文字同一視")});
    label(QStringLiteral("(&I)："), m_case);
    auto box = [](const char16_t *text) { return new QCheckBox(QString::fromUtf16(text)); };
    m_regex = box(u"正規表現(&E)");
    m_words = box(u"英単語単位(&W)");
    m_width = box(u"英数字記号：全角半角同一視(&Z)");
    m_onlyName = box(u"ﾌｧｲﾙ名のみ表示(&F)");
    m_together = box(u"ﾌｧｲﾙ名をまとめて表示(&M)");
    m_first = box(u"最初にﾏｯﾁした行のみ表示(&L)");
    m_notMatching = box(u"ﾏｯﾁしない行のみを表示(&V)");
    m_newView = box(u"結果を新規Grep結果ﾋﾞｭｰに出力(&U)");
    m_openedDocs = box(u"開いているﾌｧｲﾙから検索(&O)");
    m_openMatched = box(u"ﾏｯﾁしたﾌｧｲﾙをｵｰﾌﾟﾝ(&N)");
    QCheckBox *boxes[] = {m_regex,
                          m_words,
                          m_width,
                          m_onlyName,
                          m_together,
                          m_first,
                          m_notMatching,
                          m_newView,
                          m_openedDocs,
                          m_openMatched};
    // Two boxes per row: i = 3 goes to the second row, column 2. Ten boxes take five rows, which
    // the step after the loop skips; a change in their number must change both.
    for (int i = 0; i < 10; ++i)
        grid->addWidget(boxes[i], row + i / 2, (i % 2) * 2, 1, 2);
    row += 5;
    m_code = new QComboBox;
    // The item's index is the charCode value itself, so the order must stay 0 to 6.
    for (int c = 0; c <= 6; ++c)
        m_code->addItem(grepCharCodeName(c));
    label(QStringLiteral("文字ｺｰﾄﾞ(&C)："), m_code);

    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("検索"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGrepDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGrepDlg::reject);
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(buttons);

    // Uses clicked, which setChecked() does not emit. A toggled signal would fire inside
    // initControls() and let readControls() overwrite members not yet copied to their controls.
    connect(m_openedDocs, &QCheckBox::clicked, this, [this] {
        readControls();
        applyOpenDocsState();
    });
    connect(m_subdir, &QCheckBox::clicked, this, [this] {
        // Brings openedDocs up to date before the next line uses it.
        readControls();
        m_excludedDirs->setEnabled(m_subdir->isChecked() && !openedDocs);
    });
    // The activated signal comes only from the user's choice, so the texts and indexes set by the
    // code do not start another folder change.
    connect(m_folder, &QComboBox::activated, this, [this](int i) { changeFolder(m_folder->itemText(i)); });
    connect(m_favorites, &QComboBox::activated, this, [this](int i) { chooseFavorite(i); });
    connect(m_addFavorite, &QPushButton::clicked, this, [this] { addCurrentToFavorites(); });
}

int CGrepDlg::exec()
{
    initControls();
    return QDialog::exec();
}

// Can be called again: each list is cleared before it is filled.
void CGrepDlg::initControls()
{
    m_initialised = true;
    m_newView->setEnabled(!outputToBar);
    // Brings a value outside the list to the nearest valid item, so a choice is shown for any
    // number.
    m_case->setCurrentIndex(std::clamp(caseMode, 0, 2));
    folder = cleanFolder(folder);
    m_dirList->setDirectory(folder);
    m_drives->fillDrives(folder);
    m_pattern->clear();
    m_pattern->addItems(searchHistory);
    // Must follow addItems(), since filling an empty box selects its first item and changes the
    // edit text. An empty pattern falls back to the newest history entry.
    m_pattern->setEditText(pattern.isEmpty() && !searchHistory.isEmpty() ? searchHistory.front() : pattern);
    m_types->clear();
    m_types->addItems(extGroups);
    m_types->setEditText(fileTypes.isEmpty() && !extGroups.isEmpty() ? extGroups.front() : fileTypes);
    m_excluded->setText(excludedTypes);
    m_folder->clear();
    m_folder->addItems(dirHistory);
    m_folder->setEditText(folder);
    m_favorites->clear();
    // Empty favourites are left out, so an item's index here can differ from its index in
    // favoriteDirs; chooseFavorite() therefore goes by text.
    for (const QString &f : favoriteDirs)
        if (!f.isEmpty())
            m_favorites->addItem(f);
    // Adding items selects the first one; this removes the selection, so no favourite appears
    // chosen at the start.
    m_favorites->setCurrentIndex(-1);
    m_excludedDirs->setText(excludedFolders);
    m_subdir->setChecked(subfolders);
    m_regex->setChecked(regex);
    m_words->setChecked(wholeWords);
    m_width->setChecked(widthAlike);
    m_onlyName->setChecked(onlyFileName);
    m_together->setChecked(fileNameTogether);
    m_first->setChecked(firstMatched);
    m_notMatching->setChecked(notMatching);
    m_newView->setChecked(newOutputView);
    m_openedDocs->setChecked(openedDocs);
    m_openMatched->setChecked(openMatched);
    m_code->setCurrentIndex(std::clamp(charCode, 0, 6));
    // keys of the folder chooser reach the dialog before the editors
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // Needs the check boxes already set, because it reads them and not the members.
    applyOpenDocsState();
    m_pattern->setFocus();
    m_pattern->lineEdit()->selectAll();
}

// Texts are taken as typed; the folder is cleaned only in accept().
void CGrepDlg::readControls()
{
    pattern = m_pattern->currentText();
    fileTypes = m_types->currentText();
    excludedTypes = m_excluded->text();
    folder = m_folder->currentText();
    excludedFolders = m_excludedDirs->text();
    caseMode = m_case->currentIndex();
    charCode = m_code->currentIndex();
    subfolders = m_subdir->isChecked();
    regex = m_regex->isChecked();
    wholeWords = m_words->isChecked();
    widthAlike = m_width->isChecked();
    onlyFileName = m_onlyName->isChecked();
    fileNameTogether = m_together->isChecked();
    firstMatched = m_first->isChecked();
    notMatching = m_notMatching->isChecked();
    newOutputView = m_newView->isChecked();
    openedDocs = m_openedDocs->isChecked();
    openMatched = m_openMatched->isChecked();
}

// A search in open documents uses no file types or folders, so those controls are disabled. The
// excluded folder names also need the subfolder box checked.
void CGrepDlg::applyOpenDocsState()
{
    const bool on = !m_openedDocs->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_types, m_excluded, m_folder, m_dirList, m_drives, m_subdir})
        w->setEnabled(on);
    m_excludedDirs->setEnabled(on && m_subdir->isChecked());
}

// Changes only the member and the text. The folder list calls this after it has moved, so sending
// the path back to the list would repeat its work.
void CGrepDlg::setDirText(const QString &text)
{
    folder = text;
    m_folder->setEditText(text);
}

// Moves all three folder views to one path. An empty path changes nothing.
void CGrepDlg::changeFolder(const QString &path)
{
    const QString p = cleanFolder(path);
    if (p.isEmpty())
        return;
    setDirText(p);
    m_drives->fillDrives(p);
    m_dirList->setDirectory(p);
}

// Also changes the current directory of the whole process, so relative paths used elsewhere
// follow. If the folder does not exist or cannot be entered, the dialog shows the directory that
// is still current.
void CGrepDlg::setDirectory(const QString &path)
{
    readControls();
    QString p = cleanFolder(path);
    if (QDir(p).exists())
        QDir::setCurrent(p);
    changeFolder(QDir::currentPath());
}

// Puts the folder at the front without a duplicate: adding "/b" to "/a", "/b" gives "/b", "/a". A
// folder already in front leaves the list and favoritesChanged as they were.
void CGrepDlg::addCurrentToFavorites()
{
    const QString dir = cleanFolder(m_folder->currentText());
    if (dir.isEmpty())
        return;
    const int at = favoriteDirs.indexOf(dir);
    if (at == 0)
        return;
    if (at > 0)
        favoriteDirs.removeAt(at);
    favoriteDirs.prepend(dir);
    favoritesChanged = true;
    m_favorites->clear();
    m_favorites->addItems(favoriteDirs);
    m_favorites->setCurrentIndex(-1);
}

void CGrepDlg::chooseFavorite(int index)
{
    if (index < 0 || index >= m_favorites->count())
        return;
    // Copied before the box is cleared below, as the index means nothing after that.
    const QString dir = m_favorites->itemText(index);
    favoriteDirs.removeAll(dir);
    favoriteDirs.prepend(dir);
    favoritesChanged = true;
    m_favorites->clear();
    m_favorites->addItems(favoriteDirs);
    // The chosen folder is now in front, so row 0 keeps it selected.
    m_favorites->setCurrentIndex(0);
    changeFolder(dir);
}

// Sees the keys of the child controls before they do. Returning true stops the key there; the rest
// goes to the base class.
bool CGrepDlg::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter confirms from every control (an editable box would keep it)
        const bool popup = qobject_cast<QWidget *>(watched) && static_cast<QWidget *>(watched)->window() != this;
        // Enter is left alone in an open drop-down list, where it picks an item, and in the folder
        // list, where it opens a row. The keypad modifier is masked out so that both Enter keys
        // work.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !popup
            && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && watched != m_dirList) {
            accept();
            return true;
        }
        if (k->modifiers() == Qt::ControlModifier) {
            if (k->key() == Qt::Key_K) {
                m_folder->setFocus();
                QString parent;
                const QString now = cleanFolder(m_folder->currentText());
                // At the root there is no parent to go to; the key is still consumed.
                if (now != QLatin1String("/") && getParentDir(now, parent)) {
                    parent = cleanFolder(parent);
                    if (!parent.isEmpty() && parent != now)
                        changeFolder(parent);
                }
                return true;
            }
            if (k->key() == Qt::Key_P) {
                if (m_folder->count() > 0) {
                    m_folder->setFocus();
                    const QString now = cleanFolder(m_folder->currentText());
                    const int cur = m_folder->findText(now);
                    // Steps through the folder history and wraps: with three entries, index 2
                    // leads to (2 + 1) % 3 = 0. A folder not in the history starts at 0.
                    const int next = cur < 0 ? 0 : (cur + 1) % m_folder->count();
                    m_folder->setCurrentIndex(next);
                    changeFolder(m_folder->itemText(next));
                }
                return true;
            }
            if (k->key() == Qt::Key_T) {
                const QString cur = cleanFolder(QDir::currentPath());
                if (!cur.isEmpty())
                    changeFolder(cur);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The members are read even when the dialog then stays open.
void CGrepDlg::accept()
{
    readControls();
    // With the focus in the folder list, accepting opens the current row and does not start the
    // search.
    if (m_dirList->hasFocus()) {
        m_dirList->openEntry(m_dirList->currentRow());
        return;
    }
    if (pattern.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("検索文字列を指定してください。"));
        return;
    }
    folder = cleanFolder(folder);
    QDialog::accept();
}

// ---- CTermGrepDlg ----

CTermGrepDlg::CTermGrepDlg(CGrepJob *job, QWidget *parent) : QDialog(parent), m_job(job)
{
    setWindowTitle(QStringLiteral("検索中..."));
    setModal(false);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("検索文字列：")), 0, 0);
    m_pattern = new QLabel;
    grid->addWidget(m_pattern, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("ﾌｫﾙﾀﾞ：")), 1, 0);
    m_folder = new QLabel;
    // Wide enough for about 58 average characters, a little more than the 56 that showFolder()
    // passes as its limit.
    m_folder->setMinimumWidth(fontMetrics().averageCharWidth() * 58);
    grid->addWidget(m_folder, 1, 1);
    auto *stop = new QPushButton(QStringLiteral("検索中止"));
    grid->addWidget(stop, 2, 0, 1, 2, Qt::AlignHCenter);
    // Only asks for the stop and hides the window; it does not wait for the run to end.
    connect(stop, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->abortRequested = true;
        hide();
    });
    if (parent) {
        // The size must be settled first, because centring uses half of it.
        adjustSize();
        move(parent->geometry().center() - rect().center());
    }
    show();
    // It takes the keys at once: Esc or Enter stops the run.
    raise();
    activateWindow();
}

CTermGrepDlg::~CTermGrepDlg()
{
    // Tells the job that its pointer to this window, if it keeps one, can no longer be used.
    if (m_job)
        m_job->dialogGone = true;
}

void CTermGrepDlg::setPattern(const QString &text)
{
    m_pattern->setText(text);
}

void CTermGrepDlg::showFolder(const QString &folder)
{
    // A copy, because the path is shortened in place.
    QString f = folder;
    abbreviatePath(f, 56, true, true);
    m_folder->setText(f);
}

// Returns the shortened text on display, which can differ from the folder given to showFolder().
QString CTermGrepDlg::folderText() const
{
    return m_folder->text();
}

// The base class is not called, so the window stays visible. Closing it from the title bar also
// comes through here and is then ignored by QDialog.
void CTermGrepDlg::reject()
{
    // Esc: the run stops, the dialog stays until the summary is written
    if (m_job)
        m_job->abortRequested = true;
}

void CTermGrepDlg::keyPressEvent(QKeyEvent *e)
{
    // Caught before the base class, which would press the default button on Enter; here the key
    // only sets the flag and leaves the window open.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (m_job)
            m_job->abortRequested = true;
        return;
    }
    QDialog::keyPressEvent(e);
}
