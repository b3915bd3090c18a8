#pragma once
// Measurements that were recorded but could not be stored because the
// connection to the database server broke: each is kept as a file of its
// own in the user's private folder (DataFolders::keptDir, mode 0700; files
// 0600, written whole through a temporary name), named by the database it
// was meant for, until its row is in that database or the user discards it.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/data/folders.h"
#include "core/records/measurement_row.h"

namespace t6 {

// The database a kept measurement belongs to: the connection's text as the
// settings give it, and the same database as the server resolves it (the
// addresses of its host, its port, and the file as the server names it),
// so that "localhost/3050:/db/Tremora.gdb" and "127.0.0.1:/db/Tremora.gdb"
// are one database. Without a file (not read from the server) only the
// text identifies it.
struct KeptDatabase {
    QString text;
    QString port;          // empty for a file of this workstation
    QStringList addresses; // empty for a file of this workstation
    QString file;          // empty: not resolved
};

// The database of the connection text `text` whose server names its file
// `file` (the path of MON$DATABASE); the host's addresses are looked up here.
KeptDatabase ResolveKeptDatabase(const QString& text, const QString& file);
bool SameDatabase(const KeptDatabase& a, const KeptDatabase& b);

// The same recorded measurement: patient, type and both blobs; the time
// and the other columns may differ between two attempts to save it.
bool SameMeasurement(const MeasurementRow& a, const MeasurementRow& b);

struct KeptMeasurement {
    QString file;
    KeptDatabase database;
    MeasurementRow row;
    // The device the window named, when its row could not be looked up.
    std::optional<QString> deviceName;
};

// Writes the row into a new file of folders.keptDir and returns its path;
// empty with *error (German) when it cannot be written. A file this process
// kept earlier for the same measurement of the same database goes once the
// new one is written.
QString KeepMeasurement(const DataFolders& folders, const KeptDatabase& database, const MeasurementRow& row,
                        const std::optional<QString>& deviceName, QString* error);

// Every kept measurement, oldest first. A file that does not read as one
// is left alone and named in *unreadable.
std::vector<KeptMeasurement> ReadKeptMeasurements(const DataFolders& folders, QStringList* unreadable = nullptr);

// The files this process has kept and not yet removed.
QStringList MeasurementsKeptThisRun();
// What this process kept of the same measurement for the database of the
// connection text `database`, if anything.
std::optional<KeptMeasurement> KeptThisRun(const QString& database, const MeasurementRow& row);
// Removes a kept file once its row is in the database or the user has
// discarded it.
void RemoveKeptMeasurement(const QString& file);

// Renames a kept file that cannot be read aside ("<name>.unlesbar"), so it
// is no longer offered; returns the new name, or empty with *error.
QString SetKeptFileAside(const QString& file, QString* error);

// The sentence that tells the user where a measurement was kept.
QString KeptMeasurementText(const QString& file);

}  // namespace t6
