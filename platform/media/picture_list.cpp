#include "picture_list.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/media/media_container.h"

namespace t6 {

bool PictureList::load(const QString& path, QString* error, const char* signature)
{
    clear();
    std::vector<QByteArray> entries;
    if (!ReadMediaContainer(path, signature ? signature : kPictureListSignature, &entries, error))
        return false;
    // Every picture is decoded once here, so that a damaged one is refused
    // with the file rather than showing nothing later; only the PNG files stay.
    for (size_t i = 0; i < entries.size(); ++i) {
        QImage img;
        if (!entries[i].isEmpty() && !img.loadFromData(entries[i], "PNG")) {
            if (error)
                *error = QCoreApplication::translate("MediaFiles", "Die Datei „%1“ ist beschädigt: Bild %2 ist nicht lesbar.")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(i);
            return false;
        }
    }
    files_ = std::move(entries);
    images_.resize(files_.size());
    return true;
}

void PictureList::clear()
{
    files_.clear();
    images_.clear();
}

QImage PictureList::image(int index) const
{
    if (!has(index))
        return QImage();
    QImage& img = images_[static_cast<size_t>(index)];
    if (img.isNull())
        img.loadFromData(files_[static_cast<size_t>(index)], "PNG");
    return img;
}

QPixmap PictureList::pixmap(int index) const
{
    const QImage img = image(index);
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

}  // namespace t6
