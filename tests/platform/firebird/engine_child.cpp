// A process of its own for what the engine reads once per process (its
// configuration, found through FIREBIRD): the tests start it with a root
// of their own.
//   engine_child modules <database>  prints each finding of
//       ModuleLoadingAllowed on a line of its own, then "end".
//   engine_child connect <host:path> <user>  connects (password from
//       T6_PASSWORD) with the connect bound 0 and prints "connected" or
//       "failed" and the error's text.
#include <QCoreApplication>

#include <cstdio>

#include "platform/firebird/database.h"
#include "platform/firebird/engine.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("modules")) {
        for (const QString& line : t6::fb::ModuleLoadingAllowed(args[1]))
            std::printf("%s\n", qPrintable(line));
        std::printf("end\n");
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("connect")) {
        t6::fb::ConnectionParams p;
        p.database = args[1];
        p.user = args[2];
        p.password = qEnvironmentVariable("T6_PASSWORD");
        p.connectTimeoutSeconds = 0;
        try {
            t6::fb::Database db;
            db.connect(p);
            std::printf("connected\n");
        } catch (const t6::fb::DatabaseError& e) {
            std::printf("failed\n%s\n", qPrintable(e.text()));
        }
        return 0;
    }
    return 2;
}
