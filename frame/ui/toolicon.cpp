/*
 * Gives the tool bar its icons, from the theme or drawn as a label on a 24 pixel tile, and draws
 * the program's icon once for each of four sizes rather than scaling one picture.
 */
#include "frame/ui/toolicon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

QIcon toolIcon(const char *themeName, const QString &label)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(themeName));
    return themed.isNull() ? labelIcon(label) : themed;
}

bool iconThemeIsFallbackOnly()
{
    const QString name = QIcon::themeName();
    return name.isEmpty() || name == QLatin1String("hicolor");
}

QIcon labelIcon(const QString &label)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(70, 90, 130));
    p.setBrush(QColor(225, 234, 248));
    // The half-pixel inset centres the one-pixel outline on whole pixels, 1 and 22, so its
    // straight sides stay sharp.
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    QFont f = p.font();
    f.setPixelSize(label.size() > 1 ? 10 : 14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(30, 50, 90));
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, label);
    return QIcon(pm);
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(36, 84, 160));
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont f;
        f.setBold(true);
        // Letter and corners grow with the size: at 48 pixels the letter is 36 high and the corner
        // radius 8.
        f.setPixelSize(size * 3 / 4);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Z"));
        icon.addPixmap(pm);
    }
    return icon;
}
