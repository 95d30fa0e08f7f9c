#pragma once
// The main frame's stored placements ("SavedWindowPosSize",
// "LastWindowPosSize": a 44-byte placement record) and the start placement
// chosen from the settings startWinPos, startWinWidth and startWinHeight.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QSettings;

enum { SW_NORMAL_CMD = 1, SW_MINIMIZED_CMD = 2, SW_MAXIMIZED_CMD = 3 };

struct SWindowPlacement {
    quint32 flags = 0;
    quint32 showCmd = SW_NORMAL_CMD;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    // Normal position: left, top, right, bottom (right and bottom exclusive).
    int left = 0, top = 0, right = 0, bottom = 0;

    QRect normalRect() const { return QRect(left, top, right - left, bottom - top); }
    void setNormalRect(const QRect &r)
    {
        left = r.left();
        top = r.top();
        right = r.left() + r.width();
        bottom = r.top() + r.height();
    }
    // The 44-byte record: length, flags, showCmd, min x/y, max x/y, normal l/t/r/b (little-endian).
    QByteArray toBytes() const;
    static std::optional<SWindowPlacement> fromBytes(const QByteArray &bytes);
};

// Values of startWinPos (0-2) and of startWinWidth/startWinHeight (0-3).
enum EStartPlace { StartDefault = 0, StartSave = 1, StartLast = 2, StartMax = 3 };

struct SStartPlacementInput {
    int posMode = StartDefault;
    int widthMode = StartDefault;
    int heightMode = StartDefault;
    std::optional<SWindowPlacement> saved;  // "SavedWindowPosSize"
    std::optional<SWindowPlacement> last;   // "LastWindowPosSize"
    bool defaultPosForced = false;          // "-dfltpos"
    QRect current;                          // the window's rectangle as the system placed it
    QRect maximal;                          // the largest rectangle a window may take
};

struct SStartPlacement {
    bool maximized = false;  // show maximised and nothing else
    bool applyRect = false;  // move the window to rect before showing
    QRect rect;
    int showCmd = SW_NORMAL_CMD;
};

SStartPlacement computeStartPlacement(const SStartPlacementInput &in);

// A child window's rectangle moved into the client area (0, 0, area), and
// shrunk where it is larger, so that its frame and buttons show whole.
QRect fitChildRect(const QRect &child, const QSize &area);

// Reading and writing a placement value at the top of the store's key.
std::optional<SWindowPlacement> readWindowPlacement(QSettings &key, const QString &name);
void writeWindowPlacement(QSettings &key, const QString &name, const SWindowPlacement &wp);
