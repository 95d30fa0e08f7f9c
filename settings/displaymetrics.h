#pragma once
// What the settings need to know of the display: the width of a font's
// character and the system palette's text and window colours. The settings
// stay free of the GUI modules; the UI installs the real answers
// (settings/ui/displaymetrics_qt.cpp), and without them (headless tools,
// core tests) fixed values stand in.

#include <QString>

#include <cstdint>

// A type's text font as the settings describe it; the UI builds the real
// font from it (a fixed-pitch face of normal weight at this pixel size).
struct SFontSpec {
    QString family;
    int pixelSize = 0;  // 0: the face's default size
};

class IDisplayMetrics {
public:
    virtual ~IDisplayMetrics() = default;
    // Advance of 'a' in the font, in pixels; 0 when unknown.
    virtual int charWidth(const SFontSpec &font) const = 0;
    // The system palette as COLORREF values (0x00BBGGRR); -1 when unknown.
    virtual int windowTextColor() const = 0;
    virtual int windowColor() const = 0;
};

// The installed metrics; null when none is.
IDisplayMetrics *displayMetrics();
void setDisplayMetrics(IDisplayMetrics *metrics);
