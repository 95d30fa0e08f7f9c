/*
 * Lets the user pick a file and hands its path to the key maps or the menu to read or write. The
 * four public functions share one path: choose() builds the filter, calls the replaceable chooser
 * and completes the extension.
 */
#include "settings/ui/keymap_filedialogs.h"

#include "settings/keymap.h"
#include "settings/menu.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

QString chooseWithDialog(QWidget *parent, const QString &title, const QString &proposed, const QString &filter,
                         bool save)
{
    if (save)
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    // The proposed name is used for saving only; opening starts without one.
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

// Holds the current chooser for the whole program, created on first use.
FileChooserFn &chooser()
{
    static FileChooserFn fn = chooseWithDialog;
    return fn;
}

// Adds the default extension to a name that has none.
QString withExtension(const QString &path, const QString &ext)
{
    // An empty path means the user cancelled and must stay empty. With zkey, "keys" becomes
    // "keys.zkey", while "keys.txt" is kept.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + ext;
}

QString choose(QWidget *parent, const QString &title, const QString &proposed, const QString &ext, bool save)
{
    // For zkey this gives "*.zkey (*.zkey);;* (*)".
    const QString filter = QStringLiteral("*.%1 (*.%1);;* (*)").arg(ext);
    return withExtension(chooser()(parent, title, proposed, filter, save), ext);
}

}  // namespace

void setFileChooser(FileChooserFn fn)
{
    // An empty function restores the Qt dialogs, so the chooser can always be called.
    chooser() = fn ? std::move(fn) : FileChooserFn(chooseWithDialog);
}

bool saveKeyFile(QWidget *parent, const CKeyMapSet &maps)
{
    const QString path = choose(parent,
                                QStringLiteral("キーアサインをファイルに保存"),
                                QStringLiteral("zuno.zkey"),
                                QStringLiteral("zkey"),
                                true);
    // False means either cancelled or not written; callers cannot tell which.
    return !path.isEmpty() && maps.writeKeyFile(path);
}

bool loadKeyFile(QWidget *parent, CKeyMapSet &maps, bool append)
{
    const QString path = choose(parent,
                                QStringLiteral("キーアサインをファイルから読み込み"),
                                QStringLiteral("*.zkey"),
                                QStringLiteral("zkey"),
                                false);
    return !path.isEmpty() && maps.readKeyFile(path, append);
}

bool saveMenuFileDialog(QWidget *parent, const CUserMenu &menu)
{
    const QString path = choose(
        parent, QStringLiteral("メニュー定義をファイルに保存"), QStringLiteral("*.mnu"), QStringLiteral("mnu"), true);
    return !path.isEmpty() && menu.writeMenuFile(path);
}

bool loadMenuFileDialog(QWidget *parent, CUserMenu &menu)
{
    const QString path = choose(parent,
                                QStringLiteral("メニュー定義をファイルから読み込み"),
                                QStringLiteral("*.mnu"),
                                QStringLiteral("mnu"),
                                false);
    // The menu is not touched when the user cancels.
    return !path.isEmpty() && menu.readMenuFile(path);
}
