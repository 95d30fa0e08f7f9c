#pragma once
// Pictures of inline-image lines (engine/imagecache.h) read with
// QImageReader and drawn with QPainter.
//
// A picture is read only from a regular file: the file is opened without
// blocking and checked before any byte is read, so a FIFO or a device named
// by a document line never stalls the editor. Decoding stays under
// QImageReader's allocation limit; a picture over it, a missing or
// unreadable file gives an empty picture (size 0).

#include "engine/imagecache.h"

#include <QImage>

struct SQtImagePicture : SImagePicture {
    QImage image;
};

// Reads the picture of a path (see above); never null.
std::shared_ptr<SImagePicture> loadImagePicture(const QString &path);
// Installs loadImagePicture as the engines' picture loader.
void useQtImagePictures();
