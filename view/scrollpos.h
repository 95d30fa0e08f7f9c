#pragma once
// The position model behind a scroll bar: the first visible unit (line or
// column) of a window showing count units, page of them at a time.
//
// Bars take positions up to 32000 only, so a larger count is scaled: the bar
// gets 0 .. (int)(scale * (count - 1)) with scale = 32000 / count, and its
// thumb is turned back into a unit by dividing by the scale. The model
// clamps the position to 0 .. maxPos() at every change, so neither a large
// thumb value nor a shrinking count leaves it outside.
//
// The bar itself is reached through IScrollBarSink (the widget side
// implements it; tests record the calls). Without a bar the model still
// keeps the position.

#include <algorithm>

class IScrollBarSink {
public:
    virtual ~IScrollBarSink() = default;
    // The bar's range becomes 0 .. maxValue with the given page.
    virtual void setBarRange(int maxValue, int page, bool redraw) = 0;
    virtual void setBarPos(int value, bool redraw) = 0;
};

class CScrollPos {
public:
    // Scroll codes of onScroll(); 14 and 15 are the view commands' quarter
    // page steps, never sent by a bar.
    enum Code {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_TOP = 6,
        SB_BOTTOM = 7,
        SB_ENDSCROLL = 8,
        kQuarterPageUp = 14,
        kQuarterPageDown = 15,
    };
    static constexpr int kBarLimit = 32000;

    explicit CScrollPos(IScrollBarSink *bar = nullptr) : m_bar(bar) {}

    void setBar(IScrollBarSink *bar) { m_bar = bar; }
    IScrollBarSink *bar() const { return m_bar; }

    // Stores count and page, gives the bar its (scaled) range and page, and
    // pulls the position back to the new largest one when it lies beyond it,
    // except while a child frame is being activated (the frame's size is in
    // flux then and the old position must survive). Returns maxPos().
    int setRange(int count, int page, bool redraw = true);
    // Position p clamped to 0 .. maxPos(); the bar follows.
    void setPos(int p);
    // Applies a scroll code; thumb is the bar's value for SB_THUMBTRACK.
    // SB_THUMBPOSITION, SB_ENDSCROLL and unknown codes change nothing and
    // leave the bar alone. Returns whether the code was applied.
    bool onScroll(int code, int thumb = 0);

    int maxPos() const { return std::max(0, m_count - m_page); }
    int pos() const { return m_pos; }
    int count() const { return m_count; }
    int page() const { return m_page; }
    double scale() const { return m_scale; }
    int lineStep() const { return m_lineStep; }
    void setLineStep(int step) { m_lineStep = std::max(1, step); }

    // The application raises this while the main frame activates a child
    // frame; setRange() then keeps positions beyond a shrunken range.
    static bool childFrameActivating();
    class ChildFrameActivation {
    public:
        ChildFrameActivation();
        ~ChildFrameActivation();
        ChildFrameActivation(const ChildFrameActivation &) = delete;
        ChildFrameActivation &operator=(const ChildFrameActivation &) = delete;

    private:
        bool m_was;
    };

private:
    void moveTo(int p);
    // A page less one unit; a page of one unit still steps one.
    int pageStep() const { return m_page == 1 ? 1 : m_page - 1; }

    IScrollBarSink *m_bar = nullptr;
    int m_pos = 0;
    int m_count = 0;
    int m_page = 0;
    int m_lineStep = 1;
    double m_scale = 1.0;
};
