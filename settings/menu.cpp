/*
 * Holds a menu as a tree of owned items and converts it between the built-in table, a byte blob in
 * the settings store and a bracketed text used in menu files and in a section of a settings file.
 * Text passes through a tokenizer and a recursive parser, and is then measured with the same
 * routine that writes the blob. The loading methods build a separate list and replace m_items once
 * reading has succeeded, so a failed load leaves the current menu as it was. Marks that record
 * which items a script's judge placed are stored beside the blob by item number, so the walk that
 * writes them and the walk that applies them must count alike.
 */
#include "settings/menu.h"

#include "engine/plantedkeys.h"
#include "engine/profile.h"

#include "engine/asciichar.h"
#include "settings/cmdcatalog.h"
#include "settings/commands_env.h"

#include <QDateTime>
#include <QSettings>
#include <QStringList>

// The writer and the check in readMenuFileText share this prefix, and the version number follows
// it directly, so the space at its end matters.
const char16_t *const kMenuFileHeaderPrefix = u"# Zuno メニュー定義ファイル Ver ";
const char16_t *const kMenuVersionQuestion = u"異なるバージョンのメニュー設定を読み込もうとしています。\r\n"
                                             u"読込を行うとメニューが不正になる場合があります。\r\n"
                                             u"それでも、読込ますか？";

namespace {

// Saving writes "menu1.2" alone; the other two names are read when it is absent. Blobs under those
// names hold no command texts, and one under "menu" also gets the default context popup added.
const QString kMenu12 = QStringLiteral("menu1.2");
const QString kMenu11 = QStringLiteral("menu1.1");
const QString kMenu10 = QStringLiteral("menu");
const QString kMenuVersion = QStringLiteral("menuVersion");
// Beside "menu1.2": the items a script's judge placed, by their place in the
// definition (items numbered depth first from 0), comma-separated.
const QString kMenu12Judged = QStringLiteral("menu1.2script");

QString registryMessage()
{
    return QStringLiteral("レジストリの内容が不正です。");
}
QString badContentMessage()
{
    return QStringLiteral("ファイルの内容が不正です。");
}
QString cantOpenMessage(const QString &path)
{
    return QStringLiteral("can't open '%1'").arg(path);
}
QString tooLongMessage(const QString &text)
{
    return QStringLiteral("メニューのテキストが長すぎます（%1文字まで）。\n%2").arg(kMenuBlobTextMax).arg(text);
}

// A definition of another version that the user declined in this run: it
// is not offered again until it changes.
QByteArray &declinedBlob()
{
    // A null array means that nothing was declined yet, which differs from a declined blob that
    // was empty.
    static QByteArray blob;
    return blob;
}

// Inserts a copy of the default "通常ビュー右ボタン" after the first item.
void insertDefaultContextPopup(CMenuItemList &list)
{
    const SDefaultMenuEntry *top = defaultMenuTable();
    auto defaults = menuListFromTable(top);
    if (defaults->size() <= MenuTextViewContext)
        return;
    // A deep copy is needed because defaults owns the original and is destroyed on return.
    auto copy = std::make_unique<CMenuItem>(*defaults->at(MenuTextViewContext));
    // In an empty list the popup goes to index 0, otherwise to index 1.
    list.insertAt(qMin<qsizetype>(1, list.size()), std::move(copy));
}

// ------------------------------------------------------------ blob

bool appendBlobText(QByteArray &out, const QString &text, QString *tooLong)
{
    // The length is stored in one byte that counts UTF-16 units, so kMenuBlobTextMax must not go
    // above 255. "AB" becomes 02 41 00 42 00.
    if (text.size() > kMenuBlobTextMax) {
        // The first text that is too long is kept for the message, so the caller has to pass in a
        // null string.
        if (tooLong && tooLong->isNull())
            *tooLong = text;
        return false;
    }
    out.append(char(text.size()));
    out += encodeUtf16le(text);
    return true;
}

// Each record starts with a tag byte: 3 for a command, 1 for a popup, 2 for a popup's end, 4 for a
// separator and 5 for a bar break. A command with mnemonic 'A', id 0x1234 and text "x" becomes 03
// 41 12 34 01 78 00. On false, out holds an incomplete blob that must not be stored.
bool appendBlobItems(QByteArray &out, const CMenuItemList &list, QString *tooLong)
{
    bool ok = true;
    for (const auto &p : list) {
        const CMenuItem &item = *p;
        switch (item.kind) {
        case MenuItemCommand:
            out.append(char(3));
            out.append(char(item.mnemonic & 0xff));
            // Two bytes hold the id, high byte first, so bits above the low 16 are not stored.
            out.append(char((item.cmdId >> 8) & 0xff));
            out.append(char(item.cmdId & 0xff));
            // A command without its own text is stored under its catalogue name, and reading a
            // "menu1.2" blob makes that name its own text. The call stands before && so that later
            // items are still written after a failure.
            ok = appendBlobText(out, item.displayText(), tooLong) && ok;
            break;
        case MenuItemPopup:
            out.append(char(1));
            out.append(char(item.mnemonic & 0xff));
            ok = appendBlobText(out, item.ownText.value_or(QString()), tooLong) && ok;
            if (item.children())
                ok = appendBlobItems(out, *item.children(), tooLong) && ok;
            out.append(char(2));
            break;
        case MenuItemSeparator:
            out.append(char(4));
            break;
        case MenuItemBarBreak:
            out.append(char(5));
            break;
        default:
            break;
        }
    }
    return ok;
}

// Reading past the end sets truncated, which stays set and makes atEnd true, so loops stop by
// themselves. Results have to be judged by that flag, as a failed byte() returns 0 and a failed
// text() a null string. The data is held by reference and must outlive the reader.
struct SBlobReader {
    const QByteArray &data;
    qsizetype pos = 0;
    bool truncated = false;
    bool tooDeep = false;

    bool atEnd() const { return truncated || pos >= data.size(); }
    // There is no bounds check here; atEnd() has to be false first.
    uchar peek() const { return uchar(data[pos]); }
    uchar byte()
    {
        if (pos >= data.size()) {
            truncated = true;
            return 0;
        }
        return uchar(data[pos++]);
    }
    QString text()
    {
        const int n = byte();
        // The whole text is checked against the remaining bytes before copying, since the length
        // byte comes from stored data.
        if (truncated || pos + 2 * n > data.size()) {
            truncated = true;
            return QString();
        }
        QString s(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            s[i] = QChar(ushort(uchar(data[pos + 2 * i]) | (uchar(data[pos + 2 * i + 1]) << 8)));
        pos += 2 * n;
        return s;
    }
};

// Reads items while the next byte is 1, 3, 4 or 5. A blob nested deeper
// than a menu can be is damaged: reading stops as at a cut-off blob.
void readBlobItems(SBlobReader &r, CMenuItemList &list, bool withCommandTexts, int depth = 0)
{
    if (depth > kMaxMenuDepth) {
        // Setting truncated ends the loops of the outer levels too, while tooDeep makes parseBlob
        // reject the whole definition instead of keeping the items read so far.
        r.truncated = r.tooDeep = true;
        return;
    }
    while (!r.atEnd()) {
        const uchar tag = r.peek();
        // The tag is left unread, so that the caller that opened the popup can take its end mark
        // 2. At the top level any other byte ends the definition and the rest is ignored.
        if (tag != 1 && tag != 3 && tag != 4 && tag != 5)
            return;
        r.byte();
        std::unique_ptr<CMenuItem> item;
        if (tag == 3) {
            item = std::make_unique<CMenuItem>(MenuItemCommand, 0, 0);
            item->mnemonic = r.byte();
            const uchar hi = r.byte();
            const uchar lo = r.byte();
            item->cmdId = quint32(hi) << 8 | lo;
            // Without stored texts ownText stays unset, and displayText falls back to the
            // command's catalogue name.
            if (withCommandTexts)
                item->ownText = r.text();
        } else if (tag == 1) {
            item = std::make_unique<CMenuItem>(MenuItemPopup, 0, 0);
            item->mnemonic = r.byte();
            item->ownText = r.text();
            if (r.truncated)
                return;
            auto children = std::make_unique<CMenuItemList>();
            readBlobItems(r, *children, withCommandTexts, depth + 1);
            // Data that stops right after a complete child is accepted without the end mark. If
            // the cut fell inside a child, truncated is set and this popup is dropped below along
            // with its children.
            if (!r.atEnd() && r.peek() == 2)
                r.byte();
            if (!children->isEmpty())
                item->setChildren(std::move(children));
        } else {
            item = std::make_unique<CMenuItem>(tag == 4 ? MenuItemSeparator : MenuItemBarBreak, 0, 0);
        }
        // An item that was cut off is not added, but the complete ones before it stay in the list.
        if (r.truncated)
            return;
        list.append(std::move(item));
    }
}

// ------------------------------------------------------------ menu files

QString mnemonicText(char16_t m)
{
    // Only the low byte is written: 'A' gives 'A' in quotes, 5 gives 0x05. The tokenizer reads
    // both forms back as a value.
    const int c = m & 0xff;
    if (c >= 32 && c <= 126)
        return QStringLiteral("'%1'").arg(QChar(c));
    return QStringLiteral("0x%1").arg(c, 2, 16, QChar(u'0'));
}

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        // The tokenizer ends a quoted text at a bare quote or control character, so these get a
        // backslash, as does the backslash itself. The character after it stands for itself: a"b
        // is written as "a\"b", and a tab as a backslash and a real tab.
        if (c == u'\\' || c == u'"' || (c.unicode() < 32 && c != u'\r' && c != u'\n'))
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

void writeItems(QString &out, const CMenuItemList &list, int depth)
{
    const QString indent(4 * depth, u' ');
    for (const auto &p : list) {
        const CMenuItem &item = *p;
        switch (item.kind) {
        case MenuItemCommand:
            // The text is inserted last, so that a %1 within it is not taken for a place marker.
            out += indent
                   + QStringLiteral("(STRING %1 0x%2 %3)\r\n")
                         .arg(mnemonicText(item.mnemonic))
                         .arg(item.cmdId & 0xffff, 4, 16, QChar(u'0'))
                         .arg(quoted(item.displayText()));
            break;
        case MenuItemPopup:
            // The popup's bracket stays open on this line and its items follow on lines of their
            // own, which is what the parser's readText needs to find the end of the text.
            out += indent
                   + QStringLiteral("(POPUP %1 %2\r\n")
                         .arg(mnemonicText(item.mnemonic), quoted(item.ownText.value_or(QString())));
            if (item.children())
                writeItems(out, *item.children(), depth + 1);
            out += indent + QStringLiteral(")\r\n");
            break;
        case MenuItemSeparator:
            out += indent + QStringLiteral("(SEPARATOR)\r\n");
            break;
        case MenuItemBarBreak:
            out += indent + QStringLiteral("(MENUBARBREAK)\r\n");
            break;
        default:
            break;
        }
    }
}

// Value stands for a hex number or a character in single quotes, Text for a quoted string or a
// bare word; isWord() tells the last two apart.
enum class Tok { End, Open, Close, Value, Text };

// Tokeniser of menu files and settings sections.
class CMenuTokenizer {
public:
    // Comment lines at the start have to be skipped here, because next() skips them just after
    // leaving a line. The lines are held by reference and must outlive the tokenizer; a firstLine
    // past the end gives End at once.
    CMenuTokenizer(const QStringList &lines, qsizetype firstLine) : m_lines(lines), m_line(firstLine) { skipLines(); }

    Tok next()
    {
        // The text and both flags are reset for every token but m_value is not, so value() is
        // meaningful just after Tok::Value.
        m_text.clear();
        m_word = false;
        m_spaceFollows = false;
        for (;;) {
            if (m_line >= m_lines.size())
                return Tok::End;
            const QString &l = m_lines[m_line];
            while (m_col < l.size() && isBlankOrLineEnd(l[m_col]))
                ++m_col;
            // A "//" counts as a comment where a token could start; inside a word or a quoted text
            // it is ordinary text.
            if (m_col >= l.size() || QStringView(l).mid(m_col).startsWith(u"//")) {
                ++m_line;
                m_col = 0;
                skipLines();
                continue;
            }
            break;
        }
        const QString &l = m_lines[m_line];
        const QChar c = l[m_col];
        if (c == u'(') {
            ++m_col;
            return Tok::Open;
        }
        if (c == u')') {
            ++m_col;
            return Tok::Close;
        }
        if (c == u'"') {
            ++m_col;
            // A quoted text cannot run on into the next line: the end of the line closes it, as
            // does a control character without a backslash.
            while (m_col < l.size()) {
                QChar d = l[m_col];
                if (d == u'"') {
                    ++m_col;
                    break;
                }
                // The next character is taken as it is, so \n yields the letter n and not a line
                // break. A backslash at the very end of the line is kept as text.
                if (d == u'\\' && m_col + 1 < l.size()) {
                    m_text += l[m_col + 1];
                    m_col += 2;
                    continue;
                }
                if (d.unicode() < 32)
                    break;
                m_text += d;
                ++m_col;
            }
            noteFollowingSpace();
            return Tok::Text;
        }
        // At least one hex digit must follow, otherwise "0x" is read as a word.
        if (c == u'0' && m_col + 2 < l.size() && (l[m_col + 1] == u'x' || l[m_col + 1] == u'X')
            && isHex(l[m_col + 2])) {
            m_col += 2;
            quint64 v = 0;
            while (m_col < l.size() && isHex(l[m_col])) {
                v = (v << 4) | quint64(QStringView(l).mid(m_col, 1).toUInt(nullptr, 16));
                // Longer numbers keep their low 32 bits: 0x123456789 becomes 0x23456789.
                v &= 0xffffffffu;
                ++m_col;
            }
            m_value = quint32(v);
            return Tok::Value;
        }
        if (c == u'\'' && m_col + 2 < l.size() && l[m_col + 2] == u'\'') {
            m_value = l[m_col + 1].unicode() & 0xff;
            m_col += 3;
            return Tok::Value;
        }
        // A word.
        const qsizetype start = m_col;
        // A closing bracket belongs to the word unless nothing but blanks follows it on the line,
        // so names may contain brackets. In "Open(x) file)" the words are "Open(x)" and "file",
        // and the last bracket is a Close token; "abc))" gives the word "abc)" and one Close.
        while (m_col < l.size() && l[m_col].unicode() > 32) {
            if (l[m_col] == u')' && restIsBlank(l, m_col + 1))
                break;
            ++m_col;
        }
        m_text = l.mid(start, m_col - start);
        m_word = true;
        noteFollowingSpace();
        return Tok::Text;
    }

    const QString &text() const { return m_text; }
    bool isWord() const { return m_word; }
    bool spaceFollows() const { return m_spaceFollows; }
    quint32 value() const { return m_value; }

private:
    static bool isHex(QChar c)
    {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    static bool restIsBlank(const QString &l, qsizetype from)
    {
        for (qsizetype i = from; i < l.size(); ++i)
            if (!isBlankOrLineEnd(l[i]))
                return false;
        return true;
    }
    // Whether a space and then another token (not a comment) follow on the line.
    void noteFollowingSpace()
    {
        const QString &l = m_lines[m_line];
        m_spaceFollows = false;
        if (m_col >= l.size() || (l[m_col] != u' ' && l[m_col] != u'\t'))
            return;
        qsizetype i = m_col;
        while (i < l.size() && isBlankOrLineEnd(l[i]))
            ++i;
        // The next token may also be a bracket here; readText then refuses the text.
        m_spaceFollows = i < l.size() && !QStringView(l).mid(i).startsWith(u"//");
    }
    void skipLines()
    {
        while (m_line < m_lines.size()) {
            const QString &l = m_lines[m_line];
            // At the start of a line a single # / or ; is enough to make the line a comment, and
            // empty lines are passed over as well.
            if (!l.isEmpty() && l[0] != u'#' && l[0] != u'/' && l[0] != u';')
                break;
            ++m_line;
        }
    }

    const QStringList &m_lines;
    qsizetype m_line = 0;
    qsizetype m_col = 0;
    QString m_text;
    bool m_word = false;
    bool m_spaceFollows = false;
    quint32 m_value = 0;
};

// Recursive descent with one token of lookahead, which is handed on as the tok argument. Any null
// or false result ends the whole parse; m_messageShown records that a specific message has
// appeared, so that parseBody does not add the general one.
class CMenuParser {
public:
    explicit CMenuParser(CMenuTokenizer &t) : m_t(t) {}

    // The body: "(" items ")". Null on failure (message shown).
    std::unique_ptr<CMenuItemList> parseBody()
    {
        auto list = std::make_unique<CMenuItemList>();
        // Reading stops at the bracket that closes the body. Whatever follows it, such as further
        // sections of a settings file, is not looked at.
        if (m_t.next() != Tok::Open || !parseItemsUntilClose(*list, m_t.next())) {
            if (!m_messageShown)
                showSettingsMessage(badContentMessage());
            return nullptr;
        }
        return list;
    }

private:
    // tok is the token already read: "(" starts an item, ")" ends the list.
    bool parseItemsUntilClose(CMenuItemList &list, Tok tok)
    {
        for (;;) {
            if (tok == Tok::Close)
                return true;
            if (tok != Tok::Open)
                return false;
            auto item = parseItem();
            if (!item)
                return false;
            list.append(std::move(item));
            tok = m_t.next();
        }
    }

    // A text token followed by words joined with one space while a space
    // follows. tok is the token already read.
    bool readText(Tok tok, QString *out)
    {
        // A quoted or bare first part is allowed, but what follows after a space must be bare
        // words: "a" b gives a b, and several spaces between words shrink to one. A bracket after
        // a space on the same line makes the text fail, so a popup's items belong on the next
        // line.
        if (tok != Tok::Text)
            return false;
        *out = m_t.text();
        while (m_t.spaceFollows()) {
            if (m_t.next() != Tok::Text || !m_t.isWord())
                return false;
            *out += u' ' + m_t.text();
        }
        return true;
    }

    std::unique_ptr<CMenuItem> parseItem()
    {
        if (m_t.next() != Tok::Text || !m_t.isWord())
            return nullptr;
        const QString keyword = m_t.text();
        if (keyword == u"SEPARATOR" || keyword == u"MENUBARBREAK") {
            if (m_t.next() != Tok::Close)
                return nullptr;
            return std::make_unique<CMenuItem>(keyword == u"SEPARATOR" ? MenuItemSeparator : MenuItemBarBreak, 0, 0);
        }
        if (keyword == u"STRING") {
            if (m_t.next() != Tok::Value)
                return nullptr;
            const char16_t mnemonic = char16_t(m_t.value() & 0xff);
            Tok tok = m_t.next();
            bool hasId = false;
            quint32 id = 0;
            // The id is optional. With it the text is the label; without it the text must be a
            // command name that is looked up in the catalogue.
            if (tok == Tok::Value) {
                hasId = true;
                id = m_t.value();
                tok = m_t.next();
            }
            QString text;
            // A bracket directly after the id leaves the text empty, which then counts as the
            // item's own label.
            if (tok != Tok::Close) {
                if (!readText(tok, &text) || m_t.next() != Tok::Close)
                    return nullptr;
            }
            auto item = std::make_unique<CMenuItem>(MenuItemCommand, mnemonic, id);
            // The own text is set when an id was given, even if empty. In the other case it stays
            // unset, so the label keeps following the catalogue name.
            if (hasId) {
                item->ownText = text;
            } else {
                const SCommandEntry *e = findCommandByName(text);
                if (!e) {
                    showSettingsMessage(QStringLiteral("'%1' は不正なコマンド文字列です。").arg(text));
                    m_messageShown = true;
                    return nullptr;
                }
                item->cmdId = e->id;
            }
            return item;
        }
        if (keyword == u"POPUP") {
            if (m_t.next() != Tok::Value)
                return nullptr;
            const char16_t mnemonic = char16_t(m_t.value() & 0xff);
            QString text;
            // A popup needs a text, though an empty quoted one will do.
            if (!readText(m_t.next(), &text))
                return nullptr;
            auto item = std::make_unique<CMenuItem>(MenuItemPopup, mnemonic, 0);
            item->ownText = text;
            const Tok tok = m_t.next();
            // The bracket just read already opens the first child, so it is passed on to
            // parseItemsUntilClose, which also consumes the bracket closing this popup.
            if (tok == Tok::Open) {
                // m_depth counts the popups whose items are being read, and bounds the recursion
                // for deeply nested input.
                if (m_depth >= kMaxMenuDepth) {
                    showSettingsMessage(
                        QStringLiteral("メニューの入れ子が深すぎます (%1 段まで)。").arg(kMaxMenuDepth));
                    m_messageShown = true;
                    return nullptr;
                }
                auto children = std::make_unique<CMenuItemList>();
                ++m_depth;
                const bool ok = parseItemsUntilClose(*children, tok);
                --m_depth;
                if (!ok)
                    return nullptr;
                item->setChildren(std::move(children));
            } else if (tok != Tok::Close) {
                return nullptr;
            }
            return item;
        }
        return nullptr;
    }

    CMenuTokenizer &m_t;
    bool m_messageShown = false;
    int m_depth = 0;
};

// Checks that every text fits the blob; shows the message for the first
// one that does not.
bool checkTextLengths(const CMenuItemList &list)
{
    // The blob writer does the measuring, so a file is held to the same limit as saving; the bytes
    // themselves are thrown away.
    QByteArray scratch;
    QString tooLong;
    if (appendBlobItems(scratch, list, &tooLong))
        return true;
    showSettingsMessage(tooLongMessage(tooLong));
    return false;
}

// Takes the body from bodyLine on and leaves out untouched on failure. The parser or the length
// check has then already shown its message, so callers add none.
bool parseVersioned(const QStringList &lines, qsizetype bodyLine, const QString &version,
                    std::unique_ptr<CMenuItemList> *out)
{
    CMenuTokenizer tokenizer(lines, bodyLine);
    CMenuParser parser(tokenizer);
    auto list = parser.parseBody();
    if (!list)
        return false;
    if (!checkTextLengths(*list))
        return false;
    // Version 1.0 bodies are given the default context popup as their second item; 1.1 bodies are
    // taken as they stand.
    if (version == u"1.0")
        insertDefaultContextPopup(*list);
    *out = std::move(list);
    return true;
}

// The places (depth first) of the items that have a judge.
void judgedItemPlaces(const CMenuItemList &list, int &place, QStringList &out)
{
    // A popup is counted before its children, and separators and breaks count too. For A, a popup
    // P with X and Y, then B, the places are 0 to 4 in that order. place is passed by reference so
    // that the count runs on across levels.
    for (const auto &item : list) {
        if (item->provenance)
            out << QString::number(place);
        ++place;
        if (item->children())
            judgedItemPlaces(*item->children(), place, out);
    }
}

// The items at those places take judge.
void judgeItemsAt(const CMenuItemList &list, int &place, const QList<int> &places, const EffectJudgeRef &judge)
{
    // The numbering must stay the same as in judgedItemPlaces, or the judge lands on other items.
    // Places beyond the last item have no effect.
    for (const auto &item : list) {
        if (places.contains(place))
            item->provenance = judge;
        ++place;
        if (item->children())
            judgeItemsAt(*item->children(), place, places, judge);
    }
}

}  // namespace

// ------------------------------------------------------------ CMenuItem

CMenuItem::CMenuItem(quint16 k, char16_t m, quint32 id) : kind(k), mnemonic(m), cmdId(id) {}

// Children are copied in depth, so the two trees share no items. The parent is not taken over,
// since the copy belongs to no list until one of the inserting methods adopts it.
CMenuItem::CMenuItem(const CMenuItem &other)
    : kind(other.kind), mnemonic(other.mnemonic), cmdId(other.cmdId), ownText(other.ownText),
      provenance(other.provenance)
{
    if (other.m_children)
        m_children = std::make_unique<CMenuItemList>(*other.m_children);
}

CMenuItem::~CMenuItem() = default;

std::unique_ptr<CMenuItem> CMenuItem::command(quint32 id, char16_t m)
{
    return std::make_unique<CMenuItem>(MenuItemCommand, m, id);
}

std::unique_ptr<CMenuItem> CMenuItem::popup(const QString &text, char16_t m)
{
    auto item = std::make_unique<CMenuItem>(MenuItemPopup, m, 0);
    item->ownText = text;
    return item;
}

std::unique_ptr<CMenuItem> CMenuItem::separator()
{
    return std::make_unique<CMenuItem>(MenuItemSeparator, 0, 0);
}

CMenuItemList &CMenuItem::ensureChildren()
{
    if (!m_children)
        m_children = std::make_unique<CMenuItemList>();
    return *m_children;
}

// The previous children are destroyed, so pointers to them become invalid. A null list leaves the
// item without children.
void CMenuItem::setChildren(std::unique_ptr<CMenuItemList> list)
{
    m_children = std::move(list);
}

// An own text wins even when it is empty. An id without a catalogue name gives an empty string
// that is not null.
QString CMenuItem::displayText() const
{
    if (ownText)
        return *ownText;
    if (kind == MenuItemCommand) {
        const QString name = commandNameFromId(cmdId);
        return name.isNull() ? QStringLiteral("") : name;
    }
    return QStringLiteral("");
}

// Provenance takes no part in the comparison. An unset own text differs from one that equals the
// catalogue name, while a missing child list and an empty one count as equal.
bool CMenuItem::sameAs(const CMenuItem &other) const
{
    if (kind != other.kind || mnemonic != other.mnemonic || cmdId != other.cmdId || ownText != other.ownText)
        return false;
    const bool mine = m_children && !m_children->isEmpty();
    const bool theirs = other.m_children && !other.m_children->isEmpty();
    if (mine != theirs)
        return false;
    return !mine || m_children->sameAs(*other.m_children);
}

// ------------------------------------------------------------ CMenuItemList

CMenuItemList::CMenuItemList(const CMenuItemList &other)
{
    // Going through append makes this list the parent of the copies.
    for (const auto &p : other.m_items)
        append(std::make_unique<CMenuItem>(*p));
}

qsizetype CMenuItemList::indexOf(const CMenuItem *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return qsizetype(i);
    return -1;
}

// The item must not be null. The returned pointer remains valid while the list grows, because the
// vector moves the owning pointers and not the items.
CMenuItem *CMenuItemList::append(std::unique_ptr<CMenuItem> item)
{
    item->parent = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

CMenuItem *CMenuItemList::insertAt(qsizetype index, std::unique_ptr<CMenuItem> item)
{
    // An index outside the list is clamped, so -1 inserts at the front and a large one appends.
    index = qBound<qsizetype>(0, index, size());
    item->parent = this;
    CMenuItem *raw = item.get();
    m_items.insert(m_items.begin() + index, std::move(item));
    return raw;
}

CMenuItem *CMenuItemList::insertBefore(const CMenuItem *before, std::unique_ptr<CMenuItem> item)
{
    // A null before, or one that is not in this list, appends.
    const qsizetype i = before ? indexOf(before) : -1;
    return insertAt(i < 0 ? size() : i, std::move(item));
}

// Destroys the item with its children and returns the one that moved into its place: removing b
// from a, b, c gives c, removing c gives null. Null also comes back when the item is not in the
// list.
CMenuItem *CMenuItemList::remove(CMenuItem *item)
{
    const qsizetype i = indexOf(item);
    if (i < 0)
        return nullptr;
    m_items.erase(m_items.begin() + i);
    return i < size() ? at(i) : nullptr;
}

std::unique_ptr<CMenuItem> CMenuItemList::take(CMenuItem *item)
{
    const qsizetype i = indexOf(item);
    if (i < 0)
        return nullptr;
    // Ownership is moved out before the erase, which then removes an empty pointer and leaves the
    // item alive for the caller.
    std::unique_ptr<CMenuItem> out = std::move(m_items[size_t(i)]);
    m_items.erase(m_items.begin() + i);
    out->parent = nullptr;
    return out;
}

bool CMenuItemList::moveUp(CMenuItem *item)
{
    const qsizetype i = indexOf(item);
    // This covers both the first item and one that is not in the list, where the index is -1.
    if (i <= 0)
        return false;
    std::swap(m_items[size_t(i)], m_items[size_t(i - 1)]);
    return true;
}

bool CMenuItemList::moveDown(CMenuItem *item)
{
    const qsizetype i = indexOf(item);
    if (i < 0 || i + 1 >= size())
        return false;
    std::swap(m_items[size_t(i)], m_items[size_t(i + 1)]);
    return true;
}

bool CMenuItemList::isFirst(const CMenuItem *item) const
{
    return !m_items.empty() && m_items.front().get() == item;
}
bool CMenuItemList::isLast(const CMenuItem *item) const
{
    return !m_items.empty() && m_items.back().get() == item;
}

bool CMenuItemList::sameAs(const CMenuItemList &other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i)
        if (!at(i)->sameAs(*other.at(i)))
            return false;
    return true;
}

std::unique_ptr<CMenuItemList> menuListFromTable(const SDefaultMenuEntry *table)
{
    auto list = std::make_unique<CMenuItemList>();
    if (!table)
        return list;
    // The table has no length: it ends at an entry whose kind, id, children and text are all zero,
    // so every table needs such an entry.
    for (const SDefaultMenuEntry *e = table; e->kind != 0 || e->id != 0 || e->children || e->text; ++e) {
        // A popup is given id 0 whatever its entry says.
        auto item = std::make_unique<CMenuItem>(e->kind, e->mnemonic, e->kind == MenuItemPopup ? 0 : e->id);
        if (e->text)
            item->ownText = QString::fromUtf16(e->text);
        if (e->kind == MenuItemPopup && e->children) {
            auto children = menuListFromTable(e->children);
            if (!children->isEmpty())
                item->setChildren(std::move(children));
        }
        list->append(std::move(item));
    }
    return list;
}

// ------------------------------------------------------------ labels

QString applyMenuMnemonic(const QString &text, char16_t mnemonic)
{
    QString s = text;
    // Literal ampersands are doubled before the marker goes in, since a later pass would double
    // the marker too.
    s.replace(u'&', QStringLiteral("&&"));
    if (mnemonic == 0)
        return s;
    const QChar m(mnemonic);
    // The search is case sensitive and marks the first hit: "Open" with 'O' gives "&Open". With
    // 'X' it gives "Open(&X)", and "Open..." gives "Open(&X)..." with the dots kept last.
    const qsizetype at = s.indexOf(m);
    if (at >= 0) {
        s.insert(at, u'&');
        return s;
    }
    const QString mark = QStringLiteral("(&") + m + u')';
    // The size test keeps a label that is just "..." whole, so its mark is appended after the
    // dots.
    if (s.size() >= 4 && s.endsWith(QStringLiteral("..."))) {
        s.chop(3);
        return s + mark + QStringLiteral("...");
    }
    return s + mark;
}

QString menuItemLabel(const CMenuItem &item)
{
    return applyMenuMnemonic(item.displayText(), item.mnemonic);
}

// ------------------------------------------------------------ provenance

void adoptMenuProvenance(CMenuItemList &now, const CMenuItemList *before, const EffectJudgeRef &judge)
{
    for (const auto &item : now) {
        const CMenuItem *kept = nullptr;
        // An old item matches on its own fields and not on its children or position, so a moved
        // item keeps its judge. The first match is used, and duplicates may share it.
        if (before)
            for (const auto &old : *before)
                if (old->kind == item->kind && old->mnemonic == item->mnemonic && old->cmdId == item->cmdId
                    && old->ownText == item->ownText) {
                    kept = old.get();
                    break;
                }
        // An item read from the store keeps the judge its mark gave it.
        item->provenance = kept ? kept->provenance : joinedEffectJudge(judge, item->provenance);
        // Children are compared with those of the matching old item. Under a new or renamed popup
        // there is nothing to compare with, so they are treated as new.
        if (item->children())
            adoptMenuProvenance(*item->children(), kept ? kept->children() : nullptr, judge);
    }
}

// ------------------------------------------------------------ CUserMenu

CUserMenu::CUserMenu(const CUserMenu &other)
{
    if (other.m_items)
        m_items = std::make_unique<CMenuItemList>(*other.m_items);
}

CUserMenu::~CUserMenu() = default;

const CMenuItem *CUserMenu::topLevelPopup(int index) const
{
    if (!m_items || index < 0 || index >= m_items->size())
        return nullptr;
    const CMenuItem *item = m_items->at(index);
    return item->isPopup() ? item : nullptr;
}

void CUserMenu::assign(const SDefaultMenuEntry *table)
{
    m_items = menuListFromTable(table ? table : defaultMenuTable());
}

bool CUserMenu::loadOrDefault()
{
    // Both outcomes leave a menu in m_items; the result tells whether it came from the store.
    if (loadFromRegistry())
        return true;
    assign();
    return false;
}

bool CUserMenu::toBlob(QByteArray *blob, QString *tooLong) const
{
    // The output is emptied first and filled on success alone, so a failure never leaves half a
    // blob in it. With no items at all, tooLong is left alone.
    blob->clear();
    if (!m_items)
        return false;
    QByteArray out;
    if (!appendBlobItems(out, *m_items, tooLong))
        return false;
    *blob = out;
    return true;
}

std::unique_ptr<CMenuItemList> CUserMenu::parseBlob(const QByteArray &blob, bool withCommandTexts)
{
    SBlobReader r{blob};
    auto list = std::make_unique<CMenuItemList>();
    readBlobItems(r, *list, withCommandTexts);
    // A blob cut short still counts if at least one complete item was read; an empty result or too
    // deep nesting does not.
    if (list->isEmpty() || r.tooDeep)
        return nullptr;  // damaged: the caller keeps the default
    return list;
}

bool CUserMenu::loadFromRegistry(QSettings &key)
{
    if (!settingsStoreUsable(key)) {
        showSettingsMessage(registryMessage());
        return false;
    }
    // The newest name decides: once "menu1.2" exists, the older ones are not tried, even if its
    // blob is declined or damaged.
    if (key.contains(kMenu12)) {
        const QByteArray blob = key.value(kMenu12).toByteArray();
        const QString version = key.value(kMenuVersion).toString();
        if (!key.contains(kMenuVersion) || version != u"4") {
            // The same bytes are refused without asking again. An empty blob is remembered as an
            // empty array that is not null, so that this test recognises it as well.
            if (!declinedBlob().isNull() && declinedBlob() == blob)
                return false;
            if (askSettingsQuestion(QString::fromUtf16(kMenuVersionQuestion)) != SettingsAnswer::Yes) {
                // The stored definition stays; the default is used meanwhile.
                declinedBlob() = blob.isNull() ? QByteArray("") : blob;
                return false;
            }
        }
        auto list = parseBlob(blob, true);
        if (!list)
            return false;
        QList<int> places;
        // Entries that are negative or no number are dropped: "0,x,-1,3" leaves 0 and 3. A failed
        // toInt returns 0, so the ok flag is what rejects "x".
        for (const QString &p : key.value(kMenu12Judged).toString().split(u',', Qt::SkipEmptyParts))
            if (bool ok = false; p.toInt(&ok) >= 0 && ok)
                places << p.toInt();
        if (!places.isEmpty()) {
            int place = 0;
            judgeItemsAt(*list, place, places, savedScriptJudge());
        }
        m_items = std::move(list);
        return true;
    }
    if (key.contains(kMenu11)) {
        auto list = parseBlob(key.value(kMenu11).toByteArray(), false);
        if (!list)
            return false;
        m_items = std::move(list);
        return true;
    }
    if (key.contains(kMenu10)) {
        auto list = parseBlob(key.value(kMenu10).toByteArray(), false);
        if (!list)
            return false;
        // Definitions under the oldest name get the same addition as version 1.0 menu files.
        insertDefaultContextPopup(*list);
        m_items = std::move(list);
        return true;
    }
    return false;
}

bool CUserMenu::loadFromRegistry()
{
    auto key = openSettingsStore();
    if (!key) {
        showSettingsMessage(registryMessage());
        return false;
    }
    return loadFromRegistry(*key);
}

bool CUserMenu::saveToRegistry(QSettings &key) const
{
    if (!m_items || !settingsStoreUsable(key)) {
        showSettingsMessage(registryMessage());
        return false;
    }
    QByteArray blob;
    QString tooLong;
    // The blob is completed before anything is written, so a text that is too long leaves the
    // store unchanged.
    if (!toBlob(&blob, &tooLong)) {
        showSettingsMessage(tooLongMessage(tooLong));
        return false;
    }
    key.setValue(kMenu12, blob);
    // The places belong to exactly this definition. When no item has a judge the old value is
    // removed, as it would otherwise mark items of the new menu.
    QStringList judged;
    int place = 0;
    judgedItemPlaces(*m_items, place, judged);
    if (judged.isEmpty())
        key.remove(kMenu12Judged);
    else
        key.setValue(kMenu12Judged, judged.join(u','));
    key.setValue(kMenuVersion, QStringLiteral("4"));
    // QSettings may hold back its writes, so they are forced out before asking whether they
    // failed.
    key.sync();
    if (const QString failure = settingsWriteFailure(key); !failure.isEmpty()) {
        showSettingsMessage(settingsNotSavedMessage(failure));
        return false;
    }
    return true;
}

bool CUserMenu::saveToRegistry() const
{
    auto key = openSettingsStore();
    if (!key) {
        showSettingsMessage(registryMessage());
        return false;
    }
    return saveToRegistry(*key);
}

bool CUserMenu::deleteMenuRegistryValue(QSettings &key)
{
    if (!settingsStoreUsable(key)) {
        showSettingsMessage(registryMessage());
        return false;
    }
    // The places go together with the blob they refer to. Values under the older names stay, and a
    // later load falls back to them where they exist.
    key.remove(kMenu12);
    key.remove(kMenu12Judged);
    key.sync();
    return true;
}

bool CUserMenu::deleteMenuRegistryValue()
{
    auto key = openSettingsStore();
    if (!key) {
        showSettingsMessage(registryMessage());
        return false;
    }
    return deleteMenuRegistryValue(*key);
}

QString CUserMenu::bodyText() const
{
    // Without items the result is an empty pair of brackets, which parses back to an empty list.
    QString out = QStringLiteral("(\r\n");
    if (m_items)
        writeItems(out, *m_items, 1);
    out += QStringLiteral(")\r\n");
    return out;
}

QString CUserMenu::menuFileText() const
{
    QString out = QString::fromUtf16(kMenuFileHeaderPrefix) + QStringLiteral("1.1\r\n");
    // The date line starts with # and is therefore skipped by the tokenizer when the file is read.
    out += QStringLiteral("# Created: ") + QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd HH:mm:ss"))
           + QStringLiteral("\r\n");
    out += QStringLiteral("\r\n");
    out += bodyText();
    return out;
}

bool CUserMenu::writeMenuFile(const QString &path) const
{
    // The two leading bytes are the byte order mark of UTF-16 little endian.
    const QByteArray bytes = QByteArray("\xFF\xFE") + encodeUtf16le(menuFileText());
    if (!writeFileAtomically(path, bytes)) {
        showSettingsMessage(cantOpenMessage(path));
        return false;
    }
    return true;
}

bool CUserMenu::readMenuFileText(const QString &text)
{
    const QStringList lines = splitTextLines(text);
    const QString prefix = QString::fromUtf16(kMenuFileHeaderPrefix);
    if (lines.isEmpty() || lines.first().left(prefix.size()) != prefix) {
        showSettingsMessage(QStringLiteral("Zunoのメニュー定義ファイルではありません。"));
        return false;
    }
    const QString version = lines.first().mid(prefix.size()).trimmed();
    if (version != u"1.0" && version != u"1.1") {
        showSettingsMessage(QStringLiteral("バージョン番号が不正です。"));
        return false;
    }
    std::unique_ptr<CMenuItemList> list;
    if (!parseVersioned(lines, 1, version, &list))
        return false;
    m_items = std::move(list);
    return true;
}

bool CUserMenu::readMenuFile(const QString &path)
{
    QString text;
    if (!readTextFileAutoCode(path, &text)) {
        showSettingsMessage(cantOpenMessage(path));
        return false;
    }
    return readMenuFileText(text);
}

bool CUserMenu::appendToFile(const QString &settingsPath) const
{
    // The leading line break puts the header on a line of its own even if the file does not end
    // with one, because the reader looks for a line that equals it exactly.
    const QString text = QStringLiteral("\r\n[menuSettings]\r\n1.1\r\n") + bodyText();
    if (!appendTextToSettingsFile(settingsPath, text)) {
        showSettingsMessage(cantOpenMessage(settingsPath));
        return false;
    }
    return true;
}

bool CUserMenu::readSettingsSectionText(const QString &text)
{
    const QStringList lines = splitTextLines(text);
    const qsizetype header = lines.indexOf(QStringLiteral("[menuSettings]"));
    // A file without the section gives false without a message, unlike the other failures here.
    if (header < 0)
        return false;
    // If the header is the last line the version is empty and is refused below.
    const QString version = header + 1 < lines.size() ? lines[header + 1].trimmed() : QString();
    if (version != u"1.0" && version != u"1.1") {
        showSettingsMessage(QStringLiteral("メニューカスタマイズファイル：バージョン番号が不正です。"));
        return false;
    }
    std::unique_ptr<CMenuItemList> list;
    // The body follows the header and the version line, hence two lines further on.
    if (!parseVersioned(lines, header + 2, version, &list))
        return false;
    m_items = std::move(list);
    return true;
}

bool CUserMenu::readFromFile(const QString &settingsPath)
{
    QString text;
    if (!readTextFileAutoCode(settingsPath, &text)) {
        showSettingsMessage(cantOpenMessage(settingsPath));
        return false;
    }
    return readSettingsSectionText(text);
}
