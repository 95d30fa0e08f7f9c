#pragma once
// Romaji to kana: the built-in table that turns Latin letters typed as
// Japanese syllables into katakana (ka -> カ, kyo -> キョ, kka -> ッカ,
// nn -> ン). Characters that are no romaji pass through unchanged; "-"
// becomes "ー" and "~" becomes "～".

#include <QString>
#include <QStringView>

// Romaji to katakana.
QString romajiToKatakana(QStringView text);
// Romaji to hiragana: the katakana of romajiToKatakana moved to hiragana.
QString romajiToHiragana(QStringView text);
