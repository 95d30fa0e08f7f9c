#pragma once
// The inline-image cache of an engine: one entry per image line, a line that
// begins "{{", names a picture file and closes the name with "}}" (options
// after a "?": w=, h= with an optional "%", s=; text may follow the closing
// pair). Entries are kept sorted by line; engine/imagelines.h fills and
// finds them.
//
// The picture is loaded lazily, the first time its size or the picture is
// needed, through the loader the widget layer installs (engine/ui/
// imagepicture.h); without one every picture has no size. A picture is read
// only from a regular file of a local document: a document opened from a web
// address shows none, and a name that is a FIFO, a device or a folder gives
// an empty picture at once.

#include <QString>

#include <memory>

class QPainter;

// A loaded picture: its size in pixels (0 x 0 when it could not be read).
// The widget layer derives the holder of the pixels.
struct SImagePicture {
    virtual ~SImagePicture() = default;
    int width = 0;
    int height = 0;
};

// Loads the picture of a full path; never null (an unreadable file gives a
// picture of size 0).
using ImagePictureLoader = std::shared_ptr<SImagePicture> (*)(const QString &path);
void setImagePictureLoader(ImagePictureLoader loader);
ImagePictureLoader imagePictureLoader();

// Option values saturate here (a longer run of digits reads as this).
constexpr int kImageOptionMax = 1000000;
// Display sizes saturate here.
constexpr int kImageDisplayMax = 1000000;

struct SImageEntry {
    int line = 0;
    int width = 0;   // "w" value, 0 when not given
    int height = 0;  // "h" value, 0 when not given
    bool widthIsPercent = false;
    bool heightIsPercent = false;
    bool sFlag = false;
    QString fileName;     // full path of the picture
    bool mayLoad = true;  // false for a document opened from a web address

    // The picture, loaded at the first call (shared by copies of the entry).
    const SImagePicture *picture() const;
    // Display size in pixels from the options and the picture's size; 0
    // when the picture has no size.
    int displayWidth() const;
    int displayHeight() const;
    // Both at once (0 by 0 without a picture).
    void displaySize(int &dw, int &dh) const;
    // Draws the picture into the rectangle at (x, y) of the display size
    // times scale, upwards from y when flipped (a y-up coordinate system).
    // Nothing when the picture has no size. Defined by the widget layer.
    void draw(QPainter *painter, int x, int y, double scale, bool flipped) const;

private:
    mutable std::shared_ptr<SImagePicture> m_picture;
    mutable bool m_loaded = false;
};

// The display size of a picture of W x H under the options (integer
// arithmetic, truncating, saturating at kImageDisplayMax); 0 x 0 when W or
// H is not positive.
void imageDisplaySize(int W, int H, int w, bool wPercent, int h, bool hPercent, int &outW, int &outH);

// Parses one line (its text, newline included or not) into the entry; false
// when the line is no image line. Relative names are resolved against
// `folder` (empty: kept as written).
bool parseImageLineText(const QChar *text, int length, const QString &folder, SImageEntry &entry);
