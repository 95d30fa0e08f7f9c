#pragma once
// Romaji search: a query of Latin letters becomes one regular expression
// that finds its katakana and hiragana forms and the words a reading
// dictionary gives for those readings.
//
// The dictionary is a text file in one character code, detected among
// UTF-8, EUC-JP and CP932. Lines are "reading /word/word;note/"; only text
// between two slashes is a word, and an annotation after ";" is dropped.
// Lines starting with ";" are comments; ";;##sorted" says that the entries
// are already in order. The file is indexed once (reading and the byte
// offset of its candidates) and re-read only when its modification time
// changes; the candidates are read from the file on demand.
//
// The query is split before each capital letter; each segment's candidates
// (the segment, its kana, and dictionary words) go raw into a trie, and each
// fragment is escaped for its place when the trie is rendered, so that
// "a.b" or "a*b" match only themselves.

#include <QString>
#include <QStringList>

// Loads (or reuses, when path and modification time are unchanged) the
// dictionary index. False when the file cannot be read; the old index stays.
bool loadRomajiDictionary(const QString &path);

// The expression for query, for the syntax with "\(" groups when viParen.
// False (and out empty) when the query gives no candidates.
bool romajiSearchRegex(const QString &query, QString &out, bool viParen = false);

// The same without a dictionary: each segment's candidates are the segment,
// its katakana and hiragana (with each vowel added after a final
// consonant), so that "tekisuto" finds テキスト and てきすと.
bool romajiKanaRegex(const QString &query, QString &out, bool viParen = false);

// The candidates of one lower-case segment (the segment first; words may
// repeat). Only the segment itself when the loaded dictionary cannot be read.
void romajiCandidates(const QString &segment, QStringList &out);

// A fragment of literal text escaped for a regular expression: outside a
// bracket class, or as one character inside it.
QString escapeRomajiFragment(const QString &fragment, bool inClass, bool viParen);
