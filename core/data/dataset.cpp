/*
 * Implements the buffered dataset. open turns the query's named parameters into positional ones,
 * opens an engine cursor with blobs deferred and reads only the first row. first, next, locate,
 * isEmpty, recordCount and last pull further rows through fetchOne into rows_, where they stay so
 * that the dataset can move back. append and edit fill buffer_ (the values being written) and
 * original_ (the values as read) and switch to Insert or Edit; post binds the update statement
 * against those two lists, writes it, and puts buffer_ back into rows_. Keys inserted while the
 * cursor still has rows to deliver go into insertedAhead_, which fetchOne uses to skip them.
 */
#include "core/data/dataset.h"

#include "core/data/keys.h"
#include "platform/firebird/database.h"

#include <QRegularExpression>

namespace t6 {

using fb::DatabaseError;

// Copies the text one character at a time, and passes quoted text and comments through unchanged
// so that a colon inside them is never taken for a parameter. Example: "where A = :id and B =
// ':x'" becomes "where A = ? and B = ':x'", and names receives ["ID"].
QString ToPositionalParams(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    while (i < n) {
        const QChar c = sql[i];
        // A doubled quote character inside a literal is an escaped quote and does not end it; a
        // literal with no closing quote runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int begin = i++;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += sql.mid(begin, i - begin);
            continue;
        }
        // The newline that ends a line comment is not copied here; the main loop copies it.
        if (sql.mid(i, 2) == QLatin1String("--")) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        // A block comment with no closing mark takes the rest of the text.
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        // A colon counts only when a letter or underscore follows, so a lone colon or "::" stays
        // as text. Names are upper-cased to match the keys that setParam stores.
        if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

Dataset::Dataset(fb::Database& db, QString name)
    : db_(db)
    , name_(std::move(name))
{
}

Dataset::~Dataset() = default;

bool Dataset::fetchOne()
{
    if (!fetcher_)
        return false;
    QVariantList row;
    // The key column is looked up only while inserted rows are pending and a generator field is
    // set; -1 (also for a generator field the query lacks) turns the skip test off.
    const int key = insertedAhead_.empty() || generatorField_.isEmpty() ? -1 : fieldIndex(generatorField_);
    while (fetcher_->fetch(&row)) {
        // erase both tests and removes the key, so each inserted key is skipped at most once.
        if (key >= 0 && insertedAhead_.erase(row.value(key).toLongLong()) > 0)
            continue; // inserted here and buffered already
        rows_.push_back(std::move(row));
        return true;
    }
    // Releasing the cursor marks the end: fetchedAll then reports true, and later calls return
    // false at once.
    fetcher_.reset();
    insertedAhead_.clear();
    return false;
}

void Dataset::fetchAll()
{
    while (fetchOne()) { }
}

int Dataset::recordCount()
{
    fetchAll();
    return int(rows_.size());
}

bool Dataset::isEmpty()
{
    // Asks the engine only when nothing is buffered, so a dataset with rows read is answered
    // without reading.
    if (rows_.empty())
        fetchOne();
    return rows_.empty();
}

void Dataset::setSql(const QStringList& lines)
{
    // Closing drops the rows read and the cursor, so the buffer never holds rows of an earlier
    // query text.
    close();
    sql_ = lines;
}

void Dataset::addSql(const QString& line)
{
    close();
    sql_.append(line);
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Upper-cased so that setParam("id") and ":Id" in the text refer to the same value.
    params_[name.toUpper()] = value;
}

void Dataset::setGenerator(const QString& field, const QString& generator)
{
    generatorField_ = field;
    generator_ = generator;
}

void Dataset::open()
{
    close();
    QStringList names;
    // The lines are joined with newlines so that a "--" comment ends with its own line instead of
    // taking the following lines with it.
    const QString sql = ToPositionalParams(sql_.join(QLatin1Char('\n')), &names);
    QVariantList values;
    // Each occurrence of a name is bound in order, so a name used twice gets its value twice. A
    // name without a value throws before any cursor exists, and the dataset stays closed.
    for (const QString& n : names) {
        const auto it = params_.find(n);
        if (it == params_.end())
            throw DatabaseError(QStringLiteral("%1: Der Parameter %2 hat keinen Wert.").arg(name_, n));
        values.append(it->second);
    }
    fetcher_ = db_.openCursor(sql, values, fb::Blobs::Defer);
    fields_ = fetcher_->columns();
    state_ = State::Browse;
    // first reads only the first row, so opening never costs more than that.
    first();
}

void Dataset::close()
{
    state_ = State::Inactive;
    fetcher_.reset();
    insertedAhead_.clear();
    fields_.clear();
    rows_.clear();
    buffer_.clear();
    original_.clear();
    cursor_ = -1;
    eof_ = bof_ = true;
}

void Dataset::first()
{
    if (rows_.empty())
        fetchOne();
    // The cursor moves to the first buffered row without reading again; eof is true only when
    // there is no row at all.
    cursor_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
}

void Dataset::last()
{
    fetchAll();
    // On an empty result the cursor becomes -1 and both bof and eof are true.
    cursor_ = int(rows_.size()) - 1;
    eof_ = rows_.empty();
    bof_ = rows_.empty();
}

void Dataset::next()
{
    // The engine is asked only when the cursor stands on the last buffered row. Example: 3 rows
    // buffered, cursor 2: fetchOne is tried; without a new row eof becomes true and the cursor
    // stays at 2.
    if (cursor_ + 1 >= int(rows_.size()))
        fetchOne();
    if (rows_.empty() || cursor_ + 1 >= int(rows_.size())) {
        eof_ = true;
        return;
    }
    ++cursor_;
    bof_ = false;
}

void Dataset::prior()
{
    // Rows before the cursor are always buffered, so moving back never reads.
    if (cursor_ <= 0) {
        bof_ = true;
        return;
    }
    --cursor_;
    eof_ = false;
}

bool Dataset::locate(const QString& field, const QVariant& value)
{
    requireBrowse("Suchen");
    const int c = requireField(field);
    // Searches from row 0, not from the cursor. The condition fetches a row only once r reaches
    // the end of the buffer, so an early match stops reading, while no match reads to the end and
    // leaves the cursor where it was.
    for (size_t r = 0; r < rows_.size() || fetchOne(); ++r) {
        const QVariant& v = rows_[r][c];
        // Two nulls match. Otherwise the values match when they are equal as QVariants or their
        // texts are equal with regard to case, so the integer 5 matches the string "5".
        const bool match = (v.isNull() && value.isNull())
            || (!v.isNull() && !value.isNull()
                && (v == value || v.toString().compare(value.toString(), Qt::CaseSensitive) == 0));
        if (match) {
            cursor_ = int(r);
            eof_ = bof_ = false;
            return true;
        }
    }
    return false;
}

int Dataset::fieldIndex(const QString& field) const
{
    // Case-insensitive linear search; with duplicate column names the first one wins.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Dataset::requireField(const QString& field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw DatabaseError(QStringLiteral("%1: Das Feld %2 gibt es nicht.").arg(name_, field));
    return i;
}

QVariant Dataset::resolve(QVariant& value)
{
    // The BlobId is replaced in place by the content, so each blob of a buffered row is read from
    // the database at most once; field passes a reference into rows_ or buffer_.
    if (value.userType() == qMetaTypeId<fb::BlobId>())
        value = db_.readBlob(value.value<fb::BlobId>());
    return value;
}

QVariant Dataset::field(const QString& field)
{
    if (state_ == State::Inactive)
        throw DatabaseError(QStringLiteral("%1: Die Datenmenge ist nicht geöffnet.").arg(name_));
    const int c = requireField(field);
    // While a row is edited or inserted its values come from buffer_, so values set with setField
    // are seen before post.
    if (state_ == State::Edit || state_ == State::Insert)
        return resolve(buffer_[c]);
    if (cursor_ < 0)
        throw DatabaseError(QStringLiteral("%1: Die Datenmenge ist leer.").arg(name_));
    return resolve(rows_[size_t(cursor_)][c]);
}

QVariant Dataset::rawField(const QString& field) const
{
    if (state_ == State::Inactive)
        throw DatabaseError(QStringLiteral("%1: Die Datenmenge ist nicht geöffnet.").arg(name_));
    const int c = requireField(field);
    // Unlike field, nothing is resolved: a blob not yet read comes back as its BlobId.
    if (state_ == State::Edit || state_ == State::Insert)
        return buffer_[c];
    if (cursor_ < 0)
        throw DatabaseError(QStringLiteral("%1: Die Datenmenge ist leer.").arg(name_));
    return rows_[size_t(cursor_)][c];
}

void Dataset::setField(const QString& field, const QVariant& value)
{
    if (state_ != State::Edit && state_ != State::Insert)
        throw DatabaseError(QStringLiteral("%1: Die Datenmenge ist nicht im Bearbeitungsmodus.").arg(name_));
    buffer_[requireField(field)] = value;
}

void Dataset::requireBrowse(const char* operation) const
{
    if (state_ != State::Browse)
        throw DatabaseError(QStringLiteral("%1: %2 ist nur bei geöffneter Datenmenge ohne Bearbeitung möglich.")
                                .arg(name_, QString::fromUtf8(operation)));
}

void Dataset::requireUpdate(const QString& statement, const char* operation) const
{
    if (statement.isEmpty())
        throw DatabaseError(
            QStringLiteral("%1: Die Datenmenge ist schreibgeschützt (%2).").arg(name_, QString::fromUtf8(operation)));
}

void Dataset::append()
{
    requireBrowse("Anfügen");
    requireUpdate(update_.insert, "Anfügen");
    const int keyAt = generatorField_.isEmpty() ? -1 : requireField(generatorField_);
    // The new row is a change from here on: a connection lost while its key
    // is taken loses it. A row whose key cannot be given is refused before
    // anything is written.
    db_.noteChangePending();
    // The key is taken before the buffers change; if that throws, the dataset stays in Browse with
    // its buffers as they were.
    const QVariant key = keyAt < 0 ? QVariant() : QVariant(NextKey(db_, generator_));
    buffer_ = QVariantList();
    // One null per field; original_ copies these nulls, so :OLD_ names in the insert statement
    // bind null.
    for (int i = 0; i < fields_.size(); ++i)
        buffer_.append(QVariant());
    original_ = buffer_;
    if (keyAt >= 0)
        buffer_[keyAt] = key;
    state_ = State::Insert;
}

void Dataset::edit()
{
    requireBrowse("Bearbeiten");
    requireUpdate(update_.modify, "Bearbeiten");
    db_.noteChangePending();
    if (cursor_ < 0)
        throw DatabaseError(QStringLiteral("%1: Die Datenmenge ist leer.").arg(name_));
    // buffer_ receives the edits, while original_ keeps the row as read for the :OLD_ parameters
    // and for the row version check.
    buffer_ = rows_[size_t(cursor_)];
    original_ = buffer_;
    rowVersion_ = ReadRowVersion();
    state_ = State::Edit;
}

// The stored row's version (the transaction that wrote it) as the row is
// now, for a dataset whose update statements name their table. When its
// plain values no longer match what this dataset read, another workstation
// has changed it since: the version is then unknown and the post reports the
// conflict instead of writing over that change.
QVariant Dataset::ReadRowVersion()
{
    // The check runs only for a plain select refresh statement and a modify statement that ends
    // with the COUNTER condition; otherwise the invalid QVariant makes post write without a
    // version condition.
    static const QRegularExpression select(QStringLiteral("^\\s*select\\s"), QRegularExpression::CaseInsensitiveOption);
    if (update_.refresh.isEmpty() || !select.match(update_.refresh).hasMatch()
        || !update_.modify.trimmed().endsWith(QLatin1String("where COUNTER = :OLD_COUNTER"), Qt::CaseInsensitive))
        return {};
    QStringList names;
    // The replacement makes the row version column 0 and leaves the refresh statement's own
    // columns from column 1 on.
    const QString sql = ToPositionalParams(
        QString(update_.refresh).replace(select, QStringLiteral("select RDB$RECORD_VERSION, ")), &names);
    QVariantList values;
    for (const QString& n : names) {
        // The refresh statement's parameters are bound from original_, the values this dataset
        // read.
        const int f = fieldIndex(n);
        if (f < 0)
            return {}; // a query of its own without the key: not checked
        values.append(original_[f]);
    }
    const fb::ResultSet now = db_.query(sql, values, fb::Blobs::Defer);
    // No row (deleted meanwhile) or more than one row makes the version unknown.
    if (now.rows.size() != 1)
        return kStaleRow;
    const QVariantList& row = now.rows.front();
    // Every refresh column this dataset also has is compared with the value read; blobs on either
    // side are skipped, since a BlobId tells nothing about content. Any difference yields
    // kStaleRow.
    for (int c = 1; c < now.columns.size(); ++c) {
        const int f = fieldIndex(now.columns[c]);
        if (f < 0 || row[c].userType() == qMetaTypeId<fb::BlobId>()
            || original_[f].userType() == qMetaTypeId<fb::BlobId>())
            continue;
        if (row[c] != original_[f])
            return kStaleRow;
    }
    return row[0];
}

QVariantList Dataset::bindNamed(const QString& sql, QString* positional)
{
    QStringList names;
    *positional = ToPositionalParams(sql, &names);
    QVariantList values;
    for (const QString& n : names) {
        // OLD_NAME binds the value as read unless the dataset has a field with that literal name.
        // Example: :OLD_COUNTER binds COUNTER from original_, while a field called OLD_X is bound
        // from buffer_. Unknown names throw.
        const bool old = n.startsWith(QLatin1String("OLD_")) && fieldIndex(n) < 0;
        const QString fieldName = old ? n.mid(4) : n;
        const int c = requireField(fieldName);
        values.append(old ? original_[c] : buffer_[c]);
    }
    return values;
}

void Dataset::post()
{
    if (state_ != State::Edit && state_ != State::Insert)
        throw DatabaseError(QStringLiteral("%1: Es gibt nichts zu speichern.").arg(name_));
    QString sql;
    QVariantList values = bindNamed(state_ == State::Insert ? update_.insert : update_.modify, &sql);
    if (state_ == State::Edit && rowVersion_.isValid()) {
        // Writes only over the row version that the edit started from; a
        // row changed or deleted meanwhile by another workstation changes
        // nothing here and keeps this dataset's edits for the user.
        if (rowVersion_ == kStaleRow)
            throw DatabaseError(fb::ConflictText(), DatabaseError::Kind::Conflict);
        // The condition is appended to the text, which works because ReadRowVersion gives a
        // version only when the statement ends with its where condition. An error thrown here
        // leaves the state and buffer_ unchanged.
        sql += QStringLiteral(" and RDB$RECORD_VERSION = ?");
        values.append(rowVersion_);
        if (db_.execute(sql, values) != 1)
            throw DatabaseError(fb::ConflictText(), DatabaseError::Kind::Conflict);
    } else {
        db_.execute(sql, values);
    }
    // An insert made while the cursor still has rows to deliver records its key so that fetchOne
    // does not buffer the same row twice.
    if (state_ == State::Insert) {
        if (fetcher_ && !generatorField_.isEmpty()) {
            const QVariant key = buffer_.value(fieldIndex(generatorField_));
            if (!key.isNull())
                insertedAhead_.insert(key.toLongLong());
        }
        // The new row goes to the end of the buffer whatever the query's order is, and the cursor
        // moves onto it.
        rows_.push_back(buffer_);
        cursor_ = int(rows_.size()) - 1;
    } else {
        rows_[size_t(cursor_)] = buffer_;
    }
    buffer_.clear();
    original_.clear();
    state_ = State::Browse;
    eof_ = bof_ = false;
    // The handler runs after the return to Browse, so it may edit or append again.
    if (afterPost)
        afterPost(*this);
}

void Dataset::cancel()
{
    // Nothing is written and rows_ is untouched; in Browse the call only clears the buffers.
    if (state_ == State::Edit || state_ == State::Insert)
        state_ = State::Browse;
    buffer_.clear();
    original_.clear();
}

void Dataset::deleteRecord()
{
    requireBrowse("Löschen");
    requireUpdate(update_.remove, "Löschen");
    db_.noteChangePending();
    if (cursor_ < 0)
        throw DatabaseError(QStringLiteral("%1: Die Datenmenge ist leer.").arg(name_));
    // Both lists are filled from the row so that the remove statement can bind :NAME and
    // :OLD_NAME; the row leaves the buffer only after execute returns.
    original_ = rows_[size_t(cursor_)];
    buffer_ = original_;
    QString sql;
    const QVariantList values = bindNamed(update_.remove, &sql);
    db_.execute(sql, values);
    buffer_.clear();
    original_.clear();
    rows_.erase(rows_.begin() + cursor_);
    // When the deleted row was the last one buffered, another row is fetched so that the cursor
    // stands on the next row; without one the cursor goes to the new last row, or to -1 when none
    // is left.
    if (cursor_ >= int(rows_.size()))
        fetchOne();
    if (cursor_ >= int(rows_.size()))
        cursor_ = int(rows_.size()) - 1;
    eof_ = rows_.empty();
    if (afterDelete)
        afterDelete(*this);
}

} // namespace t6
