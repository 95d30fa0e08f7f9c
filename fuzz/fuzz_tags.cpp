// The tags file reader over any bytes: the index of a file (its pseudo-tags,
// sort order and rows), lookups by name and prefix, with and without a scope
// and of classes only, and the replacement of one source file's lines by a
// generator's output. Files are written to a temporary folder only. Nothing
// may crash or hang; the index's search finds the rows of a name that the
// plain walk finds, and a match carries the name asked for.

#include "fuzz/scratchfolder.h"
#include "search/tags.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void write(const QString &path, const char *data, qsizetype size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(data, size);
}

// The names of the first rows: the text before each of the first TABs.
QStringList namesOf(const CTagsFileIndex &index)
{
    QStringList names;
    index.forEachRow([&names](QStringView text) {
        const qsizetype tab = text.indexOf(u'\t');
        if (tab > 0)
            names << text.left(tab).toString();
        return names.size() < 8;
    });
    names << QStringLiteral("main") << QStringLiteral("*");
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir *dir = new QTemporaryDir(scratchFolderTemplate());
    if (size > 256 * 1024)
        return 0;
    // A NUL splits the input into the tags file and the generator's output.
    const char *bytes = reinterpret_cast<const char *>(data);
    const QByteArray all(bytes, qsizetype(size));
    const qsizetype split = all.indexOf('\0');
    const QByteArray tags = split < 0 ? all : all.left(split);
    const QString tagsPath = dir->filePath(QStringLiteral("tags"));
    write(tagsPath, tags.constData(), tags.size());

    CTagsFileIndex index(tagsPath);
    if (index.load()) {
        for (const QString &name : namesOf(index)) {
            const QStringList rows = index.rowsOfName(name);
            // A row is its name up to the first TAB (a row without one is all name).
            for (const QString &r : rows)
                if (r != name && !r.startsWith(name + u'\t'))
                    fail("a row of the name holds another name");
            // A lookup never gives more rows than the file holds of the name
            // (it skips rows without a usable address).
            std::vector<STagMatch> exact;
            QString exactError;
            if (!name.endsWith(u'*') && index.collectMatches(exact, {}, name, false, &exactError)
                && index.sortOrder() == TagsUnsorted && exact.size() > size_t(rows.size()))
                fail("a lookup found more rows than the name has");
            for (const bool classes : {false, true}) {
                for (const QString &scope : {QString(), QStringLiteral("A")}) {
                    std::vector<STagMatch> matches;
                    QString error;
                    if (!index.collectMatches(matches, scope, name, classes, &error))
                        continue;
                    for (const STagMatch &m : matches) {
                        const bool prefix = name.endsWith(u'*');
                        const QString want = prefix ? name.chopped(1) : name;
                        const Qt::CaseSensitivity cs =
                            index.sortOrder() == TagsFoldCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
                        if (prefix ? !m.name.startsWith(want, cs) : m.name.compare(want, cs) != 0)
                            fail("a match of another name");
                    }
                }
            }
        }
    }
    if (split >= 0) {
        const QString generated = dir->filePath(QStringLiteral("new-tags"));
        write(generated, all.constData() + split + 1, all.size() - split - 1);
        QString error;
        CTagsDatabase::instance().updateFileTags(tagsPath, generated, dir->filePath(QStringLiteral("a.c")), &error);
        CTagsDatabase::instance().clear();
    }
    return 0;
}
