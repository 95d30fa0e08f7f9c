// The project file and to-do log readers over any bytes: nothing may crash
// or hang, reading writes nothing, and what the writer makes of a read
// project reads back to the same bytes once names and texts have settled.
// A first byte of 3 modulo 4 scans the bytes as a member file for to-do
// items and definitions, as the scan of members that are not open reads
// them.

#include "engine/marks.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "views/projectdoc.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Names resolve against a folder that does not exist: nothing can be found
// or changed there.
const QString kProject = QStringLiteral("/nonexistent-zuno-fuzz/p.prj");

QByteArray cycle(const QByteArray &bytes)
{
    CGlobalMarkTable::instance().clearAll();
    CProjectDoc doc;
    if (!doc.readProject(bytes, kProject))
        return QByteArray();
    return doc.writeProject();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 4 == 3) {
        static CGlobalSettings g;
        static CTypeSettings ts(QStringLiteral("CPP"), &g);
        static const bool rules = [] {
            ts.setItemList(1, {QStringLiteral("#008000,,//")});
            ts.setItemList(2, {QStringLiteral("#008000,/*,*/")});
            return true;
        }();
        (void)rules;
        CProjectDoc doc;
        std::vector<STodoEntry> list;
        const QString text = CProjectDoc::decodeMemberBytes(bytes);
        doc.scanMemberChars(
            list, text, &ts, {QStringLiteral("todo"), QStringLiteral("ｔｏｄｏ"), QStringLiteral("x")}, true, true);
        for (const STodoEntry &e : list)
            if (e.line < 1)
                std::abort();
    } else if (data[0] % 2 == 0) {
        const QByteArray w1 = cycle(bytes);
        if (w1.isEmpty())
            return 0;
        const QByteArray w2 = cycle(w1);
        if (w2.isEmpty() || cycle(w2) != w2)
            std::abort();
    } else {
        CProjectDoc doc;
        doc.setPathName(kProject);
        doc.readProject(QByteArray("[files]\n  a.c\n  b c.h\n"), kProject);
        doc.members[0].todos.resize(2);
        doc.members[0].todos[0].text = QStringLiteral("todo x");
        STodoStatistics stats;
        doc.readTodoLogBytes(bytes, stats);
        for (const QByteArray &line : bytes.split('\n')) {
            STodoLogEntry e;
            parseTodoLogLine(QString::fromUtf8(line), e);
            qint64 t = 0;
            parseTodoLogDateLine(QString::fromUtf8(line), t);
        }
    }
    return 0;
}
