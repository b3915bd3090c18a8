/*
 * Gives each database test its own embedded database, created with the full schema in a temporary
 * folder and opened through a TDM1 data module, and seeds rows into it directly with SQL. SetUp
 * must run first: it fills folders and connection, opens dm on them and clears the message
 * recorder. The Add helpers draw keys from the table's generator, insert through dm's connection
 * and commit retaining, so the rows are visible to every later query while the transaction stays
 * open. Count and OpenPatient then read back through that same connection.
 */
#pragma once
// A data module on a fresh embedded database in a temporary folder, with
// helpers to seed patients, measurements and groups.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>

#include "core/data/folders.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "platform/firebird/database.h"
#include "platform/firebird/script.h"
#include "test_database.h"
#include "test_support.h"

class PatientsDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders and connection of the created database are kept as members, since a test can
        // open a second connection on the same database with them.
        const t6test::SchemaDatabase created = t6test::CreateSchemaDatabase(tmp.path());
        folders = created.folders;
        connection = created.connection;
        // If opening fails, the first recorded message, when there is one, is printed with the
        // failure.
        ASSERT_TRUE(dm.DataModuleCreate(folders, connection))
            << (messages.messages.empty() ? "" : messages.messages[0].text.toStdString());
        // Messages from opening the data module are dropped, so every test counts only the
        // messages its own steps produce.
        messages.messages.clear();
    }

    // A stored patient; returns its COUNTER.
    int AddPatient(
        const QString& vorname, const QString& name, const QString& nummer = {}, const QVariantMap& more = {})
    {
        // The key comes from the table's generator, so the generator stays ahead of every seeded
        // key and later inserts get fresh ones.
        const int counter = int(db().generatorNext("PATIENT_COUNTER"));
        QStringList columns { "COUNTER", "VORNAME", "NAME", "NUMMER" };
        // The default nummer is a null QString and stores SQL NULL; an empty but non-null text
        // would store an empty string instead.
        QVariantList values { counter, vorname, name, nummer.isNull() ? QVariant() : QVariant(nummer) };
        // Extra columns are appended in the map's key order, each paired with its own value, so
        // any column of PATIENTEN can be seeded.
        for (auto it = more.begin(); it != more.end(); ++it) {
            columns << it.key();
            values << it.value();
        }
        QStringList marks;
        // One placeholder per column: every value is bound, never spliced into the SQL text.
        for (int i = 0; i < columns.size(); ++i)
            marks << "?";
        db().execute(
            QStringLiteral("insert into PATIENTEN (%1) values (%2)").arg(columns.join(","), marks.join(",")), values);
        // Commits but keeps the transaction open, so the row is visible to later queries and to
        // other connections.
        dm.CommitRetaining();
        return counter;
    }

    int AddMeasurement(int patient, const QDateTime& when = QDateTime(QDate(2026, 3, 4), QTime(10, 0)))
    {
        const int counter = int(db().generatorNext("MESSUNG_COUNTER"));
        // Every seeded measurement has type 100 and eight zero bytes as data; the tests only count
        // rows by PATIENT and COUNTER.
        db().execute("insert into MESSUNGEN (COUNTER, DATUM, TYP, PATIENT, DATEN) values (?, ?, 100, ?, ?)",
            { counter, when, patient, QByteArray(8, '\0') });
        dm.CommitRetaining();
        return counter;
    }

    int AddGroupRow(const QString& name)
    {
        // Inserts straight into GRUPPEN, bypassing AddGroup's checks on name and count.
        const int counter = int(db().generatorNext("GEN_GRUPPEN_ID"));
        db().execute("insert into GRUPPEN (COUNTER, NAME) values (?, ?)", { counter, name });
        dm.CommitRetaining();
        return counter;
    }

    // Reads the first value of the result as an int, so it serves count(*) as well as
    // single-column lookups.
    int Count(const QString& sql, const QVariantList& params = {}) { return db().queryValue(sql, params).toInt(); }

    // Puts dm.Patienten on the patient's row.
    void OpenPatient(int counter)
    {
        // Reopens dm.Patienten on that one row, as the patient window's dataset, so that edit(),
        // setField() and field() act on it.
        dm.Patienten.setSql(QStringLiteral("Select * from Patienten where Counter = :C"));
        dm.Patienten.setParam("C", counter);
        dm.Patienten.open();
    }

    t6::fb::Database& db() { return dm.IBDatabase1; }

    // Declared first, so it is destroyed last and outlives dm, which works on the database inside
    // this folder.
    t6test::TempDir tmp;
    t6test::MessageRecorder messages;
    t6::DataFolders folders;
    t6::fb::ConnectionParams connection;
    t6::TDM1 dm;
};
