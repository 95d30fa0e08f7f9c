// The open-document list of the profile and session files.
#include "shell/session.h"

#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/profile.h"

namespace {

const QString kSection = QStringLiteral("openedDocuments");

QString fileEntryName(int n)
{
    return QStringLiteral("file%1").arg(n);
}

QString binaryMarkName(int n)
{
    return QStringLiteral("binary%1").arg(n);
}

}  // namespace

QString openedDocumentEntry(const SOpenedDocument &d)
{
    if (d.line > 0)
        return QStringLiteral("%1|%2,%3").arg(d.path).arg(d.line).arg(std::max(0, d.offset));
    return d.path;
}

SOpenedDocument parseOpenedDocumentEntry(const QString &value)
{
    SOpenedDocument d;
    const qsizetype bar = value.lastIndexOf(u'|');
    if (bar < 0) {
        d.path = value;
        return d;
    }
    d.path = value.left(bar);
    const QStringList numbers = value.mid(bar + 1).split(u',');
    bool okLine = false, okOffset = false;
    const int line = numbers.value(0).trimmed().toInt(&okLine);
    // okOffset stays false unless there are exactly two parts, so a position is taken whole or
    // line and offset both keep -1.
    const int offset = numbers.size() == 2 ? numbers[1].trimmed().toInt(&okOffset) : 0;
    if (okLine && okOffset) {
        d.line = line;
        d.offset = offset;
    }
    return d;
}

void writeOpenedDocuments(const QStringList &entries, const QList<int> &binaryEntries)
{
    // Returning here leaves the list of an earlier write in the profile untouched.
    if (entries.isEmpty())
        return;
    const auto has = [](const QString &name) {
        return CProfileStore::instance().profile().contains(kSection + u'/' + name);
    };
    writeProfileInt(kSection, QStringLiteral("count"), int(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int n = int(i + 1);
        writeProfileString(kSection, fileEntryName(n), entries[i]);
        // Slots are reused from the last write, so a mark left by an earlier document in slot n
        // must go, or this entry would be taken for a binary one.
        if (binaryEntries.contains(int(i)))
            writeProfileInt(kSection, binaryMarkName(n), 1);
        else if (has(binaryMarkName(n)))
            removeProfileEntry(kSection, binaryMarkName(n));
    }
    // The tail of a longer earlier list is deleted up to the first missing number. With five
    // entries stored and three written now, file4 and file5 go with their marks, and the loop ends
    // at 6.
    for (int n = int(entries.size()) + 1;; ++n) {
        if (!has(fileEntryName(n)))
            break;
        removeProfileEntry(kSection, fileEntryName(n));
        if (has(binaryMarkName(n)))
            removeProfileEntry(kSection, binaryMarkName(n));
    }
}

bool openedDocumentInBinary(int n)
{
    return getProfileInt(kSection, binaryMarkName(n), 0) == 1;
}

QStringList readOpenedDocuments()
{
    QStringList out;
    const int count = getProfileInt(kSection, QStringLiteral("count"), 0);
    for (int n = 1; n <= count; ++n) {
        const QString v = getProfileString(kSection, fileEntryName(n));
        if (v.isEmpty())
            break;
        out << v;
    }
    return out;
}

QByteArray sessionFileBytes(const std::vector<SSessionEntry> &entries, QStringList *skipped)
{
    // The mark lets sessionFileText take its UTF-8 branch without having to judge the bytes.
    QByteArray out("\xEF\xBB\xBF");
    for (const SSessionEntry &e : entries) {
        if (e.path.contains(u'\n') || e.path.contains(u'\r')) {
            if (skipped)
                *skipped << e.path;
            continue;
        }
        if (e.line != 0)
            out += (u'"' + e.path + QStringLiteral("\" %1").arg(e.line)).toUtf8();
        else
            out += e.path.toUtf8();
        out += "\r\n";
    }
    return out;
}

QString sessionFileText(const QByteArray &bytes)
{
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // The three bytes of the mark are skipped so that they do not end up in front of the first
    // path.
    if (hasUtf8Bom(first, last))
        return decodeText(QByteArrayView(first + 3, bytes.size() - 3), CharCodeUtf8).text;
    int bom = 0;
    if (hasUtf16LeBom(first, last) || hasUtf16BeBom(first, last)) {
        const int code = detectCharCode(0, first, last, bom);
        return decodeText(QByteArrayView(first + bom, bytes.size() - bom), code).text;
    }
    // Without a mark: UTF-8 when the bytes are valid UTF-8, else the ANSI
    // code page of older session files.
    const SDecodeResult utf8 = decodeText(bytes, CharCodeUtf8);
    if (utf8.invalidCount == 0)
        return utf8.text;
    return decodeText(bytes, CharCodeSjis).text;
}
