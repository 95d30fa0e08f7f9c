#pragma once
// The program's own data formats of drag and drop and of the clipboard, as
// MIME types, and the record a dragged box carries.
//
// A box ("CF_BOX_TEXT") on the clipboard is bare text; dragged, the same
// format carries SBoxDragHeader (16 bytes, little-endian) followed by the
// box text in UTF-16LE with a terminating NUL. A dragged tab
// ("CF_TYPE_MDITAB") names its instance and frame and the document's path.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>

// The MIME types of the registered formats (clipboard.h derives the same
// names from the format names).
inline constexpr char kMimeBoxText[] = "application/x-zuno-cf-box-text";
inline constexpr char kMimeLineText[] = "application/x-zuno-cf-line-text";
inline constexpr char kMimeMdiTab[] = "application/x-zuno-cf-type-mditab";

struct SBoxDragHeader {
    qint32 width = 0;         // right column - left column + 1
    qint32 height = 0;        // bottom line - top line + 1
    qint32 columnOffset = 0;  // pressed display column - left column
    qint32 lineOffset = 0;    // pressed layout line - top line
};
static_assert(sizeof(SBoxDragHeader) == 16);

// The header, then the text as UTF-16LE with its NUL.
inline QByteArray encodeBoxDrag(const SBoxDragHeader &h, const QString &text)
{
    QByteArray out(16 + 2 * (text.size() + 1), '\0');
    char *p = out.data();
    qToLittleEndian<qint32>(h.width, p);
    qToLittleEndian<qint32>(h.height, p + 4);
    qToLittleEndian<qint32>(h.columnOffset, p + 8);
    qToLittleEndian<qint32>(h.lineOffset, p + 12);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), p + 16 + 2 * i);
    return out;
}

// False when the data is shorter than the header; the text ends at its
// first NUL or at the end of the data (an odd last byte is dropped).
inline bool decodeBoxDrag(const QByteArray &data, SBoxDragHeader &h, QString &text)
{
    text.clear();
    if (data.size() < 16)
        return false;
    const char *p = data.constData();
    h.width = qFromLittleEndian<qint32>(p);
    h.height = qFromLittleEndian<qint32>(p + 4);
    h.columnOffset = qFromLittleEndian<qint32>(p + 8);
    h.lineOffset = qFromLittleEndian<qint32>(p + 12);
    for (qsizetype i = 16; i + 1 < data.size(); i += 2) {
        const quint16 u = qFromLittleEndian<quint16>(p + i);
        if (u == 0)
            break;
        text += QChar(u);
    }
    return true;
}
