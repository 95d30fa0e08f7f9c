#pragma once
// Word completion in a text window: the window's side of the completion
// core (its text, caret, edits, vi engine and the application's popup) and
// the completion commands of the window.

#include "outline/completion.h"

#include <QPointer>

#include <atomic>
#include <functional>

#include <memory>

class CCommandMap;
class ITextViewHost;
class CZnView;
struct SLayoutPos;

// What the completion asks of the application: the calculator of the
// expression completion and opening the abbreviation file.
class IViewCompletionApp {
public:
    // The value of a pure calculation (isPureCalculation) by the script
    // engine; digit groups with commas ("1,000") when allowDigitCommas.
    virtual bool evaluateCalculation(const QString &expression, bool allowDigitCommas, QString &result) = 0;
    // Opens a file as a document of the application.
    virtual void openDocument(const QString &path) = 0;

protected:
    ~IViewCompletionApp() = default;
};

class CViewCompletion : public ICompletionView {
public:
    // app: the application's side (null: no calculation, no file opened).
    CViewCompletion(ITextViewHost *host, IViewCompletionApp *app);
    ~CViewCompletion() override;

    CCompletion &completion() { return m_completion; }
    // The completion commands in the view's command map.
    void bindCommands(CCommandMap &map);
    // Closes the application's popup when it is open for this window.
    bool closePopupOfView();

    // ICompletionView
    CEditEngine *engine() override;
    const CTypeSettings *typeSettings() override;
    const CGlobalValues *globals() override;
    QString documentPath() override;
    STextPos caret() override;
    void setCaret(const STextPos &pos) override;
    void replaceRange(const STextPos &from, const STextPos &to, const QString &text) override;
    void insertString(const QString &text, bool caretAfter) override;
    void beginUndoGroup() override;
    void endUndoGroup() override;
    int viMode() override;
    void processKey(char16_t ch) override;
    void appendInsertedText(const QString &text) override;
    void completeCommandLine() override;
    bool popupVisible() override;
    void popupSelectPrevious() override;
    void popupSelectNext() override;
    void showPopup(const STextPos &at, const QStringList &candidates, int index) override;
    void closePopup() override;
    QString popupSelectedText() override;
    int popupSelectedIndex() override;
    void triggerInputHelp(char16_t ch, const STextPos &pos) override;
    bool evaluateExpression(const QString &expression, QString &result) override;
    void showMessage(const QString &text) override;
    bool findUnclosedTag(const STextPos &pos, QString &name) override;
    void textChanged() override;
    bool streamSelection(STextPos &from, STextPos &to) override;
    void sendViKeys(const QString &keys) override;

    // Help while typing: ch is about to be inserted at pos (typed) or stands
    // there (dynamic help, the completion's analysis). Shows the function
    // arguments after '(', the CSS property after ':' or '-', the tag after
    // a blank, starts the member-operator check on "." and "->" in C++,
    // and closes the help when its closing character is typed.
    void inputHelp(char16_t ch, const STextPos &pos, bool typed);
    // The dynamic help command: the help of the character before the caret.
    void dynamicHelp();
    // The member-operator check on a worker thread over copies of the text
    // and of the tags data; before is the position just before the operator.
    // A request while one runs is dropped.
    void startMemberLookup(const STextPos &before, bool isArrow);
    bool memberLookupBusy() const { return m_lookupBusy->load(); }
    // The character whose typing closes the help window (one for all views).
    static char16_t closeCharacter() { return s_closeChar; }

    // Opens the type's abbreviation file, asking for its name first when
    // none is set.
    void editAbbreviationFile();
    // Runs the file-name dialog (tests answer it).
    static inline std::function<bool(class CAbbrevFileDlg &)> abbrevFileDialogHook;

private:
    static bool abbrevFileDialog(CAbbrevFileDlg &dlg);
    // The tags files of the setting, relative ones beside the document.
    QStringList tagsFilesOfView();
    CZnView *view() const;
    SLayoutPos toLayout(const STextPos &pos) const;

    ITextViewHost *m_host;
    IViewCompletionApp *m_app;
    CCompletion m_completion;
    // Shared with the worker, which may outlive the window.
    std::shared_ptr<std::atomic<bool>> m_lookupBusy = std::make_shared<std::atomic<bool>>(false);
    static inline char16_t s_closeChar = 0;
};

// The calculator takes pure arithmetic only: numbers, operators,
// parentheses and the functions of Math; anything that could reach the
// editor, files or programs is refused.
bool isPureCalculation(const QString &expression);
