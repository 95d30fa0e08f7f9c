// Completion on the vi command line and in vi command mode: the regular-
// expression, search-option and vi command lists shown in the candidate
// picker, and the ex command line's completion of command names and :set
// options.

#include "edit/vicomplete.h"

#include "edit/editglobals.h"
#include "edit/viengine.h"
#include "search/tags.h"
#include "settings/colornames.h"
#include "settings/diraliases.h"
#include "settings/globalindex.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// clang-format off
const SViCompletionRow kRegexRows[] = {
    {u".", u".", u"任意の１文字", 0},
    {u"[]", u"[abc]", u"文字クラス（いずれかの文字）", 0},
    {u"[^]", u"[^abc]", u"否定文字クラス（いずれでもない文字）", 0},
    {u"()", u"(exp)", u"グループ化", 0},
    {u"|", u"exp|exp...", u"いずれかにマッチ", 0},
    {u"*", u"exp*", u"直前の０回以上の繰り返し", 0},
    {u"+", u"exp+", u"直前の１回以上の繰り返し", 0},
    {u"?", u"exp?", u"直前の０回または１回", 0},
    {u"{}", u"exp{n,m}", u"直前の n 回以上 m 回以下の繰り返し", 0},
    {u"^", u"^", u"行頭", 0},
    {u"$", u"$", u"行末", 0},
    {u"\\<", u"\\<", u"単語の先頭", 0},
    {u"\\>", u"\\>", u"単語の末尾", 0},
    {u"(?<=)", u"(?<=exp)", u"肯定後読み", 0},
    {u"(?<!)", u"(?<!exp)", u"否定後読み", 0},
    {u"(?=)", u"(?=exp)", u"肯定先読み", 0},
    {u"(?!)", u"(?!exp)", u"否定先読み", 0},
    {u"\\a", u"\\a", u"英字", 0},
    {u"\\c", u"\\c", u"漢字", 0},
    {u"\\d", u"\\d", u"数字", 0},
    {u"\\D", u"\\D", u"数字以外", 0},
    {u"\\s", u"\\s", u"空白文字", 0},
    {u"\\S", u"\\S", u"空白文字以外", 0},
    {u"\\w", u"\\w", u"英数字とアンダースコア", 0},
    {u"\\W", u"\\W", u"英数字とアンダースコア以外", 0},
};

// These rows are listed once the search line holds its second, unescaped prefix. The first column
// becomes the text that is sent as keys; the other two are for display.
const SViCompletionRow kSearchOptionRows[] = {
    {u"i", u"i", u"英大文字小文字同一視", 0},
    {u"l", u"i", u"英小文字検索時：英大文字小文字同一視", 0},
    {u"s", u"s", u"英大文字小文字区別", 0},
    {u"w", u"w", u"英単語検索", 0},
    {u"z", u"z", u"英数字全角半角同一視", 0},
    {u"h", u"h", u"マッチ強調のみ", 0},
    {u"}", u"}", u"^} 行で一旦停止", 0},
    {u"R", u"R", u"非正規表現検索", 0},
};

// Motion rows (flag 1) are offered after an operator.
const SViCompletionRow kViCommandRows[] = {
    {u"a", u"[n]a<text>[Esc]", u"カーソル位置の後ろに挿入", 0},
    {u"b", u"[n]b", u"前の単語の先頭へ移動", 1},
    {u"c", u"[n]c<move><text>[Esc]", u"移動位置まで編集", 0},
    {u"cc", u"[n]cc<text>[Esc]", u"行を編集", 0},
    {u"d", u"[n]d<move>", u"移動位置まで削除", 0},
    {u"dd", u"[n]dd", u"行を削除", 0},
    {u"e", u"[n]e", u"単語の末尾へ移動", 1},
    {u"f", u"[n]f<char>", u"行内の <char> へ前方移動", 1},
    {u"g/", u"g/<romaji>", u"ローマ字前方検索", 0},
    {u"g*", u"[n]g*", u"カーソル位置の単語を後方検索", 1},
    {u"gv", u"gv", u"直前の選択範囲を再選択", 0},
    {u"g<", u"[n]g<", u"カーソル位置の単語の次の文字を検索", 1},
    {u"g=", u"[n]g=", u"カーソル位置の単語の前の文字を検索", 1},
    {u"h", u"[n]h", u"左へ移動", 1},
    {u"i", u"[n]i<text>[Esc]", u"カーソル位置に挿入", 0},
    {u"j", u"[n]j", u"下へ移動", 1},
    {u"k", u"[n]k", u"上へ移動", 1},
    {u"l", u"[n]l", u"右へ移動", 1},
    {u"m", u"m<char>", u"現在位置をマーク <char> に設定", 0},
    {u"m ", u"m<Space>", u"現在位置マークをクリア", 0},
    {u"n", u"[n]n", u"同方向に再検索", 1},
    {u"o", u"[n]o<text>[Esc]", u"下に行を挿入", 0},
    {u"p", u"[n]p", u"カーソル位置の後ろに貼り付け", 0},
    {u"q", u"q", u"アウトラインバーにフォーカスを移す", 0},
    {u"r", u"[n]r<char>", u"<char> で置換", 0},
    {u"s", u"[n]s<text>[Esc]", u"文字を置換入力", 0},
    {u"t", u"[n]t<char>", u"行内の <char> の直前へ前方移動", 1},
    {u"u", u"[n]u", u"アンドゥ", 0},
    {u"v", u"v", u"文字単位ビジュアルモード", 0},
    {u"vv", u"[n]vv", u"単語を選択", 0},
    {u"w", u"[n]w", u"次の単語の先頭へ移動", 1},
    {u"x", u"[n]x", u"カーソル位置の文字を削除", 0},
    {u"y", u"[n]y<move>", u"移動位置までヤンク", 0},
    {u"yy", u"[n]yy", u"行をヤンク", 0},
    {u"z\r", u"z<Enter>", u"カーソル行を画面上端に", 0},
    {u"z.", u"z.", u"カーソル行を画面中央に", 0},
    {u"z-", u"z-", u"カーソル行を画面下端に", 0},
    {u"z%", u"z%", u"対応する括弧まで折り畳み", 0},
    {u"z", u"z<n>", u"<n> レベル以上を折り畳み（<n> は 1～9）", 0},
    {u"zi", u"zi<n>", u"カーソル位置を <n> レベルで折り畳み（0 で展開）", 0},
    {u"zc", u"zc", u"カーソル位置または選択範囲を折り畳み", 0},
    {u"ze", u"ze", u"カーソル位置の折り畳みを展開", 0},
    {u"zE", u"zE", u"全ての折り畳みを展開", 0},
    {u"A", u"[n]A<text>[Esc]", u"行末に挿入", 0},
    {u"B", u"[n]B", u"前の WORD の先頭へ移動", 1},
    {u"C", u"C<text>[Esc]", u"行末まで編集", 0},
    {u"D", u"D", u"行末まで削除", 0},
    {u"E", u"[n]E", u"WORD の末尾へ移動", 1},
    {u"F", u"[n]F<char>", u"行内の <char> へ後方移動", 1},
    {u"G", u"[n]G", u"<n> 行目（省略時最終行）へ移動", 1},
    {u"H", u"[n]H", u"画面上端の行へ移動", 1},
    {u"I", u"[n]I<text>[Esc]", u"行頭の空白以外の文字の前に挿入", 0},
    {u"J", u"[n]J", u"行を連結", 0},
    {u"L", u"[n]L", u"画面下端の行へ移動", 1},
    {u"M", u"M", u"画面中央の行へ移動", 1},
    {u"N", u"[n]N", u"逆方向に再検索", 1},
    {u"O", u"[n]O<text>[Esc]", u"上に行を挿入", 0},
    {u"P", u"[n]P", u"カーソル位置の前に貼り付け", 0},
    {u"R", u"R<text>[Esc]", u"上書きモード", 0},
    {u"S", u"[n]S<text>[Esc]", u"行を編集", 0},
    {u"T", u"[n]T<char>", u"行内の <char> の直後へ後方移動", 1},
    {u"U", u"[n]U", u"リドゥ", 0},
    {u"V", u"V", u"行単位ビジュアルモード", 0},
    {u"W", u"[n]W", u"次の WORD の先頭へ移動", 1},
    {u"X", u"[n]X", u"カーソル位置の前の文字を削除", 0},
    {u"Y", u"[n]Y", u"行をヤンク", 0},
    {u"ZZ", u"ZZ", u"全て保存して終了", 0},
    {u" ", u"[n]<Space>", u"右へ移動", 1},
    {u"\"", u"\"<char>", u"レジスタ <char> を指定", 0},
    {u"##", u"[n]##", u"カーソル位置の数値を増加", 0},
    {u"#+", u"[n]#+", u"カーソル位置の数値を増加", 0},
    {u"#-", u"[n]#-", u"カーソル位置の数値を減少", 0},
    {u"#!", u"#!", u"true と false を切り替え", 0},
    {u"#d", u"#d", u"#if ブロックを解決", 0},
    {u"*", u"[n]*", u"カーソル位置の単語を前方検索", 1},
    {u"$", u"$", u"行末へ移動", 1},
    {u"%", u"%", u"対応する括弧へ移動", 1},
    {u"+", u"[n]+", u"下の行の先頭の空白以外の文字へ移動", 1},
    {u",", u"[n],", u"直前の f F t T を逆方向に繰り返し", 1},
    {u"-", u"[n]-", u"上の行の先頭の空白以外の文字へ移動", 1},
    {u".", u"[n].", u"直前の編集を繰り返し", 0},
    {u"/", u"/<regexp>[Enter]", u"前方検索", 1},
    {u"?", u"?<regexp>[Enter]", u"後方検索", 1},
    {u"0", u"0", u"行頭へ移動", 1},
    {u"~", u"[n]~", u"英大文字小文字を反転", 0},
    {u"^", u"^", u"行頭の空白以外の文字へ移動", 1},
    {u"{", u"[n]{", u"前の段落へ移動", 1},
    {u"}", u"[n]}", u"次の段落へ移動", 1},
    {u"[[", u"[n][[", u"前の { で始まる行へ移動", 1},
    {u"[:", u"[n][:", u"前のラベル行へ移動", 1},
    {u"]]", u"[n]]]", u"次の { で始まる行へ移動", 1},
    {u"]:", u"[n]]:", u"次のラベル行へ移動", 1},
    {u"'", u"'<char>", u"マーク <char> の行へ移動", 1},
    {u"`", u"`<char>", u"マーク <char> の位置へ移動", 1},
    {u":", u":<ex command>[Enter]", u"ex コマンド", 0},
    {u";", u"[n];", u"直前の f F t T を繰り返し", 1},
    {u"=", u"=<char>", u"直前行の <char> の直前までをカーソル位置に挿入", 0},
    {u"<", u"[n]<<move>", u"移動範囲を左シフト", 0},
    {u"<<", u"[n]<<", u"行を左シフト", 0},
    {u">", u"[n]><move>", u"移動範囲を右シフト", 0},
    {u">>", u"[n]>>", u"行を右シフト", 0},
    {u"@", u"@<char>", u"ヤンクバッファ<char>の内容をコマンドとして実行", 0},
};
// clang-format on

template <size_t N> std::span<const SViCompletionRow> spanOf(const SViCompletionRow (&rows)[N])
{
    // N comes from the array type, so the span's length follows the table when rows are added or
    // removed.
    return {rows, N};
}

// Adds one entry to each of the three lists, so that the same index means the same row in all of
// them. fillRegexCompletion relies on this when it changes a row's text and format by index.
void appendRow(SViCompletionList &list, const QString &text, const QString &syntax, const QString &description)
{
    list.texts << text;
    list.formats << syntax;
    list.descriptions << description;
}

// fromUtf16 without a length reads up to the terminating zero. The motion flag is not carried
// over, so a caller that wants motions alone has to test it before appending.
void appendRow(SViCompletionList &list, const SViCompletionRow &r)
{
    appendRow(list, QString::fromUtf16(r.key), QString::fromUtf16(r.syntax), QString::fromUtf16(r.description));
}

void appendRows(SViCompletionList &list, std::span<const SViCompletionRow> rows)
{
    for (const SViCompletionRow &r : rows)
        appendRow(list, r);
}

// The text after the search line's prefix holds an unescaped copy of the
// prefix: its option suffix has begun.
bool searchOptionsBegun(const QString &line)
{
    // An empty line has no prefix, and line[0] below needs at least one character.
    if (line.isEmpty())
        return false;
    const QChar prefix = line[0];
    // A backslash takes the next character with it, so an escaped prefix does not count: "/a\/b"
    // gives false, while "/a/" gives true at index 2. The scan starts at 1 to pass over the prefix
    // itself.
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line[i] == u'\\')
            ++i;
        else if (line[i] == prefix)
            return true;
    }
    return false;
}

// True for an empty view as well, since no character contradicts it. isDigit accepts the decimal
// digits of other scripts too, not just 0 to 9.
bool isDigits(QStringView s)
{
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

}  // namespace

std::span<const SViCompletionRow> viRegexCompletionRows()
{
    return spanOf(kRegexRows);
}

std::span<const SViCompletionRow> viSearchOptionRows()
{
    return spanOf(kSearchOptionRows);
}

std::span<const SViCompletionRow> viCommandCompletionRows()
{
    return spanOf(kViCommandRows);
}

// Fills the list from the regular-expression table, then rewrites the group and alternation rows
// when the settings ask for escaped parentheses. The changes are made to the list's own strings;
// the shared table stays as it is.
void CViEngine::fillRegexCompletion(SViCompletionList &list) const
{
    list.title = QStringLiteral("正規表現");
    appendRows(list, viRegexCompletionRows());
    if (viParenOf(values)) {
        // Both rows are looked up by their text, so "()" and "|" must stay in kRegexRows: a
        // missing one would give -1 and an index outside the list.
        const int paren = int(list.texts.indexOf(QStringLiteral("()")));
        const int bar = int(list.texts.indexOf(QStringLiteral("|")));
        list.texts[paren] = QStringLiteral("\\(\\)");
        list.formats[paren] = QStringLiteral("\\(exp\\)");
        // The bar's text remains "|"; its displayed syntax alone changes to the escaped group.
        list.formats[bar] = QStringLiteral("\\(exp|exp...\\)");
    }
}

// Chooses the completion by mode and by the first character of the line: pending keys in command
// mode, ex completion for ':', and a pattern or option list for '/' and '?'. For a search, the
// chosen text goes in as keys, so it takes the same route as typing.
void CViEngine::completeCommandLine()
{
    // An engine without a view of its own works through the target view; with neither there is
    // nowhere to show a picker.
    IViHost *v = view() ? view() : targetView();
    if (!v)
        return;
    // The stored body is the line without its prefix character, brought up to date before any
    // completion runs.
    if (mode == ModeCommandLine)
        commandLineBody = commandLine.mid(1);
    if (mode == ModeCommand) {
        completeViCommand(v);
        return;
    }
    if (mode != ModeCommandLine || commandLine.isEmpty())
        return;
    const QChar prefix = commandLine[0];
    if (prefix == u':') {
        completeExCommandLine();  // shows the line and gives the keys back itself
        return;
    }
    if (prefix == u'/' || prefix == u'?') {
        SViCompletionList list;
        // Decided before the picker opens and kept, because sendKeys changes the line and the test
        // would then look at the text just inserted.
        const bool options = searchOptionsBegun(commandLine);
        if (options) {
            list.title = QStringLiteral("検索オプション");
            appendRows(list, viSearchOptionRows());
        } else {
            fillRegexCompletion(list);
        }
        if (v->runCompletionDialog(list)) {
            sendKeys(list.result, true);
            if (!options) {
                // Puts the caret inside a bracket pair just inserted. With "/" and the caret at 1,
                // "()" moves it to 3 and one step back gives 2, between the brackets. The escaped
                // pair moves it to 5 and needs two steps, to 3, as its closing half is two
                // characters long. The lower bound of 1 keeps the caret behind the prefix.
                int back = 0;
                if (list.result == QStringLiteral("\\(\\)"))
                    back = 2;
                else if (list.result.endsWith(u')') || list.result.endsWith(u']') || list.result.endsWith(u'}'))
                    back = 1;
                commandLineCursor = std::max(1, commandLineCursor - back);
            }
        }
    }
    // The mode is tested again because the keys sent above are processed by the engine and can
    // change it. A cancelled picker comes here too, so the line is shown again either way.
    if (mode == ModeCommandLine)
        showCommandLine(QString(), false);
    v->focusCommandLine();
}

// Splits the pending keys into a count and the rest. With "3d" pending the rest is "d", an
// operator, and the list holds what may follow it. With "12g" the rest is "g", and the whole
// command list is shown filtered by it. The count stays pending and is not sent again.
void CViEngine::completeViCommand(IViHost *v)
{
    SViCompletionList list;
    list.title = QStringLiteral("vi コマンド補完");
    qsizetype digits = 0;
    while (digits < pendingKeys.size() && pendingKeys[digits].isDigit())
        ++digits;
    const QString rest = pendingKeys.mid(digits);
    // These keys have a doubled form in the command table and can be followed by a motion; the
    // list is matched against a rest of exactly one character.
    static const QString kOperators = QStringLiteral("cdvy<>");
    if (rest.size() == 1 && kOperators.contains(rest[0])) {
        // After an operator: its doubled form, the argument shifts, then the motions.
        const QChar op = rest[0];
        for (const SViCompletionRow &r : viCommandCompletionRows())
            if (QString::fromUtf16(r.key) == QString(op) + op)
                appendRow(list, r);
        // The argument shifts have no row in the command table, so they are added here by hand.
        if (op == u'<')
            appendRow(list, QStringLiteral("<,"), QStringLiteral("[n]<,"), QStringLiteral("引数左シフト"));
        else if (op == u'>')
            appendRow(list, QStringLiteral(">,"), QStringLiteral("[n]>,"), QStringLiteral("引数右シフト"));
        for (const SViCompletionRow &r : viCommandCompletionRows())
            if (r.motion)
                appendRow(list, r);
        if (!v->runCompletionDialog(list))
            return;
        // The operator is already pending: a doubled form or shift sends what follows it.
        const QString keys = list.result.startsWith(op) && list.result.size() == 2 ? list.result.mid(1) : list.result;
        // With d pending, choosing "dd" sends "d" and choosing "w" sends "w". For a pending '<',
        // "<," sends just the comma. Sending the operator again would double it.
        sendKeys(keys, true);
        return;
    }
    // The built-in commands come first, then the user's key maps, which have no syntax or
    // description to show.
    appendRows(list, viCommandCompletionRows());
    for (const auto &[key, entry] : keyMap.maps)
        appendRow(list, key, QString(), QString());
    // The leading digits are already cut off, so this test holds just when nothing follows the
    // count; the list is then unfiltered.
    list.filter = isDigits(rest) ? QString() : rest;
    if (!v->runCompletionDialog(list))
        return;
    // The filter's keys are already pending, so the remainder alone is sent: with "g" pending,
    // "gv" sends "v". A result that does not begin with them sends nothing, since it would not
    // continue the pending keys.
    if (list.result.startsWith(list.filter))
        sendKeys(list.result.mid(list.filter.size()), true);
}

// Works out what the end of the line is: a pattern, a command's argument or a command name. In the
// last two cases the line is rebuilt from a colon, the part to keep and the chosen text, so each
// branch has to know where the replaced part starts.
void CViEngine::completeExCommandLine()
{
    IViHost *v = view() ? view() : targetView();
    if (!v)
        return;
    // Inside the pattern of :s, :g or :v the regular-expression list helps.
    bool inPattern = false;
    QString pattern, replacement;
    // pattern and replacement are there to satisfy the call; inPattern decides. This test comes
    // before the range and name are parsed, so a pattern is not taken for an argument.
    if (mode == ModeCommandLine && substituteLineParts(inPattern, pattern, replacement) && inPattern) {
        SViCompletionList list;
        fillRegexCompletion(list);
        if (v->runCompletionDialog(list))
            sendKeys(list.result, true);
        showCommandLine(QString(), false);
        v->focusCommandLine();
        return;
    }
    if (!commandLine.startsWith(u':'))
        return;
    const QString body = commandLine.mid(1);
    // message carries the error text out of parseRangePrefix. It is emptied first so that no older
    // text is shown, and again after the box so that the error does not linger.
    message.clear();
    const int rangeEnd = parseRangePrefix(body);
    if (rangeEnd < 0) {
        v->messageBox(message);
        message.clear();
        return;
    }
    SViCompletionList list;
    list.title = QStringLiteral("ex コマンド補完");
    // p, end and wordStart point into body's own buffer. body is const and lives to the end of the
    // function, which keeps them valid.
    const QChar *p = body.constData() + rangeEnd;
    const QChar *end = body.constData() + body.size();
    const QChar *wordStart = p;
    bool bang = false;
    QString name;
    const SExCommandEntry *row = findExCommand(p, end, bang, name, false);
    // A blank after the name is what starts argument completion. In ":set" without one the name
    // still counts as being typed, even though it is already complete.
    if (row && p < end && (*p == u' ' || *p == u'\t')) {
        while (p < end && (*p == u' ' || *p == u'\t'))
            ++p;
        // Offsets from here on count in body, which lacks the colon. For ":set no" body is "set
        // no", argStart is 4 and arg is "no".
        const int argStart = int(p - body.constData());
        const QString arg = body.mid(argStart);
        // The command's number is appended to the line as it stands; anything already typed after
        // the blank is kept in front of it.
        if (row->id == EExCommand::RunCommandId) {
            int id = 0;
            if (v->chooseCommandId(id))
                showCommandLine(commandLine + QString::number(id), true);
            v->focusCommandLine();
            return;
        }
        if (row->id == EExCommand::TagsJump) {
            completeTagArgument(v, body, argStart);
            return;
        }
        // Offset of the file name within arg. It stays 0 for commands whose argument is a file;
        // for grep the first argument is stepped over. With the argument "a b" in quotes followed
        // by a space and src/, it is 6. Until a space follows that first argument, grep gets no
        // file completion.
        qsizetype fileArg = 0;
        if ((row->flags & ExFileArgument) || (row->id == EExCommand::Grep && skipToNextArg(arg, fileArg))) {
            completeFileArgument(v, body, argStart + int(fileArg), row->id, 0);
            return;
        }
        if (row->id != EExCommand::Set && row->id != EExCommand::TypeSet)
            return;  // nothing is offered for the arguments of other commands
        // Tested before the option lists, as otherwise the alias text would become a filter for
        // option names. The chosen folder goes directly behind the '='.
        if (isDirAliasAssignment(arg)) {
            QString folder;
            if (v->chooseFolder(folder))
                showCommandLine(commandLine + folder, true);
            v->focusCommandLine();
            return;
        }
        // Everything in body from this offset on is replaced by the choice; the branches move it
        // past what must stay. For ":set nowr" it goes from 4 to 6 and the filter is "wr", so the
        // "no" is kept.
        int replaceFrom = argStart;
        if (arg.startsWith(QStringLiteral("no"))) {
            collectSetOptionRows(true, list.texts, list.formats, list.descriptions);
            replaceFrom += 2;
            list.filter = arg.mid(2);
        } else if (arg.startsWith(QStringLiteral("color"), Qt::CaseInsensitive) && arg.contains(u'=')) {
            // Finds the start of the value, past the '=' and any spaces. For the argument "color=
            // re" eq is 7, so with argStart 4 the line is kept up to offset 11 and the filter is
            // "re".
            qsizetype eq = arg.indexOf(u'=') + 1;
            while (eq < arg.size() && arg[eq] == u' ')
                ++eq;
            listColorNames(list.texts);
            // Colour names fill the texts alone; formats and descriptions stay empty in this mode.
            list.colourMode = true;
            replaceFrom += int(eq);
            list.filter = arg.mid(eq);
        } else {
            collectSetOptionRows(false, list.texts, list.formats, list.descriptions);
            list.filter = arg;
        }
        if (!v->runCompletionDialog(list))
            return;
        showCommandLine(QStringLiteral(":") + body.left(replaceFrom) + list.result, true);
        v->focusCommandLine();
        return;
    }
    // Command names: the rows with a syntax text, then the ex aliases.
    for (const SExCommandEntry *e = exCommandTable(); e->name; ++e)
        if (e->syntax)
            appendRow(list,
                      QString::fromUtf16(e->name),
                      QString::fromUtf16(e->syntax),
                      e->description ? QString::fromUtf16(e->description) : QString());
    // Aliases are offered by name, without their expansion.
    for (const auto &[alias, expansion] : exAliases)
        appendRow(list, alias, QString(), QString());
    // What was typed after the range. In ":1,5se" the range ends at offset 3, so the filter is
    // "se", and choosing "set" below gives ":1,5set" with the range kept.
    list.filter = body.mid(wordStart - body.constData());
    if (!v->runCompletionDialog(list))
        return;
    showCommandLine(QStringLiteral(":") + body.left(rangeEnd) + list.result, true);
    v->focusCommandLine();
}

bool skipToNextArg(QStringView text, qsizetype &pos)
{
    // Without a space there can be no second argument, and pos is left as it was. A tab does not
    // separate arguments here.
    if (!text.mid(pos).contains(u' '))
        return false;
    if (pos < text.size() && text[pos] == u'"') {
        QString quoted;
        if (!readQuotedArg(text, pos, quoted))
            return false;
    } else {
        while (pos < text.size() && text[pos] != u' ')
            ++pos;
    }
    // Reached with no space after a quoted argument, as when a letter follows the closing quote.
    // pos has already moved by then, so a caller must not use it after false.
    if (pos >= text.size() || text[pos] != u' ')
        return false;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    // pos may now equal the text's size: "foo " gives 4 and true, which stands for an empty next
    // argument.
    return true;
}

bool readQuotedArg(QStringView text, qsizetype &pos, QString &out)
{
    if (pos >= text.size() || text[pos] != u'"')
        return false;
    // A quote with a backslash before it does not close the argument, and the backslash stays in
    // the result. The scan starts behind the opening quote, so looking back one character stays in
    // range. pos and out are written on success alone.
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        if (text[i] == u'"' && text[i - 1] != u'\\') {
            out = text.mid(pos + 1, i - pos - 1).toString();
            pos = i + 1;
            return true;
        }
    }
    return false;
}

bool isDirAliasAssignment(QStringView text)
{
    // Three characters are the least that can match: the tilde, one letter and the '='.
    if (text.size() < 3 || text[0] != u'~' || text.back() != u'=')
        return false;
    const auto letter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(text[1]))
        return false;
    // The characters between the first letter and the '=': for "~ab1=" the size is 5 and this is
    // "b1". Digits and underscores are allowed here but not in first place, and letters are ASCII.
    for (QChar c : text.mid(2, text.size() - 3))
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_')
            return false;
    return true;
}

QString escapeCommandPlaceholders(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        out += c;
        // "R&D" becomes "R&&D". Text that was already escaped would be doubled again, so this must
        // be applied once.
        if (c == u'&' || c == u'#' || c == u'%')
            out += c;
    }
    return out;
}

namespace {

// Both kinds of slash count on every platform, for typed paths and for alias folders.
bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Restores the current directory when it goes out of scope.
class CCurrentDirGuard {
public:
    // Construction just records the directory, so the guard has to exist before setCurrent is
    // called. The current directory belongs to the whole process, which is why it must be put
    // back.
    CCurrentDirGuard() : m_saved(QDir::currentPath()) {}
    ~CCurrentDirGuard() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

}  // namespace

// Resolves a leading '~' first, then completes the last path component. body.left(argStart) is put
// back unchanged in front of the result. depth is 0 for a call from the command line and 1 for the
// single repeat after an alias was expanded.
void CViEngine::completeFileArgument(IViHost *v, const QString &body, int argStart, EExCommand command, int depth)
{
    const QString head = QStringLiteral(":") + body.left(argStart);
    QString arg = body.mid(argStart);
    // Common ending of the paths below: an empty line means that the command line stays as it is
    // and just gets the focus back.
    const auto done = [&](const QString &line) {
        if (!line.isEmpty())
            showCommandLine(line, true);
        v->focusCommandLine();
    };
    if (arg == u"~") {
        // Every alias to choose from; its folder and a '/'.
        QString folder;
        done(v->chooseDirAlias(QString(), folder) ? head + folder + u'/' : QString());
        return;
    }
    if (arg.startsWith(u'~')) {
        // Splits "~src/ma" at the first separator: sep is 4, name is "src" and rest is "/ma".
        qsizetype sep = 1;
        while (sep < arg.size() && !isSeparator(arg[sep]))
            ++sep;
        const QString name = arg.mid(1, sep - 1);
        const QString rest = arg.mid(sep);  // from the separator on
        // Joins without doubling the separator: "work/" and "/ma" give "work/ma". With no rest, a
        // '/' is added unless the folder already ends in a separator; an empty folder stays empty.
        const auto joinFolder = [&rest](QString folder) {
            if (!rest.isEmpty()) {
                while (!folder.isEmpty() && isSeparator(folder.back()))
                    folder.chop(1);
                return folder + rest;
            }
            return folder.isEmpty() || isSeparator(folder.back()) ? folder : folder + u'/';
        };
        if (name.isEmpty()) {
            // ~/…: the home folder of the settings, then file names.
            arg = joinFolder(homeDirOf(values));
        } else {
            QString folder;
            // Without settings no alias can match, and the user gets the same message as for an
            // unknown name.
            const int count = values ? matchDirAlias(*values, name, folder) : 0;
            if (count == 0) {
                v->messageBox(QStringLiteral("'%1' で始まるエイリアスは定義されていません。").arg(name));
                done(QString());
                return;
            }
            // Several aliases fit the name, so the user picks one. The line then holds the folder
            // and the typed rest; file names are left to the next completion.
            if (count > 1) {
                if (!v->chooseDirAlias(name, folder)) {
                    done(QString());
                    return;
                }
                done(head + escapeCommandPlaceholders(joinFolder(folder)));
                return;
            }
            const QString line = head + escapeCommandPlaceholders(joinFolder(folder));
            // With no rest there is no file name to complete yet. The depth test stops a second
            // expansion, so an alias whose folder itself begins with '~' cannot recurse without
            // end.
            if (rest.isEmpty() || depth > 0) {
                done(line);
                return;
            }
            // The folder in place, its file names next.
            showCommandLine(line, true);
            // Taken from the line just shown, which now has the folder in place of the alias.
            // argStart still fits, because the text before the argument did not change. The local
            // copy also keeps the body steady while the nested call rewrites the line.
            const QString newBody = commandLine.mid(1);
            completeFileArgument(v, newBody, argStart, command, depth + 1);
            return;
        }
    }
    std::optional<CCurrentDirGuard> restore;
    // Relative names for these two commands are looked up in the script folder. The guard is
    // created before the change of directory and lives until this function returns, so it covers
    // completeFileName, whose own guard returns to the script folder in between.
    if (command == EExCommand::Run || command == EExCommand::Step) {
        const QString scripts = scriptDirOf(values);
        if (!scripts.isEmpty()) {
            restore.emplace();
            QDir::setCurrent(scripts);
        }
    }
    QString result, error;
    if (completeFileName(arg, result, error)) {
        done(head + escapeCommandPlaceholders(result));
        return;
    }
    // An empty error means that nothing matched or the picker was cancelled; neither brings up a
    // message.
    if (!error.isEmpty())
        v->messageBox(error);
    done(QString());
}

// Completes the last component of a path and returns the whole path in result. Macros are expanded
// first, so result holds their values and not the text typed. False with an empty error means no
// choice was made; result is then untouched.
bool CViEngine::completeFileName(const QString &path, QString &result, QString &error)
{
    IViHost *v = view() ? view() : targetView();
    error.clear();
    QString expanded = path;
    // Without a view the path is used as typed, with no macro expansion.
    if (v && !v->expandCommandMacros(expanded, error))
        return false;
    const CCurrentDirGuard restore;
    // Cuts behind the last separator: "src/ma" gives the folder "src/" and the name "ma". The
    // folder keeps its separator, so the choice can simply be appended. A bare name gives an empty
    // folder, and the current directory is listed.
    qsizetype cut = expanded.size();
    while (cut > 0 && !isSeparator(expanded[cut - 1]))
        --cut;
    const QString folder = expanded.left(cut);
    const QString name = expanded.mid(cut);
    const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
    QStringList candidates;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &e : entries) {
        const QString entry = e.fileName();
        // Case is ignored, and the entry's own spelling replaces the typed one. An empty name
        // matches every entry.
        if (!entry.startsWith(name, Qt::CaseInsensitive))
            continue;
        // The '/' lets the next completion go straight into the chosen folder.
        candidates << (e.isDir() ? entry + u'/' : entry);
    }
    QString chosen;
    // A single match is taken without asking; the picker opens from two on.
    if (candidates.size() == 1) {
        chosen = candidates.front();
    } else if (candidates.size() > 1 && v) {
        SViCompletionList list;
        list.title = QStringLiteral("ファイル名補完");
        list.texts = candidates;
        // One empty string per candidate keeps the three lists the same length.
        list.formats = QStringList(candidates.size(), QString());
        list.descriptions = list.formats;
        list.filter = name;
        if (!v->runCompletionDialog(list))
            return false;
        chosen = list.result;
    } else {
        return false;
    }
    result = folder + chosen;
    return true;
}

void CViEngine::completeTagArgument(IViHost *v, const QString &body, int argStart)
{
    // Kept in a member because the popup outlives this call: symbolJumpKey extends the prefix as
    // letters are typed and searches again.
    completionPrefix = body.mid(argStart);
    showSymbolCandidates(v);
}

bool CViEngine::showSymbolCandidates(IViHost *v)
{
    // Splits at the last "::": "A::B::fo" gives the scope "A::B" and the name "fo", searched as
    // "fo*". An empty name becomes "*", and a star already typed is not doubled.
    const qsizetype sep = completionPrefix.lastIndexOf(QStringLiteral("::"));
    const QString scope = sep >= 0 ? completionPrefix.left(sep) : QString();
    QString name = sep >= 0 ? completionPrefix.mid(sep + 2) : completionPrefix;
    if (!name.endsWith(u'*'))
        name += u'*';
    std::vector<STagMatch> matches;
    QString error;
    const QString files = tagsListOf(values);
    findTagInTagsFiles(matches, error, scope, name, files, false);
    if (matches.empty()) {
        v->messageBox(error.isEmpty() ? QStringLiteral("該当するシンボルを発見できませんでした。") : error);
        v->focusCommandLine();
        return false;
    }
    std::vector<std::array<QString, 3>> rows;
    for (const STagMatch &m : matches) {
        std::array<QString, 3> row{m.name, m.file, m.address};
        // Drops a match whose name, file and address all equal an earlier one, keeping the order
        // found. The same name in another file remains a row of its own. Each match is compared
        // with all rows so far, so the time grows with the square of their number.
        if (std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(std::move(row));
    }
    v->showSymbolCandidates(rows);
    return true;
}

// Handles a key pressed in the symbol popup. Letters and '_' narrow the search, Esc and Backspace
// return to the command line, and other keys jump to the selected line and end the command.
void CViEngine::symbolJumpKey(char16_t ch, const QString &selectedLine)
{
    IViHost *v = targetView();
    if (!v)
        return;
    // Closed for every key; the narrowing branch opens it again with the new matches.
    v->closeSymbolCandidates();
    if (mode != ModeCommandLine)
        return;
    // The line and the prefix grow together; if one were left behind, the search would no longer
    // match the text shown.
    if (ch == u'_' || QChar(ch).isLetter()) {
        commandLine += QChar(ch);
        completionPrefix += QChar(ch);
        showCommandLine(commandLine, true);
        showSymbolCandidates(v);
        return;
    }
    if (ch == 0x1b) {
        // Esc closes only the popup, as on the command line itself.
        v->focusCommandLine();
        return;
    }
    // The focus goes back first, then the engine handles the Backspace as typed on the line. The
    // popup stays closed, and the next completion reads the prefix from the line again.
    if (ch == 0x08) {
        v->focusCommandLine();
        processKey(ch, 1);
        return;
    }
    // Without a selected line there is no jump, but the command still goes into the history and
    // the line still ends.
    if (!selectedLine.isEmpty())
        v->jumpToTagLine(selectedLine);
    if (recordExHistory && gbool(GB::excmdHistory))
        exHistory.add(commandLine.mid(1));
    // An Esc is fed to the engine, as if typed on the command line, once the history has taken the
    // text without its colon.
    processKey(0x1b, 1);
}
