#pragma once
// The language pack's store over the program's registry key: the choice is
// the text value "LocalizerExt" directly under the key. Like every setting it
// reaches the file when the program flushes its store (at exit).
#include <QString>

#include "platform/i18n/language_pack.h"

namespace t6 {

class RegistryStore;

// The store must outlive the language pack that uses the result.
KeyValueStore RegistryLanguageStore(RegistryStore& store, const QString& key);

}  // namespace t6
