/*
 * Connects the tag jump commands of text views, the output bar and the ex command line to the
 * application object. The menu commands pass the host's view and the shared ITagJumps adapter to
 * the jump functions, and the adapter forwards each request to the application. The output bar and
 * the ex commands call the application directly. The application is looked up at each call, so a
 * request made while there is none fails or does nothing. The last two functions show and close
 * the main frame's candidate popup.
 */
#include "shell/ui/tagjumpwiring.h"
#include "frame/cmdregistry.h"

#include "edit/exregistry.h"
#include "settings/cmdids.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/popupwnd.h"
#include "frame/commandtarget.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "views/ui/outputbar.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "view/ui/znview.h"

namespace {

// The application's tag jumps and jump-back records.
class CAppTagJumps final : public ITagJumps {
public:
    // The caller's lineAt supplies the text of the lines, so the same jump serves sources that
    // store their lines differently.
    bool tagJumpAtCursor(QObject *source, int layoutLine,
                         const std::function<bool(int n, QString &text)> &lineAt) override
    {
        CZnApp *app = znApp();
        return app && app->tagJumpAtCursor(source, layoutLine, lineAt);
    }
    void pushJumpPosition(QObject *view, int layoutLine, int column) override
    {
        if (CZnApp *app = znApp())
            app->pushJumpPosition(view, layoutLine, column);
    }
    void pushJumpPosition(QWidget *view, const SLayoutPos &pos) override
    {
        if (CZnApp *app = znApp())
            app->pushJumpPosition(view, pos);
    }
    bool jumpToTag(const QString &name, const QString &scope, const std::vector<STagMatch> *matches, QObject *view,
                   bool classesOnly) override
    {
        CZnApp *app = znApp();
        return app && app->jumpToTag(name, scope, matches, view, classesOnly);
    }
    bool jumpToTagLine(const QString &line) override
    {
        CZnApp *app = znApp();
        return app && app->jumpToTagLine(line);
    }
};

}  // namespace

ITagJumps &appTagJumps()
{
    // The object has no state of its own, so one instance serves the callers, and the reference
    // stays valid until the program ends.
    static CAppTagJumps jumps;
    return jumps;
}

// The handlers keep the host pointer and ask it for its view only when a command runs, so the host
// must outlive the map's entries. The two flags passed to tagsJumpAtCaret choose the declaration
// and the all-types variants.
static void bindTagJumpCommands(CCommandMap &map, ITextViewHost *host)
{
    // The tags jumps of the selection or the word at the caret.
    map.on(ID_TAGS_JUMP_DEFINITION, [host] { tagsJumpAtCaret(host->view(), false, false, appTagJumps()); });
    map.on(ID_TAGS_JUMP_DEFINITION_ALL_TYPES, [host] { tagsJumpAtCaret(host->view(), false, true, appTagJumps()); });
    map.on(ID_TAGS_JUMP_DECLARATION, [host] { tagsJumpAtCaret(host->view(), true, false, appTagJumps()); });
    map.on(ID_TAG_JUMP, [host] { tagJumpFromView(host->view(), appTagJumps()); });
    map.on(ID_TAG_JUMP_BACK, [] {
        if (CZnApp *app = znApp())
            app->jumpBack();
    });
}

const CCommandRegistration kTagJumpCommands(ECmdScope::TextViewHost, 30, "tags", &bindTagJumpCommands);

void wireOutputBarTagJump(COutputBar *bar)
{
    bar->tagJump = [](COutputEditCtrl *pane, int layoutLine, const std::function<QString(int)> &lineText) {
        CZnApp *app = znApp();
        if (!app)
            return;
        // The bar hands whole lines; each ends its logical line.
        const auto lineAt = [&lineText](int n, QString &text) {
            if (n < 1)
                return false;
            text = lineText(n) + u'\n';
            return true;
        };
        // lineAt refers to the bar's lineText by reference, so it may be used only during this
        // call and must not be stored.
        app->tagJumpAtCursor(pane, layoutLine, lineAt);
    };
}

void registerTagsExCommands(CExCommandRegistry &r)
{
    // A text window's jump (the application's handlers come first when there
    // is an application).
    constexpr quint32 serves = ExServesText | ExServesOther;
    r.add(EExCommand::TagList, serves, EExStage::View, [](SExCall &x) {
        CZnApp *app = znApp();
        // Only a text window's vi host is served; for another kind of view the handler returns
        // false and prints nothing.
        if (!app || !dynamic_cast<CViewViHost *>(x.view))
            return false;
        app->printTagMatches(x.arg);
        return true;
    });
    r.add(EExCommand::TagsJump, serves, EExStage::View, [](SExCall &x) {
        CZnApp *app = znApp();
        auto *host = dynamic_cast<CViewViHost *>(x.view);
        if (!app || !host)
            return false;
        QString scope, name = x.arg;
        // The last "::" divides the argument, so "a::b::run" gives scope "a::b" and name "run". An
        // argument without "::" is all name with an empty scope, and "::run" also leaves the scope
        // empty.
        const qsizetype sep = x.arg.lastIndexOf(QStringLiteral("::"));
        if (sep >= 0) {
            scope = x.arg.left(sep);
            name = x.arg.mid(sep + 2);
        }
        // The result of the jump is dropped: the command counts as handled even when no tag was
        // found.
        app->jumpToTag(name, scope, nullptr, host->view(), false);
        return true;
    });
}

void showSymbolCandidatesInFrame(const std::vector<std::array<QString, 3>> &rows)
{
    if (CMainFrame *f = getMainFrame())
        f->showCandidatePopup(rows);
}

bool closeSymbolCandidatesInFrame()
{
    CPopupWnd *p = CPopupWnd::instance();
    CMainFrame *f = getMainFrame();
    // The popup is a single shared window, so it is closed only when the main frame owns it and it
    // is showing. A popup opened by another owner stays up, and the caller gets false.
    if (!p || !f || p->owner() != f || !p->isShown())
        return false;
    p->hidePopup();
    return true;
}
