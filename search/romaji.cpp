/*
 * Converts romaji to kana with a state machine that reads the text once, left to right. A
 * consonant is held as a state number until a vowel picks the kana from that state's row, a second
 * letter moves it to another state, or something else ends it. The letter string, the kana table
 * and the state numbers written into the code index the same list, so they have to change
 * together. The katakana routine does this work; the hiragana routine shifts its result to the
 * other block.
 */
#include "search/romaji.h"

namespace {

// State s (1..53) is the character at s - 1; a letter starts the state of
// its position, '*', '+' and '-' mark the states a second letter reaches.
constexpr char16_t kLetters[] = u"ly-k*--g*s*+z*j*t*----d*-n*h*f*-b*p*m*r*w---xc*+v*q*-";
// One more than the characters above, since state 0 means nothing is pending. Its kana row holds
// the plain vowels, so a lone "a" gives ア by the same lookup as "ka".
constexpr int kStateCount = 54;

// The kana of each state for a, i, u, e, o.
constexpr const char16_t *kKana[kStateCount][5] = {
    {u"ア", u"イ", u"ウ", u"エ", u"オ"},           {u"ァ", u"ィ", u"ゥ", u"ェ", u"ォ"},
    {u"ヤ", u"イ", u"ユ", u"イェ", u"ヨ"},         {u"ャ", u"ィ", u"ュ", u"ェ", u"ョ"},
    {u"カ", u"キ", u"ク", u"ケ", u"コ"},           {u"キャ", u"キィ", u"キュ", u"キェ", u"キョ"},
    {u"ヵ", u"キ", u"ク", u"ヶ", u"コ"},           {u"クァ", u"クィ", u"クゥ", u"クェ", u"クォ"},
    {u"ガ", u"ギ", u"グ", u"ゲ", u"ゴ"},           {u"ギャ", u"ギィ", u"ギュ", u"ギェ", u"ギョ"},
    {u"サ", u"シ", u"ス", u"セ", u"ソ"},           {u"シャ", u"シィ", u"シュ", u"シェ", u"ショ"},
    {u"シャ", u"シ", u"シュ", u"シェ", u"ショ"},   {u"ザ", u"ジ", u"ズ", u"ゼ", u"ゾ"},
    {u"ジャ", u"ジィ", u"ジュ", u"ジェ", u"ジョ"}, {u"ジャ", u"ジ", u"ジュ", u"ジェ", u"ジョ"},
    {u"ジャ", u"ジィ", u"ジュ", u"ジェ", u"ジョ"}, {u"タ", u"チ", u"ツ", u"テ", u"ト"},
    {u"チャ", u"チィ", u"チュ", u"チェ", u"チョ"}, {u"タ", u"チ", u"ッ", u"テ", u"ト"},
    {u"テャ", u"ティ", u"テュ", u"テェ", u"テョ"}, {u"ツァ", u"ツィ", u"ツ", u"ツェ", u"ツォ"},
    {u"トァ", u"トィ", u"トゥ", u"トェ", u"トォ"}, {u"ダ", u"ヂ", u"ヅ", u"デ", u"ド"},
    {u"ヂャ", u"ヂィ", u"ヂュ", u"ヂェ", u"ヂョ"}, {u"デャ", u"ディ", u"デュ", u"デェ", u"デョ"},
    {u"ナ", u"ニ", u"ヌ", u"ネ", u"ノ"},           {u"ニャ", u"ニィ", u"ニュ", u"ニェ", u"ニョ"},
    {u"ハ", u"ヒ", u"フ", u"ヘ", u"ホ"},           {u"ヒャ", u"ヒィ", u"ヒュ", u"ヒェ", u"ヒョ"},
    {u"ファ", u"フィ", u"フ", u"フェ", u"フォ"},   {u"フャ", u"フィ", u"フュ", u"フェ", u"フョ"},
    {u"ファ", u"フィ", u"フゥ", u"フェ", u"フォ"}, {u"バ", u"ビ", u"ブ", u"ベ", u"ボ"},
    {u"ビャ", u"ビィ", u"ビュ", u"ビェ", u"ビョ"}, {u"パ", u"ピ", u"プ", u"ペ", u"ポ"},
    {u"ピャ", u"ピィ", u"ピュ", u"ピェ", u"ピョ"}, {u"マ", u"ミ", u"ム", u"メ", u"モ"},
    {u"ミャ", u"ミィ", u"ミュ", u"ミェ", u"ミョ"}, {u"ラ", u"リ", u"ル", u"レ", u"ロ"},
    {u"リャ", u"リィ", u"リュ", u"リェ", u"リョ"}, {u"ワ", u"ヰ", u"ウ", u"ヱ", u"ヲ"},
    {u"ヮ", u"ヰ", u"ゥ", u"ヱ", u"ヲ"},           {u"グァ", u"グィ", u"グゥ", u"グェ", u"グォ"},
    {u"スァ", u"スィ", u"スゥ", u"スェ", u"スォ"}, {u"ァ", u"ィ", u"ゥ", u"ェ", u"ォ"},
    {u"カ", u"シ", u"ク", u"セ", u"コ"},           {u"クァ", u"クィ", u"ク", u"クェ", u"クォ"},
    {u"チャ", u"チ", u"チュ", u"チェ", u"チョ"},   {u"ヴァ", u"ヴィ", u"ヴ", u"ヴェ", u"ヴォ"},
    {u"ヴャ", u"ヴィ", u"ヴュ", u"ヴェ", u"ヴョ"}, {u"クァ", u"クィ", u"ク", u"クェ", u"クォ"},
    {u"クャ", u"クィ", u"クュ", u"クェ", u"クョ"}, {u"クァ", u"クィ", u"クゥ", u"クェ", u"クォ"},
};

enum : int { StateL = 1, StateX = 45, StateN = 26 };

char16_t stateChar(int s)
{
    // NUL equals no letter or mark, so callers may pass state - 1 or state - 2 unchecked.
    return s >= 1 && s < kStateCount ? kLetters[s - 1] : u'\0';
}

bool isLetterState(int s)
{
    const char16_t c = stateChar(s);
    return c >= u'a' && c <= u'z';
}

int vowelIndex(char16_t c)
{
    switch (c) {
    case u'a':
        return 0;
    case u'i':
        return 1;
    case u'u':
        return 2;
    case u'e':
        return 3;
    case u'o':
        return 4;
    default:
        return -1;
    }
}

int letterState(char16_t c)
{
    // Keeps the marks in the string from matching typed text: a typed '-' would otherwise be found
    // as state 3.
    if (c < u'a' || c > u'z')
        return 0;
    for (int s = 1; s < kStateCount; ++s)
        if (kLetters[s - 1] == c)
            return s;
    return 0;
}

// A second letter that extends a consonant state; 0 when it does not.
int extendedState(int state, char16_t c)
{
    // States count from 1, so kLetters[state] is the character of the next state: for k (4) it is
    // the '*' of state 5, and "ky" moves to the キャ row. At state 53 it reads the terminating NUL.
    if (c == u'y' && kLetters[state] == u'*' && isLetterState(state))
        return state + 1;
    // Both prefixes lead to the same rows: "xtu" goes through 19 to ッ, "lya" through 3 to ャ.
    if (state == StateL || state == StateX) {
        switch (c) {
        case u'y':
            return 3;
        case u'k':
            return 6;
        case u't':
            return 19;
        case u'w':
            return 42;
        default:
            break;
        }
    }
    struct SPair {
        char16_t first, second;
        int state;
    };
    static constexpr SPair kPairs[] = {{u's', u'h', 12},
                                       {u'c', u'h', 48},
                                       {u'g', u'w', 43},
                                       {u'd', u'h', 25},
                                       {u's', u'w', 44},
                                       {u't', u'h', 20},
                                       {u't', u's', 21},
                                       {u't', u'w', 22},
                                       {u'k', u'w', 7},
                                       {u'f', u'w', 32},
                                       {u'q', u'w', 53}};
    // A state reached by two letters holds a mark, which equals no first letter here, so pairs
    // don't chain.
    for (const SPair &p : kPairs)
        if (stateChar(state) == p.first && c == p.second)
            return p.state;
    return 0;
}

// What a pending sequence leaves when it is abandoned.
void flushPending(int state, QString &out)
{
    // '*' lies one place after its consonant and '+' two, so state 5 gives back "ky" and state 48
    // "ch". State 0 adds nothing.
    const char16_t c = stateChar(state);
    if (isLetterState(state))
        out += QChar(c);
    else if (c == u'*' && isLetterState(state - 1))
        out += QChar(stateChar(state - 1)) + QLatin1Char('y');
    else if (c == u'+')
        out += QChar(stateChar(state - 2)) + QLatin1Char('h');
}

}  // namespace

QString romajiToKatakana(QStringView text)
{
    QString out;
    out.reserve(text.size() + 1);
    int state = 0;
    for (QChar qc : text) {
        char16_t c = qc.unicode();
        // Letters that stay unconverted therefore come out in lower case.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 0x20);
        // Has to come before the n rule, or "na" would give ンア instead of ナ.
        if (const int v = vowelIndex(c); v >= 0) {
            out += QString::fromUtf16(kKana[state][v]);
            state = 0;
            continue;
        }
        // A second n or an apostrophe is used up here, so "n'a" gives ンア; any other character goes
        // on below, as the k of "nka" does.
        if (state == StateN && c != u'y') {
            out += QChar(0x30F3);
            state = 0;
            if (c == u'\'' || c == u'n')
                continue;
        } else if (state != 0) {
            if (const int next = extendedState(state, c)) {
                state = next;
                continue;
            }
            if (state == StateX && c == u'n') {
                out += QChar(0x30F3);
                state = 0;
                continue;
            }
            // "kka" writes ッ and keeps the k pending, so the vowel then adds カ.
            if (isLetterState(state) && stateChar(state) == c) {
                out += QChar(0x30C3);
                continue;  // the second letter starts the same state again
            }
            // In "kta" the k is written as typed, then the t starts its own sequence below.
            flushPending(state, out);
            state = 0;
        }
        if (const int s = letterState(c)) {
            state = s;
            continue;
        }
        if (c == u'-')
            out += QChar(0x30FC);
        else if (c == u'~')
            out += QChar(0xFF5E);
        else
            out += QChar(c);
    }
    // An unfinished sequence at the end stays as typed ("nech" gives ネch).
    if (state == StateN)
        out += QChar(0x30F3);
    else
        flushPending(state, out);
    return out;
}

QString romajiToHiragana(QStringView text)
{
    QString s = romajiToKatakana(text);
    // ァ to ヶ lie 0x60 above their hiragana: ア 0x30A2 becomes 0x3042. The long vowel mark 0x30FC is
    // outside the range and stays; katakana already in the input is shifted too.
    for (QChar &c : s)
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(c.unicode() - 0x60);
    return s;
}
