#pragma once
// The main frame's status bar: pane 0 for messages and the command line,
// then the script state, line and column, macro recording, mode and edit
// protection panes; a one-line edit lies over pane 0 while the command line
// is open and hands everything typed into it to the command-line host.

#include "frame/statusline.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>

#include <vector>

class ICommandLineInput;

// Pane 0: one plain text that paints itself. Its size never follows its
// text, so a new text (the command line changes it on every key) repaints
// this pane alone and never lays the bar out again.
class CMessagePane : public QWidget {
public:
    explicit CMessagePane(QWidget *parent);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString m_text;
    // The text the pane last painted, and the window whose next paint
    // first looks whether the pane's text then differs from it (when
    // m_checkArmed; the pane stays its event filter once it has been).
    QString m_painted;
    QPointer<QWidget> m_checkWindow;
    bool m_checkArmed = false;
};

// An indicator pane: a sunken frame with its text centred, at least as wide
// as its sizing text. It asks for a new layout only when its text needs
// another width, so the line, column and mode indicators changing on a key
// lay nothing out again.
class CIndicatorPane : public QFrame {
public:
    CIndicatorPane(const QString &sizing, QWidget *parent);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    int widthFor(const QString &text) const;
    QString m_sizing;
    QString m_text;
    int m_width = 0;
    mutable int m_sizingWidth = -1;  // the sizing text's width in the pane's font
};

// Indicator ids of the panes, in their order.
namespace ZnPane {
enum : int {
    Message = 0,
    ScriptState = 59155,
    LineColumn = 59152,
    MacroRec = 59156,
    Mode = 59153,
    EditProtect = 59154
};
}

// Whether font sets every pair of printable basic Latin characters (U+0020
// to U+007E) the same with shaping as without it: no ligature, kerning pair
// or contextual form among them. A text of those characters then looks the
// same laid out with QFont::PreferNoShaping, at less cost. The answer for
// the font asked last is kept (the first asking lays out some 9,000
// characters twice).
bool basicLatinSetsPlainly(const QFont &font);

class CSBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CSBEdit(QWidget *parent);
    // The edit's font. Once learnPlainSetting found that the font sets
    // basic Latin the same without shaping, a text of printable basic Latin
    // is laid out without; any other text, and a composition of the input
    // method that is not basic Latin, is shaped.
    void setCommandFont(const QFont &font);
    void learnPlainSetting();
    bool laysOutPlainly() const { return font().styleStrategy() & QFont::PreferNoShaping; }
    // Records text and caret (negative: the end), shows the display form and
    // puts the caret there without reporting a change. While the edit is
    // parked out of sight and has no focus the line edit itself is filled
    // only when it is shown or focused (every typed key of a command line
    // comes here; laying out a line edit nobody sees is most of its cost).
    // In sight without the focus (the keys typed into the view), the line
    // edit is filled once in the event loop's next turn, before the window
    // paints, with the last text recorded: keys that come faster than the
    // window paints lay it out once. Any event the edit receives but those
    // of being moved and shown (a click, its paint) fills it first. With the
    // focus it is filled at once. It is
    // laid out again only when the display form changed; a caret that moved
    // alone is only placed.
    void setTextAndCaret(const QString &text, int caret);
    // The edit is in sight (shown over pane 0): it follows every change,
    // filled as above.
    void setInSight(bool inSight);
    // Fills the line edit with what was recorded last, if it is behind.
    void catchUp();
    // Whether the recorded text shows as display with the caret at the
    // display index caret.
    bool shows(const QString &display, int caret) const { return display == m_display && caret == m_displayCaret; }
    QString commandText() const { return m_text; }
    int caretIndex() const { return m_caret; }
    // The recorded text in caret notation (control characters as ^A, DEL
    // as ^?) and the caret's index in it.
    const QString &displayText() const { return m_display; }
    int displayCaret() const { return m_displayCaret; }
    void setHost(ICommandLineInput *host) { m_host = host; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    bool event(QEvent *e) override;

private:
    void onEdited(const QString &text);
    void record(const QString &text, int caret);
    void useFontFor(const QString &text);
    void catchUpSoon();

    ICommandLineInput *m_host = nullptr;
    bool m_filling = false;
    bool m_inSight = false;
    bool m_behind = false;
    bool m_catchUpPosted = false;
    bool m_basicLatinPlain = false;
    int m_caret = 0;
    int m_displayCaret = 0;
    QFont m_shapedFont;
    QString m_text;
    QString m_display;
};

class CZStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CZStatusBar(QWidget *parent);

    void setHost(ICommandLineInput *host);
    ICommandLineInput *host() const { return m_host; }

    // Pane texts by indicator id.
    void setPaneText(int id, const QString &text);
    QString paneText(int id) const;
    // A text the framework sets for pane 0 (prompts, "Ready").
    void setFrameworkText(const QString &text);
    // A program message for pane 0.
    void setProgramText(const QString &text);
    bool holdsProgramMessage() const { return m_pane0.programMessage(); }

    // Lays the edit over pane 0 (true) or out of sight. Over pane 0 it
    // shows the command line with its caret and takes clicks; the keys
    // stay with the window that has the focus.
    void showEdit(bool show);
    bool editShown() const { return m_editShown; }
    void focusEdit();
    void clearEditText();
    QString getEditText() const { return m_edit->commandText(); }
    void setEditText(const QString &text, int caret) { m_edit->setTextAndCaret(text, caret); }
    int getCaretPos() const { return m_edit->caretIndex(); }
    void getEditSel(int &start, int &end) const;
    void showCommandLine(const QString &display, int caret);
    // Records the command line's text and caret in the edit and shows it
    // in caret notation (showCommandLine with the edit's display form).
    void showCommandLineText(const QString &text, int caret);
    void placeImeWindow();
    CSBEdit *edit() const { return m_edit; }
    int firstShown() const { return m_firstShown; }
    int caretOffset() const { return m_caretOffset; }
    // The indicator panes (not pane 0).
    CIndicatorPane *paneLabel(int id) const;
    CMessagePane *messagePane() const { return m_message; }

Q_SIGNALS:
    void editProtectClicked();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct SPane {
        int id;
        CIndicatorPane *label;
    };
    void layoutEdit();

    std::vector<SPane> m_panes;
    CMessagePane *m_message = nullptr;
    CSBEdit *m_edit = nullptr;
    ICommandLineInput *m_host = nullptr;
    CPane0Text m_pane0;
    bool m_editShown = false;
    int m_firstShown = 0;
    int m_caretOffset = 0;
};
