// The generated texts that more than one benchmark opens.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Short ASCII lines: "line N" and a few words, "alpha" on every third line
// and "foo" on every third and every fifth.
inline QByteArray makeText(int lines)
{
    QByteArray t;
    t.reserve(qsizetype(lines) * 40);
    for (int i = 0; i < lines; ++i) {
        t += "line ";
        t += QByteArray::number(i);
        t += (i % 3 == 0) ? " alpha foo" : " beta";
        t += (i % 5 == 0) ? " foo and foo\n" : " text\n";
    }
    return t;
}

// Long lines of Japanese text (kana, kanji and the odd ASCII word), in
// UTF-8, about `bytes` long.
inline QByteArray makeJapaneseText(qsizetype bytes)
{
    const QString pool =
        QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
                       "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
                       "日本語文字列編集保存行検索置換表示画面速度時間機能設定言語入力変換漢字仮名開閉読書");
    std::vector<QByteArray> units;
    for (QChar c : pool)
        units.push_back(QString(c).toUtf8());
    QByteArray t;
    t.reserve(bytes + 8192);
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    while (t.size() < bytes) {
        const int chars = 1200 + int(next() % 1600);
        for (int i = 0; i < chars; ++i) {
            const quint32 r = next();
            if (r % 97 == 0)
                t += "Zuno ";
            else if (r % 31 == 0)
                t += "、";
            else
                t += units[size_t(r % units.size())];
        }
        t += "。\n";
    }
    return t;
}
