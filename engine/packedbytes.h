#pragma once
// Packed byte strings: bytes carried in UTF-16 units, two to a unit, and their
// conversions to and from text in the character codes (defined with the codec,
// engine/codec.cpp).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// A packed byte string carries bytes in UTF-16 units, two to a unit: the
// first byte of each pair is the low half of the unit. An odd byte count is
// padded with one space byte (0x20).
// The "...BytesToString" functions take the units' memory as bytes (an odd
// byte count rounded down) and decode them; "stringTo...Bytes" encode the
// text and pack the bytes. problems, when not null, receives the number of
// bytes kept (decoding) or characters that could not be held (encoding).
// They return true.
bool ansiBytesToString(QStringView units, QString &out, qsizetype *problems = nullptr);
bool stringToAnsiBytes(QStringView text, QString &out, qsizetype *problems = nullptr);
bool eucJpBytesToString(QStringView units, QString &out, qsizetype *problems = nullptr);
bool stringToEucJpBytes(QStringView text, QString &out, qsizetype *problems = nullptr);
bool jisBytesToString(QStringView units, QString &out, qsizetype *problems = nullptr);
bool stringToJisBytes(QStringView text, QString &out, qsizetype *problems = nullptr);
bool utf8BytesToString(QStringView units, QString &out, qsizetype *problems = nullptr);
bool stringToUtf8Bytes(QStringView text, QString &out, qsizetype *problems = nullptr);
// Swaps the two bytes of every unit.
bool swapStringBytes(QStringView units, QString &out);

// Packing helpers.
QString packBytes(QByteArrayView bytes);
QByteArray unpackBytes(QStringView units);

// The same conversions under the names some callers use, over a unit range.
inline bool ansiUnitsToWide(const QChar *first, const QChar *last, QString &out)
{
    return ansiBytesToString(QStringView(first, last), out);
}
inline bool eucJpUnitsToWide(const QChar *first, const QChar *last, QString &out)
{
    return eucJpBytesToString(QStringView(first, last), out);
}
inline bool jisUnitsToWide(const QChar *first, const QChar *last, QString &out)
{
    return jisBytesToString(QStringView(first, last), out);
}
inline bool utf8UnitsToWide(const QChar *first, const QChar *last, QString &out)
{
    return utf8BytesToString(QStringView(first, last), out);
}
inline bool wideToAnsiUnits(const QChar *first, const QChar *last, QString &out)
{
    return stringToAnsiBytes(QStringView(first, last), out);
}
inline bool wideToEucJpUnits(const QChar *first, const QChar *last, QString &out)
{
    return stringToEucJpBytes(QStringView(first, last), out);
}
// The final byte of the packed JIS text is always 'B'; finalByte is accepted
// for the callers that pass it.
inline bool wideToJisUnits(const QChar *first, const QChar *last, QString &out, char finalByte = 'B')
{
    (void)finalByte;
    return stringToJisBytes(QStringView(first, last), out);
}
inline bool wideToUtf8Units(const QChar *first, const QChar *last, QString &out)
{
    return stringToUtf8Bytes(QStringView(first, last), out);
}
inline bool eucJpBytesToString(const QChar *first, const QChar *last, QString &out)
{
    return eucJpBytesToString(QStringView(first, last), out);
}
// Plain bytes (for example from the binary editor) decoded as EUC-JP.
bool eucJpBytesToString(const char *first, const char *last, QString &out, qsizetype *problems = nullptr);
