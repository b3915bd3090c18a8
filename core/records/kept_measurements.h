#pragma once
// Measurements that were recorded but could not be stored because the
// connection to the database server broke: each is kept as a file of its
// own in the user's private folder (DataFolders::keptDir, mode 0700; files
// 0600, written whole through a temporary name), named by the database it
// was meant for, until it is stored or discarded.
#include <QString>
#include <QStringList>

#include <vector>

#include "core/data/folders.h"
#include "core/records/measurement_row.h"

namespace t6 {

struct KeptMeasurement {
    QString file;
    QString database; // the connection's database ("host:path" or a file)
    MeasurementRow row;
};

// Writes the row into a new file of folders.keptDir and returns its path;
// empty with *error (German) when it cannot be written.
QString KeepMeasurement(const DataFolders& folders, const QString& database, const MeasurementRow& row,
                        QString* error);

// Every kept measurement, oldest first. A file that does not read as one
// is left alone and named in *unreadable.
std::vector<KeptMeasurement> ReadKeptMeasurements(const DataFolders& folders, QStringList* unreadable = nullptr);

// The files this process has kept so far, and their removal (once the
// measurements they hold are in the database or in a window again).
const QStringList& MeasurementsKeptThisRun();
void DiscardMeasurementsKeptThisRun();

// The sentence that tells the user where a measurement was kept.
QString KeptMeasurementText(const QString& file);

}  // namespace t6
