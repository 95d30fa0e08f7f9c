// Stored window placements and the start placement.
#include "shell/windowplacement.h"

#include <QSettings>
#include <QtEndian>

#include <algorithm>

// Eleven 32-bit values of 4 bytes each make the 44 bytes, and the first value is that length
// itself. fromBytes reads by the same positions, so the order must change in both or in neither.
QByteArray SWindowPlacement::toBytes() const
{
    const qint32 values[11] = {44,
                               qint32(flags),
                               qint32(showCmd),
                               minPosition.x(),
                               minPosition.y(),
                               maxPosition.x(),
                               maxPosition.y(),
                               left,
                               top,
                               right,
                               bottom};
    QByteArray out(44, '\0');
    for (int i = 0; i < 11; ++i)
        qToLittleEndian<qint32>(values[i], out.data() + 4 * i);
    return out;
}

std::optional<SWindowPlacement> SWindowPlacement::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 44)
        return std::nullopt;
    qint32 v[11];
    for (int i = 0; i < 11; ++i)
        v[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    SWindowPlacement wp;
    wp.flags = quint32(v[1]);
    wp.showCmd = quint32(v[2]);
    wp.minPosition = QPoint(v[3], v[4]);
    wp.maxPosition = QPoint(v[5], v[6]);
    wp.left = v[7];
    wp.top = v[8];
    wp.right = v[9];
    wp.bottom = v[10];
    // An empty or inverted rectangle is no usable placement. A default SWindowPlacement, all zeros
    // here, can therefore be written but reads back as none.
    if (wp.right <= wp.left || wp.bottom <= wp.top)
        return std::nullopt;
    return wp;
}

SStartPlacement computeStartPlacement(const SStartPlacementInput &in)
{
    SStartPlacement out;
    // Both sizes at maximum means a maximised window; position mode, records and defaultPosForced
    // are not looked at then.
    if (in.widthMode == StartMax && in.heightMode == StartMax) {
        out.maximized = true;
        out.showCmd = SW_MAXIMIZED_CMD;
        return out;
    }
    // A mode whose record is missing behaves as "default".
    auto fallback = [&](int mode) {
        if ((mode == StartSave && !in.saved) || (mode == StartLast && !in.last))
            return int(StartDefault);
        return mode;
    };
    int pos = fallback(in.posMode);
    const int width = fallback(in.widthMode);
    const int height = fallback(in.heightMode);
    // Only the position is forced to default; a stored or maximal width and height still apply.
    if (in.defaultPosForced)
        pos = StartDefault;
    // Call this only with StartSave or StartLast after fallback(), which makes sure that the
    // record it dereferences is there.
    auto record = [&](int mode) -> const SWindowPlacement & { return mode == StartSave ? *in.saved : *in.last; };

    QRect r = in.current;
    out.showCmd = SW_NORMAL_CMD;
    if (pos == StartSave || pos == StartLast) {
        const SWindowPlacement &wp = record(pos);
        r.moveTopLeft(wp.normalRect().topLeft());
        // A window is never started minimised.
        out.showCmd = wp.showCmd == SW_MAXIMIZED_CMD ? SW_MAXIMIZED_CMD : SW_NORMAL_CMD;
    }
    if (width == StartSave || width == StartLast) {
        r.setWidth(record(width).normalRect().width());
    } else if (width == StartMax) {
        // setLeft keeps the right edge and so changes the width, which is why setWidth has to
        // follow. From left 100 and width 800 to left 0 and width 1920, setLeft gives 900 and
        // setWidth then 1920; the other way round would end at 2020. The left edge set here also
        // replaces one taken from a record.
        r.setLeft(in.maximal.left());
        r.setWidth(in.maximal.width());
    }
    if (height == StartSave || height == StartLast) {
        r.setHeight(record(height).normalRect().height());
    } else if (height == StartMax) {
        r.setTop(in.maximal.top());
        r.setHeight(in.maximal.height());
    }
    out.applyRect = pos != StartDefault || width != StartDefault || height != StartDefault;
    out.rect = r;
    // A record of a maximised window can set this together with applyRect, so rect is still filled
    // in.
    out.maximized = out.showCmd == SW_MAXIMIZED_CMD;
    return out;
}

// A missing value and a malformed one both give none, which computeStartPlacement treats as the
// default mode.
std::optional<SWindowPlacement> readWindowPlacement(QSettings &key, const QString &name)
{
    const QVariant v = key.value(name);
    if (!v.isValid())
        return std::nullopt;
    return SWindowPlacement::fromBytes(v.toByteArray());
}

void writeWindowPlacement(QSettings &key, const QString &name, const SWindowPlacement &wp)
{
    key.setValue(name, wp.toBytes());
}

QRect fitChildRect(const QRect &child, const QSize &area)
{
    // An area without size has nothing to fit into, so the child is returned unchanged.
    if (area.width() <= 0 || area.height() <= 0)
        return child;
    // The size is cut first so that area minus size is never negative, as std::clamp needs its
    // upper bound at or above 0. A 400 by 300 child at (700, -20) in an 800 by 600 area keeps its
    // size and moves to (400, 0).
    const int w = std::min(child.width(), area.width());
    const int h = std::min(child.height(), area.height());
    const int x = std::clamp(child.x(), 0, area.width() - w);
    const int y = std::clamp(child.y(), 0, area.height() - h);
    return QRect(x, y, w, h);
}
