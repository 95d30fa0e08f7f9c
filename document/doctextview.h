#pragma once
// IDocTextView: what a document asks of the text views that show it.

class QObject;

// The panes of the frames implement it.
class IDocTextView {
public:
    virtual ~IDocTextView() = default;
    // The active pane of the frame that holds this view (this view when the
    // frame has no other), or null.
    virtual QObject *activePaneOfFrame() const = 0;
    // Whether the view has a comparison partner view beside it.
    virtual bool hasPartnerView() const = 0;
    // The comparison partner lines up its lines with this view's.
    virtual void alignLinkedViews() = 0;
    virtual bool isLayoutedMode() const = 0;
    // The layout lines built again from the text, with force.
    virtual void rebuildLayoutLines() = 0;
    virtual void invalidateOverviewImage() = 0;
    // Only the overview picture's rows of logical lines first … last are
    // drawn again (an edit kept the number of lines).
    virtual void invalidateOverviewLines(int first, int last) = 0;
    // The view's CSV table blocks measured again; their number.
    virtual void rebuildCsvBlocks(bool displayWidth) = 0;
    virtual int csvBlockCount() = 0;
};
