#include "views/ui/printfaces.h"

#include "engine/charwidth.h"
#include "views/printfaceset.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QTemporaryDir>

#include <cmath>

// What the print fonts of one face share for the process.
struct SPrintFaceShare {
    SPrintFaceSet set;    // the ranks; families and copies once made
    bool built = false;   // the copies were tried
    double cellEm = 0;
    QString path;         // the collection's file; empty: held in memory
    int fontId = -1;      // while registered
};

namespace {

// The sfnt tables a copy takes over from its face (the registered tags of
// OpenType; a table the face lacks is skipped).
const char *const kTableTags[] = {
    "BASE", "CBDT", "CBLC", "CFF ", "CFF2", "COLR", "CPAL", "EBDT", "EBLC", "EBSC", "GDEF", "GPOS", "GSUB",
    "HVAR", "JSTF", "LTSH", "MATH", "MVAR", "OS/2", "PCLT", "STAT", "SVG ", "VDMX", "VORG", "VVAR", "avar",
    "cmap", "cvar", "cvt ", "fpgm", "fvar", "gasp", "glyf", "gvar", "hdmx", "head", "hhea", "hmtx", "kern",
    "loca", "maxp", "meta", "name", "post", "prep", "sbix", "vhea", "vmtx",
};

int printCells(char16_t u)
{
    return getCharWidth(u);
}

QHash<QString, std::shared_ptr<SPrintFaceShare>> &shares()
{
    static QHash<QString, std::shared_ptr<SPrintFaceShare>> all;
    return all;
}

std::shared_ptr<SPrintFaceShare> shareOf(const QRawFont &raw, double cellEm)
{
    const QString key = raw.familyName() + u'\n' + raw.styleName() + u'\n' + QString::number(cellEm);
    std::shared_ptr<SPrintFaceShare> &share = shares()[key];
    if (!share) {
        share = std::make_shared<SPrintFaceShare>();
        SPrintFaceSource source;
        for (const char *tag : {"cmap", "head", "hhea", "hmtx", "maxp"})
            source.tables.push_back({sfntTag(tag), raw.fontTable(tag)});
        source.cells = printCells;
        source.cellEm = cellEm;
        share->cellEm = cellEm;
        share->set = printFaceRanks(source);
    }
    return share;
}

// Registers the copies as application fonts; false when their families do
// not all come out of it.
bool registerCopies(SPrintFaceShare &share, const QByteArray &memory)
{
    const int id = share.path.isEmpty() ? QFontDatabase::addApplicationFontFromData(memory)
                                        : QFontDatabase::addApplicationFont(share.path);
    if (id < 0)
        return false;
    const QStringList registered = QFontDatabase::applicationFontFamilies(id);
    for (const QString &family : share.set.families)
        if (!registered.contains(family)) {
            QFontDatabase::removeApplicationFont(id);
            return false;
        }
    share.fontId = id;
    return true;
}

// Makes and registers the copies of the face of `raw`. The collection goes
// to a file of the process's own temporary folder, which the font engines
// map (its pages are the system's to drop, where a collection held in
// memory would weigh the size of the face for the rest of the process); it
// stays in memory only when the file cannot be written.
void buildCopies(SPrintFaceShare &share, const QRawFont &raw)
{
    share.built = true;
    SPrintFaceSource source;
    for (const char *tag : kTableTags) {
        QByteArray data = raw.fontTable(tag);
        if (!data.isEmpty())
            source.tables.push_back({sfntTag(tag), std::move(data)});
    }
    source.cells = printCells;
    source.cellEm = share.cellEm;
    // One face may be set on two cells (as the Japanese and the English
    // face): each set gets names of its own.
    static int serial = 0;
    source.serial = ++serial;
    source.family = raw.familyName();
    source.style = raw.styleName();
    QString postscript;
    for (QChar c : raw.familyName() + u'-' + raw.styleName())
        if (c.unicode() > 0x20 && c.unicode() < 0x7F && !QStringLiteral("[](){}<>/%").contains(c))
            postscript += c;
    source.postscript = postscript.left(48).toLatin1();
    SPrintFaceSet set = buildPrintFaceSet(source);
    source = SPrintFaceSource();
    if (set.collection.isEmpty())
        return;
    static QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("zuno-print-XXXXXX")));
    if (folder.isValid()) {
        const QString path = folder.filePath(QStringLiteral("faces%1.ttc").arg(serial));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(set.collection) == set.collection.size() && file.flush())
            share.path = path;
        else
            QFile::remove(path);
    }
    const QByteArray collection = std::move(set.collection);
    share.set = std::move(set);
    if (!registerCopies(share, collection)) {
        share.set.families.clear();  // no copies: the face draws everything
        return;
    }
    // A collection held in memory stays registered for the process.
    if (share.path.isEmpty())
        share.fontId = -2;
}

}  // namespace

void releasePrintFaceCopies()
{
    for (const std::shared_ptr<SPrintFaceShare> &share : std::as_const(shares()))
        if (share->fontId >= 0) {
            QFontDatabase::removeApplicationFont(share->fontId);
            share->fontId = -1;
        }
}

CPrintFaces::CPrintFaces(const QFont &font, double cellWidth) : m_font(font), m_raw(QRawFont::fromFont(font))
{
    // The cell in ems, to three places: the faces of every sheet size share
    // one set.
    const double cellEm = font.pixelSize() > 0 ? std::round(1000.0 * cellWidth / font.pixelSize()) / 1000.0 : 0;
    if (m_raw.isValid())
        m_share = shareOf(m_raw, cellEm);
}

const QRawFont &CPrintFaces::faceFor(char16_t u)
{
    const int rank = m_share ? m_share->set.rank[u] : -1;
    if (rank < 0)
        return m_raw;
    if (!m_copiesMade) {
        m_copiesMade = true;
        if (!m_share->built)
            buildCopies(*m_share, m_raw);
        else if (m_share->fontId == -1 && !m_share->set.families.empty() && !registerCopies(*m_share, QByteArray()))
            m_share->set.families.clear();
        for (const QString &family : m_share->set.families) {
            QFont f(m_font);
            f.setFamilies({family});
            f.setStyleStrategy(QFont::NoFontMerging);
            QRawFont copy = QRawFont::fromFont(f);
            m_copies.push_back(copy.familyName() == family ? copy : QRawFont());
        }
    }
    if (std::size_t(rank) < m_copies.size() && m_copies[std::size_t(rank)].isValid())
        return m_copies[std::size_t(rank)];
    return m_raw;
}
