// Writes the media files that lie beside the program: the picture list
// "Tremora.pnl", the pictogram list "Tremora.iml", the sound lists
// "Tremora.wvl.<language>" and the splash picture. Run at build time:
//   t6_mkresources <output folder> [--png <folder for single PNGs to look at>]
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>

#include "platform/media/media_container.h"
#include "platform/media/media_files.h"
#include "pictures.h"
#include "sounds.h"

namespace {

// Encodes the image as PNG in memory; the bytes become one container entry or a whole file.
QByteArray Png(const QImage& img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed run
    // leaves any earlier file in place.
    QSaveFile f(path);
    // A short write also counts as a failure, as does a failed open or commit.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        std::fprintf(stderr, "t6_mkresources: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool WritePictureContainer(const QString& path, const char* signature, const std::vector<QImage>& images,
                           const QString& pngDir, const QString& prefix)
{
    std::vector<QByteArray> entries;
    // Entries keep the order of the vector, so an image's index in the list is its index in the
    // container.
    for (size_t i = 0; i < images.size(); ++i) {
        entries.push_back(Png(images[i]));
        if (!pngDir.isEmpty())
            images[i].save(QDir(pngDir).filePath(QStringLiteral("%1%2.png").arg(prefix).arg(i, 2, 10, QLatin1Char('0'))));
    }
    return WriteFile(path, t6::BuildMediaContainer(signature, entries));
}

// A contact sheet of all pictures with their indices, and the body figure
// with the pain-map points on it, for a developer to look at.
void WriteSheets(const std::vector<QImage>& images, const QString& pngDir)
{
    // A grid of 8 columns of 130-pixel cells, with the row count rounded up: 58 pictures give (58
    // + 7) / 8 = 8 rows.
    const int cell = 130, cols = 8;
    const int rows = (static_cast<int>(images.size()) + cols - 1) / cols;
    QImage sheet(cols * cell, rows * cell, QImage::Format_RGB32);
    sheet.fill(QColor(236, 239, 240));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < images.size(); ++i) {
        const QRect r((i % cols) * cell, (i / cols) * cell, cell, cell);
        const QImage& img = images[i];
        // Each picture is fitted into 120 x 106 keeping its aspect ratio and is never enlarged;
        // expandedTo keeps the target at least 1 x 1 for an empty image.
        const QSize s = img.size().boundedTo(QSize(cell - 10, cell - 24)).expandedTo(QSize(1, 1));
        const QSize fit = img.size().scaled(s, Qt::KeepAspectRatio);
        p.drawImage(QRect(r.x() + (cell - fit.width()) / 2, r.y() + 4, fit.width(), fit.height()), img);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(0, 0, 0, -4), Qt::AlignBottom | Qt::AlignHCenter,
                   QStringLiteral("%1 (%2x%3)").arg(i).arg(img.width()).arg(img.height()));
    }
    p.end();
    sheet.save(QDir(pngDir).filePath(QStringLiteral("sheet.png")));

    // Index 39 is read as the body figure only when the list is long enough to contain it.
    if (images.size() > 39) {
        // These are the same coordinates as the body-map points listed above BodyFigure in
        // pictures.cpp, so the marks show whether the points fall on the figure.
        static const int pts[19][2] = {{84, 54},  {47, 71},   {123, 71},  {84, 97},   {39, 118},  {130, 118}, {84, 137},
                                       {63, 153}, {106, 153}, {25, 163},  {144, 163}, {59, 236},  {112, 236}, {59, 303},
                                       {112, 303}, {84, 24},  {84, 153},  {56, 320},  {115, 320}};
        QImage body = images[39].convertToFormat(QImage::Format_RGB32);
        QPainter q(&body);
        q.setPen(Qt::black);
        for (const auto& pt : pts) {
            q.drawRect(pt[0] - 6, pt[1] - 6, 12, 12);
            q.fillRect(pt[0] - 3, pt[1] - 3, 7, 7, QColor(0, 255, 0));
        }
        q.end();
        // Saved at twice the size so the marks are easier to see.
        body.scaled(body.size() * 2).save(QDir(pngDir).filePath(QStringLiteral("body_points.png")));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Chooses the offscreen platform unless one is already set, so the tool runs without a
    // display; QGuiApplication is still needed for painting text with fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: t6_mkresources <output folder> [--png <folder>]\n");
        return 2;
    }
    const QDir out(args[1]);
    QString pngDir;
    const int pngArg = args.indexOf(QStringLiteral("--png"));
    // --png takes effect only when an argument follows it; pngArg > 0 excludes the program name.
    if (pngArg > 0 && pngArg + 1 < args.size()) {
        pngDir = args[pngArg + 1];
        QDir().mkpath(pngDir);
    }
    // If the output folder cannot be made, the tool returns 1 before writing anything.
    if (!QDir().mkpath(out.path()))
        return 1;

    const std::vector<QImage> pictures = t6res::MakePictureList();
    // Each later write is combined as "&& ok" after the call, so every file is still attempted
    // after an earlier failure, and the exit code is 1 if any write failed.
    bool ok = WritePictureContainer(out.filePath(QString::fromLatin1(t6::kPictureListFile)), t6::kPictureListSignature,
                                    pictures, pngDir, QStringLiteral("pnl_"));
    if (!pngDir.isEmpty())
        WriteSheets(pictures, pngDir);
    ok = WritePictureContainer(out.filePath(QString::fromLatin1(t6::kPictogramListFile)), t6::kPictogramListSignature,
                               t6res::MakePictogramList(), pngDir, QStringLiteral("iml_"))
         && ok;
    ok = WriteFile(out.filePath(QString::fromLatin1(t6::kSplashPictureFile)), Png(t6res::MakeSplashPicture())) && ok;
    // One sound list per language of the language pack, named by its English name.
    for (const char* language : {"German", "English"}) {
        const QString name = QString::fromLatin1(language);
        ok = WriteFile(out.filePath(QStringLiteral("Tremora.wvl.") + name),
                       t6::BuildMediaContainer(t6::kSoundListSignature, t6res::MakeSounds(name)))
             && ok;
    }
    return ok ? 0 : 1;
}
