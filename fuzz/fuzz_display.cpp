// The display tokenizer and the colouring states over any text, in the
// golden fixtures' form (settings/tests/golden/*.txt, which seed it): lines
// "@@ type NAME", "@@ highlight|linecomment|blockcomment RULE", "@@ bool
// NAME=0|1", "@@ entities", "@@ define NAME VALUE [undefined]" set up the
// type; the other lines are the text. Every line is cut into tokens, whole,
// in wrapped parts or for its states only (the input's length chooses, as
// it chooses the width of the parts); each token must move the position on.

#include "engine/editengine.h"
#include "settings/colorstate.h"
#include "settings/displaytoken.h"
#include "settings/globalsettings.h"
#include "settings/globalsettings_store.h"
#include "settings/ppeval.h"
#include "settings/typesettings.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Cuts [from, to) of the line into tokens; false when a token did not move on.
bool cut(CDisplayTokenizer &tk, const char16_t *line, const char16_t *from, const char16_t *to, const char16_t *end)
{
    const char16_t *pos = from;
    while (pos < to) {
        const char16_t *before = pos;
        const SDisplayToken &t = tk.nextDisplayToken(line, pos, to, end);
        if (pos <= before || pos > to || t.length < 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static CGlobalSettings *globals = [] {
        CSettingsStore::instance().setProgramDir(QStringLiteral(ZN_SOURCE_DIR "/settings/tests/golden"));
        return new CGlobalSettings();
    }();
    // Wrapped parts of 1 to 40 units and the way of cutting, chosen by the
    // input's length.
    const int wrap = 1 + int(size % 40);
    const int way = int(size / 40 % 3);
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString type = QStringLiteral("CPP");
    QStringList rules[3];
    bool rulesGiven[3] = {false, false, false};
    QList<QPair<QString, bool>> bools;
    bool entities = false;
    CSimpleDefineMap defines;
    QStringList lines;
    for (const QString &line : input.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("@@ "))) {
            lines << line;
            continue;
        }
        const QString body = line.mid(3);
        const qsizetype sp = body.indexOf(u' ');
        const QString key = sp < 0 ? body : body.left(sp);
        const QString arg = sp < 0 ? QString() : body.mid(sp + 1);
        if (key == u"type") {
            type = arg;
        } else if (key == u"highlight" || key == u"linecomment" || key == u"blockcomment") {
            const int k = key == u"highlight" ? 0 : key == u"linecomment" ? 1 : 2;
            rules[k] << arg;
            rulesGiven[k] = true;
        } else if (key == u"bool") {
            const qsizetype eq = arg.indexOf(u'=');
            bools.append({arg.left(eq), arg.mid(eq + 1) == u"1"});
        } else if (key == u"entities") {
            entities = true;
        } else if (key == u"define") {
            const QStringList parts = arg.split(u' ', Qt::SkipEmptyParts);
            defines.define(parts.value(0), parts.value(1).toInt(), parts.value(2) != u"undefined");
        }
    }
    auto ts = std::make_unique<CTypeSettings>(type, globals);
    ts->setBuiltinDefaults();
    for (int k = 0; k < 3; ++k)
        if (rulesGiven[k])
            ts->setItemList(k, rules[k]);
    for (const auto &b : std::as_const(bools))
        ts->setBoolByName(b.first, b.second);

    const QString text = lines.join(u'\n') + u'\n';
    CEditEngine engine(text.constData(), int(text.size()), ts.get());
    setIfdefDefines(engine, &defines);
    resetColorStates(engine);
    for (int l = 1; l <= engine.lineCount() && l <= lines.size(); ++l) {
        const QString &line = lines[l - 1];
        const char16_t *first = reinterpret_cast<const char16_t *>(line.utf16());
        const char16_t *last = first + line.size();
        CDisplayTokenizer tk(*ts);
        prepareTokenizerForLine(engine, tk, l);
        tk.showEntities = entities && way != 2;
        if (way == 0) {
            // The whole line as one range.
            if (!cut(tk, first, first, last, last))
                std::abort();
        } else if (way == 1) {
            // The line in wrapped parts.
            for (const char16_t *from = first; from < last;) {
                const char16_t *to = last - from > wrap ? from + wrap : last;
                if (from != first)
                    tk.beginPart(tk.column - 1 + tk.columnBase);
                if (!cut(tk, first, from, to, last))
                    std::abort();
                from = to;
            }
        } else {
            // For its states only.
            tk.tokenizeLine(first, last);
        }
    }
    return 0;
}
