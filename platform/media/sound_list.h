#pragma once
// Loading the per-language sound list "Tremora.wvl.<English language name>"
// beside the program into a SoundPlayer, again after every language switch.
#include <QMetaObject>
#include <QString>
#include <functional>

#include "platform/media/sound_player.h"

namespace t6 {

class LanguagePack;

// folder + "Tremora.wvl.<englishName>".
QString SoundListPath(const QString& folder, const QString& englishLanguageName);

// Empties the player and loads the sound list file into it. On failure the
// player stays empty (plays nothing) and *error holds a German text.
bool LoadSoundList(SoundPlayer& player, const QString& path, QString* error);

// After every language switch of pack, loads the new language's sound list
// from folder into player; a failure is handed to onError (may be empty).
QMetaObject::Connection ReloadSoundsOnLanguageChange(LanguagePack& pack, SoundPlayer& player, const QString& folder,
                                                     std::function<void(const QString&)> onError);

}  // namespace t6
