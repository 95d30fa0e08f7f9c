#pragma once
// A QScrollBar as the bar of a CScrollPos. The bar's own signals are held
// back while the model sets it, so that a caller listening to them sees only
// the user's moves.
//
// With a scroll handler the link also turns what the user does on the bar
// into the model's scroll codes: the arrows are line steps, a click in the
// groove a page step, dragging the thumb (or the wheel over the bar) a thumb
// track with the bar's value, the context menu's top and bottom SB_TOP and
// SB_BOTTOM. The handler is expected to pass the code on to the model's
// onScroll(); whatever position the model ends at is where the bar stays,
// so the bar never runs ahead of the model (page steps of page - 1 units,
// thumb values scaled back).

#include "view/scrollpos.h"

#include <QMetaObject>
#include <QPointer>
#include <QScrollBar>

#include <functional>

class CScrollBarLink : public IScrollBarSink {
public:
    using ScrollHandler = std::function<void(int code, int thumb)>;

    explicit CScrollBarLink(QScrollBar *bar, ScrollHandler onScroll = {});
    ~CScrollBarLink() override;
    CScrollBarLink(const CScrollBarLink &) = delete;
    CScrollBarLink &operator=(const CScrollBarLink &) = delete;

    QScrollBar *scrollBar() const { return m_bar; }

    void setBarRange(int maxValue, int page, bool redraw) override;
    void setBarPos(int value, bool redraw) override;

    // Wheel turns over the bar go to target (the window's own wheel
    // handling, as over its text) instead of moving the bar: over a scaled
    // bar one wheel step would otherwise jump many units.
    void forwardWheelTo(QWidget *target);

    // The scroll code of a slider action, -1 for none.
    static int codeOfAction(int action);

private:
    void onAction(int action);

    QPointer<QScrollBar> m_bar;
    ScrollHandler m_onScroll;
    QMetaObject::Connection m_connection;
};
