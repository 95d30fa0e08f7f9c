#include "shell/ui/viewtoolcmds.h"

#include "edit/textconv.h"
#include "edit/viewconvert.h"
#include "shell/commandtarget.h"
#include "shell/ui/viewvihost.h"
#include "view/viewcore.h"

namespace {

bool hasBoxSelection(CViewViHost *host)
{
    CViewCore *c = host->viewCore();
    return c && c->selectionKind == SelectionBox;
}

}  // namespace

void bindViewToolCommands(CCommandMap &map, CViewViHost *host)
{
    // Conversions: 32999 + kind below 26, 33671 + kind from 26.
    const auto convert = [host](unsigned kind) {
        if (CViewCore *c = host->viewCore()) {
            convertSelection(host, c, kind);
            if (CZnView *v = host->view())
                Q_EMIT v->cursorMoved();
        }
    };
    const auto notInBox = [host](SCmdUIState &st) { st.enabled = !hasBoxSelection(host); };
    map.onRange(commandOfTransKind(0), commandOfTransKind(25), [convert](int id) {
        convert(unsigned(id - commandOfTransKind(0)));
    });
    map.onUpdateRange(commandOfTransKind(0), commandOfTransKind(25), notInBox);
    map.onRange(commandOfTransKind(26), commandOfTransKind(35), [convert](int id) {
        convert(unsigned(id - commandOfTransKind(26) + 26));
    });
    map.onUpdateRange(commandOfTransKind(26), commandOfTransKind(35), notInBox);
}
