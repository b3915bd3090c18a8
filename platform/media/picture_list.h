#pragma once
// The main window's picture list (and the coordination page's pictogram
// list): pictures by index, read from a media container beside the program.
// The list keeps each picture as its PNG file and decodes it when it is first
// asked for: most pictures (plot backgrounds, templates, report pictures) are
// needed only once their window opens, and decoded they take fourteen times
// the room.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <vector>

#include "platform/media/picture_index.h"

namespace t6 {

class PictureList {
public:
    // Reads the picture list "Tremora.pnl" (or the pictogram list with
    // kPictogramListSignature). Every entry must be a readable PNG picture or
    // empty. On failure the list is left empty, false is returned and *error
    // holds a German text naming the file; nothing crashes on a bad file.
    bool load(const QString& path, QString* error, const char* signature = nullptr);

    int count() const { return static_cast<int>(files_.size()); }
    bool has(int index) const { return index >= 0 && index < count() && !files_[index].isEmpty(); }

    // The picture at index; a null image or pixmap for an index outside the
    // list, so a missing picture shows nothing. pixmap() needs a
    // QGuiApplication.
    QImage image(int index) const;
    QPixmap pixmap(int index) const;

    void clear();

private:
    std::vector<QByteArray> files_;       // PNG files, empty for an empty index
    mutable std::vector<QImage> images_;  // decoded on first use
};

}  // namespace t6
