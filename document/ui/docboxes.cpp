// The boxes and dialogs of documents over the editor's window.
#include "document/ui/docboxes.h"

#include "document/docui.h"
#include "document/doctypes.h"
#include "document/recentlist.h"
#include "engine/syserror.h"
#include "engine/ui/desktopopen.h"
#include "frame/ui/zfiledialog.h"
#include "settings/globalvalues.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Shows the questions, messages and file dialogs of documents over whichever window the parent
// callback returns at that moment. installDocumentBoxes makes the one instance, keeps it in
// g_boxes and hands its bare pointer to setDocUi; runDocumentOpenDialog borrows the same parent
// and filter from it. Saving takes one of two ways: a plain Qt dialog when the request brings its
// own format, else a CZFileDialog preset with the text settings and read back afterwards. A
// cancelled save returns the result untouched, so callers must test ok before they use the rest.
class CDocBoxes final : public IDocUi {
public:
    CDocBoxes(std::function<QWidget *()> parent, QString filter)
        : m_parent(std::move(parent)), m_filter(std::move(filter))
    {
    }
    EDocAnswer ask(const QString &text) override
    {
        // Esc or closing the box counts as the Cancel button, so the last branch covers every way
        // out other than Yes and No.
        const auto r = QMessageBox::question(
            m_parent(), QStringLiteral("Zuno"), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return r == QMessageBox::Yes ? EDocAnswer::Yes : r == QMessageBox::No ? EDocAnswer::No : EDocAnswer::Cancel;
    }
    void message(const QString &text) override
    {
        // A long path wraps instead of running off the box.
        QMessageBox::warning(m_parent(), QStringLiteral("Zuno"), wrappableMessage(text));
    }
    void waitCursor(bool on) override
    {
        // Qt stacks override cursors: each call with true needs exactly one later call with false,
        // or the wait cursor stays.
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void setClipboardText(const QString &text) override { QApplication::clipboard()->setText(text); }
    bool openExternally(const QString &path) override
    {
        return openWithDesktop(QUrl::fromLocalFile(path)) != EDesktopOpen::Failed;
    }

    SSaveDialogResult saveDialog(const SSaveDialogRequest &req) override
    {
        SSaveDialogResult result;
        // In this branch only ok and path are filled in; the code, line end and BOM of the request
        // play no part.
        if (req.ownFormat) {
            QFileDialog dlg(m_parent(), req.title, req.proposedName, req.filter);
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setOption(QFileDialog::DontUseNativeDialog, true);
            dlg.setOption(QFileDialog::DontConfirmOverwrite, !req.overwritePrompt);
            // The suffix is added only to a typed name that has none: with "txt", "notes" becomes
            // "notes.txt".
            dlg.setDefaultSuffix(req.defaultExt);
            if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
                return result;
            result.ok = true;
            result.path = dlg.selectedFiles().constFirst();
            return result;
        }
        CZFileDialog dlg(
            false, req.defaultExt, QString(), m_filter, m_parent(), appRecentDirectories(), appFavouriteDirectories());
        dlg.setWindowTitle(req.title);
        // A bare name is placed in the initial folder: "a.txt" with "/home/u" selects
        // "/home/u/a.txt". An absolute name is kept, and an empty one selects nothing.
        const QString proposed = req.proposedName.isEmpty() || QFileInfo(req.proposedName).isAbsolute()
                                     ? req.proposedName
                                     : QDir(req.initialDir).filePath(req.proposedName);
        if (!req.initialDir.isEmpty())
            dlg.setDirectory(req.initialDir);
        if (!proposed.isEmpty())
            dlg.selectFile(proposed);
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !req.overwritePrompt);
        // Codes count from 1 in requests and from 0 in the dialog: 3 becomes index 2 and returns
        // as 3, while an out-of-range 0 becomes index 0 and returns as 1.
        dlg.codeIndex = std::clamp(req.charCode, 1, 6) - 1;
        dlg.newlineIndex = std::clamp(req.newlineCode, 0, 2);
        dlg.bom = req.bom;
        dlg.changeNewline = false;
        // Without global settings the box starts unchecked and its state is not kept.
        CGlobalValues *gs = globalValues();
        dlg.updateNewlineInBuffer = gs && gs->bools[GB::updateNewlineInBuffer];
        const int rc = dlg.exec();
        // "ﾊﾞｯﾌｧも変更" is kept however the dialog closed.
        if (gs)
            gs->bools[GB::updateNewlineInBuffer] = dlg.updateNewlineInBuffer;
        if (rc != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return result;
        result.ok = true;
        result.path = dlg.selectedFiles().constFirst();
        result.charCode = dlg.codeIndex + 1;
        result.bom = dlg.bom;
        result.newlineCode = dlg.newlineIndex;
        result.changeNewlines = dlg.changeNewline;
        result.comment = dlg.backupComment;
        return result;
    }

    QWidget *parent() const { return m_parent(); }
    const QString &filter() const { return m_filter; }

private:
    // Asked anew for each box, so a box never relies on a window pointer stored earlier.
    std::function<QWidget *()> m_parent;
    QString m_filter;
};

// Owns the object whose address setDocUi receives, so it has to live as long as documents may ask
// something.
std::unique_ptr<CDocBoxes> g_boxes;

// The file types of the open and save dialogs.
const char16_t kDocumentFilter[] =
    u"All File(*.*)|*.*|Text File(*.txt)|*.txt|HTML File(*.htm *.html)|*.htm;*.html|"
    u"C/C++ File(*.c *.cpp *.cc *.h)|*.c;*.cpp;*.cc;*.h|ZunoScript File(*.zns)|*.zns|TeX File(*.tex)|*.tex|"
    u"Java File(*.java)|*.java||";

}  // namespace

void installDocumentBoxes(std::function<QWidget *()> parent)
{
    g_boxes = std::make_unique<CDocBoxes>(std::move(parent), qtFilterOf(QString::fromUtf16(kDocumentFilter)));
    setDocUi(g_boxes.get());
}

// Also works before installDocumentBoxes, then without a parent or file types. On cancel, binary
// keeps the caller's value.
QStringList runDocumentOpenDialog(const QString &initialName, bool &binary)
{
    CFileOpenDlg dlg(QStringLiteral("ファイルを開く"),
                     g_boxes ? g_boxes->filter() : QString(),
                     g_boxes ? g_boxes->parent() : nullptr,
                     appRecentDirectories(),
                     appFavouriteDirectories());
    dlg.setDirectory(QDir::currentPath());
    // "*.*" is a pattern rather than a file name, so it is not preselected.
    if (!initialName.isEmpty() && initialName != QLatin1String("*.*"))
        dlg.selectFile(initialName);
    dlg.binaryMode = false;
    if (dlg.exec() != QDialog::Accepted)
        return {};
    binary = dlg.binaryMode;
    return dlg.selectedFiles();
}
