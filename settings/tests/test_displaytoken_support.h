#pragma once
// Shared helpers of the tokenizer and colouring-state tests: a GUI
// application for fonts, type settings built from rule texts, and a readable
// dump of a line's tokens.

#include "settings/displaytoken.h"
#include "settings/globalsettings.h"
#include "settings/globalsettings_store.h"
#include "settings/typesettings.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tokentest {

inline QGuiApplication *guiApp()
{
    static int argc = 1;
    static char arg0[] = "test_displaytoken";
    static char *argv[] = {arg0, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    return app;
}

inline CGlobalSettings &globals()
{
    static CGlobalSettings *g = new CGlobalSettings();
    return *g;
}

inline QString goldenDir()
{
    return QStringLiteral(ZN_SOURCE_DIR "/settings/tests/golden");
}

// Settings of a built-in type with the keyword files of the fixtures.
inline std::unique_ptr<CTypeSettings> makeType(const QString &name)
{
    guiApp();
    CSettingsStore::instance().setProgramDir(goldenDir());
    auto ts = std::make_unique<CTypeSettings>(name, &globals());
    ts->setBuiltinDefaults();
    return ts;
}

// Every switch that makes the tokenizer look for more: tags, embedded
// sections, numbers, entities, preprocessor conditions, single-quoted
// strings and backslash escapes.
inline void switchOnEveryMark(CTypeSettings &ts)
{
    for (int b : {TB::htmlTag,
                  TB::embededTag,
                  TB::validNumColor,
                  TB::dispHTMLSpcChar,
                  TB::ifCmntoutColor,
                  TB::snglQuoteStr,
                  TB::stringEscBackslash})
        ts.bools[b] = 1;
}

inline const char16_t *u16(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

struct STok {
    QString text;
    EDisplayTokenKind kind;
    uint32_t colour;
    bool bold;
    int columnAfter;
    bool invert;
    bool box;
};

// All tokens of one line (whole line as one range) from a prepared tokenizer.
inline std::vector<STok> tokensOf(CDisplayTokenizer &tk, const QString &line)
{
    std::vector<STok> out;
    const char16_t *first = u16(line);
    const char16_t *last = first + line.size();
    const char16_t *pos = first;
    while (pos < last) {
        const char16_t *before = pos;
        const SDisplayToken &t = tk.nextDisplayToken(first, pos, last, last);
        out.push_back(STok{
            QString::fromUtf16(t.text, t.length), t.kind, t.colour, t.bold != 0, tk.column, t.invert != 0, t.box != 0});
        if (pos <= before)
            break;
    }
    return out;
}

inline QString escaped(const QString &s)
{
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'"')
            out += QStringLiteral("\\\"");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

inline QString colourText(uint32_t colour)
{
    if (colour & 0xFF000000u)
        return QStringLiteral("sys%1").arg(colour & 0xFFFFFF);
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return QStringLiteral("#%1").arg((r << 16) | (g << 8) | b, 6, 16, QLatin1Char('0'));
}

inline QString describe(const std::vector<STok> &tokens)
{
    QString out;
    for (const STok &t : tokens) {
        out += QStringLiteral("  %1").arg(QString::fromLatin1(displayTokenKindName(t.kind)), -10);
        if (t.kind == EDisplayTokenKind::Highlight || t.kind == EDisplayTokenKind::Comment)
            out += colourText(t.colour) + u' ';
        if (t.bold)
            out += QStringLiteral("bold ");
        if (t.invert)
            out += QStringLiteral("invert ");
        if (t.box)
            out += QStringLiteral("box ");
        out += u'"' + escaped(t.text) + u'"';
        out += QStringLiteral(" ->%1\n").arg(t.columnAfter);
    }
    return out;
}

}  // namespace tokentest
