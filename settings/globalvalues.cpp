// The global settings' values: access by index, directory aliases, global
// abbreviations, derived tests and the paths of generation-backup logs.

#include "settings/globalvalues.h"

#include "settings/colorrules.h"
#include "settings/difflogpath.h"
#include "settings/diraliases.h"
#include "settings/globalabbrevs.h"
#include "settings/globaltags.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

// ---- by index ----

QString CGlobalValues::getStringByIndex(int n) const
{
    // An index outside the table reads as an empty string, and the setter below ignores it.
    return (n >= 0 && n < GS::COUNT) ? strings[n] : QString();
}

void CGlobalValues::setStringByIndex(int n, const QString &text)
{
    if (n >= 0 && n < GS::COUNT)
        strings[n] = text;
}

int CGlobalValues::getEnum(int n) const
{
    return (n >= 0 && n < GE::COUNT) ? enums[n] : 0;
}

void CGlobalValues::setEnum(int n, int value)
{
    // The value is narrowed to one byte and not checked against the names of the enumeration, so
    // 256 would be stored as 0.
    if (n >= 0 && n < GE::COUNT)
        enums[n] = uint8_t(value);
}

// ---- directory aliases ----

bool CGlobalValues::lookupDirAlias(const QString &name, QString &out) const
{
    const auto it = dirAlias.find(name);
    if (it == dirAlias.end())
        return false;
    out = it->second;
    return true;
}

void CGlobalValues::setDirAlias(const QString &name, const QString &folder)
{
    // An empty folder removes the alias, so this setter never stores an alias without a target.
    if (folder.isEmpty())
        dirAlias.erase(name);
    else
        dirAlias[name] = folder;
}

int CGlobalValues::matchDirAlias(const QString &prefix, QString &out) const
{
    int count = 0;
    // "zns" is a built-in alias for the script folder and takes part in completion like the map's
    // names: the prefixes "", "z", "zn" and "zns" match it. It counts only when that folder is
    // set.
    if (QStringLiteral("zns").startsWith(prefix)) {
        out = strings[GS::zunoScriptDir];
        if (!out.isEmpty())
            ++count;
    }
    // Each match overwrites out, so with several matches it holds the last one in key order. A
    // caller can take out as the completion only when the count is 1.
    for (const auto &[name, folder] : dirAlias) {
        if (name.startsWith(prefix)) {
            out = folder;
            ++count;
        }
    }
    return count;
}

// ---- global abbreviations ----

bool CGlobalValues::lookupAbbreviation(const QString &word, QString &out) const
{
    const auto it = m_abbrevs.find(word);
    if (it == m_abbrevs.end())
        return false;
    out = it->second;
    return true;
}

EffectJudgeRef CGlobalValues::abbreviationJudge(const QString &word) const
{
    // Null means either that the word is unknown or that its entry was made while no judge was
    // held; lookupAbbreviation() tells the two apart.
    const auto it = m_abbrevJudges.find(word);
    return it == m_abbrevJudges.end() ? nullptr : it->second;
}

void CGlobalValues::setAbbreviation(const QString &word, const QString &expansion)
{
    m_abbrevs[word] = expansion;
    // The judge in force now belongs to this definition. When there is none, the entry of an
    // earlier definition must go, or the new expansion would run under the old one's judge.
    if (EffectJudgeRef judge = heldEffectJudge())
        m_abbrevJudges[word] = std::move(judge);
    else
        m_abbrevJudges.erase(word);
}

bool CGlobalValues::removeAbbreviation(const QString &word)
{
    // The judge goes with the word, keeping both maps in step; the result depends on the
    // abbreviation alone.
    m_abbrevJudges.erase(word);
    return m_abbrevs.erase(word) > 0;
}

// ---- derived values ----

bool CGlobalValues::isBinaryExt(const QString &ext) const
{
    const QStringList entries = splitFieldList(strings[GS::binExt]);
    for (const QString &e : entries) {
        if (e.compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CGlobalValues::tagsFileList(QStringList &list, const QString &projectFolder) const
{
    // Entries are appended to what the caller already has in list, and empty fields are skipped.
    const QStringList entries = splitFieldList(strings[GS::tags]);
    for (const QString &e : entries) {
        if (!e.isEmpty())
            list.append(e);
    }
    if (projectFolder.isEmpty() || !bools[GB::searchPrjDirTags])
        return;
    QString folder = projectFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString prjTags = folder + QStringLiteral("tags");
    // Paths are compared in absolute, cleaned form, so "/p/src/../tags" equals "/p/tags". Relative
    // entries resolve against the current directory, and symbolic links are not followed.
    auto canon = [](const QString &p) { return QDir::cleanPath(QFileInfo(p).absoluteFilePath()); };
    const QString want = canon(prjTags);
    // The search covers the whole list, including entries the caller put there before the call.
    // The project's file goes last, behind the configured ones.
    for (const QString &e : std::as_const(list)) {
        if (canon(e) == want)
            return;
    }
    list.append(prjTags);
}

bool hasLowerNoUpper(const QString &text)
{
    // Only ASCII letters count: "abc" gives true, "aBc" false, and "123" false because it has no
    // lower-case letter.
    bool lower = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            return false;
        if (u >= 'a' && u <= 'z')
            lower = true;
    }
    return lower;
}

bool CGlobalValues::ignoreCaseFor(const QString &pattern) const
{
    // For a non-empty pattern iclower decides alone and ignorecase is not consulted: "foo" ignores
    // case, while "Foo" and "123" are matched exactly.
    if (!pattern.isEmpty() && bools[GB::iclower])
        return hasLowerNoUpper(pattern);
    return bools[GB::ignorecase] != 0;
}

bool CGlobalValues::isProjectType(const QString &typeName) const
{
    return typeName.compare(strings[GS::prjtype], Qt::CaseInsensitive) == 0;
}

// ---- generation-backup logs ----

QString CGlobalValues::diffLogDirOf(const QString &docPath) const
{
    const QFileInfo fi(docPath);
    QString docDir = fi.absolutePath();
    if (!docDir.endsWith(u'/'))
        docDir += u'/';
    int mode = enums[GE::diffLogDir];
    QString spc = strings[GS::diffLogSpcdir];
    // Mode 2 needs a folder of its own; without one it falls back to the subfolder beside the
    // document. diffLogPathOf() repeats this test when it picks the form of the file name, so the
    // two must change together.
    if (mode == 2 && spc.isEmpty())
        mode = 1;
    switch (mode) {
    case 0:
        return docDir;
    case 2: {
        // Backslashes are turned first, so that a folder ending in one does not get a second
        // separator.
        spc.replace(u'\\', u'/');
        if (!spc.endsWith(u'/'))
            spc += u'/';
        QDir().mkpath(spc);
        return spc;
    }
    // Mode 1 and any value other than 0 and 2 end here. Asking for the folder also creates it, as
    // in mode 2.
    default: {
        QString sub = docDir + strings[GS::difflogSubDir];
        if (!sub.endsWith(u'/'))
            sub += u'/';
        QDir().mkpath(sub);
        return sub;
    }
    }
}

bool CGlobalValues::diffLogPathOf(const QString &docPath, QString &out) const
{
    // Cleared first, so that a failing call leaves no old path behind.
    out.clear();
    if (docPath.isEmpty())
        return false;
    const QString folder = diffLogDirOf(docPath);
    const QFileInfo fi(docPath);
    QString name;
    // In the special folder, logs of documents from many folders lie side by side, so the name
    // must carry the whole path. In the other modes the folder already tells them apart and the
    // bare file name is enough.
    const bool spcdir = enums[GE::diffLogDir] == 2 && !strings[GS::diffLogSpcdir].isEmpty();
    if (spcdir) {
        QString whole = fi.absolutePath();
        if (!whole.endsWith(u'/'))
            whole += u'/';
        whole += fi.fileName();
        // Every escape starts with '_' or '%' and no other unit stands for
        // itself as one of those, so two paths never share a name.
        for (QChar c : std::as_const(whole)) {
            // For example "/home/a_b.txt" becomes "_.home_.a__b.txt", and "C:/x" becomes "C%__.x".
            if (c == u'/')
                name += QStringLiteral("_.");
            else if (c == u'_')
                name += QStringLiteral("__");
            else if (c == u':')
                name += QStringLiteral("%_");
            else if (c == u'%')
                name += QStringLiteral("%%");
            else
                name += c;
        }
    } else {
        name = fi.fileName();
    }
    const QString tail = u'.' + strings[GS::diffLogExt];
    // A file name holds at most 255 bytes: a longer one keeps its end behind
    // a hash of the whole document path, which tells cut names apart.
    constexpr qsizetype kNameMax = 255;
    // The limit is in bytes, not characters, so the UTF-8 form is measured: a Japanese character
    // usually takes three bytes.
    if ((name + tail).toUtf8().size() > kNameMax) {
        const QString hash =
            QString::fromLatin1(
                QCryptographicHash::hash(fi.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16))
            + u'~';
        // The hash prefix is 17 bytes, 16 hex digits and the '~'. With a tail of 4 bytes, 234
        // bytes remain for the end of the name.
        const qsizetype room = kNameMax - hash.size() - tail.toUtf8().size();
        qsizetype start = name.size();
        qsizetype bytes = 0;
        while (start > 0) {
            // Walking back from the end, a surrogate pair is taken as one step; cutting between
            // its halves would leave a unit that has no valid UTF-8 form.
            const qsizetype step = start >= 2 && name[start - 1].isLowSurrogate() ? 2 : 1;
            const qsizetype b = name.mid(start - step, step).toUtf8().size();
            if (bytes + b > room)
                break;
            bytes += b;
            start -= step;
        }
        // The end is kept rather than the beginning because it holds the document's own file name.
        name = hash + name.mid(start);
    }
    out = folder + name + tail;
    return true;
}

QString CGlobalValues::diffLogPathOf(const QString &docPath) const
{
    QString out;
    diffLogPathOf(docPath, out);
    return out;
}

// ---- the same for code that knows the values by name only ----

bool lookupGlobalAbbreviation(const CGlobalValues &values, const QString &word, QString &out)
{
    return values.lookupAbbreviation(word, out);
}

namespace {
// The abbreviations keep keys for a later word typed (engine/plantedkeys.h).
CPlantedStore g_abbreviationStore("abbreviations");
}  // namespace

CPlantedStore &globalAbbreviationStore()
{
    return g_abbreviationStore;
}

EffectJudgeRef globalAbbreviationJudge(const CGlobalValues &values, const QString &word)
{
    return values.abbreviationJudge(word);
}

void setGlobalAbbreviation(CGlobalValues &values, const QString &word, const QString &expansion)
{
    values.setAbbreviation(word, expansion);
}

bool removeGlobalAbbreviation(CGlobalValues &values, const QString &word)
{
    return values.removeAbbreviation(word);
}

const std::map<QString, QString> &globalAbbreviations(const CGlobalValues &values)
{
    return values.abbreviations();
}

int globalAbbreviationCount(const CGlobalValues &values)
{
    return values.abbreviationCount();
}

bool lookupDirAlias(const CGlobalValues &values, const QString &name, QString &out)
{
    return values.lookupDirAlias(name, out);
}

int matchDirAlias(const CGlobalValues &values, const QString &prefix, QString &out)
{
    return values.matchDirAlias(prefix, out);
}

QString scriptFolderOf(const CGlobalValues &values)
{
    return values.strings[GS::zunoScriptDir];
}

QString diffLogDirOf(const CGlobalValues &values, const QString &docPath)
{
    return values.diffLogDirOf(docPath);
}

QString diffLogPathOf(const CGlobalValues &values, const QString &docPath)
{
    return values.diffLogPathOf(docPath);
}

QString globalDiffLogPathOf(const QString &docPath)
{
    const CGlobalValues *g = globalValues();
    // Gives an empty path both before the settings exist and for an empty document path.
    return g && !docPath.isEmpty() ? g->diffLogPathOf(docPath) : QString();
}

void tagsFileList(const CGlobalValues &values, QStringList &list, const QString &projectFolder)
{
    values.tagsFileList(list, projectFolder);
}

bool globalTagsFileList(QStringList &list)
{
    const CGlobalValues *g = globalValues();
    if (!g)
        return false;
    // No project folder is passed, so searchPrjDirTags has no effect here. On the false return
    // above, list is left untouched.
    g->tagsFileList(list);
    return true;
}
