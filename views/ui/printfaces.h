#pragma once
// The faces a printed glyph is drawn from, so that the PDF's text layer
// reads it back as its character (views/printfaceset.h).
//
// A CPrintFaces stands for one print font at one size. A character whose
// glyph no other BMP code point of the face names is drawn from the face
// itself; one that shares its glyph (山 with the radical ⼭) from the copy of
// its rank, which maps that glyph to it alone. The copies of a face are made
// once for the process, at the first character that needs one, written to a
// file of the process's temporary folder (removed at exit), and registered
// as application fonts under their own family names while print jobs use
// them (releasePrintFaceCopies), so that no font list offers them. Where a
// copy cannot be made the face itself draws the character, as before.

#include <QFont>
#include <QRawFont>

#include <memory>
#include <vector>

struct SPrintFaceShare;

class CPrintFaces {
public:
    // The faces of a font set by pixel size, on cells `cellWidth` pixels wide
    // (a glyph narrower than its cells gets their advance in its copy).
    CPrintFaces(const QFont &font, double cellWidth);

    const QRawFont &face() const { return m_raw; }
    bool isValid() const { return m_raw.isValid(); }
    // The raw font that draws the UTF-16 unit u (not a surrogate) with the
    // face's own glyph for it.
    const QRawFont &faceFor(char16_t u);

private:
    QFont m_font;
    QRawFont m_raw;
    std::shared_ptr<SPrintFaceShare> m_share;
    std::vector<QRawFont> m_copies;  // by rank, made at first use
    bool m_copiesMade = false;
};

// Takes the copies out of the font database (the print fonts made so far
// keep theirs); the next character that needs a copy registers them again.
// Called when the last print job ends.
void releasePrintFaceCopies();
