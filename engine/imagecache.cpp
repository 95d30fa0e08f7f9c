// The inline-image cache of the engine and its upkeep after raw edits.

#include "engine/imagecache.h"
#include "engine/imagelines.h"

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/lineend.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

ImagePictureLoader g_loader = nullptr;

int saturate(qint64 v)
{
    return int(std::clamp<qint64>(v, 0, kImageDisplayMax));
}

bool isWebPath(const QString &path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

void setImagePictureLoader(ImagePictureLoader loader)
{
    g_loader = loader;
}

ImagePictureLoader imagePictureLoader()
{
    return g_loader;
}

const SImagePicture *SImageEntry::picture() const
{
    if (!m_loaded) {
        m_loaded = true;
        // A relative name (a document without a folder) names no file.
        if (mayLoad && g_loader && QFileInfo(fileName).isAbsolute())
            m_picture = g_loader(fileName);
    }
    return m_picture.get();
}

void imageDisplaySize(int W, int H, int w, bool wPercent, int h, bool hPercent, int &outW, int &outH)
{
    outW = outH = 0;
    if (W <= 0 || H <= 0)
        return;
    const qint64 pw = W, ph = H;
    if (w > 0)
        outW = saturate(wPercent ? pw * w / 100 : w);
    else if (h > 0)
        outW = saturate(hPercent ? pw * h / 100 : pw * h / ph);
    else
        outW = saturate(pw);
    if (h > 0)
        outH = saturate(hPercent ? ph * h / 100 : h);
    else if (w > 0)
        outH = saturate(wPercent ? ph * w / 100 : ph * w / pw);
    else
        outH = saturate(ph);
}

void SImageEntry::displaySize(int &dw, int &dh) const
{
    dw = dh = 0;
    if (const SImagePicture *p = picture())
        imageDisplaySize(p->width, p->height, width, widthIsPercent, height, heightIsPercent, dw, dh);
}

int SImageEntry::displayWidth() const
{
    int dw = 0, dh = 0;
    displaySize(dw, dh);
    return dw;
}

int SImageEntry::displayHeight() const
{
    int dw = 0, dh = 0;
    displaySize(dw, dh);
    return dh;
}

bool parseImageLineText(const QChar *text, int length, const QString &folder, SImageEntry &entry)
{
    entry.width = entry.height = 0;
    entry.widthIsPercent = entry.heightIsPercent = false;
    entry.sFlag = false;
    if (!text)
        return false;
    length = lengthWithoutLineEnd(text, length);
    if (length <= 4 || text[0] != QLatin1Char('{') || text[1] != QLatin1Char('{'))
        return false;
    int i = 2;
    while (i < length && text[i] != QLatin1Char('}') && text[i] != QLatin1Char('?'))
        ++i;
    if (i >= length)
        return false;
    const QString name(text + 2, i - 2);
    if (text[i] == QLatin1Char('?')) {
        ++i;
        while (length - i >= 3 && text[i] != QLatin1Char('}')) {
            const QChar letter = text[i];
            if (text[i + 1] != QLatin1Char('=') || !isDigit(text[i + 2]))
                break;
            i += 2;
            int value = 0;
            while (i < length && isDigit(text[i])) {
                value = std::min(value * 10 + (text[i].unicode() - '0'), kImageOptionMax);
                ++i;
            }
            bool percent = false;
            if (i < length && text[i] == QLatin1Char('%')) {
                percent = true;
                ++i;
            }
            if (letter == QLatin1Char('w')) {
                entry.width = value;
                entry.widthIsPercent = percent;
            } else if (letter == QLatin1Char('h')) {
                entry.height = value;
                entry.heightIsPercent = percent;
            } else if (letter == QLatin1Char('s')) {
                entry.sFlag = value != 0;
            }
            if (i < length && text[i] == QLatin1Char(','))
                ++i;
            while (i < length && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
                ++i;
        }
        while (i < length && text[i] != QLatin1Char('}'))
            ++i;
        if (i >= length)
            return false;
    }
    // text[i] is the first '}': the second one must follow.
    if (i + 1 >= length || text[i + 1] != QLatin1Char('}'))
        return false;
    entry.fileName = folder.isEmpty() || QFileInfo(name).isAbsolute() ? name : QDir(folder).filePath(name);
    return true;
}

namespace {

// What the lines of one text share: whether its pictures may be read (a
// document read from a web address names no local folder: its pictures
// are never read) and the folder their names are relative to. Looked up
// once for all the lines a rebuild reads (a look-up per line cost seconds
// on a million lines, and the address test a tenth of the start's open).
struct SImageLineContext {
    bool web = false;
    QString folder;
};

SImageLineContext imageLineContext(const CEditEngine &engine)
{
    const QString &path = engine.filePath();
    SImageLineContext c;
    c.web = isWebPath(path);
    if (!path.isEmpty() && !c.web)
        c.folder = QFileInfo(path).absolutePath();
    return c;
}

bool parseImageLineIn(const CEditEngine &engine, const SImageLineContext &c, SImageEntry &entry)
{
    int len = 0;
    const QChar *t = engine.getLineText(entry.line, len);
    entry.mayLoad = !c.web;
    // Only a line that starts with "{{" can name a picture.
    const bool named = t && len > 4 && t[0] == QLatin1Char('{') && t[1] == QLatin1Char('{');
    return parseImageLineText(named ? t : nullptr, named ? len : 0, c.folder, entry);
}

// Whether the line starts with "{{", as every line that names a picture
// does: the others are passed over without an entry made and parsed for
// them (most of a rebuild's time on a text of a hundred thousand lines).
bool mayNamePicture(const CEditEngine &engine, int line)
{
    int len = 0;
    const QChar *t = engine.getLineText(line, len);
    return t && len > 4 && t[0] == QLatin1Char('{') && t[1] == QLatin1Char('{');
}

// The entries of the lines first … last that name a picture, in order.
void appendImageEntries(const CEditEngine &engine, int first, int last, std::vector<SImageEntry> &out)
{
    const SImageLineContext c = imageLineContext(engine);
    for (int line = first; line <= last; ++line) {
        if (!mayNamePicture(engine, line))
            continue;
        SImageEntry e;
        e.line = line;
        if (parseImageLineIn(engine, c, e))
            out.push_back(std::move(e));
    }
}

}  // namespace

bool parseImageLine(const CEditEngine &engine, SImageEntry &entry)
{
    return parseImageLineIn(engine, imageLineContext(engine), entry);
}

void rebuildImageCache(CEditEngine &engine)
{
    std::vector<SImageEntry> &entries = engine.imageEntries;
    entries.clear();
    appendImageEntries(engine, 1, engine.lineCount(), entries);
}

SImageEntry *findImageEntry(CEditEngine &engine, int line)
{
    std::vector<SImageEntry> &entries = engine.imageEntries;
    auto it =
        std::lower_bound(entries.begin(), entries.end(), line, [](const SImageEntry &e, int l) { return e.line < l; });
    return it != entries.end() && it->line == line ? &*it : nullptr;
}

bool CEditEngine::imagesShown() const
{
    return m_typeSettings && appServices().typeBool(m_typeSettings, QStringLiteral("dispImage"));
}

void CEditEngine::updateImagesAfterEdit(int first, int oldLast, int newLast)
{
    if (imagesShown())
        updateImageLines(first, oldLast, newLast);
}

void CEditEngine::updateImageLines(int first, int oldLast, int newLast)
{
    // Entries of the lines first … oldLast go; later ones move with their
    // lines; the lines first … newLast are read again.
    auto lower = [](const SImageEntry &e, int l) { return e.line < l; };
    auto from = std::lower_bound(imageEntries.begin(), imageEntries.end(), first, lower);
    auto to = std::lower_bound(from, imageEntries.end(), oldLast + 1, lower);
    const int delta = newLast - oldLast;
    for (auto it = to; it != imageEntries.end(); ++it)
        it->line += delta;
    auto at = imageEntries.erase(from, to);
    std::vector<SImageEntry> fresh;
    appendImageEntries(*this, first, std::min(newLast, lineCount()), fresh);
    imageEntries.insert(at, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}
