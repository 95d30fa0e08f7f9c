#pragma once
// The frames of a document, whatever its kind: what the MDI area needs of
// the document when one of its frames is added, where frames are added,
// and the lookups every kind of document makes over its list of frames.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class CZMDIChildWnd;
class QWidget;

// What adding a frame needs of its document.
struct SFrameOwner {
    std::function<std::vector<CZMDIChildWnd *>()> frames;  // the document's frames, oldest first
    std::function<QString()> title;                        // the main frame's caption
    std::function<void()> lastFrameGone;                   // the document goes with its last frame
};

// Where the document manager puts frames: the MDI area of the main frame.
class IFrameHost {
public:
    // A new frame of any kind: kept in list (until it is destroyed), the
    // main frame's caption while it is the current one, the document's end
    // with its last frame, the other frames' window numbers, a sub-window
    // of the MDI area with the focus on its pane.
    virtual void adoptFrame(CZMDIChildWnd *frame, std::vector<QPointer<QObject>> &list, const SFrameOwner &owner) = 0;
    // Brings a document's first frame to the front (null: nothing happens).
    virtual void activateFirstFrame(QWidget *frame) = 0;

protected:
    ~IFrameHost() = default;
};

// 0 while the document has one frame, else 1, 2, … in creation order.
inline int windowNumberAmong(const std::vector<CZMDIChildWnd *> &frames, const CZMDIChildWnd *frame)
{
    if (frames.size() < 2)
        return 0;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i] == frame)
            return int(i) + 1;
    return 0;
}

// The documents of a list that still exist.
template <class Doc> std::vector<Doc *> liveDocuments(const std::vector<QPointer<Doc>> &list)
{
    std::vector<Doc *> out;
    for (const QPointer<Doc> &d : list)
        if (d)
            out.push_back(d);
    return out;
}

// The frames of kind Frame in a list that show doc and are not closing.
template <class Frame, class Doc>
std::vector<Frame *> framesShowing(const std::vector<QPointer<QObject>> &list, const Doc *doc)
{
    std::vector<Frame *> out;
    for (const QPointer<QObject> &o : list)
        if (auto *f = qobject_cast<Frame *>(o.data()); f && f->document() == doc && !f->isClosing)
            out.push_back(f);
    return out;
}

// Frames of one kind as frames of any kind.
template <class Frame> std::vector<CZMDIChildWnd *> childWnds(const std::vector<Frame *> &frames)
{
    return std::vector<CZMDIChildWnd *>(frames.begin(), frames.end());
}
