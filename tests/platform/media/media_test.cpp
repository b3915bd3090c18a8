/*
 * Checks how picture lists, the pictogram list and sound lists are read from media containers: the
 * files generated into the build tree's bin folder, and hand-built containers written to temporary
 * folders by BuildMediaContainer. A failed load leaves the list or player empty and gives an error
 * naming the file. Pictures are decoded when first asked for and then shared. Sound lists play by
 * index and are reloaded for the new language when the language pack switches. The effect player
 * writes each sound to a private file that clear() removes.
 */
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <gtest/gtest.h>

#include <QSoundEffect>
#include <QTest>

#include "platform/i18n/language_pack.h"
#include "platform/media/effect_sound_player.h"
#include "platform/media/media_container.h"
#include "platform/media/media_files.h"
#include "platform/media/picture_list.h"
#include "platform/media/sound_list.h"
#include "test_support.h"

namespace {

const QString kProgramDir = QStringLiteral(T6_BINARY_DIR "/bin");

// Joins the bin folder of the build tree with a file name.
QString ProgramDirFile(const char* name) { return kProgramDir + "/" + QString::fromLatin1(name); }

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper only returns from the helper; the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The smallest valid WAV file: header and no samples.
QByteArray TinyWave()
{
    QByteArray w("RIFF");
    // These chunks contain zero bytes, so each append passes its length explicitly; a plain C
    // string would stop at the first zero.
    w.append("\x24\x00\x00\x00", 4);
    w.append("WAVEfmt ");
    w.append("\x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00", 20);
    w.append("data");
    w.append("\x00\x00\x00\x00", 4);
    return w;
}

TEST(PictureList, GeneratedFileHoldsEveryIndexThePartsUse)
{
    t6::PictureList list;
    QString error;
    ASSERT_TRUE(list.load(ProgramDirFile(t6::kPictureListFile), &error)) << error.toStdString();
    EXPECT_EQ(list.count(), t6::pic::PictureCount);
    const int used[] = {0,  2,  3,  7,  8,  9,  10, 11, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29,
                        30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 44, 46, 47, 48, 49, 50, 52, 53, 59, 60, 61,
                        62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74};
    for (int i : used) {
        EXPECT_TRUE(list.has(i)) << i;
        EXPECT_GE(list.image(i).width(), 12) << i;
        // Something is drawn: not the empty transparent filler.
        const QImage img = list.image(i).convertToFormat(QImage::Format_ARGB32);
        // Counts pixels with alpha above 128, which must exceed a twentieth of the area. A 20 by
        // 20 picture needs more than 20 of them.
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                opaque += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(opaque, img.width() * img.height() / 20) << i;
    }
    // Index -1 and index PictureCount both lie outside the list and give a null image.
    EXPECT_EQ(list.image(t6::pic::ReportHeader).size(), QSize(445, 92));
    EXPECT_TRUE(list.image(-1).isNull());
    EXPECT_TRUE(list.image(t6::pic::PictureCount).isNull());
}

TEST(PictureList, BodyFigureCoversEveryPainMapPoint)
{
    t6::PictureList list;
    QString error;
    ASSERT_TRUE(list.load(ProgramDirFile(t6::kPictureListFile), &error)) << error.toStdString();
    const QImage body = list.image(t6::pic::BodyFigure);
    // The points reach x 144 and y 320; labels need room beside and below.
    ASSERT_GE(body.width(), 160);
    ASSERT_GE(body.height(), 330);
    // The top-left corner is taken as the background colour.
    const QRgb background = body.pixel(0, 0);
    const int points[19][2] = {{84, 54},  {47, 71},   {123, 71},  {84, 97},   {39, 118},  {130, 118}, {84, 137},
                               {63, 153}, {106, 153}, {25, 163},  {144, 163}, {59, 236},  {112, 236}, {59, 303},
                               {112, 303}, {84, 24},  {84, 153},  {56, 320},  {115, 320}};
    for (int i = 0; i < 19; ++i) {
        const int x = points[i][0], y = points[i][1];
        EXPECT_NE(body.pixel(x, y), background) << "point " << i + 1 << " lies off the figure";
    }
    // Between the legs and beside the arms is background, so the figure has
    // the shape of a person and not of a block.
    EXPECT_EQ(body.pixel(85, 260), background);
    EXPECT_EQ(body.pixel(10, 100), background);
}

TEST(PictureList, PictogramListHasTheFourRows)
{
    t6::PictureList list;
    QString error;
    ASSERT_TRUE(list.load(ProgramDirFile(t6::kPictogramListFile), &error, t6::kPictogramListSignature))
        << error.toStdString();
    EXPECT_EQ(list.count(), t6::pictogram::Count);
    for (int i = 0; i < t6::pictogram::Count; ++i)
        EXPECT_TRUE(list.has(i)) << i;
    // The pictogram list is not a picture list: its signature differs.
    t6::PictureList wrong;
    EXPECT_FALSE(wrong.load(ProgramDirFile(t6::kPictogramListFile), &error));
}

TEST(PictureList, DamagedFilesGiveAClearErrorAndAnEmptyList)
{
    t6test::TempDir dir;
    const QByteArray good = ReadAll(ProgramDirFile(t6::kPictureListFile));
    ASSERT_GT(good.size(), 1000);
    // The first 64 bytes are the header; bytes 8 and 9 are set to 0xff for the "too many entries"
    // case.
    QByteArray manyEntries = good.left(64);
    manyEntries[8] = '\xff';
    manyEntries[9] = '\xff';
    QByteArray pastEnd = t6::BuildMediaContainer(t6::kPictureListSignature, {QByteArray("abc")});
    pastEnd[64] = 10;  // length 10, only 3 bytes follow
    QByteArray hugeLength = t6::BuildMediaContainer(t6::kPictureListSignature, {QByteArray("abc")});
    // Byte 67 set to 0x7f makes the "huge length" case.
    hugeLength[67] = '\x7f';
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"short header", good.left(63)},
        {"wrong signature", t6::BuildMediaContainer("T6WVL01", {})},
        {"too many entries", manyEntries},
        {"truncated", good.left(good.size() / 2)},
        {"length past end", pastEnd},
        {"huge length", hugeLength},
        {"bytes after last entry", good + QByteArray("xx")},
        {"entry not a picture", t6::BuildMediaContainer(t6::kPictureListSignature, {QByteArray(100, 'x')})},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QString::fromLatin1(c.name).replace(' ', '_') + ".pnl");
        WriteAll(path, c.data);
        t6::PictureList list;
        // The good file is loaded first, so a failed load must empty a filled list rather than
        // keep its old pictures.
        ASSERT_TRUE(list.load(ProgramDirFile(t6::kPictureListFile), nullptr));
        QString error;
        EXPECT_FALSE(list.load(path, &error)) << c.name;
        EXPECT_EQ(list.count(), 0) << c.name;
        // The error must name the file and contain "beschädigt"; a missing file instead says
        // "fehlt".
        EXPECT_TRUE(error.contains(QFileInfo(path).fileName())) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8("beschädigt"))) << c.name << ": " << error.toStdString();
    }
    t6::PictureList list;
    QString error;
    EXPECT_FALSE(list.load(dir.file("missing.pnl"), &error));
    EXPECT_TRUE(error.contains("fehlt")) << error.toStdString();
}

TEST(PictureList, EmptyEntryLeavesItsIndexEmpty)
{
    t6test::TempDir dir;
    QByteArray png = ReadAll(ProgramDirFile(t6::kSplashPictureFile));
    // The first entry is empty and the second holds the 500 by 300 splash PNG. Index 0 stays
    // empty, and index 2 is past the end.
    WriteAll(dir.file("two.pnl"), t6::BuildMediaContainer(t6::kPictureListSignature, {QByteArray(), png}));
    t6::PictureList list;
    QString error;
    ASSERT_TRUE(list.load(dir.file("two.pnl"), &error)) << error.toStdString();
    EXPECT_FALSE(list.has(0));
    EXPECT_TRUE(list.has(1));
    EXPECT_EQ(list.image(1).size(), QSize(500, 300));
    EXPECT_TRUE(list.image(0).isNull());
    EXPECT_TRUE(list.image(2).isNull());
}

// A picture is decoded when first asked for and then shared: every later
// call hands out the same image, the PNG file's pixels, and a reload or a
// clear never hands out a picture of the list before.
TEST(PictureList, PicturesAreDecodedOnceAndShared)
{
    t6test::TempDir dir;
    const QByteArray png = ReadAll(ProgramDirFile(t6::kSplashPictureFile));
    QImage red(4, 3, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray redPng;
    {
        // The buffer writes into redPng and is closed at the end of this scope, before redPng is
        // used.
        QBuffer buffer(&redPng);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(red.save(&buffer, "PNG"));
    }
    WriteAll(dir.file("a.pnl"), t6::BuildMediaContainer(t6::kPictureListSignature, {png, redPng}));
    WriteAll(dir.file("b.pnl"), t6::BuildMediaContainer(t6::kPictureListSignature, {redPng}));
    t6::PictureList list;
    QString error;
    ASSERT_TRUE(list.load(dir.file("a.pnl"), &error)) << error.toStdString();
    const QImage first = list.image(0);
    EXPECT_EQ(first, QImage::fromData(png, "PNG"));
    // An equal cacheKey shows that the second call handed out the same shared image, not a new
    // decode.
    EXPECT_EQ(list.image(0).cacheKey(), first.cacheKey());
    EXPECT_EQ(list.image(1).pixel(2, 1), QColor(Qt::red).rgba());

    // Reloading with b.pnl replaces every entry: index 0 becomes the 4 by 3 red picture and index
    // 1 is gone.
    ASSERT_TRUE(list.load(dir.file("b.pnl"), &error)) << error.toStdString();
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.image(0).size(), QSize(4, 3));
    EXPECT_TRUE(list.image(1).isNull());
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.has(0));
    EXPECT_TRUE(list.image(0).isNull());
}

TEST(SoundList, GeneratedListsPlayByIndex)
{
    for (const char* language : {"German", "English"}) {
        t6::FakeSoundPlayer player;
        QString error;
        ASSERT_TRUE(t6::LoadSoundList(player, t6::SoundListPath(kProgramDir, language), &error))
            << error.toStdString();
        ASSERT_EQ(player.count(), t6::snd::Count);
        for (const QByteArray& w : player.waves())
            EXPECT_TRUE(t6::LooksLikeWave(w));
        // TrialStart and RunEnd are recorded as 1 and 5. Indices 6 and -1 lie outside the list and
        // count as ignored, and StartBeeps is stopped as 0.
        player.play(t6::snd::TrialStart);
        player.play(t6::snd::RunEnd);
        player.play(6);
        player.play(-1);
        player.stop(t6::snd::StartBeeps);
        EXPECT_EQ(player.played, (std::vector<int>{1, 5}));
        EXPECT_EQ(player.stopped, (std::vector<int>{0}));
        EXPECT_EQ(player.ignored, 2);
    }
    // The path is the folder, Tremora.wvl and the language as suffix; the trailing slash of "/x/"
    // is not doubled.
    EXPECT_EQ(t6::SoundListPath("/x/", "German"), "/x/Tremora.wvl.German");
}

TEST(SoundList, BadListLeavesThePlayerSilent)
{
    t6test::TempDir dir;
    WriteAll(dir.file("Tremora.wvl.German"),
             t6::BuildMediaContainer(t6::kSoundListSignature, {TinyWave(), QByteArray("RIFF....not a wave file...........................")}));
    t6::FakeSoundPlayer player;
    QString error;
    ASSERT_TRUE(t6::LoadSoundList(player, t6::SoundListPath(kProgramDir, "German"), &error));
    // The player held the good list before; the failed load empties it, and play(1) then records
    // nothing.
    EXPECT_FALSE(t6::LoadSoundList(player, dir.file("Tremora.wvl.German"), &error));
    EXPECT_TRUE(error.contains("WAV")) << error.toStdString();
    EXPECT_EQ(player.count(), 0);
    player.play(1);
    EXPECT_TRUE(player.played.empty());

    // A missing language file fails with an error naming that file.
    EXPECT_FALSE(t6::LoadSoundList(player, dir.file("Tremora.wvl.Klingon"), &error));
    EXPECT_TRUE(error.contains("Tremora.wvl.Klingon")) << error.toStdString();
}

TEST(SoundList, LanguageSwitchLoadsTheNewLanguagesList)
{
    t6test::TempDir dir;
    WriteAll(dir.file("Tremora.wvl.German"),
             t6::BuildMediaContainer(t6::kSoundListSignature, {TinyWave(), TinyWave(), TinyWave()}));
    WriteAll(dir.file("Tremora.wvl.English"), t6::BuildMediaContainer(t6::kSoundListSignature, {TinyWave()}));
    QMap<QString, QString> values;
    t6::LanguagePack pack;
    // The store lambdas capture `values` by reference, so `values` must outlive the pack.
    pack.init({[&](const QString& n) { return values.value(n); }, [&](const QString& n, const QString& v) { values[n] = v; }},
              QStringLiteral(T6_BINARY_DIR "/bin/translations"));
    t6::FakeSoundPlayer player;
    QString error;
    ASSERT_TRUE(t6::LoadSoundList(player, t6::SoundListPath(dir.path(), pack.current().englishName), &error));
    EXPECT_EQ(player.count(), 3);
    QStringList errors;
    // From here on each language switch reloads the player from dir; a failed load reports its
    // error through the callback.
    t6::ReloadSoundsOnLanguageChange(pack, player, dir.path(), [&](const QString& e) { errors << e; });
    pack.switchTo(1);
    EXPECT_EQ(player.count(), 1);
    EXPECT_TRUE(errors.isEmpty());

    QFile::remove(dir.file("Tremora.wvl.German"));
    pack.switchTo(0);
    // The German file was removed, so switching back empties the player and reports one error
    // naming that file.
    EXPECT_EQ(player.count(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Tremora.wvl.German"));
}

TEST(EffectSoundPlayer, PreparesOneEffectPerSound)
{
    t6::EffectSoundPlayer player;
    QString error;
    ASSERT_TRUE(t6::LoadSoundList(player, t6::SoundListPath(kProgramDir, "German"), &error)) << error.toStdString();
    ASSERT_EQ(player.count(), t6::snd::Count);
    // QSoundEffect decodes in a thread of its own; let it finish before the
    // effects go, or Qt's sample cache may be torn down while it still works.
    for (int i = 0; i < player.count(); ++i) {
        if (QSoundEffect* e = player.effect(i))
            QTest::qWaitFor([e] { return e->status() != QSoundEffect::Loading && e->status() != QSoundEffect::Null; }, 5000);
    }
    const QString file = player.effect(1)->source().toLocalFile();
    EXPECT_TRUE(QFileInfo::exists(file));
    // Each effect plays from a local file whose folder gives group and others no read permission;
    // clear() deletes that file.
    EXPECT_EQ(QFileInfo(QFileInfo(file).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // No audio device here: playing must simply not fail.
    player.play(1);
    player.stop(1);
    // Index 99 has no effect: play does nothing and effect() returns nullptr.
    player.play(99);
    EXPECT_EQ(player.effect(99), nullptr);
    player.clear();
    EXPECT_EQ(player.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
}

}  // namespace
