/*
 * Builds a fresh embedded database in a temporary folder for each test object, opens the data
 * module on it and loads the label tables into the acquisition state. Tests then seed rows with
 * AddPatient and AddMeasurement; these number rows themselves and send each row through Insert,
 * which commits it. Results are read back through dm and state. ok must be checked before anything
 * else, because a failed open does not throw here.
 */
#pragma once
// A data module on a new embedded database in a temporary folder, with
// helpers that seed patients and measurements. Shared by the query and the
// picker tests.
#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "core/data/folders.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/records/acquisition_state.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "platform/i18n/string_table.h"
#include "test_database.h"
#include "test_support.h"

namespace t6test {

inline void FillLabels(t6::LabelTables& labels)
{
    // Copies the loaded texts index by index into the fixed-size tables, up to each table's own
    // size.
    const t6::LabelTexts t = t6::LoadLabelTexts();
    for (int i = 0; i < int(labels.TypeNames100.size()); ++i)
        labels.TypeNames100[size_t(i)] = t.typeNames100.value(i);
    for (int i = 0; i < int(labels.TypeNames120.size()); ++i)
        labels.TypeNames120[size_t(i)] = t.typeNames120.value(i);
    for (int i = 0; i < int(labels.TypeNames150.size()); ++i)
        labels.TypeNames150[size_t(i)] = t.typeNames150.value(i);
}

class QueryDatabase {
public:
    QueryDatabase()
    {
        const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(tmp.path());
        folders = created.folders;
        connection = created.connection;
        dm = std::make_unique<t6::TDM1>();
        ok = dm->DataModuleCreate(folders, connection);
        FillLabels(state.Labels);
    }

    // Inserts a patient with the given column values; returns its counter.
    int AddPatient(const QString& vorname, const QString& name, const QVariantMap& columns = {})
    {
        // The fixture numbers counters from 1 for each table, not the database, so tests know
        // every id without reading it back.
        const int counter = ++lastPatient_;
        QStringList names{"COUNTER", "VORNAME", "NAME"};
        QVariantList values{counter, vorname, name};
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        Insert("PATIENTEN", names, values);
        return counter;
    }

    // Inserts a measurement; returns its counter.
    int AddMeasurement(int patient, const QDateTime& when, int typ, const QVariant& geraet = 10000,
                       const QByteArray& daten = QByteArray("\x01\0\0\0\x04\0\0\0abcd", 12),
                       const QVariant& lastAccess = QVariant())
    {
        const int counter = ++lastMeasurement_;
        // The explicit size 12 on the default blob keeps its embedded zero bytes. A null array is
        // written as NULL; an empty but non-null array is written as an empty blob.
        Insert("MESSUNGEN", {"COUNTER", "DATUM", "TYP", "PATIENT", "GERAET", "DATEN", "LETZTER_ZUGRIFF"},
               {counter, when, typ, patient, geraet, daten.isNull() ? QVariant() : QVariant(daten), lastAccess});
        return counter;
    }

    void Insert(const QString& table, const QStringList& names, const QVariantList& values)
    {
        // There is one ? per column, so values bind in the same order as the names. The commit
        // after each insert puts the row in place before a test opens its queries.
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << "?";
        dm->IBDatabase1.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                                    .arg(table, names.join(", "), marks.join(", ")),
                                values);
        dm->CommitRetaining();
    }

    // Members are destroyed in reverse order, so dm closes before the temporary folder that holds
    // its database is removed.
    TempDir tmp;
    MessageRecorder messages;
    t6::DataFolders folders;
    t6::fb::ConnectionParams connection;
    std::unique_ptr<t6::TDM1> dm;
    bool ok = false;
    t6::AcquisitionState state;

private:
    int lastPatient_ = 0;
    int lastMeasurement_ = 0;
};

}  // namespace t6test
