// Reading and drawing the pictures of inline-image lines.

#include "engine/ui/imagepicture.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<SImagePicture> loadImagePicture(const QString &path)
{
    auto picture = std::make_shared<SQtImagePicture>();
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer returns at once.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return picture;
    struct stat st {};
    // The opened descriptor is examined rather than the path, so the file checked is the very one
    // read, even if the name is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return picture;
    }
    QFile file;
    // Once this open succeeds, QFile owns the descriptor and closes it; the exits up to here have
    // to close it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return picture;
    }
    QImageReader reader(&file);
    // The content decides the format, so a PNG file named .jpg still loads.
    reader.setDecideFormatFromContent(true);
    QImage image;
    if (reader.read(&image) && !image.isNull()) {
        picture->image = std::move(image);
        picture->width = picture->image.width();
        picture->height = picture->image.height();
    }
    return picture;
}

void useQtImagePictures()
{
    setImagePictureLoader(&loadImagePicture);
}

void SImageEntry::draw(QPainter *painter, int x, int y, double scale, bool flipped) const
{
    const auto *p = dynamic_cast<const SQtImagePicture *>(picture());
    // Written as !(scale > 0) so that NaN is turned away along with zero and negative scales.
    if (!painter || !p || p->image.isNull() || !(scale > 0))
        return;
    // The display size is taken before zooming: 200 by 100 at scale 1.5 fills 300 by 150.
    int dw = 0, dh = 0;
    displaySize(dw, dh);
    const double w = dw * scale, h = dh * scale;
    if (w <= 0 || h <= 0)
        return;
    painter->save();
    // The "s" flag asks for a smoothly scaled picture.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, sFlag);
    painter->translate(x, y);
    // Mirrored about y, the picture covers y - h to y instead of y to y + h, which shows it
    // upright on a painter whose y axis points up.
    if (flipped)
        painter->scale(1, -1);
    painter->drawImage(QRectF(0, 0, w, h), p->image);
    painter->restore();
}
