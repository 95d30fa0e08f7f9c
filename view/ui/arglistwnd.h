#pragma once
// The argument-list window: one pale yellow popup for the whole program that
// lists a few lines of help under the text being typed (a function's
// argument lists, a warning). The text view places and shows it and keeps
// the keyboard focus; a left click closes it.

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class CArgListWnd : public QWidget {
public:
    // The program's window, made on first use; null from existing() until then.
    static CArgListWnd *instance();
    static CArgListWnd *existing();

    // Takes the text's lines (split at LF, a CR before it dropped, empty
    // lines left out) sorted and each distinct line once, measured in font;
    // returns the window's size: the widest line (at least 4) + 16 by 4 + the
    // lines' heights + 8.
    QSize setText(const QString &text, const QFont &font);
    const QStringList &shownLines() const { return m_lines; }

    // Hides the window (and so its shadow); the owner no longer shows it.
    void hidePopup();
    // Who shows it now, and what a left click does besides closing it.
    QPointer<QObject> owner;
    std::function<void()> onLeftClick;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    CArgListWnd();
    QStringList m_lines;
};
