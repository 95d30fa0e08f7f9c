#pragma once
// CBinView: the binary editor's pane. It paints rows of 16 bytes (address,
// hexadecimal digits, the bytes decoded in one of six text codes) from its
// window-free core (views/binviewcore.h), blinks the caret, turns mouse,
// wheel, keys and command ids into the core's operations and puts bytes on
// the clipboard. What it needs of the application (vi engine, status bar,
// boxes) comes through the IBinViewEnv that makeEnv builds (the application
// installs its own; the default keeps the state locally).

#include "frame/commandtarget.h"
#include "frame/ui/viewbridge.h"
#include "views/binviewcore.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class CScrollBarLink;

class CBinView : public QAbstractScrollArea, public CCommandMapTarget, public ISecondaryView {
    Q_OBJECT
public:
    explicit CBinView(CBinDoc *doc, QWidget *parent = nullptr);
    ~CBinView() override;

    CBinDoc *document() const { return m_doc; }
    CBinViewCore &core() { return *m_core; }
    IBinViewEnv *env() const { return m_env.get(); }
    // The vi engine as the pane reaches it.
    IViewViLink *viLink() const { return m_viLink.get(); }

    // Builds the environment of a new view (the application's vi engine and
    // status bar); null gives the local default.
    static std::function<std::unique_ptr<IBinViewEnv>(CBinView *)> makeEnv;

    // The caret offset (the ex commands' current address).
    quint32 getCaretOffset() const { return m_core->caret.caret; }
    // Shows the caret offset and the byte under it (0 at the end) in the
    // status pane.
    std::function<void(quint32 offset, int byte)> caretPane;
    // The frame's overview column repaints with the view.
    std::function<void()> overviewRedraw;
    // The pane got the focus.
    std::function<void(CBinView *)> focused;
    void redraw();
    // Copies the state (text code, display mode, top row) of another pane.
    void takeStateFrom(const CBinView *other);
    // Clipboard commands.
    void copyBytes();
    void cutBytes();
    void pasteBytes();
    void copyHexText();
    void copyDump();
    // Opens the dialogs (find 242, jump 244) and the Ctrl+L command list.
    void openFindDialog();
    void openJumpDialog();
    void openCommandList();
    // Blink phase from the caret timer.
    void onCaretTimer(bool show);

    // ISecondaryView: the keys the engine hands back are the core's, its
    // searches the byte search.
    ESecondaryViewKind secondaryKind() const override { return ESecondaryViewKind::Binary; }
    QWidget *secondaryWidget() override { return this; }
    QString viewTitle() const override;
    bool viewKey(char16_t ch, int count) override;
    bool viewSearch(const QString &text, bool forward) override;
    void viewMessage(const QString &text) override { m_env->message(text); }
    void viewRedraw() override { redraw(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool event(QEvent *e) override;

private:
    void buildCommands();
    void syncScrollBar();
    void paintRows(class QPainter &p);
    void drawCaret(class QPainter &p);

    QPointer<CBinDoc> m_doc;
    std::unique_ptr<IBinViewEnv> m_env;
    std::unique_ptr<IViewViLink> m_viLink;
    std::unique_ptr<CBinViewCore> m_core;
    QFont m_font;
    QTimer m_caretTimer;
    int m_blinkTicks = 0;
    bool m_syncing = false;
    std::unique_ptr<CScrollBarLink> m_vBarLink;
    QPoint m_lastMouse;
};

class CExCommandRegistry;
// The ex commands of the binary view (the range fill, ":resize", the file
// and window commands), acting on the pane they were typed for; the first
// pane registers them (binviewex.cpp).
void registerBinaryViewExCommands(CExCommandRegistry &registry);
