#pragma once
// The sound list over QSoundEffect. QSoundEffect plays from files only, so
// the sounds are written to a temporary folder private to the user while the
// player holds them. Without an audio device the effects report Ready and
// play nothing.
#include <QTemporaryDir>
#include <memory>

#include "platform/media/sound_player.h"

class QSoundEffect;

namespace t6 {

class EffectSoundPlayer : public SoundPlayer {
public:
    EffectSoundPlayer();
    ~EffectSoundPlayer() override;

    bool setSounds(const std::vector<QByteArray>& waves, QString* error) override;
    void clear() override;
    int count() const override { return static_cast<int>(effects_.size()); }
    void play(int index) override;
    void stop(int index) override;

    // The effect at index (null for an empty entry or an index outside the list).
    QSoundEffect* effect(int index) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::vector<std::unique_ptr<QSoundEffect>> effects_;
};

}  // namespace t6
