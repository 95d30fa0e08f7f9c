// The project file and to-do log readers over any bytes: nothing may crash
// or hang, reading writes nothing, and what the writer makes of a read
// project reads back to the same bytes once names and texts have settled.

#include "engine/marks.h"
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
    if (data[0] % 2 == 0) {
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
