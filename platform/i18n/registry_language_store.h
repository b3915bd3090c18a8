#pragma once
// The language pack's store over the program's registry key: the choice is
// the text value "LocalizerExt" directly under the key. A switch is written
// to the file at once, so that a program killed later keeps the choice.
#include <QString>

#include "platform/i18n/language_pack.h"

namespace t6 {

class RegistryStore;

// The store must outlive the language pack that uses the result.
KeyValueStore RegistryLanguageStore(RegistryStore& store, const QString& key);

}  // namespace t6
