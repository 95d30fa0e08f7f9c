#include "shell/ui/viewtoolcmds.h"

#include "edit/textconv.h"
#include "edit/viewconvert.h"
#include "shell/commandtarget.h"
#include "shell/ui/viewvihost.h"
#include "view/viewcore.h"

#include <utility>

#include <utility>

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
    // Kinds 18-23 have no command of the catalogue (scripts reach 19, 22
    // and 23 through the string conversion).
    for (const auto &[first, last] : {std::pair{0u, 17u}, std::pair{24u, 25u}}) {
        map.onRange(commandOfTransKind(first), commandOfTransKind(last), [convert](int id) {
            convert(unsigned(id - commandOfTransKind(0)));
        });
        map.onUpdateRange(commandOfTransKind(first), commandOfTransKind(last), notInBox);
    }
    map.onRange(commandOfTransKind(26), commandOfTransKind(35), [convert](int id) {
        convert(unsigned(id - commandOfTransKind(26) + 26));
    });
    map.onUpdateRange(commandOfTransKind(26), commandOfTransKind(35), notInBox);
}
