// The abbreviation command.

#include "engine/enginelines.h"
#include "outline/completion.h"
#include "settings/globalabbrevs.h"
#include "settings/typehelp.h"

namespace {

// The class of a unit for the word before the caret: 0 blank, 1 word
// (letters, digits, '_', other scripts' letters), 2 punctuation.
int unitClass(QChar c)
{
    if (c == u' ' || c == u'\t')
        return 0;
    if (c == u'_' || c.isLetterOrNumber())
        return 1;
    return 2;
}

}  // namespace

bool expandAbbreviation(ICompletionView &view)
{
    const STypeHelp *ts = typeHelpOf(view.typeSettings());
    const CGlobalValues *g = view.globals();
    if ((!ts || ts->abbrevMap.empty()) && (!g || globalAbbreviationCount(*g) == 0))
        return false;
    const CEngineLines *engine = view.engineLines();
    if (!engine)
        return false;
    STextPos from, to;
    const bool selection = view.streamSelection(from, to) && !(from == to);
    QString key;
    if (selection) {
        engine->getText(from, to, key);
    } else {
        to = view.caret();
        const QString line = engine->lineContent(to.line).toString();
        const int caret = std::min<int>(to.offset, int(line.size()));
        if (caret == 0)
            return false;
        const int cls = unitClass(line[caret - 1]);
        if (cls == 0 || (caret < line.size() && unitClass(line[caret]) == cls))
            return false;  // no word, or the caret inside one
        int start = caret;
        while (start > 0 && unitClass(line[start - 1]) == cls)
            --start;
        key = line.mid(start, caret - start);
        from = STextPos(to.line, start);
    }
    if (key.isEmpty())
        return false;
    QString expansion;
    EffectJudgeRef provenance;
    if (ts && ts->lookupAbbreviation(key, expansion)) {
        // From the type's abbreviation files, which only a privileged change
        // names or writes (engine/plantedkeys.h: planted files).
    } else if (g && lookupGlobalAbbreviation(*g, key, expansion)) {
        provenance = globalAbbreviationJudge(*g, key);
    } else {
        return false;
    }
    view.endUndoGroup();
    const qsizetype esc = expansion.indexOf(QChar(0x1b));
    QString text = esc < 0 ? expansion : expansion.left(esc);
    const QString keys = esc < 0 ? QString() : expansion.mid(esc);
    if (!text.isEmpty()) {
        text.replace(u'\r', engine->newlineString());
        view.replaceRange(from, to, text);
    }
    if (!keys.isEmpty()) {
        // The keys after the Esc run as whoever made the abbreviation.
        const CReplayScope asWritten(globalAbbreviationStore(), provenance);
        view.sendViKeys(keys);
    }
    return true;
}
