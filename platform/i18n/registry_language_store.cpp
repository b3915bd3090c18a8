/*
 * Wraps a registry key as the language pack's store. Each call opens the key through RegistryIni,
 * and each write is flushed at once.
 */
#include "registry_language_store.h"

#include "platform/registry/registry_store.h"

namespace t6 {

KeyValueStore RegistryLanguageStore(RegistryStore& store, const QString& key)
{
    RegistryStore* s = &store;
    return {[s, key](const QString& name) { return RegistryIni(*s, key).ReadString(QString(), name, QString()); },
            [s, key](const QString& name, const QString& value) {
                RegistryIni(*s, key).WriteString(QString(), name, value);
                s->Flush();
            }};
}

}  // namespace t6
