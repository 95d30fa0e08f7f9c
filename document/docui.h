#pragma once
// What documents ask of the user: the Yes/No/Cancel question, messages and
// the save dialog, through the installed IDocUi (tests install their own).

#include <QString>

#include <functional>

enum class EDocAnswer { Yes, No, Cancel };

struct SSaveDialogRequest {
    QString title;  // "名前を付けて保存…"
    QString proposedName;
    QString initialDir;
    QString defaultExt;  // appended to a name typed without extension
    int charCode = 1;
    bool bom = false;
    int newlineCode = 0;
    bool overwritePrompt = false;
    // A file of the editor's own format (a project): no text code, line end
    // or backup fields; filter is the dialog's file-type line.
    bool ownFormat = false;
    QString filter;
};
struct SSaveDialogResult {
    bool ok = false;
    QString path;
    int charCode = 1;
    bool bom = false;
    int newlineCode = 0;
    bool changeNewlines = false;
    QString comment;
};

class IDocUi {
public:
    virtual ~IDocUi() = default;
    // A Yes/No/Cancel question.
    virtual EDocAnswer ask(const QString &text) = 0;
    virtual void message(const QString &text) = 0;
    virtual SSaveDialogResult saveDialog(const SSaveDialogRequest &request) = 0;
    virtual void waitCursor(bool on) { (void)on; }
    virtual void setClipboardText(const QString &text) { (void)text; }
    // Opens a file with the desktop's program for it; false on failure (a
    // refusal of the effect gate has been reported already and counts as
    // done).
    virtual bool openExternally(const QString &path)
    {
        (void)path;
        return false;
    }
};
// The installed user interface (a silent default answers Cancel).
IDocUi &docUi();
void setDocUi(IDocUi *ui);
// The question before a modified document closes ("%1 への変更を保存しますか?",
// asked through ask, or the installed user interface without one): true
// when it may close (No, or Yes and save succeeded), false on Cancel or a
// failed save.
bool askSaveChanges(const QString &title, const std::function<bool()> &save,
                    const std::function<EDocAnswer(const QString &)> &ask = {});
