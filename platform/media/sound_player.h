#pragma once
// The sound list: sounds played by index, asynchronously. The program uses
// the QSoundEffect player; tests use FakeSoundPlayer, which records what would
// have been played.
#include <QByteArray>
#include <QString>
#include <vector>

namespace t6 {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Replaces the sounds with these WAV files (index i = entry i). Returns
    // false with a German reason when the player cannot take them; the list
    // is then empty.
    virtual bool setSounds(const std::vector<QByteArray>& waves, QString* error) = 0;
    virtual void clear() = 0;
    virtual int count() const = 0;
    // Starts sound index without waiting for it; an index outside the list
    // plays nothing.
    virtual void play(int index) = 0;
    virtual void stop(int index) = 0;
};

// Checks that bytes look like a RIFF/WAVE file (header and length); the
// player's decoder checks the rest.
bool LooksLikeWave(const QByteArray& bytes);

// Records plays and stops instead of making a sound.
class FakeSoundPlayer : public SoundPlayer {
public:
    bool setSounds(const std::vector<QByteArray>& waves, QString* error) override;
    void clear() override { waves_.clear(); }
    int count() const override { return static_cast<int>(waves_.size()); }
    void play(int index) override;
    void stop(int index) override;

    const std::vector<QByteArray>& waves() const { return waves_; }
    std::vector<int> played;   // valid indices, in order
    std::vector<int> stopped;  // valid indices, in order
    int ignored = 0;           // calls with an index outside the list

private:
    std::vector<QByteArray> waves_;
};

}  // namespace t6
