// The ex command line of the vi engine: the command table, the address
// range, the command word with its aliases, and the dispatcher. Commands
// that work on lines of the text view run here; the rest (files, windows,
// settings) are the application's, which the engine reaches through its
// host.

#include "edit/viengine.h"

#include "edit/exapp.h"
#include "edit/exregistry.h"
#include "engine/asciichar.h"
#include "engine/engineedit.h"
#include "engine/marks.h"
#include "engine/syserror.h"
#include "search/programpattern.h"
#include "settings/globalindex.h"
#include "view/viewcore.h"
#include "view/viewcursor.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// The ex aliases keep commands for a later command line (engine/plantedkeys.h).
CPlantedStore g_aliasStore("ex aliases");

// A tab is not a blank here, so one that follows a command word stays in its argument.
bool isSpace(QChar c)
{
    return c == QChar(u' ');
}
// The limit of 128 is needed because QChar::isLetter also accepts kana and kanji, which must end a
// command word rather than extend it.
bool isAsciiLetter(QChar c)
{
    return c.unicode() < 128 && c.isLetter();
}

const QString kBadLineRange = QStringLiteral("行番号指定に誤りがあります。");
// Stands in for kBadLineRange when the target has no text core, and so no lines to count.
const QString kBadAddress = QStringLiteral("アドレス指定に誤りがあります。");
const QString kBadCommand = QStringLiteral("不正なコマンドです。（: Ctrl+L でコマンド一覧表示）");
const QString kReadOnly = QStringLiteral("編集禁止です。");

}  // namespace

// Lookup goes from top to bottom and takes the first row whose name begins with the typed word,
// case included, so the order of the rows decides what an abbreviation means: "s" reaches
// substitute because it stands before set and sort, and "w" reaches write because it stands before
// wq. A new row must go below the rows whose short forms it would otherwise take. A row with a
// null handler is passed to runRegisteredExCommand. The row with the null name ends the loops and
// must stay last.
const CViEngine::SExCommandEntry *CViEngine::builtinExCommandTable()
{
    // clang-format off
    static const SExCommandEntry table[] = {
    {u"!", ExRangeNone, nullptr, EExCommand::Shell, u"!<cmd>", u"外部コマンド実行"},
    {u"!!", ExRangeNone, nullptr, EExCommand::ShellNoCapture, u"!!<cmd>", u"外部コマンド実行（出力をZunoに取り込まない）"},
    {u"<", ExRangeCurrentLine | ExEdits, exShiftLeft, EExCommand::ShiftLeft, u"<", u"左シフト"},
    {u">", ExRangeCurrentLine | ExEdits, exShiftRight, EExCommand::ShiftRight, u">", u"右シフト"},
    {u"=", ExRangeCurrentLine | ExEdits, exBinaryValue, EExCommand::SetBinaryValue, u"= <値>", u"範囲に値設定＠バイナリビュー"},
    {u"autofill", ExRangeCurrentLine, exAutofill, EExCommand::Autofill, u"<range>autofill [行長]", u"文書整形（省略時行長は :set fc=<len> で指定）"},
    {u"ab", ExRangeNone, nullptr, EExCommand::Abbreviate, u"ab <短縮形> <展開文字列>", u"短縮入力設定"},
    {u"cd", ExFileArgument, nullptr, EExCommand::ChangeDirectory, u"cd <dir>", u"ディレクトリ移動"},
    {u"cd!", ExFileArgument, nullptr, EExCommand::ChangeDirectory, u"cd! <dir>", u"ディレクトリビューオープン"},
    {u"CLOSE", ExRangeNone, nullptr, EExCommand::CloseAll, u"CLO[SE]", u"全ドキュメントをクローズ"},
    {u"cls", ExRangeNone, nullptr, EExCommand::ClearOutput, u"cls", u"アウトプット消去"},
    {u"clearMRU", ExRangeNone, nullptr, EExCommand::ClearRecentFiles, u"clearMRU", u"最近のファイル履歴を全消去"},
    {u"cmd", ExRangeNone, nullptr, EExCommand::RunCommandId, u"cmd <コマンド番号>", u"コマンド実行"},
    {u"cmdhist", ExRangeNone, nullptr, EExCommand::CommandHistory, u"cmdhist", u"コマンド履歴表示"},
    {u"copy", ExRangeCurrentLine | ExEdits, exCopy, EExCommand::Copy, u"<range>co[py] <dest>", u"行複写"},
    {u"crash", ExRangeNone, nullptr, EExCommand::Crash, u"cr[ash]", u"クラッシュ"},
    {u"crashdlg", ExRangeNone, nullptr, EExCommand::CrashDialog, u"crashdlg", u"クラッシュダイアログ"},
    {u"delete", ExRangeCurrentLine | ExEdits, exDelete, EExCommand::Delete, u"<range>delete [a-z0-9]", u"行削除"},
    {u"define", ExRangeNone, nullptr, EExCommand::Define, u"define [<symbol> [<val>]]", u"シンボルデファイン"},
    {u"diff", ExFileArgument, nullptr, EExCommand::Diff, u"diff [<destPath>]", u"文書比較"},
    {u"difflog", ExRangeNone, nullptr, EExCommand::DiffLog, u"difflog", u"diffLog ダイアログ"},
    {u"difflogcmnt", ExRangeNone, nullptr, EExCommand::DiffLogComment, u"(difflogCmnt|dlc) <comment>", u"diffLogファイルにコメント付加"},
    {u"dlc", ExRangeNone, nullptr, EExCommand::DiffLogComment, nullptr, nullptr},
    {u"difflogget", ExRangeNone, nullptr, EExCommand::DiffLogGet, u"{difflogget|dlg} <rev>", u"指定リビジョンをゲット"},
    {u"dlg", ExRangeNone, nullptr, EExCommand::DiffLogGet, nullptr, nullptr},
    {u"diffloghistory", ExRangeNone, nullptr, EExCommand::DiffLogHistory, u"diffloghistory [<nDays>]", u"diffLog 履歴表示"},
    {u"dlh", ExRangeNone, nullptr, EExCommand::DiffLogHistory, nullptr, nullptr},
    {u"dircomp", ExRangeNone, nullptr, EExCommand::CompareDirectories, u"(dircomp|dc)", u"ディレクトリ比較"},
    {u"dc", ExRangeNone, nullptr, EExCommand::CompareDirectories, nullptr, nullptr},
    {u"docprop", ExRangeNone, nullptr, EExCommand::DocumentProperties, u"docProp", u"文書情報表示"},
    {u"edit", ExFileArgument, nullptr, EExCommand::Edit, u"e[dit] <fileName>", u"ファイルオープン"},
    {u"edit!", ExFileArgument, nullptr, EExCommand::Edit, u"e[dit]!", u"編集結果を破棄し（確認無し）、ファイル再ロード"},
    {u"eb", ExFileArgument, nullptr, EExCommand::EditAsBinary, nullptr, nullptr},
    {u"editAsBin", ExFileArgument, nullptr, EExCommand::EditAsBinary, u"(editAsBin|eb) <fileName>", u"ファイルをバイナリモードでオープン"},
    {u"editAsText", ExFileArgument, nullptr, EExCommand::EditAsText, u"editAsText <fileName>", u"ファイルをテキストとしてオープン"},
    {u"eval", ExRangeNone, nullptr, EExCommand::Evaluate, u"eval <exp>", u"式評価"},
    {u"evalinsert", ExRangeNone, nullptr, EExCommand::EvaluateInsert, u"(evalinsert|ei) <exp>", u"式評価結果をカーソル位置に挿入"},
    {u"ei", ExRangeNone, nullptr, EExCommand::EvaluateInsert, nullptr, nullptr},
    {u"exit", ExRangeNone, nullptr, EExCommand::Exit, u"(exit|x|wq)", u"ファイル保存・終了"},
    {u"EXIT", ExRangeNone, nullptr, EExCommand::ExitAll, u"(EXIT|X|WQ)", u"全ファイル保存・終了"},
    {u"exmap", ExRangeNone, nullptr, EExCommand::ExMap, u"exmap <string> <ex-command>", u"exコマンドを string に割り当て"},
    {u"extzns", ExRangeNone, nullptr, EExCommand::ScriptExtensions, u"extzns", u"ZunoScript拡張DLL再ロード、情報表示"},
    {u"global", ExRangeWholeBuffer, exGlobal, EExCommand::Global, u"<range>g/pat/<ex-cmd>", u"pat に一致する行で ex-cmd を実行"},
    {u"grep", ExRangeNone, nullptr, EExCommand::Grep, u"grep [<regexp> [<path> [<ext>]]]", u"grep"},
    {u"join", ExRangeCurrentLine, exJoin, EExCommand::Join, u"<range>join", u"行連結"},
    {u"lcs", ExRangeNone, nullptr, EExCommand::LongestCommonSequence, u"lcs", u"diff結果の Longest Common Seqence を表示"},
    {u"loadOpenFilesList", ExFileArgument, nullptr, EExCommand::LoadOpenFilesList, u"loadOpenFilesList <fileName>", u"ファイルリストからファイルをオープン"},
    {u"loadSession", ExFileArgument, nullptr, EExCommand::LoadSession, u"loadSession <sessionName>", u"セッションファイルからファイルをオープン"},
    {u"move", ExRangeCurrentLine | ExEdits, exMove, EExCommand::Move, u"<range>mo[ve]<dest>", u"行移動"},
    {u"map", ExRangeNone, nullptr, EExCommand::Map, u"map <key> <vi-command>", u"コマンドを key に割り当て"},
    {u"marks", ExRangeNone, nullptr, EExCommand::Marks, u"marks", u"グローバルマーク一覧"},
    {u"md", ExFileArgument, nullptr, EExCommand::MakeDirectory, nullptr, nullptr},
    {u"mkdir", ExFileArgument, nullptr, EExCommand::MakeDirectory, u"(mkdir|md) <new dir>", u"新規ディレクトリ作成"},
    {u"next", ExRangeNone, nullptr, EExCommand::NextWindow, u"next [<fileName>]", u"次のウィンドウに移動"},
    {u"nexttab", ExRangeNone, nullptr, EExCommand::NextTab, u"(nexttab|nt)", u"次のタブに移動"},
    {u"new", ExFileArgument, nullptr, EExCommand::New, u"new <fileName>", u"新規ファイル作成"},
    {u"nt", ExRangeNone, nullptr, EExCommand::NextTab, nullptr, nullptr},
    {u"openURL", ExRangeNone, nullptr, EExCommand::OpenUrl, u"(openURL|ou) [<URL>]", u"URL をオープン"},
    {u"ou", ExRangeNone, nullptr, EExCommand::OpenUrl, nullptr, nullptr},
    {u"print", ExRangeCurrentLine, exPrint, EExCommand::Print, u"<range>p", u"行表示"},
    {u"printtype", ExRangeNone, nullptr, EExCommand::PrintTypeMap, u"printtype [<type>]", u"タイプマッピングを表示"},
    {u"prtype", ExRangeNone, nullptr, EExCommand::PrintTypeMap, u"prtype [<type>]", u"タイプマッピングを表示"},
    {u"printKM", ExRangeNone, nullptr, EExCommand::PrintKeyMacro, u"printKM", u"キーマクロ内容を表示"},
    {u"PRINT", ExRangeCurrentLine, exPrintNumbered, EExCommand::PrintNumbered, u"<range>P", u"行番号付き行表示"},
    {u"pc", ExEdits, exPasteClipboard, EExCommand::PasteClipboard, u"pc", u"クリップボードの内容をペ-スト"},
    {u"prev", ExRangeNone, nullptr, EExCommand::PrevWindow, u"prev", u"前のウィンドウに移動"},
    {u"prevtab", ExRangeNone, nullptr, EExCommand::PrevTab, u"(prevtab|pt)", u"前のタブに移動"},
    {u"pt", ExRangeNone, nullptr, EExCommand::PrevTab, nullptr, nullptr},
    {u"pwd", ExRangeNone, nullptr, EExCommand::PrintDirectory, u"pwd", u"カレントディレクトリ表示"},
    {u"pyank", ExRangeNone, nullptr, EExCommand::PrintRegisters, u"py[ank] [a-z0-9]", u"ヤンクバッファ内容一覧"},
    {u"printOutlineBarTree", ExRangeNone, nullptr, EExCommand::PrintOutlineTree, u"printOutlineBarTree", u"アウトラインバーのツリーを表示"},
    {u"perftest", ExRangeNone, nullptr, EExCommand::PerformanceTest, u"{perftest|pet}", u"パフォーマンステスト用コマンド"},
    {u"pet", ExRangeNone, nullptr, EExCommand::PerformanceTest, u"{perftest|pet}", u"パフォーマンステスト用コマンド"},
    {u"quit", ExRangeNone, nullptr, EExCommand::Quit, u"q[uit]", u"終了、q! 強制終了"},
    {u"QUIT", ExRangeNone, nullptr, EExCommand::QuitAll, u"Q[UIT]", u"全ドキュメント終了、Q! 強制終了"},
    {u"read", ExRangeCurrentLine | ExFileArgument | ExEdits, exRead, EExCommand::Read, u"read <fileName>", u"文書挿入"},
    {u"readset", ExFileArgument, nullptr, EExCommand::ReadSettings, u"r[ead]set <fileName>", u"設定をファイルから読み込み"},
    {u"rset", ExFileArgument, nullptr, EExCommand::ReadSettings, nullptr, nullptr},
    {u"renumber", ExRangeWholeBuffer | ExEdits, exRenumber, EExCommand::Renumber, u"<range>renum[ber] [<N>]", u"範囲内のN番目の数字をリナンバ"},
    {u"rename", ExFileArgument, nullptr, EExCommand::Rename, u"(rename|rn) <newFileName>", u"dirView：選択ファイルを <newFileName> にリネーム"},
    {u"rn", ExFileArgument, nullptr, EExCommand::Rename, nullptr, nullptr},
    {u"resize", ExEdits, exResize, EExCommand::Resize, u"resize <新サイズ>", u"バッファを指定サイズに変更（＠バイナリビューのみ）"},
    {u"rmdefine", ExRangeNone, nullptr, EExCommand::RemoveDefine, u"rmdefine <symbol>", u"シンボルデファインを削除"},
    {u"rmFavDir", ExRangeNone, nullptr, EExCommand::RemoveFavoriteDirectories, u"rmFavDir", u"お気に入りのディレクトリを全削除"},
    {u"rmwatch", ExRangeNone, nullptr, EExCommand::RemoveWatch, u"rmwa[tch]", u"スクリプトデバッガの watch リストを空に"},
    {u"rmwatch", ExRangeNone, nullptr, EExCommand::RemoveWatch, u"rmwa[tch] 変数名[, 変数名...]", u"変数をスクリプトデバッガの watch リストから削除"},
    {u"rrenumber", ExRangeWholeBuffer | ExEdits, exRrenumber, EExCommand::RenumberDown, u"<range>rrenum[ber] [<N>]", u"範囲内のN番目の数字を減数リナンバ"},
    {u"rsort", ExRangeWholeBuffer | ExEdits, exRsort, EExCommand::SortDescending, u"<range>rsort", u"指定範囲を降順ソート"},
    {u"run", ExRangeCurrentLine | ExFileArgument, nullptr, EExCommand::Run, u"run [scriptFileName]", u"現文書または指定ファイルをスクリプトとして実行"},
    {u"substitute", ExRangeCurrentLine | ExEdits, exSubstitute, EExCommand::Substitute, u"<range>s[ubst]/pat/rep/[g][c][e]", u"文字列置換"},
    {u"saveAs", ExFileArgument, nullptr, EExCommand::SaveAs, u"saveAs <fileName>", u"現文書を別名保存"},
    {u"saveOpenFilesList", ExFileArgument, nullptr, EExCommand::SaveOpenFilesList, u"saveOpenFilesList <fileName>", u"オープンしているファイル名を保存"},
    {u"saveSession", ExFileArgument, nullptr, EExCommand::SaveSession, u"saveSession <sessionName>", u"オープンしているファイル群情報をセッションとして保存"},
    {u"sg", ExRangeCurrentLine | ExEdits, exSubstituteG, EExCommand::Substitute, nullptr, nullptr},
    {u"sc", ExRangeCurrentLine | ExEdits, exSubstituteC, EExCommand::Substitute, nullptr, nullptr},
    {u"sgc", ExRangeCurrentLine | ExEdits, exSubstituteGC, EExCommand::Substitute, nullptr, nullptr},
    {u"set", ExRangeNone, exSet, EExCommand::Set, u"set [<args>]", u"設定表示・変更"},
    {u"sort", ExRangeWholeBuffer | ExEdits, exSort, EExCommand::Sort, u"<range>sort", u"指定範囲を昇順ソート"},
    {u"step", ExRangeCurrentLine | ExFileArgument, nullptr, EExCommand::Step, u"step [scriptFileName]", u"実行中スクリプトまたは指定スクリプトファイルをステップ実行"},
    {u"swap", ExRangeCurrentLine | ExEdits, exSwap, EExCommand::Swap, u"<range>swap [<key> [<nth>]]", u"ｎ番目キーの左右を交換"},
    {u"t", ExRangeCurrentLine | ExEdits, exCopy, EExCommand::Copy, u"<range>t <dest>", u"行複写"},
    {u"test", ExRangeNone, nullptr, EExCommand::Test, u"test", u"動作チェック用コマンド"},
    {u"testbu", ExRangeNone, nullptr, EExCommand::TestBackup, u"testbu [<繰り返し回数>=100]", u"世代バックアップ テスト用コマンド"},
    {u"tset", ExRangeNone, exTypeset, EExCommand::TypeSet, u"t[ype]set <type> [<args>]", u"タイプ設定表示・変更"},
    {u"typeset", ExRangeNone, exTypeset, EExCommand::TypeSet, u"t[ype]set <type> [<args>]", u"タイプ設定表示・変更"},
    {u"tagsjump", ExRangeNone, nullptr, EExCommand::TagsJump, u"ta[gsjump] [<scope>::]<symbol>[*]", u"シンボル定義位置にジャンプ"},
    {u"taglist", ExRangeNone, nullptr, EExCommand::TagList, u"tagl[ist] <symbol>", u"シンボル定義位置一覧表示"},
    {u"tonew", ExRangeNone, nullptr, EExCommand::OutputToNew, u"tonew", u"アウトプットの内容を新規文書にコピー"},
    {u"typemap", ExRangeNone, nullptr, EExCommand::TypeMap, u"typemap <ext>[,<ext>...]=<type>", u"拡張子をタイプにマッピング"},
    {u"telop", ExRangeNone, nullptr, EExCommand::Telop, u"telop", u"telopウィンドウ表示"},
    {u"undef", ExRangeNone, nullptr, EExCommand::Undefine, u"undef <symbol>", u"シンボルアンデファイン"},
    {u"unittest", ExRangeNone, nullptr, EExCommand::UnitTest, u"unittest", u"単体テスト用コマンド"},
    {u"ut", ExRangeNone, nullptr, EExCommand::UnitTest, u"unittest", u"単体テスト用コマンド"},
    {u"unmap", ExRangeNone, nullptr, EExCommand::Unmap, u"unmap <key>", u"map 解除"},
    {u"unexmap", ExRangeNone, nullptr, EExCommand::UnExMap, u"unexmap <string>", u"exmap 解除"},
    {u"vglobal", ExRangeWholeBuffer, exVGlobal, EExCommand::VGlobal, u"<range>v/pat/<ex-cmd>", u"pat に一致しない行で ex-cmd を実行"},
    {u"variable", ExRangeNone, nullptr, EExCommand::Variables, u"var[iable]", u"定義済み変数一覧表示"},
    {u"vicmd", ExRangeNone, exVicmd, EExCommand::ViCommand, u"vicmd <vi-command>", u"vi コマンド実行"},
    {u"write", ExRangeWholeBuffer | ExFileArgument | ExEdits, exWrite, EExCommand::Write, u"[<range>]w[rite] [fileName]", u"ファイル保存"},
    {u"wq", ExRangeNone, nullptr, EExCommand::Exit, u"(exit|x|wq)", u"ファイル保存・終了"},
    {u"W", ExRangeNone, nullptr, EExCommand::WriteAll, u"W", u"全ファイル保存"},
    {u"WQ", ExRangeNone, nullptr, EExCommand::ExitAll, u"(EXIT|X|WQ)", u"全ファイル保存・終了"},
    {u"watch", ExRangeNone, nullptr, EExCommand::Watch, u"wa[tch]", u"スクリプトデバッガの watch リストを表示"},
    {u"watch", ExRangeNone, nullptr, EExCommand::Watch, u"wa[tch] 変数名 [,変数名...]", u"変数をスクリプトデバッガの watch リストに追加"},
    {u"writeset", ExFileArgument, nullptr, EExCommand::WriteSettings, u"w[rite]set <fileName>", u"グローバル、オープンされているタイプ設定をファイル保存"},
    {u"where", ExRangeNone, nullptr, EExCommand::Where, u"where", u"zuno.exe 位置を表示"},
    {u"wset", ExFileArgument, nullptr, EExCommand::WriteSettings, nullptr, nullptr},
    {u"writesetall", ExFileArgument, nullptr, EExCommand::WriteAllSettings, u"w[rite]setall <fileName>", u"グローバル、すべてのタイプ設定をファイル保存"},
    {u"wsetall", ExFileArgument, nullptr, EExCommand::WriteAllSettings, nullptr, nullptr},
    {u"x", ExRangeNone, nullptr, EExCommand::Exit, u"(exit|x|wq)", u"ファイル保存・終了"},
    {u"X", ExRangeNone, nullptr, EExCommand::ExitAll, u"(EXIT|X|WQ)", u"全ファイル保存・終了"},
    {u"yank", ExRangeCurrentLine, exYank, EExCommand::Yank, u"<range>yank [<a-z>]", u"指定範囲をヤンクバッファにコピー"},
        {nullptr, 0, nullptr, EExCommand::None, nullptr, nullptr},
    };
    // clang-format on
    return table;
}

// Gives the built-in rows alone, or a merged table when features have added some. Added rows
// follow the built-in ones, so they cannot take over an abbreviation that already finds a built-in
// command.
const CViEngine::SExCommandEntry *CViEngine::exCommandTable()
{
    const std::vector<SExAddedRow> &added = CExCommandRegistry::instance().addedRows();
    if (added.empty())
        return builtinExCommandTable();
    // Built again when features added rows since; the tables built before
    // stay, for a row found in one may still be in use.
    static std::vector<std::unique_ptr<std::vector<SExCommandEntry>>> tables;
    // The number of added rows is the only sign of change looked at, so this relies on rows being
    // added, not replaced in place.
    static size_t builtFor = 0;
    if (tables.empty() || builtFor != added.size()) {
        auto table = std::make_unique<std::vector<SExCommandEntry>>();
        for (const SExCommandEntry *e = builtinExCommandTable(); e->name; ++e)
            table->push_back(*e);
        // Added rows get a null handler, which makes executeExCommand send them to
        // runRegisteredExCommand. The names are copied as pointers, so the registered strings must
        // live as long as the tables.
        for (const SExAddedRow &r : added)
            table->push_back(
                SExCommandEntry{r.row.name, r.row.flags, nullptr, r.command, r.row.syntax, r.row.description});
        table->push_back(SExCommandEntry{nullptr, 0, nullptr, EExCommand::None, nullptr, nullptr});
        tables.push_back(std::move(table));
        builtFor = added.size();
    }
    return tables.back()->data();
}

// ---------------------------------------------------------------------------
// Command word

const CViEngine::SExCommandEntry *CViEngine::findExCommand(const QChar *&cursor, const QChar *&end, bool &bang,
                                                           QString &name, bool skipBlanks)
{
    // The outputs and the alias state of the previous lookup are cleared first, because the caller
    // reads exAliasUsed and exAliasJudge after each call. From here the method cuts the word,
    // replaces it if it is an alias, and searches the table. On return cursor stands at the
    // argument, which may then lie in another string than the caller's.
    bang = false;
    name.clear();
    exAliasUsed = false;
    exAliasJudge.reset();
    while (cursor < end && isSpace(*cursor))
        ++cursor;
    const QChar *w = cursor;
    // "&" is a word only when it is all that remains of the line.
    if (end - cursor == 1 && *cursor == QChar(u'&'))
        ++cursor;
    else if (cursor < end && (*cursor == QChar(u'<') || *cursor == QChar(u'>') || *cursor == QChar(u'=')))
        ++cursor;
    else
        while (cursor < end && isAsciiLetter(*cursor))
            ++cursor;
    // The word is looked up without copying it: a :g loop runs this per line.
    QStringView word(w, cursor - w);
    QString aliasWord;
    auto alias = exAliases.end();
    // The map needs a QString as its key, so the word is copied only when there are aliases to
    // search.
    if (!word.isEmpty() && !exAliases.empty())
        alias = exAliases.find(word.toString());
    if (alias != exAliases.end()) {
        const QString value = alias->second;
        exAliasUsed = true;
        exAliasJudge = alias->second.judge();
        // A template names its arguments "$1" to "$9".
        bool isTemplate = false;
        // Looks for the first "$" with a meaning. "$$" is stepped over, a digit from 1 to 9 makes
        // the value a template, and anything else ends the search. A value with "$$" but no
        // numbered argument is therefore no template and keeps both signs.
        for (int i = 0; i < value.size(); ++i) {
            if (value[i] != QChar(u'$'))
                continue;
            if (i + 1 >= value.size())
                break;
            const QChar n = value[i + 1];
            if (n >= QChar(u'1') && n <= QChar(u'9')) {
                isTemplate = true;
                break;
            }
            if (n == QChar(u'$')) {
                ++i;
                continue;
            }
            break;
        }
        const QString rest(cursor, int(end - cursor));
        if (isTemplate) {
            QStringList words;
            // Only the first line of what was typed supplies arguments, and runs of blanks and
            // tabs separate them.
            const QString firstLine = rest.section(QChar(u'\n'), 0, 0).section(QChar(u'\r'), 0, 0);
            for (const QString &x : firstLine.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts))
                words << x;
            QString out;
            // With the value "e $1.txt" and "bar" typed after the alias, "$1" takes words[0] and
            // out becomes "e bar.txt". An argument that was not typed adds nothing, typed words
            // that no "$" names are dropped, and "$$" becomes a single "$".
            for (int i = 0; i < value.size(); ++i) {
                if (value[i] == QChar(u'$') && i + 1 < value.size()) {
                    const QChar n = value[i + 1];
                    if (n >= QChar(u'1') && n <= QChar(u'9')) {
                        const int k = n.unicode() - u'1';
                        if (k < words.size())
                            out += words[k];
                        ++i;
                        continue;
                    }
                    if (n == QChar(u'$')) {
                        out += QChar(u'$');
                        ++i;
                        continue;
                    }
                }
                out += value[i];
            }
            exAliasExpansion = out;
        } else {
            // A value of letters and "!" alone only renames the command, so the typed arguments
            // can stay where they are and cursor keeps pointing into the caller's text.
            int k = 0;
            while (k < value.size() && (isAsciiLetter(value[k]) || value[k] == QChar(u'!')))
                ++k;
            if (k == value.size()) {
                exAliasExpansion.clear();
                name = value;
                aliasWord = value;
                // word is only a view. It must point into aliasWord, which is declared outside
                // this block, because value is gone once the goto leaves it.
                word = aliasWord;
                // The value "w!" is searched as "w" with bang set, while name keeps the "!". The
                // value "!" leaves an empty word that finds no row, and name then tells
                // executeExCommand to run a shell command.
                if (word.endsWith(QChar(u'!'))) {
                    word.chop(1);
                    bang = true;
                }
                goto lookup;
            }
            exAliasExpansion = value;
            // What was typed after a fixed alias is added behind its value, so "grep foo" followed
            // by "bar" searches with both words as its argument.
            if (!rest.isEmpty())
                exAliasExpansion += QChar(u' ') + rest;
        }
        // From here the caller's pointers lead into exAliasExpansion. They hold only until that
        // member is next assigned, which another lookup may do.
        cursor = exAliasExpansion.constData();
        end = cursor + exAliasExpansion.size();
        w = cursor;
        // Here "!" belongs to the word, unlike in a typed line. An expansion "!dir x" gives the
        // word "!dir", which finds no row and is run as a shell command by executeExCommand.
        while (cursor < end && (isAsciiLetter(*cursor) || *cursor == QChar(u'!')))
            ++cursor;
        word = QStringView(w, cursor - w);
        name = word.toString();
        // The size test keeps a lone "!" whole, since taking its only character would leave
        // nothing to recognize.
        if (word.endsWith(QChar(u'!')) && word.size() > 1) {
            word.chop(1);
            bang = true;
        }
        goto lookup;
    }
    name = word.toString();
    if (cursor < end && *cursor == QChar(u'!')) {
        bang = true;
        ++cursor;
    }
lookup:
    if (skipBlanks)
        while (cursor < end && isSpace(*cursor))
            ++cursor;
    // An empty word is a prefix of each name and would pick the table's first row, so it has to be
    // refused before the search.
    if (word.isEmpty() || word.startsWith(QChar(u'!')))
        return nullptr;
    const std::u16string_view key(reinterpret_cast<const char16_t *>(word.data()), size_t(word.size()));
    for (const SExCommandEntry *e = exCommandTable(); e->name; ++e) {
        // The typed word must be a prefix of the name, not the other way round: "del" finds
        // delete, "deletes" finds nothing.
        if (std::u16string_view(e->name).starts_with(key))
            return e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Addresses

// A number at the cursor: "0x" and hexadecimal digits (none: 0) or decimal
// digits; false when neither stands there.
static bool readAddressNumber(const QChar *&cursor, const QChar *end, qint64 &value)
{
    auto digit = [](QChar c, int base) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (base == 16 && u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        if (base == 16 && u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        return -1;
    };
    int base = 10;
    // Both characters must be there before the prefix is taken, so a "0" at the end of the text is
    // read as a decimal zero.
    if (cursor + 1 < end && *cursor == QChar(u'0') && (cursor[1] == QChar(u'x') || cursor[1] == QChar(u'X'))) {
        cursor += 2;
        base = 16;
    } else if (cursor >= end || digit(*cursor, 10) < 0) {
        return false;
    }
    value = 0;
    // The cap of 2 to the 40th keeps a long run of digits from overflowing qint64, yet is larger
    // than any int. Callers can thus compare the value with their highest address and see that it
    // is too large.
    for (int d; cursor < end && (d = digit(*cursor, base)) >= 0; ++cursor)
        value = std::min<qint64>(value * base + d, 1LL << 40);
    return true;
}

// False means that no address stands at the cursor, which has not moved. True with status 1 means
// that one was written but leads to no line. With current 10 and 40 lines, ".+3" gives 13, "$-2"
// gives 38 and "5+2-1" gives 6. The value is not checked against the text here, since a later
// offset may bring it back into range; parseRange does that.
bool CViEngine::parseAddress(int &status, const QChar *&cursor, const QChar *end, qint64 &value, int current,
                             int lineCount)
{
    // The term, then any number of offsets.
    if (!readAddressNumber(cursor, end, value)) {
        const QChar c = cursor < end ? *cursor : QChar();
        // An absent term stands for the current line when a sign, a separator or the end of the
        // text follows. That is how "+2" and ",5" work.
        if (cursor >= end || c == QChar(u'+') || c == QChar(u',') || c == QChar(u'-') || c == QChar(u';')) {
            value = current;
        } else if (c == QChar(u'.')) {
            ++cursor;
            value = current;
        } else if (c == QChar(u'$')) {
            ++cursor;
            value = lineCount;
        } else if (c == QChar(u'\'') || c == QChar(u'`')) {
            ++cursor;
            IViHost *v = m_view ? m_view : targetView();
            if (cursor >= end || !v || !v->viewCore()) {
                status = 1;
                return true;
            }
            value = markLine(cursor->unicode());
            ++cursor;
            // markLine reports a mark it cannot resolve as 0, which would otherwise pass as an
            // address, since parseRange accepts 0.
            if (value <= 0) {
                status = 1;
                return true;
            }
        } else if (c == QChar(u'/') || c == QChar(u'?')) {
            ++cursor;
            QString pattern;
            if (!readDelimited(cursor, end, c, pattern)) {
                if (message.isEmpty())
                    message = QStringLiteral("パターン指定が不正です。");
                status = 1;
                return true;
            }
            bool failed = false;
            int line = current;
            // The search starts at current, which after ";" is the address before it and not the
            // cursor's line.
            findPatternLine(failed, line, pattern, current, c == QChar(u'/'));
            value = line;
            if (failed) {
                status = 1;
                return true;
            }
        } else {
            return false;
        }
    }
    // Its offsets: a sign and a term whose missing value counts 1.
    while (cursor < end && (*cursor == QChar(u'+') || *cursor == QChar(u'-'))) {
        const bool plus = *cursor == QChar(u'+');
        ++cursor;
        // readAddressNumber leaves d alone when it finds no number, so a bare sign counts 1: "5-"
        // is 4 and "++" is two lines down.
        qint64 d = 1;
        if (!readAddressNumber(cursor, end, d)) {
            if (cursor < end && *cursor == QChar(u'.')) {
                ++cursor;
                d = current;
            } else if (cursor < end && *cursor == QChar(u'$')) {
                ++cursor;
                d = lineCount;
            }
        }
        value += plus ? d : -d;
    }
    return true;
}

// Reads addresses separated by "," or ";". False with status 0 means none was there, and first and
// last are then the current line. Status 1 means an address was unusable, and first and last must
// not be used. Two addresses come back in ascending order, so "8,3" is 3 to 8. The addresses are
// held in 64 bits until they have been checked, so a huge number is not cut to a valid line.
bool CViEngine::parseRange(int &status, const QChar *&cursor, const QChar *end, int &first, int &last, int current,
                           int lineCount, int maxAddress)
{
    status = 0;
    first = last = current;
    if (cursor >= end)
        return false;
    // Only the last two addresses count.
    qint64 prev = current, a = current;
    int n = 0, cur = current;
    if (!parseAddress(status, cursor, end, a, cur, lineCount))
        return false;
    n = 1;
    // Each address is checked, including those that later ones push out: in a text of 10 lines
    // "99,1,2" is refused although only 1 and 2 would count. Address 0 passes, and
    // executeExCommand raises it to 1.
    bool bad = a < 0 || a > maxAddress;
    while (status == 0 && cursor < end && (*cursor == QChar(u',') || *cursor == QChar(u';'))) {
        if (*cursor == QChar(u';'))
            cur = int(std::clamp<qint64>(a, 0, maxAddress));
        ++cursor;
        prev = a;
        // An address missing after the separator is the current line, so "3,p" runs from 3 to
        // there.
        a = cur;
        if (!parseAddress(status, cursor, end, a, cur, lineCount))
            a = cur;
        bad = bad || a < 0 || a > maxAddress;
        ++n;
    }
    if (status != 0)
        return true;
    if (bad) {
        status = 1;
        return true;
    }
    if (n == 1) {
        first = last = int(a);
    } else {
        qint64 f = std::min(prev, a), l = std::max(prev, a);
        // maxAddress is lineCount + 1 when the text ends with a newline. In 10 such lines "1,11"
        // names the empty place after the last newline and becomes 1 to 10. A single address 11 is
        // kept, so that the cursor can go there.
        if (l == maxAddress)
            l = lineCount;
        first = int(f);
        last = int(l);
    }
    return true;
}

// Gives the number of characters taken by the range and the blanks after it, so the command word
// can be found without running anything: "1,5 de" gives 4, and a line without a range gives the
// count of its leading blanks. A bad range gives -1 and leaves a message. A pattern address is
// really searched for, and its pattern is recorded.
int CViEngine::parseRangePrefix(const QString &text)
{
    IViHost *v = m_view ? m_view : targetView();
    CViewCore *c = v ? v->viewCore() : nullptr;
    int current = 0, count = 0, maxAddr = 0;
    if (c) {
        current = c->getCursorPos().line;
        count = c->lineMgr->lineCount();
        maxAddr = c->lineMgr->lastLine();
    }
    const QChar *p = text.constData(), *e = p + text.size();
    if (p < e && *p == QChar(u'%')) {
        ++p;
    } else {
        int status = 0, f = 0, l = 0;
        parseRange(status, p, e, f, l, current, count, maxAddr);
        if (status) {
            if (message.isEmpty())
                message = kBadLineRange;
            return -1;
        }
    }
    while (p < e && isSpaceOrTab(*p))
        ++p;
    return int(p - text.constData());
}

// Gives the document line of a mark, or 0, which is no line since lines count from 1. Only the
// lower-case letters and the two selection marks can serve as addresses; other characters give 0
// without a look at the mark table.
int CViEngine::markLine(char16_t ch)
{
    CViewCore *c = core();
    if (!c)
        return 0;
    if (!((ch >= u'a' && ch <= u'z') || ch == u'<' || ch == u'>'))
        return 0;
    const int index = markIndexOfChar(QChar(ch));
    return index < 0 ? 0 : c->engineState()->marks()[index].line;
}

void CViEngine::findPatternLine(bool &failed, int &line, const QString &pattern, int start, bool forward)
{
    // Set to true first, so each early return counts as a failure and only a match has to clear
    // it.
    failed = true;
    // An empty pattern, as in "//", is not recorded, and the search below uses lastSearchText as
    // it stands.
    if (!pattern.isEmpty())
        recordSearchPattern(pattern, true);
    if (lastSearchText.isEmpty()) {
        message = QStringLiteral("検索パターンが指定されていません。");
        return;
    }
    CViewCore *c = core();
    if (!c)
        return;
    const CEngineLines *e = c->engineLines();
    CSearchPattern &pat = programSearchPattern();
    if (!pat.setPattern(lastSearchText, exSearchFlags(lastSearchText))) {
        message = pat.errorText;
        return;
    }
    const int n = e->lineCount();
    int l = start;
    for (int i = 0; i < n; ++i) {
        l = forward ? (l >= n ? 1 : l + 1) : (l <= 1 ? n : l - 1);
        if (l == start)
            break;
        int len = 0;
        const QChar *t = e->getLineText(l, len);
        if (t && pat.find(t, t + len, t)) {
            line = l;
            failed = false;
            return;
        }
    }
    message = QStringLiteral("検索パターンがマッチしませんでした。");
}

quint32 CViEngine::exSearchFlags(const QString &pattern) const
{
    CViewCore *c = core();
    const CEngineLines *e = c ? c->engineLines() : nullptr;
    return quint32(searchFlagsFor(pattern, values, true, 0, false, e && e->newlineCode() == 2)) | 0x10000u;
}

bool CViEngine::readDelimited(const QChar *&cursor, const QChar *end, QChar delimiter, QString &out)
{
    out.clear();
    while (cursor < end && *cursor != delimiter) {
        // A backslash and the character after it are copied together, so an escaped delimiter does
        // not end the text. Reading "a\/b/p" up to "/" gives "a\/b", with the backslash kept for
        // the pattern, and leaves cursor on the p.
        if (*cursor == QChar(u'\\') && cursor + 1 < end)
            out += *cursor++;
        out += *cursor++;
    }
    // Without a closing delimiter the result is false, cursor is at the end, and out holds all
    // that was read.
    if (cursor >= end)
        return false;
    ++cursor;
    return true;
}

bool CViEngine::isTargetEditable(IViHost *view)
{
    return view && view->viewCore() && view->isEditable();
}

// ---------------------------------------------------------------------------
// The dispatcher

void CViEngine::runCommandLine()
{
    // exWrite reads this flag to decide whether a save may go on in the background, which is
    // allowed only for a line that does not come from a map expansion. The outer value is kept
    // because a command may run another command line before it returns.
    const bool outer = runningEnteredLine;
    runningEnteredLine = !inMapExpansion;
    executeExCommand(commandLine.mid(1));
    runningEnteredLine = outer;
}

bool CViEngine::openFoldsInRange(CViewLineMgr *m, int first, int last)
{
    if (!m || !m->isLayoutMode())
        return false;
    // A first line hidden in a fold maps to the line after the fold: the
    // fold's head is the view line before it.
    int n = m->toLayout(STextPos(first, 0)).line;
    if (n > 1 && m->logicalLineOf(n) > first)
        --n;
    bool opened = false;
    // The bounds are read again on each pass because opening a fold adds rows. A fold headed by
    // the last line itself stays closed, since the lines it hides lie after the range.
    for (; n >= 1 && n <= m->lineCount() && m->logicalLineOf(n) < last; ++n)
        if (m->isFoldedAt(n) && m->unfoldAt(n))
            opened = true;
    return opened;
}

void CViEngine::executeExCommand(const QString &text)
{
    const CTargetViewScope target(*this);
    IViHost *v = m_view;
    CViewCore *c = v ? v->viewCore() : nullptr;
    CViewLineMgr *m = c ? c->lineMgr.get() : nullptr;
    const CEngineLines *e = m ? m->engineLines() : nullptr;
    // Taken before a command can move the cursor. It becomes the previous context position once
    // the command has run.
    const SLayoutPos keptCaret = c ? c->getCursorPos() : SLayoutPos(1, 0);

    // A command run while keepUndoGroup is set gets no history entry, and further down it does not
    // take the selection as its range either.
    if (!keepUndoGroup && recordExHistory && gbool(GB::excmdHistory) && !text.isEmpty())
        exHistory.add(text);

    int current = 1, count = 1, maxAddr = 1;
    if (e) {
        // Addresses count document lines, so the cursor's layout line has to be converted. In a
        // wrapped or folded view the two numbers differ.
        current = m->toLogical(keptCaret).line;
        count = e->lineCount();
        // After a final newline there is one more place where the cursor can stand, and maxAddr
        // makes it addressable: 10 lines with a final newline accept address 11.
        maxAddr = count + (e->endsWithNewline() ? 1 : 0);
    } else if (v && !c) {
        // A view of bytes: addresses are offsets, its own command reads them.
        count = maxAddr = std::numeric_limits<int>::max();
    }
    const QChar *p = text.constData(), *end = p + text.size();
    int first = current, last = current;
    bool ranged = false, fromSelection = false;
    if (p < end && *p == QChar(u'%')) {
        ++p;
        first = 1;
        last = std::max(count, 1);
        ranged = true;
    } else {
        int status = 0;
        ranged = parseRange(status, p, end, first, last, current, count, maxAddr);
        if (status) {
            // The address parser may have left a more exact message, such as a pattern without a
            // match. The general text only fills an empty one.
            if (message.isEmpty())
                message = c ? kBadLineRange : kBadAddress;
            // FlagEdited is cleared on each way out of this method, so a new early return has to
            // clear it too.
            flags &= ~quint32(FlagEdited);
            return;
        }
    }
    // Without a typed range the stream selection serves as one. A selection that ends at offset 0
    // of a later line leaves that line out. fromSelection marks that the range was not typed,
    // which matters for commands that take none.
    if (!ranged && !keepUndoGroup && c && c->selectionKind == SelectionStream) {
        const STextPos a = m->toLogical(c->getSelStart()), b = m->toLogical(c->getSelEnd());
        first = a.line;
        last = b.offset == 0 && b.line > a.line ? b.line - 1 : b.line;
        ranged = fromSelection = true;
    }
    // Address 0 is accepted by the parser, but the lines given to commands start at 1.
    first = std::max(first, 1);
    last = std::max(last, 1);
    while (p < end && isSpace(*p))
        ++p;
    SExCommandArgs args;
    args.view = v;
    auto toLayout = [&](int docLine) {
        if (!m || !m->isLayoutMode())
            return docLine;
        return m->toLayout(STextPos(docLine, 0)).line;
    };
    auto fill = [&]() {
        // Derives the view rows from first and last, so it must run again whenever these change or
        // a fold opens. If the last line is 5 and wraps over rows 7 to 9, lastFirstViewLine is 7
        // and lastViewLine is 9. A result of 0 or less from lastSegmentOf falls back to the first
        // of these rows.
        args.firstLine = first;
        args.lastLine = last;
        args.layoutMode = m && m->isLayoutMode();
        args.firstViewLine = toLayout(first);
        args.lastFirstViewLine = toLayout(last);
        if (args.layoutMode) {
            const int l = m->lastSegmentOf(args.lastFirstViewLine);
            args.lastViewLine = l > 0 ? l : args.lastFirstViewLine;
        } else {
            args.lastViewLine = args.lastFirstViewLine;
        }
    };
    fill();
    if (p >= end) {
        // Only an address: the cursor goes to the first non-blank of its last line.
        if (ranged && c) {
            // The moves are made on a copy, and the view's own cursor is set once, after the
            // selection is gone. With a selection and only blanks typed, the selection is the
            // range and the cursor goes to its last line.
            CViewCursor t = *c->cursor;
            t.moveTo(std::min(args.lastFirstViewLine, m->lineCount()), 0);
            t.moveToFirstNonBlank(true);
            t.clampToLastChar();
            v->setPrevContextPos(c->lineMgr->toLogical(keptCaret));
            c->cancelSelection();
            *c->cursor = t;
            v->ensureCursorVisible();
            v->redraw();
        }
        flags &= ~quint32(FlagEdited);
        return;
    }
    // Folds inside the range open before the command runs, so that it sees
    // and changes whole lines.
    auto openFolds = [&]() {
        if (!openFoldsInRange(m, first, last))
            return;
        // The opened folds have shifted the rows. first and last are document lines and still
        // hold, so the rows can be worked out from them again.
        fill();
        v->redraw();
    };
    args.line = text;
    args.ranged = ranged;
    if (*p == QChar(u'!')) {
        openFolds();
        // Shell commands belong to the application: "!!" runs without
        // capturing the output, "!" with it.
        const bool twice = p + 1 < end && p[1] == QChar(u'!');
        // Shell commands are settled before the table is searched, because findExCommand refuses
        // words that begin with "!".
        args.command = twice ? EExCommand::ShellNoCapture : EExCommand::Shell;
        args.name = twice ? QStringLiteral("!!") : QStringLiteral("!");
        args.argBegin = p + (twice ? 2 : 1);
        args.argEnd = end;
        // Without a view (the rc file runs before any window) the
        // application runs it or says why it cannot.
        runRegisteredExCommand(args, v != nullptr);
        commandLine.clear();
        flags &= ~quint32(FlagEdited);
        return;
    }
    QString name;
    bool bang = false;
    // For an alias this may point p and end into exAliasExpansion, so argBegin and argEnd are set
    // only after it. args.line keeps the text as it was given.
    const SExCommandEntry *row = findExCommand(p, end, bang, name, true);
    // A command reached through an alias runs as whoever made the alias.
    std::optional<CReplayScope> asWritten;
    // Declared outside the branch so that the scope lasts until this method returns and covers the
    // command itself. The judge is passed on now, because the next lookup resets exAliasJudge.
    if (exAliasUsed)
        asWritten.emplace(g_aliasStore, exAliasJudge);
    args.bang = bang;
    args.name = name;
    // Renumbering keeps its folds closed.
    if (!row || (std::u16string_view(row->name) != u"renumber" && std::u16string_view(row->name) != u"rrenumber"))
        openFolds();
    if (!row) {
        // For the alias value "!dir /w" and a typed "x", name is "!dir" and p stands at "/w x",
        // which makes the shell line "dir /w x". args points into shellLine, so the call has to be
        // made while that string exists.
        if (name.startsWith(QChar(u'!'))) {
            // An alias that stands for a shell command.
            const QString shellLine = name.mid(1) + QChar(u' ') + QString(p, int(end - p));
            args.command = EExCommand::Shell;
            args.argBegin = shellLine.constData();
            args.argEnd = args.argBegin + shellLine.size();
            runRegisteredExCommand(args, v != nullptr);
        } else {
            message = kBadCommand;
        }
        flags &= ~quint32(FlagEdited);
        return;
    }
    args.command = row->id;
    // Editing commands are refused here for views with a text core, before their handlers run.
    // Without such a core the command goes on to its handler or to the application.
    if ((row->flags & ExEdits) && c && !isTargetEditable(v)) {
        message = kReadOnly;
        flags &= ~quint32(FlagEdited);
        return;
    }
    args.argBegin = p;
    args.argEnd = end;
    // The row's range kind supplies the default when no range was given: delete takes the current
    // line, sort the whole text.
    const quint32 low = row->flags & ExRangeMask;
    if (!ranged) {
        if (low == ExRangeCurrentLine) {
            first = last = current;
            fill();
        } else if (low == ExRangeWholeBuffer) {
            first = 1;
            last = std::max(count, 1);
            fill();
            // For the whole text the rows are set directly, from the first to the last one the
            // view has, with 1 as the least value.
            args.firstViewLine = 1;
            args.lastViewLine = m ? std::max(m->lineCount(), 1) : 1;
        }
    } else if (low == ExRangeNone && !fromSelection) {
        flags &= ~quint32(FlagEdited);
        return;
    }
    // first can lie after last, because parseRange lowers only the last address: in 10 lines with
    // a final newline "11,11" arrives as 11 to 10, and nothing is run.
    if (args.firstLine > args.lastLine) {
        flags &= ~quint32(FlagEdited);
        return;
    }
    if (row->handler)
        row->handler(this, &args);
    else
        runRegisteredExCommand(args);
    if (std::u16string_view(row->name) != u"substitute")
        lastExCommand = text;
    // The command may have switched to another view or closed this one, so v and c are used again
    // only if v is still the target.
    if (c && v == targetView())
        v->setPrevContextPos(c->lineMgr->toLogical(keptCaret));
    flags &= ~quint32(FlagEdited);
}

// ---------------------------------------------------------------------------
// Handlers of the commands that work on lines here

void CViEngine::exShift(CViEngine *vi, SExCommandArgs *a, bool left)
{
    if (!a->view || !a->view->viewCore())
        return;
    // One shift for the command itself and one for each further sign that follows directly: ">>>"
    // leaves ">>" as the argument and shifts 3 times. The first other character ends the count.
    int times = 1;
    for (const QChar *p = a->argBegin; p && p < a->argEnd && *p == (left ? QChar(u'<') : QChar(u'>')); ++p)
        ++times;
    vi->shiftLineRange(a->firstViewLine, a->lastViewLine, left, times);
}

void CViEngine::exShiftLeft(CViEngine *vi, SExCommandArgs *a)
{
    exShift(vi, a, true);
}
void CViEngine::exShiftRight(CViEngine *vi, SExCommandArgs *a)
{
    exShift(vi, a, false);
}

// The register named by the argument (a letter or digit), else the unnamed one.
static char16_t registerArgument(const SExCommandArgs *a)
{
    const QChar *p = a->argBegin;
    while (p && p < a->argEnd && (*p == QChar(u' ') || *p == QChar(u'\t')))
        ++p;
    if (!p || p >= a->argEnd)
        return 0;
    // Only the first character is looked at, so "ab" names register a. The limit of 128 keeps out
    // kana and kanji, which isLetterOrNumber would accept.
    const char16_t ch = p->unicode();
    return ch < 128 && QChar(ch).isLetterOrNumber() ? ch : 0;
}

void CViEngine::exDelete(CViEngine *vi, SExCommandArgs *a)
{
    CViewCore *c = a->view ? a->view->viewCore() : nullptr;
    if (!c)
        return;
    // The register has to be chosen before yankLines fills it. It is reset at the end so that the
    // next command does not use it as well.
    vi->selectRegister(registerArgument(a));
    c->cancelSelection();
    if (c->getCursorPos() != SLayoutPos(a->firstViewLine, 0))  // :g has put it there
        c->setCursorPos(SLayoutPos(a->firstViewLine, 0));
    CEditOps o(a->view, c, vi);
    CEditOps::CUndoStep step(o);
    const int n = a->lastLine - a->firstLine + 1;
    vi->globalLineCount += a->lastViewLine - a->firstViewLine + 1;
    // The lines are yanked before they are deleted, from the cursor set above; afterwards the text
    // would no longer be there to copy.
    vi->yankLines(n, false, true);
    o.deleteLines(n);
    vi->registerName = 0;
}

// A write that failed says why in a box, whole, as the save of the
// document's own file does; the status line keeps the short form, which a
// long name cuts off.
static void tellWriteFailed(CViEngine *vi, IViHost *v, const CEngineEdit *e)
{
    vi->message = saveFailedMessage(e->lastSaveError());
    v->warningBox(wrappableMessage(saveFailedMessage(e->lastSaveError(), QStringLiteral("\r\n"))));
}

// :[range]w[!] [name]. Lines written to another name, a part of the text and
// the refusals are settled here; saving the whole text under the document's
// own name (or through the save dialog when it has none) is the
// application's save, as are the views without a text core.
void CViEngine::exWrite(CViEngine *vi, SExCommandArgs *a)
{
    IViHost *v = a->view;
    CViewCore *c = v ? v->viewCore() : nullptr;
    CViewLineMgr *m = c ? c->lineMgr.get() : nullptr;
    CEngineEdit *e = m ? m->engineEdit() : nullptr;
    if (!e) {
        if (v)
            vi->runRegisteredExCommand(*a, true);
        return;
    }
    if (e->readOnly()) {
        vi->message = QStringLiteral("書き込み禁止です。");
        return;
    }
    // The empty place after a final line end is no line to write.
    int lastView = a->lastViewLine, lastDoc = a->lastLine;
    // Reached when the range ends at the place after the final newline. For "11w" in 10 lines,
    // lastDoc becomes 10 and n is 0, while lastView is kept from falling before the first row.
    if (lastDoc > e->lineCount()) {
        lastDoc = e->lineCount();
        lastView = std::max(a->firstViewLine, m->lastSegmentOf(m->toLayout(STextPos(lastDoc, 0)).line));
    }
    const int n = std::max(0, lastDoc - a->firstLine + 1);
    // Despite its plural name this is one row, the first of the text's last line. whole compares
    // rows, so "1,$w" counts as writing the whole text just as "w" does.
    const int viewLines = m->toLayout(STextPos(e->lineCount(), 0)).line;
    const bool whole = a->firstViewLine <= 1 && m->lastSegmentOf(viewLines) <= lastView;
    const QString own = e->filePath();
    QString path = a->argument().trimmed();
    if (!path.isEmpty()) {
        QString error;
        if (!v->expandCommandMacros(path, error)) {
            vi->message = error;
            return;
        }
        // The name is made absolute and cleaned so that the document's own file, written as
        // "./a.txt", can compare equal to own below.
        path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    }
    // Line ends follow "chgEOLatSave" for the written range, as in a save.
    struct SConvertAtSave {
        // Puts the engine's setting back on each of the many returns that follow.
        CEngineState *engine;
        bool keep;
        ~SConvertAtSave() { engine->setConvertNewlinesAtSave(keep); }
    } convertAtSave{e, e->convertNewlinesAtSave()};
    // The old value was read when convertAtSave was built, so this change has to come after it.
    e->setConvertNewlinesAtSave(vi->gbool(GB::chgEOLatSave));
    if (!path.isEmpty() && path != own) {
        // Another file that already exists is replaced only with "!". A new name needs none, even
        // when only part of the text is written.
        if (QFileInfo::exists(path) && !a->bang) {
            vi->message = QStringLiteral("E1003:ファイルが既に存在しています。w! を使ってください。");
            return;
        }
        // The end is given as the row after the last one, hence the + 1.
        if (!m->saveRange(a->firstViewLine, lastView + 1, path, false)) {
            tellWriteFailed(vi, v, e);
            v->redrawDocumentViews(own);
            return;
        }
        vi->message = QStringLiteral("%1 行保存しました。").arg(n);
        // The second argument is true only when a document without a name was written whole; a
        // part of it, or a copy of a named document, passes false.
        v->writtenToFile(path, own.isEmpty() && whole);
        v->redrawDocumentViews(own);
        return;
    }
    if (own.isEmpty()) {
        // The save dialog.
        if (vi->exApp)
            vi->exApp->saveDocument(v);
        else
            vi->runRegisteredExCommand(*a, true);
        return;
    }
    const QFileInfo info(own);
    // A file that no longer exists passes this test, since there is nothing to overwrite.
    if (info.exists() && !info.isWritable()) {
        vi->message = QStringLiteral("E1004:ファイルは読み込み専用です。上書きできません。");
        return;
    }
    if (whole) {
        const QString saved = QStringLiteral("%1 行保存しました。").arg(n);
        // An entered ":w" lets the window run on while the file is written.
        const EExSaveStart start = vi->exApp && vi->runningEnteredLine ? vi->exApp->saveDocumentInBackground(v, saved)
                                                                       : EExSaveStart::NotTaken;
        // The three outcomes of a background save are dealt with first. NotTaken falls through to
        // a save that finishes before this returns: the application's, or the registered command
        // when there is no application object. If that save fails and has left a message of its
        // own, the message is kept.
        if (start == EExSaveStart::Started)
            vi->message = QStringLiteral("保存しています...");
        else if (start == EExSaveStart::Saved)
            vi->message = saved;
        else if (start == EExSaveStart::Failed)
            vi->message = saveFailedMessage(e->lastSaveError());
        else if (!vi->exApp)
            vi->runRegisteredExCommand(*a, true);
        else if (vi->exApp->saveDocument(v))
            vi->message = QStringLiteral("%1 行保存しました。").arg(n);
        else if (vi->message.isEmpty())
            vi->message = saveFailedMessage(e->lastSaveError());
        return;
    }
    // Only part of the text would replace the document's own file and the other lines would be
    // lost from it, so "!" is required.
    if (!a->bang) {
        vi->message = QStringLiteral("E1001:バッファを部分的に保存する場合は w! を使ってください。");
        return;
    }
    if (!m->saveRange(a->firstViewLine, lastView + 1, own, true)) {
        tellWriteFailed(vi, v, e);
        return;
    }
    e->markUnmodified();
    vi->message = QStringLiteral("%1 行保存しました。").arg(n);
    v->redrawDocumentViews(own);
}

void CViEngine::exYank(CViEngine *vi, SExCommandArgs *a)
{
    CViewCore *c = a->view ? a->view->viewCore() : nullptr;
    if (!c)
        return;
    vi->selectRegister(registerArgument(a));
    // yankLines works from the cursor, so the cursor is moved to the range's first line for the
    // call and then put back. Unlike exDelete, a yank leaves it where it was.
    const SLayoutPos keep = c->getCursorPos();
    c->setCursorPos(SLayoutPos(a->firstViewLine, 0));
    vi->yankLines(a->lastLine - a->firstLine + 1, true, false);
    c->setCursorPos(keep);
    vi->registerName = 0;
}

void CViEngine::exJoin(CViEngine *vi, SExCommandArgs *a)
{
    CViewCore *c = a->view ? a->view->viewCore() : nullptr;
    if (!c)
        return;
    c->cancelSelection();
    c->setCursorPos(SLayoutPos(a->firstViewLine, 0));
    // kJoin is given no view, so m_view is pointed at the command's own view for the call and
    // restored after it.
    IViHost *const saved = vi->m_view;
    vi->m_view = a->view;
    vi->kJoin(std::max(2, a->lastLine - a->firstLine + 1));
    vi->m_view = saved;
}

void CViEngine::exVicmd(CViEngine *vi, SExCommandArgs *a)
{
    // argBegin may point into exAliasExpansion, which a later command lookup can replace while the
    // keys run. The QString built here holds its own copy of them.
    vi->sendKeysAsViCommand(QString(a->argBegin, int(a->argEnd - a->argBegin)));
}
