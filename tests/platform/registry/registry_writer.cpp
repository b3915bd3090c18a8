// Writes one value into the settings file given as argument and flushes it;
// the message the store would show goes to standard error. Exit code 0 when
// the flush succeeded. The registry tests run it as another user where they
// run as root, whom no file mode stops.
#include <QCoreApplication>

#include "platform/registry/registry_store.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    t6::RegistryStore store(QString::fromLatin1(t6::ProgramKey), args[1]);
    t6::RegistryIni(store, QString::fromLatin1(t6::ProgramKey)).WriteString("Settings", "a", "2");
    return store.Flush() ? 0 : 1;
}
