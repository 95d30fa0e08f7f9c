#pragma once
// Text conversions by kind (0-35): tabs and spaces, katakana and hiragana,
// half-width and full-width forms, letter case, the three HTML escapes, the
// full-width space, romaji to kana, and the byte re-readings that take text
// whose units hold bytes of another character code ("bytes as units").
//
// A converter reads the run [first, last), empties the output and writes the
// converted run into it, and answers whether it changed anything. Kinds 5
// and 17 count every katakana of the run as a change, even one that maps to
// itself; kinds 22, 23 and 26-35 report a change only when the result
// differs from the run. Kinds 18, 20 and 21 convert nothing.
//
// The encoding kinds 27, 29, 31 and 33 never write a replacement character
// silently: a character that the target code cannot hold is counted in the
// report, and the caller refuses the conversion.

#include "settings/cmdids_convert.h"

#include <QString>
#include <QStringView>
#include <functional>

enum ETransKind : unsigned {
    TRANS_TAB_SPACE = 0,
    TRANS_SPACE_TAB = 1,
    TRANS_KANA_HIRA = 2,
    TRANS_HIRA_KANA = 3,
    TRANS_HANKANA_ZENKANA = 4,
    TRANS_ZENKANA_HANKANA = 5,
    TRANS_HANALNUM_ZENALNUM = 6,
    TRANS_ZENALNUM_HANALNUM = 7,
    TRANS_HANNUM_ZENNUM = 8,
    TRANS_ZENNUM_HANNUM = 9,
    TRANS_TOUPPER = 10,
    TRANS_TOLOWER = 11,
    TRANS_TEXT_HTML = 12,
    TRANS_HTML_TEXT = 13,
    TRANS_SPACE_ZEN_HAN = 14,
    TRANS_SPACE_HAN_ZEN = 15,
    TRANS_HANKAKU_ZENKAKU = 16,
    TRANS_ZENKAKU_HANKAKU = 17,
    TRANS_SJIS_JIS = 18,
    TRANS_JIS_SJIS = 19,
    TRANS_SJIS_EUC = 20,
    TRANS_EUC_SJIS = 21,
    TRANS_SJIS_UTF8 = 22,
    TRANS_UTF8_SJIS = 23,
    TransRomajiKatakana = 24,
    TransRomajiHiragana = 25,
    TransSjisToUtf16 = 26,
    TransUtf16ToSjis = 27,
    TransEucToUtf16 = 28,
    TransUtf16ToEuc = 29,
    TransJisToUtf16 = 30,
    TransUtf16ToJis = 31,
    TransUtf8ToUtf16 = 32,
    TransUtf16ToUtf8 = 33,
    TransUtf16BeToLe = 34,
    TransUtf16LeToBe = 35,
    TransKindCount = 36,
};

// The command of a kind: the kinds below TransSjisToUtf16 follow the tab
// conversion's id, the others the SJIS to UTF-16 conversion's.
constexpr int commandOfTransKind(unsigned kind)
{
    return kind < TransSjisToUtf16 ? int(ID_CONVERT_TAB_TO_SPACE + kind)
                                   : int(ID_CONVERT_SJIS_TO_UTF16LE + (kind - TransSjisToUtf16));
}

bool katakanaToHiragana(const QChar *first, const QChar *last, QString &out);
bool hiraganaToKatakana(const QChar *first, const QChar *last, QString &out);
bool halfKanaToFullKana(const QChar *first, const QChar *last, QString &out);
bool fullKanaToHalfKana(const QChar *first, const QChar *last, QString &out);
bool halfAlnumToFullAlnum(const QChar *first, const QChar *last, QString &out);
bool fullAlnumToHalfAlnum(const QChar *first, const QChar *last, QString &out);
bool halfDigitsToFullDigits(const QChar *first, const QChar *last, QString &out);
bool fullDigitsToHalfDigits(const QChar *first, const QChar *last, QString &out);
bool alphaToUpper(const QChar *first, const QChar *last, QString &out);
bool alphaToLower(const QChar *first, const QChar *last, QString &out);
bool escapeHtml(const QChar *first, const QChar *last, QString &out);
bool unescapeHtml(const QChar *first, const QChar *last, QString &out);
bool fullSpaceToHalfSpaces(const QChar *first, const QChar *last, QString &out);
bool halfSpacesToFullSpace(const QChar *first, const QChar *last, QString &out);
bool halfWidthToFullWidth(const QChar *first, const QChar *last, QString &out);
bool fullWidthToHalfWidth(const QChar *first, const QChar *last, QString &out);
// JIS escape text (one byte a unit) to Shift_JIS bytes, one a unit. A
// two-byte pair that is no JIS X 0208 code stays as it was.
bool jisEscapesToSjisUnits(const QChar *first, const QChar *last, QString &out);
bool convertRomajiToKatakana(const QChar *first, const QChar *last, QString &out);
bool convertRomajiToHiragana(const QChar *first, const QChar *last, QString &out);

// What a run conversion found beside its result.
struct SConvertReport {
    qsizetype unmappable = 0;  // characters the target code cannot hold (27, 29, 31, 33)
    qsizetype keptBytes = 0;   // bytes that form no character of the source code (26, 28, 30, 32)
};

// The display columns the tab kinds (0 and 1) need: the 1-based column at
// which the unit at an offset of the line starts, and the tab stop rule.
struct STabColumns {
    std::function<int(int offset)> columnAt;
    std::function<int(int column)> nextTabStop;
    int tabWidth = 4;
};
// Kind 0: each run of tabs becomes spaces up to the same column. line is
// the whole line; [first, last) the run inside it.
bool tabsToSpaces(const QChar *line, const QChar *first, const QChar *last, QString &out, const STabColumns &cols);
// Kind 1: runs of two or more spaces that end at a tab stop become tabs.
bool spacesToTabs(const QChar *line, const QChar *first, const QChar *last, QString &out, const STabColumns &cols);

// Any kind but 0 and 1 over a run; false for kinds without a converter.
bool convertRunByKind(unsigned kind, const QChar *first, const QChar *last, QString &out,
                      SConvertReport *report = nullptr);
// Converts a whole string in place for kinds 2-17, 19, 22, 23, 34 and 35;
// any other kind answers false and leaves the string. The string is
// replaced only when the converter reports a change.
bool convertStringByKind(unsigned kind, QString &text);

// The length of a UTF-8 sequence from its lead byte: 1 below 0x80, 2 when
// bit 5 is clear, 3 for 0xE0-0xEF, 4 for 0xF0-0xF7, 5 for 0xF8-0xFB, 6 for
// 0xFC-0xFD, 1 for 0xFE and 0xFF.
int utf8SequenceLength(unsigned leadByte);
