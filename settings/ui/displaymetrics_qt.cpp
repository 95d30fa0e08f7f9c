#include "settings/ui/displaymetrics_qt.h"

#include <QColor>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

namespace {

int colorRefOf(const QColor &c)
{
    return int(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

bool haveGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Asks the GUI while a GUI application runs; before one exists (or in a
// program without one) it knows nothing and the settings use their
// stand-ins.
class CQtDisplayMetrics final : public IDisplayMetrics {
public:
    int charWidth(const SFontSpec &font) const override
    {
        return haveGui() ? QFontMetrics(fontOfSpec(font)).horizontalAdvance(QLatin1Char('a')) : 0;
    }
    int windowTextColor() const override
    {
        return haveGui() ? colorRefOf(QGuiApplication::palette().color(QPalette::WindowText)) : -1;
    }
    int windowColor() const override
    {
        return haveGui() ? colorRefOf(QGuiApplication::palette().color(QPalette::Base)) : -1;
    }
};

// Every program that builds fonts from type settings links this file and so
// installs the display's answers before main runs.
const bool g_installed = [] {
    static CQtDisplayMetrics metrics;
    setDisplayMetrics(&metrics);
    return true;
}();

}  // namespace

QFont fontOfSpec(const SFontSpec &spec)
{
    QFont f(spec.family);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setWeight(QFont::Normal);
    if (spec.pixelSize > 0)
        f.setPixelSize(spec.pixelSize);
    return f;
}
