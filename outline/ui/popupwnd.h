#pragma once
// The completion popup: up to ten numbered rows under the caret. It never
// edits: it moves its selection and hands the pick (0) or a typed
// character to its owner, queued as the owner's message would be. While it
// is shown it holds the keyboard, so the text window's input method stays
// closed.

#include "outline/popupmodel.h"
#include "view/scrollpos.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollBar;
class CScrollBarLink;

class CPopupWnd : public QWidget {
    Q_OBJECT
public:
    // The application's one popup, created on first use; null before.
    static CPopupWnd *instance();
    static CPopupWnd *createInstance(QWidget *owner);
    static void destroyInstance();

    explicit CPopupWnd(QWidget *owner = nullptr);
    ~CPopupWnd() override;

    // The window that receives picks, and what it does with them.
    void setOwner(QWidget *owner, std::function<void(char16_t)> pick);
    QWidget *owner() const { return m_owner.data(); }

    // Fills the rows in the font; returns the window size.
    QSize setCandidates(const QStringList &candidates, const QFont &font, int firstRow, int selectedIndex);
    QSize setCandidateText(const QString &text, const QFont &font, int firstRow, int selectedIndex);
    // Narrows the window to at most maxWidth (rows are cut at its edge);
    // returns the window size.
    QSize limitWidth(int maxWidth);
    void showPopup(const QPoint &at);
    void hidePopup();
    bool isShown() const { return m_visible; }

    QString getSelectedText() const { return m_model.selectedText(); }
    int selectedIndex() const { return m_model.selected(); }
    const CPopupModel &model() const { return m_model; }
    void selectNext();
    void selectPrevious();
    void selectFirst();
    void selectLast();
    void scrollUp(int n);
    void scrollDown(int n);
    int lineHeight() const;
    // The scroll position behind the bar: the first row shown.
    const CScrollPos &scrollPos() const { return m_scrollPos; }
    // A scroll code on the bar (as the user's clicks and drags send them):
    // the first row moves and the selection with it.
    void onScroll(int code, int thumb);

    // Hands a pick to the owner (queued).
    void postPick(char16_t ch);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void changed();
    void syncScrollBar();

    CPopupModel m_model;
    QPointer<QWidget> m_owner;
    std::function<void(char16_t)> m_pick;
    QFont m_font;
    QScrollBar *m_scroll = nullptr;
    std::unique_ptr<CScrollBarLink> m_scrollLink;
    CScrollPos m_scrollPos;
    bool m_visible = false;
};
