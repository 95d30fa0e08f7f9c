#pragma once
// A headless vi host for tests and tools: a document and a view core (from
// CViewHarness), the vi engine working on them, and a host that records what
// the engine asks of its window. Text is written and read with '|' at the
// caret, in logical terms.

#include "edit/vicomplete.h"
#include "edit/viengine.h"
#include "engine/historylist.h"
#include "view/viewharness.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CGlobalSettings;
class CTypeSettings;

class CViHarness : public IViHost {
public:
    // The document uses LF line ends; vi is on and in command mode.
    explicit CViHarness(const QString &textWithCaret = QString());
    ~CViHarness() override;

    CViEngine &vi() { return *m_vi; }
    CViewHarness &view() { return *m_view; }
    CViewCore &core() { return m_view->core(); }
    CEditEngine &engine() { return m_view->engine(); }
    CGlobalSettings &settings() { return *m_settings; }
    // The type settings of the document, made on first use.
    CTypeSettings &typeSettings();

    void setText(const QString &textWithCaret);
    QString textWithCaret() const { return m_view->textWithCaret(); }
    QString text() const { return m_view->text(); }
    // Feeds a key string (see CViEngine::sendKeys); true when all were taken.
    bool keys(const QString &k) { return m_vi->sendKeys(k, false); }
    // Undoes (redoes) every step; the number of steps made.
    int undoAll();
    int redoAll();

    // Recorded requests.
    QString status;
    QString commandLineShown;
    QStringList output;
    QStringList messageBoxes;  // every box, warnings included
    QStringList warningBoxes;
    QList<int> commands;
    QStringList exCommands;
    std::vector<EExCommand> exCommandIds;
    QString clipboard;
    int clipboardFormat = ClipboardPlain;
    bool box = false;
    bool editableOverride = true;
    // The outline heading level of a layout line (none when unset).
    std::function<int(int)> headingRule;

    // IViHost
    CViewCore *viewCore() override { return &m_view->core(); }
    CViewCursor *viCursor() override { return m_viCursor.get(); }
    bool isEditable() const override { return editableOverride && IViHost::isEditable(); }
    void showStatus(const QString &text) override { status = text; }
    void showCommandLine(const QString &text) override { commandLineShown = text; }
    void appendOutput(const QString &text) override { output << text; }
    void messageBox(const QString &text) override { messageBoxes << text; }
    void warningBox(const QString &text) override
    {
        messageBoxes << text;
        warningBoxes << text;
    }
    // Completion lists shown; the answer picks (true) and sets list.result.
    QList<SViCompletionList> completions;
    std::function<bool(SViCompletionList &)> completionAnswer;
    bool runCompletionDialog(SViCompletionList &list) override
    {
        const bool ok = completionAnswer && completionAnswer(list);
        completions << list;
        return ok;
    }
    // Answers of the folder, command-ID and directory-alias choosers (unset:
    // cancelled); the alias dialog's presets are recorded.
    std::function<bool(QString &)> folderAnswer;
    std::function<bool(int &)> commandIdAnswer;
    std::function<bool(const QString &, QString &)> dirAliasAnswer;
    QStringList dirAliasPresets;
    bool chooseFolder(QString &folder) override { return folderAnswer && folderAnswer(folder); }
    bool chooseCommandId(int &id) override { return commandIdAnswer && commandIdAnswer(id); }
    bool chooseDirAlias(const QString &namePrefix, QString &folder) override
    {
        dirAliasPresets << namePrefix;
        return dirAliasAnswer && dirAliasAnswer(namePrefix, folder);
    }
    // The symbol candidates on show ("name TAB file TAB address"; empty
    // when closed), the number of times they were closed, and the tags
    // lines jumped to.
    QStringList symbolCandidates;
    int symbolCandidatesClosed = 0;
    QStringList tagLinesJumped;
    void showSymbolCandidates(const std::vector<std::array<QString, 3>> &rows) override
    {
        symbolCandidates.clear();
        for (const auto &r : rows)
            symbolCandidates << r[0] + u'\t' + r[1] + u'\t' + r[2];
    }
    bool closeSymbolCandidates() override
    {
        ++symbolCandidatesClosed;
        const bool open = !symbolCandidates.isEmpty();
        symbolCandidates.clear();
        return open;
    }
    bool jumpToTagLine(const QString &line) override
    {
        tagLinesJumped << line;
        return true;
    }
    QStringList searchPatterns;
    void setSearchPattern(const QString &text, bool) override
    {
        searchPatterns << text;
        findHistory.add(text);
    }
    CHistoryList findHistory{20};
    const CHistoryList *searchHistory() override { return &findHistory; }
    int commandLineCaret = 0;
    int commandLineShows = 0;
    void showCommandLineAt(const QString &text, int caret) override
    {
        commandLineShown = text;
        commandLineCaret = caret;
        ++commandLineShows;
    }
    // The application's open for a global mark (none: nothing opens).
    std::function<IViHost *(const QString &)> openDocument;
    IViHost *openDocumentForMark(const QString &path) override { return openDocument ? openDocument(path) : nullptr; }
    // Paths whose document views were asked to repaint.
    QStringList redrawnDocuments;
    void redrawDocumentViews(const QString &path) override { redrawnDocuments << path; }
    void runCommand(int id) override { commands << id; }
    // The steps of the incremental search shown.
    int searchStepsShown = 0;
    void redrawSearchStep(bool caretMoved, bool showCaret) override
    {
        ++searchStepsShown;
        IViHost::redrawSearchStep(caretMoved, showCaret);
    }
    int headingLevel(int layoutLine) const override
    {
        return headingRule ? headingRule(layoutLine) : IViHost::headingLevel(layoutLine);
    }
    bool boxMode() const override { return box; }
    // Box mode is one flag for the engine and the view, as in the program.
    void setBoxMode(bool on) override
    {
        box = on;
        if (on)
            m_view->startBox();
        else
            m_view->endBox();
    }
    QString currentDirectory() const override { return QStringLiteral("/tmp"); }
    bool getClipboardText(QString &text, int &format) override;
    bool setClipboardText(const QString &text, int format) override;
    // Scripted answers of the replace question (6 yes, 7 no, 2 stop); none
    // left: stop.
    std::vector<int> replaceAnswers;
    int replaceQuestions = 0;
    CTypeSettings *typeSettingsByName(const QString &) override { return &typeSettings(); }
    int askReplace() override
    {
        ++replaceQuestions;
        if (replaceAnswers.empty())
            return 2;
        const int a = replaceAnswers.front();
        replaceAnswers.erase(replaceAnswers.begin());
        return a;
    }
    bool runExCommand(const SExCommandArgs &args) override
    {
        exCommands << args.line;
        exCommandIds.push_back(args.command);
        return true;
    }

private:
    std::unique_ptr<CGlobalSettings> m_settings;
    std::unique_ptr<CViewHarness> m_view;
    std::unique_ptr<CViewCursor> m_viCursor;
    std::unique_ptr<CTypeSettings> m_type;
    std::unique_ptr<CViEngine> m_vi;
};
