#include "picture_list.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/media/media_container.h"

namespace t6 {

bool PictureList::load(const QString& path, QString* error, const char* signature)
{
    images_.clear();
    std::vector<QByteArray> entries;
    if (!ReadMediaContainer(path, signature ? signature : kPictureListSignature, &entries, error))
        return false;
    std::vector<QImage> images;
    images.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        QImage img;
        if (!entries[i].isEmpty() && !img.loadFromData(entries[i], "PNG")) {
            if (error)
                *error = QCoreApplication::translate("MediaFiles", "Die Datei „%1“ ist beschädigt: Bild %2 ist nicht lesbar.")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(i);
            return false;
        }
        images.push_back(std::move(img));
    }
    images_ = std::move(images);
    return true;
}

QImage PictureList::image(int index) const
{
    if (index < 0 || index >= count())
        return QImage();
    return images_[static_cast<size_t>(index)];
}

QPixmap PictureList::pixmap(int index) const
{
    const QImage img = image(index);
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

}  // namespace t6
