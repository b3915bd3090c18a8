#pragma once
// Synthesised sounds of the sound list: short tones as 16-bit mono WAV files.
#include <QByteArray>
#include <QString>
#include <vector>

namespace t6res {

// The sounds of one language's sound list, in index order.
std::vector<QByteArray> MakeSounds(const QString& englishLanguageName);

}  // namespace t6res
