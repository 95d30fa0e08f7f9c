/*
 * Connects the tag jump commands and two ex commands to the code that carries them out. The window
 * handlers ask their host for its view when they run, so they follow whatever view it has then.
 * The definition steps read the list that the last jump left in the jumper. The ex handlers look
 * the jumper up on each call, so they can be registered before one exists.
 */
#include "outline/ui/tagjumpcmds.h"

#include "edit/exregistry.h"
#include "edit/ui/textviewhost.h"
#include "frame/cmdregistry.h"
#include "outline/ui/tagjumper.h"
#include "settings/cmdids_cursor.h"
#include "view/ui/textviewwidget.h"
#include "view/ui/znview.h"

#include <QWidget>

namespace {

void bindTagJumpCommands(CCommandMap &map, ITextViewHost *host)
{
    // The tags jumps of the selection or the word at the caret.
    map.on(ID_TAGS_JUMP_DEFINITION, [host] { tagsJumpAtCaret(host->view(), false, false, appTagJumps()); });
    map.on(ID_TAGS_JUMP_DEFINITION_ALL_TYPES, [host] { tagsJumpAtCaret(host->view(), false, true, appTagJumps()); });
    map.on(ID_TAGS_JUMP_DECLARATION, [host] { tagsJumpAtCaret(host->view(), true, false, appTagJumps()); });
    // F9: a [[wiki]] or {{shell}} link under the caret first, else the tag
    // jump from the caret's line.
    map.on(ID_TAG_JUMP, [host] {
        if (CZnView *v = host->view())
            v->OnTagJump();
    });
    map.on(ID_TAG_JUMP_BACK, [] {
        if (CTagJumper *jumper = CTagJumper::instance())
            jumper->app().jumpBack();
    });
}

const CCommandRegistration kTagJumpCommands(ECmdScope::TextViewHost, 30, "tags", &bindTagJumpCommands);

}  // namespace

void registerDefinitionCommands(CCommandMap &m, CTagJumper &jumper)
{
    CTagJumper *j = &jumper;
    m.on(ID_PREV_DEFINITION, [j] { j->previousDefinition(); });
    // The limits match those in stepDefinition: with three matches and current 0 only the next
    // step is offered, with current 2 only the previous one.
    m.onUpdate(ID_PREV_DEFINITION,
               [j](SCmdUIState &s) { s.enable(!j->tagList.matches.empty() && j->tagList.current > 0); });
    m.on(ID_NEXT_DEFINITION, [j] { j->nextDefinition(); });
    m.onUpdate(ID_NEXT_DEFINITION, [j](SCmdUIState &s) {
        s.enable(!j->tagList.matches.empty() && j->tagList.current + 1 < int(j->tagList.matches.size()));
    });
}

void tagJumpAtWholeLines(QObject *pane, int layoutLine, const std::function<QString(int)> &lineText)
{
    CTagJumper *jumper = CTagJumper::instance();
    if (!jumper)
        return;
    // The pane hands whole lines; each ends its logical line.
    const auto lineAt = [&lineText](int n, QString &text) {
        if (n < 1)
            return false;
        // The line end goes back on because tagJumpAtCursor expects lines with it; a line without
        // one would read as wrapped into the next.
        text = lineText(n) + u'\n';
        return true;
    };
    jumper->tagJumpAtCursor(pane, layoutLine, lineAt);
}

void registerTagsExCommands(CExCommandRegistry &r)
{
    // A text window's jump (the application's handlers come first when there
    // is an application).
    constexpr quint32 serves = ExServesText | ExServesOther;
    r.add(EExCommand::TagList, serves, EExStage::View, [](SExCall &x) {
        CTagJumper *jumper = CTagJumper::instance();
        if (!jumper || !dynamic_cast<ITextViewHost *>(x.view))
            return false;
        jumper->printTagMatches(x.arg);
        return true;
    });
    r.add(EExCommand::TagsJump, serves, EExStage::View, [](SExCall &x) {
        CTagJumper *jumper = CTagJumper::instance();
        auto *host = dynamic_cast<ITextViewHost *>(x.view);
        if (!jumper || !host)
            return false;
        QString scope, name = x.arg;
        // The last "::" splits, so a nested scope stays whole: "A::B::run" gives scope "A::B" and
        // name "run".
        const qsizetype sep = x.arg.lastIndexOf(QStringLiteral("::"));
        if (sep >= 0) {
            scope = x.arg.left(sep);
            name = x.arg.mid(sep + 2);
        }
        // The result is dropped because jumpToTag also returns false after merely listing several
        // matches.
        jumper->jumpToTag(name, scope, nullptr, textViewWidget(host->view()), false);
        return true;
    });
}
