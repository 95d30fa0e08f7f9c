// Remembered caret positions of recent files.
#include "document/mrufilelines.h"

#include "engine/pathquery.h"
#include "engine/profile.h"

namespace {

const QString kSection = QStringLiteral("MRUFileLines");

// The last bar separates path and position, so a path may itself contain one.
QString pathOf(const QString &entry)
{
    const qsizetype bar = entry.lastIndexOf(u'|');
    return bar < 0 ? QString() : entry.left(bar);
}

// Entries run from oldest to newest, so trimming starts at the front. A max of 0 empties the list,
// a negative one leaves it whole.
void keepNewest(QStringList &entries, int max)
{
    while (max >= 0 && entries.size() > max)
        entries.removeFirst();
}

}  // namespace

QString mruFileLineEntry(const SMruFileLine &e)
{
    return QStringLiteral("%1|%2,%3").arg(e.path).arg(e.line).arg(e.offset);
}

bool parseMruFileLine(const QString &entry, SMruFileLine &out)
{
    const qsizetype bar = entry.lastIndexOf(u'|');
    if (bar < 0)
        return false;
    const QStringList nums = entry.mid(bar + 1).split(u',');
    bool okLine = false, okOffset = false;
    out.path = entry.left(bar);
    // value() yields an empty string for a missing number, so "a.txt|12" fails at the offset. By
    // then out has been partly filled; callers must look at the result first.
    out.line = nums.value(0).trimmed().toInt(&okLine);
    out.offset = nums.value(1).trimmed().toInt(&okOffset);
    return okLine && okOffset && !out.path.isEmpty();
}

QStringList updateMruFileLines(QStringList entries, const SMruFileLine &e, int max)
{
    entries.removeIf([](const QString &s) { return !s.contains(u'|'); });
    // Removing the old entry before appending also moves the path to the newest end, away from the
    // next trimming.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (isSamePath(pathOf(entries[i]), e.path)) {
            entries.removeAt(i);
            break;
        }
    entries << mruFileLineEntry(e);
    keepNewest(entries, max);
    return entries;
}

bool flushMruFileLines(QStringList &entries, const std::vector<SMruFileLine> &docs, int max)
{
    if (docs.empty())
        return false;
    // Unlike updateMruFileLines, this drops every entry of a matching path, not just the first.
    entries.removeIf([&](const QString &s) {
        if (!s.contains(u'|'))
            return true;
        const QString p = pathOf(s);
        for (const SMruFileLine &d : docs)
            if (isSamePath(p, d.path))
                return true;
        return false;
    });
    for (const SMruFileLine &d : docs)
        entries << mruFileLineEntry(d);
    keepNewest(entries, max);
    return true;
}

bool lookupMruFileLine(const QStringList &entries, const QString &path, SMruFileLine &out)
{
    // The newest entries are last, so searching backwards lets a later duplicate win. out is
    // written only on a match.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        SMruFileLine e;
        if (parseMruFileLine(entries[i], e) && isSamePath(e.path, path)) {
            out = e;
            return true;
        }
    }
    return false;
}

QStringList readMruFileLines()
{
    QStringList out;
    const int count = getProfileInt(kSection, QStringLiteral("count"), 0);
    // The count comes from the profile, so the fixed bound keeps a huge value from running the
    // loop on and on.
    for (int i = 1; i <= count && i <= 100000; ++i) {
        const QString s = getProfileString(kSection, QStringLiteral("fileLine%1").arg(i));
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

void writeMruFileLines(const QStringList &entries, int max)
{
    if (max <= 0)
        return;
    QStringList list = entries;
    keepNewest(list, max);
    // The reader stops at this count, so higher-numbered keys remaining from a longer list are not
    // read.
    writeProfileInt(kSection, QStringLiteral("count"), int(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        writeProfileString(kSection, QStringLiteral("fileLine%1").arg(i + 1), list[i]);
}
