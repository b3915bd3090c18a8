// A second workstation for the server tests: a process of its own that runs
// the data module against the database named by TREMORA_DB_PATH (login from
// TREMORA_DB_USER / TREMORA_DB_PASSWORD, as the program reads them) and does
// one piece of work, reporting on stdout. Exit code 0 on success; 2 when the
// data module failed to start; 3 on a database error (its text on stdout).
//
//   server_peer <data root> add-patient NAME
//   server_peer <data root> list-patients
//   server_peer <data root> rename COUNTER NAME
//   server_peer <data root> delete COUNTER
//   server_peer <data root> save-measurements PATIENT COUNT SIZE TAG
//   server_peer <data root> hold      (stays connected until stdin closes)
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cstdio>

#include "child_output.h"
#include "core/data/tdm1.h"
#include "measurement_pattern.h"
#include "platform/common/messages.h"

using t6test::Out;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 64;
    t6test::PrintMessages(false);
    const t6::DataFolders folders = t6::MakeDataFolders(args[1], args[1] + QStringLiteral("/temp/Kessmar"));
    t6::TDM1 dm;
    QString error;
    const t6::fb::ConnectionParams login = t6::LoadConnectionSettings(folders, &error);
    if (!error.isEmpty() || !dm.DataModuleCreate(folders, login))
        return 2;
    const QString command = args[2];
    try {
        if (command == QLatin1String("add-patient") && args.size() == 4) {
            dm.Patienten.append();
            dm.Patienten.setField(QStringLiteral("NAME"), args[3]);
            dm.Patienten.post();
            dm.CommitRetaining();
            Out(dm.Patienten.field(QStringLiteral("COUNTER")).toString());
        } else if (command == QLatin1String("hold")) {
            Out(QStringLiteral("holding"));
            while (std::getchar() != EOF) { }
        } else if (command == QLatin1String("list-patients")) {
            for (dm.Patienten.first(); !dm.Patienten.eof(); dm.Patienten.next())
                Out(dm.Patienten.field(QStringLiteral("NAME")).toString());
        } else if (command == QLatin1String("rename") && args.size() == 5) {
            if (!dm.Patienten.locate(QStringLiteral("COUNTER"), args[3].toInt()))
                return 4;
            dm.Patienten.edit();
            dm.Patienten.setField(QStringLiteral("NAME"), args[4]);
            dm.Patienten.post();
            dm.CommitRetaining();
        } else if (command == QLatin1String("delete") && args.size() == 4) {
            if (!dm.Patienten.locate(QStringLiteral("COUNTER"), args[3].toInt()))
                return 4;
            dm.Patienten.deleteRecord();
            dm.CommitRetaining();
        } else if (command == QLatin1String("save-measurements") && args.size() == 7) {
            const int patient = args[3].toInt();
            const int count = args[4].toInt();
            const int size = args[5].toInt();
            for (int i = 0; i < count; ++i) {
                t6test::SavePatternRow(dm, patient, { args[6], i, size });
                Out(QStringLiteral("saved %1").arg(i + 1));
            }
        } else {
            return 64;
        }
    } catch (const t6::fb::DatabaseError& e) {
        Out(QStringLiteral("ERROR ") + e.text());
        return 3;
    }
    dm.IBDatabase1.close();
    return 0;
}
