/*
 * Finds and loads a language's sound list. SoundListPath names the file, LoadSoundList reads the
 * container into a SoundPlayer, and ReloadSoundsOnLanguageChange repeats that load on each
 * languageChanged signal.
 */
#include "sound_list.h"

#include <QDir>

#include "platform/i18n/language_pack.h"
#include "platform/media/media_container.h"

namespace t6 {

QString SoundListPath(const QString& folder, const QString& englishLanguageName)
{
    // Example: folder "/opt/t6" and "English" give "/opt/t6/Tremora.wvl.English".
    return QDir(folder).filePath(QStringLiteral("Tremora.wvl.%1").arg(englishLanguageName));
}

bool LoadSoundList(SoundPlayer& player, const QString& path, QString* error)
{
    // The player is cleared first, so any failure below leaves it silent rather than holding the
    // previous language's sounds.
    player.clear();
    std::vector<QByteArray> waves;
    if (!ReadMediaContainer(path, kSoundListSignature, &waves, error))
        return false;
    return player.setSounds(waves, error);
}

QMetaObject::Connection ReloadSoundsOnLanguageChange(LanguagePack& pack, SoundPlayer& player, const QString& folder,
                                                     std::function<void(const QString&)> onError)
{
    // pack is the context object, so the connection ends when pack is destroyed; player is
    // captured by reference and must outlive the connection.
    return QObject::connect(&pack, &LanguagePack::languageChanged, &pack,
                            [&pack, &player, folder, onError](int) {
                                QString error;
                                if (!LoadSoundList(player, SoundListPath(folder, pack.current().englishName), &error)
                                    && onError)
                                    onError(error);
                            });
}

}  // namespace t6
