#pragma once
// A dataset of the data module: query text and parameters, the rows read
// through a buffered cursor, and inserts, edits and deletes written through
// the update statements (named parameters :NAME for the row's values and
// :OLD_NAME for the values the row had when it was read).
//
// Opening costs one statement and the first row: further rows come from the
// engine as the dataset moves onto them and stay in memory once read, so
// that the dataset moves back and forth over what it has read. Only what
// needs every row reads to the end: recordCount, last, and a locate that
// finds nothing. One engine cursor per dataset, in the connection's one
// transaction.
//
// Blobs are not read with the rows: a blob field is read from the database
// the first time it is asked for, so that a list of measurements does not
// load every recording.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/data/schema.h"

namespace t6::fb {
class Database;
class Cursor;
}

namespace t6 {

// Turns ":NAME" parameters (outside quotes and comments) into "?" and
// returns their names in order, upper-cased.
QString ToPositionalParams(const QString& sql, QStringList* names);

class Dataset {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Dataset(fb::Database& db, QString name);
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const QString& name() const { return name_; }

    // The query text as lines (like a TStrings property); changing it closes
    // the dataset.
    const QStringList& sql() const { return sql_; }
    void setSql(const QStringList& lines);
    void setSql(const QString& text) { setSql(QStringList { text }); }
    void addSql(const QString& line);
    // Values for named parameters of the query text.
    void setParam(const QString& name, const QVariant& value);

    void setUpdateSql(const UpdateSql& update) { update_ = update; }
    // The field that a new row takes from the generator.
    void setGenerator(const QString& field, const QString& generator);

    void open();
    void close();
    bool active() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    // The number of rows: reads to the end.
    int recordCount();
    // True when the query has no row: reads at most one row.
    bool isEmpty();
    // Rows read so far (no reading).
    int fetchedCount() const { return int(rows_.size()); }
    // True once every row of the query has been read.
    bool fetchedAll() const { return !fetcher_; }
    int recNo() const { return cursor_; } // 0-based; -1 when empty
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void last();
    void next();
    void prior();
    bool locate(const QString& field, const QVariant& value);

    const QStringList& fieldNames() const { return fields_; }
    // True when the open dataset has the field (name without regard to case).
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }
    // Value of the current row (or of the row being edited). Throws
    // DatabaseError for an unknown field or an empty dataset.
    QVariant field(const QString& field);
    void setField(const QString& field, const QVariant& value);
    // Value of the current row as read: a blob not yet read is its
    // fb::BlobId (so that callers may read a part of it).
    QVariant rawField(const QString& field) const;

    // A new row at the end; its generator field is filled at once.
    void append();
    void edit();
    void post();
    void cancel();
    // Deletes the current row; the cursor then stands on the next row.
    void deleteRecord();

    std::function<void(Dataset&)> afterPost;
    std::function<void(Dataset&)> afterDelete;

private:
    // Reads one more row into the buffer; false at the end.
    bool fetchOne();
    void fetchAll();
    int fieldIndex(const QString& field) const;
    int requireField(const QString& field) const;
    QVariant resolve(QVariant& value);
    void requireBrowse(const char* operation) const;
    void requireUpdate(const QString& statement, const char* operation) const;
    QVariantList bindNamed(const QString& sql, QString* positional);
    QVariant ReadRowVersion();

    fb::Database& db_;
    QString name_;
    QStringList sql_;
    std::map<QString, QVariant> params_;
    UpdateSql update_;
    QString generatorField_;
    QString generator_;

    State state_ = State::Inactive;
    QStringList fields_;
    std::unique_ptr<fb::Cursor> fetcher_; // null once every row is read
    // Rows inserted through this dataset while rows were still to come: the
    // engine's cursor may deliver them again, and they are in the buffer
    // already.
    std::set<qint64> insertedAhead_;
    std::vector<QVariantList> rows_;
    int cursor_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    QVariantList buffer_; // the row being edited or inserted
    QVariantList original_;
    QVariant rowVersion_; // of the row being edited; invalid: not checked
    static constexpr qlonglong kStaleRow = -1;
};

} // namespace t6
