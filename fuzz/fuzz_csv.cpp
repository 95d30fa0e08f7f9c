// The cell view mode's reading of any text: the table blocks, the cell spans
// and column boundaries of every line, widening and measuring a block again,
// quoting and unquoting the cells of a line and moving a column (each undone
// again). The first byte chooses the separator and the header text. Nothing
// may crash or hang; a cell span lies on its line's display columns, and
// undoing every change gives the text back.

#include "engine/editengine.h"
#include "engine/enginecsv.h"

#include <cstdint>
#include <cstdlib>

namespace {

QString wholeText(CEditEngine &e)
{
    QString out;
    for (int line = 1; line <= e.lineCount(); ++line) {
        int len = 0;
        const QChar *t = e.getLineText(line, len);
        out += QString(t, len);
        out += u'\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    static const char16_t kSeparators[] = {u',', u'\t', u';', u'|'};
    const char16_t separator = kSeparators[data[0] & 3];
    const QString header = (data[0] & 4) ? QStringLiteral("#") : QString();
    CEditEngine e;
    e.loadFromMemory(nullptr, 0, reinterpret_cast<const char *>(data + 1), qint64(size - 1), CharCodeUtf8, true,
                     nullptr);
    e.rebuildCsvBlocks(separator, (data[0] & 8) != 0, &header);
    const QString before = wholeText(e);
    const int lines = e.lineCount();
    for (int line = 1; line <= lines && line <= 200; ++line) {
        bool isHeader = false;
        e.isCsvLine(line, isHeader);
        e.csvBlockHolding(line);
        int len = 0;
        e.getLineText(line, len);
        for (int offset = 0; offset <= len && offset < 64; offset += 3) {
            STextPos start, end;
            if (e.getCsvCellSpan(STextPos(line, offset), start, end) && (start.line != line || end.line != line))
                std::abort();
            e.isCsvColumnBoundary(line, offset + 1);
        }
    }
    if (lines >= 1) {
        const int line = 1 + int(data[0] >> 4) % lines;
        e.widenCsvColumns(line, separator);
        e.recomputeCsvBlock(line);
        int len = 0;
        e.getLineText(line, len);
        // Each command that changes something is one undo group.
        int steps = 0;
        steps += quoteCells(e, STextPos(line, 0), STextPos(line, len), QChar(u'"'), true) ? 1 : 0;
        e.getLineText(line, len);
        steps += unquoteCells(e, STextPos(line, 0), STextPos(line, len), true) ? 1 : 0;
        if (const SCsvBlock *b = e.csvBlockHolding(line))
            steps += moveCsvColumn(e, b->first, b->last, 1 + (data[0] & 3), (data[0] & 16) != 0, 1) ? 1 : 0;
        STextPos cursor, from, to;
        for (int i = 0; i < steps; ++i)
            if (!e.undo(cursor, from, to))
                std::abort();
        if (wholeText(e) != before)
            std::abort();
    }
    return 0;
}
