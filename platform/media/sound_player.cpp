/*
 * Checks sound data and implements the recording test player. LooksLikeWave inspects the RIFF
 * header, CheckWaves applies it to each non-empty entry, and FakeSoundPlayer keeps the accepted
 * list and logs plays and stops against it.
 */
#include "sound_player.h"

#include <QCoreApplication>
#include <QtEndian>

namespace t6 {

bool LooksLikeWave(const QByteArray& bytes)
{
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    const quint32 riffSize = qFromLittleEndian<quint32>(bytes.constData() + 4);
    // The RIFF size at offset 4 counts the bytes after the first eight, so a 44-byte file passes
    // when that size is at most 36.
    return riffSize + 8 <= static_cast<quint32>(bytes.size());
}

namespace {
bool CheckWaves(const std::vector<QByteArray>& waves, QString* error)
{
    for (size_t i = 0; i < waves.size(); ++i) {
        // Empty entries pass and keep their index, matching an empty container entry.
        if (!waves[i].isEmpty() && !LooksLikeWave(waves[i])) {
            if (error)
                *error = QCoreApplication::translate("MediaFiles", "Klang %1 der Klangliste ist keine WAV-Datei.").arg(i);
            return false;
        }
    }
    return true;
}
}  // namespace

bool FakeSoundPlayer::setSounds(const std::vector<QByteArray>& waves, QString* error)
{
    // The list is cleared first, so a refused list leaves the player empty.
    waves_.clear();
    if (!CheckWaves(waves, error))
        return false;
    waves_ = waves;
    return true;
}

void FakeSoundPlayer::play(int index)
{
    // Only the counter records a call with an index outside the list, so tests can tell wrong
    // indices apart from real plays.
    if (index < 0 || index >= count())
        ++ignored;
    else
        played.push_back(index);
}

void FakeSoundPlayer::stop(int index)
{
    if (index < 0 || index >= count())
        ++ignored;
    else
        stopped.push_back(index);
}

}  // namespace t6
