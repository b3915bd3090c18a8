/*
 * Plays a list of sounds given as WAV bytes. setSounds writes each sound to a file in a fresh
 * temporary folder and makes a QSoundEffect for it, and play and stop reach an effect by its index
 * in the list. Calling setSounds again, or destroying the player, first drops the old effects and
 * the old folder.
 */
#include "effect_sound_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace t6 {

EffectSoundPlayer::EffectSoundPlayer() = default;
EffectSoundPlayer::~EffectSoundPlayer() { clear(); }

void EffectSoundPlayer::clear()
{
    // Effects are dropped before the folder, which QTemporaryDir deletes along with its files when
    // reset, so no effect is left on a deleted file.
    effects_.clear();
    dir_.reset();
}

bool EffectSoundPlayer::setSounds(const std::vector<QByteArray>& waves, QString* error)
{
    clear();
    // Every sound is checked before anything is written. An empty entry is allowed and keeps its
    // index as a null slot.
    for (size_t i = 0; i < waves.size(); ++i) {
        if (!waves[i].isEmpty() && !LooksLikeWave(waves[i])) {
            if (error)
                *error = QCoreApplication::translate("MediaFiles", "Klang %1 der Klangliste ist keine WAV-Datei.").arg(i);
            return false;
        }
    }
    // QTemporaryDir creates the folder with mode 0700.
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tremora6-sounds-XXXXXX"));
    if (!dir_->isValid()) {
        dir_.reset();
        if (error)
            *error = QCoreApplication::translate("MediaFiles", "Die Klänge können nicht vorbereitet werden: %1")
                         .arg(QDir::toNativeSeparators(QDir::tempPath()));
        return false;
    }
    for (size_t i = 0; i < waves.size(); ++i) {
        if (waves[i].isEmpty()) {
            effects_.push_back(nullptr);
            continue;
        }
        const QString path = dir_->filePath(QStringLiteral("sound%1.wav").arg(i));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(waves[i]) != waves[i].size() || !f.flush()) {
            // A failed write discards the sounds already prepared, so the player is left with
            // none.
            clear();
            if (error)
                *error = QCoreApplication::translate("MediaFiles", "Die Klänge können nicht vorbereitet werden: %1")
                             .arg(QDir::toNativeSeparators(path));
            return false;
        }
        f.close();
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(path));
        effects_.push_back(std::move(effect));
    }
    return true;
}

QSoundEffect* EffectSoundPlayer::effect(int index) const
{
    // An index out of range or an empty slot gives nullptr, so play and stop do nothing for it.
    if (index < 0 || index >= count())
        return nullptr;
    return effects_[static_cast<size_t>(index)].get();
}

void EffectSoundPlayer::play(int index)
{
    if (QSoundEffect* e = effect(index))
        e->play();
}

void EffectSoundPlayer::stop(int index)
{
    if (QSoundEffect* e = effect(index))
        e->stop();
}

}  // namespace t6
