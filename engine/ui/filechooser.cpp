/*
 * Runs Qt's modal pickers for one existing file or one folder. Both functions write out only on
 * success, so a cancelled pick leaves the caller's value as it was.
 */
#include "engine/ui/filechooser.h"

#include <QDir>
#include <QFileDialog>

bool chooseFile(QString &out, const QString &defaultExtension, const QString &initialFolder, QWidget *parent)
{
    QFileDialog dlg(parent, QStringLiteral("ファイル指定"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDirectory(initialFolder.isEmpty() ? QDir::currentPath() : initialFolder);
    if (!defaultExtension.isEmpty()) {
        dlg.setDefaultSuffix(defaultExtension);
        // For "txt" the filters are "*.txt", selected at first, and "*"; the extension comes
        // without its dot.
        dlg.setNameFilters({QStringLiteral("*.") + defaultExtension, QStringLiteral("*")});
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    out = dlg.selectedFiles().first();
    return true;
}

bool chooseFolder(QWidget *owner, QString &out, const QString &title)
{
    const QString caption = title.isEmpty() ? QStringLiteral("ディレクトリを選択してください") : title;
    // The incoming value of out is the start folder, so a caller can pass the previous choice.
    const QString dir = QFileDialog::getExistingDirectory(
        owner, caption, out.isEmpty() ? QDir::currentPath() : out, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return false;
    out = dir;
    return true;
}
