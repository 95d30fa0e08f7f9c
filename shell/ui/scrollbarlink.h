#pragma once
// A QScrollBar as the bar of a CScrollPos. The bar's own signals are held
// back while the model sets it, so that a caller listening to them sees only
// the user's moves.

#include "shell/scrollpos.h"

#include <QPointer>
#include <QScrollBar>

class CScrollBarLink : public IScrollBarSink {
public:
    explicit CScrollBarLink(QScrollBar *bar) : m_bar(bar) {}
    QScrollBar *scrollBar() const { return m_bar; }

    void setBarRange(int maxValue, int page, bool redraw) override;
    void setBarPos(int value, bool redraw) override;

private:
    QPointer<QScrollBar> m_bar;
};
