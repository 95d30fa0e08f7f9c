// The built-in outline parsers, the declaration analysis and the nesting of
// outline items: any text ends every scan (the fuzzer's timeout catches a
// hang), items lie on lines of the text, and the tree nodes name parents
// made before them.

#include "engine/editengine.h"
#include "outline/cppdecl.h"
#include "outline/headingtree.h"
#include "outline/outlineparsers.h"
#include "outline/sourcereader.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte chooses a target line and a name.
    const int pick = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    CEditEngine engine(text.constData(), int(text.size()));
    const int lines = engine.lineCount();
    for (const char *type : {"CPP", "ZNS", "JAVA"}) {
        CSourceReader *r = nullptr;
        CSourceReader::openOnEngine(r, &engine, true);
        SOutlineItemList items;
        runBuiltinOutlineParser(QLatin1String(type), items, *r);
        CSourceReader::close(r);
        for (const SOutlineItem &i : items) {
            if (i.line < 1 || i.line > lines || i.endLine < 0 || i.endLine > lines)
                std::abort();
        }
        const std::vector<SHeadingNode> nodes = buildHeadingNodes(items, pick & 1, pick & 2);
        for (size_t n = 0; n < nodes.size(); ++n) {
            if (nodes[n].parent >= int(n) || nodes[n].parent < -1)
                std::abort();
        }
    }
    static const char *const names[] = {"x", "this", "it", "p", "a", "f"};
    const QString name = QLatin1String(names[pick % 6]);
    CSourceReader *r = nullptr;
    CSourceReader::openOnEngine(r, &engine, true);
    QString type;
    QString tmpl;
    quint8 kind = 0;
    SDeclarationList list;
    findLocalDeclarations(*r, list, name, 1 + pick % std::max(1, lines), type, tmpl, kind, nullptr);
    CSourceReader::close(r);
    parseTagLine(name, text, type, tmpl, kind);
    return 0;
}
