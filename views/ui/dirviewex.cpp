// The ex commands of the directory view: each acts on the pane it was typed
// for and reaches the application through the pane's environment.

#include "edit/exregistry.h"
#include "edit/vistate.h"
#include "engine/effectgate.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "views/ui/dirview.h"

#include <QDir>

namespace {

// The pane an ex command was typed for; null when it is none.
CDirView *paneOf(const SExCall &x)
{
    return secondaryViewOf<CDirView>(x.view);
}

// A path typed in an ex command, relative to the pane's folder.
QString fullPath(CDirView *v, const QString &typed)
{
    const CDirPane &pane = v->pane();
    return makeFullPath(typed, pane.isDriveList() ? QDir::homePath() : pane.dir());
}

// How a file opens: 0 by its contents, 1 as binary, 2 as text.
template <int How> bool openTyped(SExCall &x)
{
    CDirView *v = paneOf(x);
    return v && !x.arg.isEmpty() && v->env->openFile(fullPath(v, x.arg), How);
}

}  // namespace

void registerDirectoryViewExCommands(CExCommandRegistry &r)
{
    constexpr quint32 serves = ExServesDirectory;
    constexpr EExStage stage = EExStage::View;
    r.add(EExCommand::ChangeDirectory, serves, stage, [](SExCall &x) {
        CDirView *v = paneOf(x);
        if (!v)
            return false;
        const QString path = x.arg.isEmpty() ? QDir::homePath() : fullPath(v, x.arg);
        if (x.args.bang)
            return v->env->openDirectoryView(path);
        if (!isDirectory(path)) {
            viState(&x.vi)->message = QStringLiteral("%1 はディレクトリではありません。").arg(path);
            return false;
        }
        return v->pane().setDirectory(path, false, true);
    });
    r.add(EExCommand::CompareDirectories, serves, stage, [](SExCall &x) {
        CDirView *v = paneOf(x);
        if (!v)
            return false;
        v->pane().compareWithOtherPane(false);
        return true;
    });
    r.add(EExCommand::Rename, serves, stage, [](SExCall &x) {
        CDirView *v = paneOf(x);
        if (!v)
            return false;
        QString message;
        const bool ok = v->renameEntry(x.arg, message);
        if (!message.isEmpty())
            viState(&x.vi)->message = message;
        return ok;
    });
    r.add(EExCommand::MakeDirectory, serves, stage, [](SExCall &x) {
        CDirView *v = paneOf(x);
        if (!v || x.arg.isEmpty())
            return false;
        const QString path = fullPath(v, x.arg);
        if (!effectAllowed(EEffect::File, path))
            return false;
        if (!QDir().mkpath(path)) {
            viState(&x.vi)->message = QStringLiteral("%1 を作成できませんでした。").arg(path);
            return false;
        }
        v->refreshAndSelect(path);
        return true;
    });
    r.add(EExCommand::New, serves, stage, [](SExCall &x) {
        CDirView *v = paneOf(x);
        if (!v || x.arg.isEmpty())
            return false;
        const QString path = fullPath(v, x.arg);
        if (!v->insertFileEntry(path)) {
            viState(&x.vi)->message = QStringLiteral("%1 を作成できませんでした。").arg(path);
            return false;
        }
        return true;
    });
    r.add(EExCommand::Edit, serves, stage, &openTyped<0>);
    r.add(EExCommand::EditAsText, serves, stage, &openTyped<2>);
    r.add(EExCommand::EditAsBinary, serves, stage, &openTyped<1>);
    r.add(EExCommand::Quit, serves, stage, [](SExCall &x) {
        CDirView *v = paneOf(x);
        return v && v->env->closeFrame();
    });
}
