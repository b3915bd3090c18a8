/*
 * Reads a generator's full 64-bit value through an attachment of its own in dialect 3, running
 * "select gen_id(name, 0) from rdb$database" and copying the one column out of the output message
 * buffer. Every interface obtained on the way sits in a Released guard, so a throw from any
 * st.check releases whatever was already obtained. At the end the objects are ended from result
 * set back to attachment. A value is returned only when a row came and its null flag is clear.
 */
#include "platform/firebird/wide_counter.h"

#include "platform/common/path_text.h"
#include "platform/firebird/fb_internal.h"

#include <cstring>
#include <vector>

namespace t6::fb {

using namespace Firebird;

namespace {

// Dialect 3 is what makes gen_id yield the 64-bit type that the SQL_INT64 test below requires.
constexpr unsigned kWideDialect = 3;

// Releases the held interface on scope exit unless p was set to null after that object was ended
// cleanly, so an object is never both ended and released.
template <typename T> struct Released {
    T* p = nullptr;
    ~Released()
    {
        if (p)
            p->release();
    }
};

} // namespace

qint64 WideGeneratorValue(const ConnectionParams& database, const QString& generator)
{
    const QString failed = QStringLiteral("Der Zähler %1 der Datenbank %2 kann nicht gelesen werden.")
                               .arg(generator, t6::QuotedPath(database.database));
    // The name goes unquoted into the SQL text, so anything but a plain identifier is refused
    // before any attachment is made.
    if (!IsPlainIdentifier(generator))
        throw DatabaseError(failed);
    detail::Status st;
    st.attaching();
    IXpbBuilder* dpb = detail::Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check(failed);
    dpb->insertString(&st, isc_dpb_user_name, detail::NameBytes(database.user).constData());
    if (!database.password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, database.password.toUtf8().constData());
    dpb->insertInt(&st, isc_dpb_no_db_triggers, 1);
    // No guard holds the builder, so it is disposed before st.check throws.
    if (st.failed()) {
        dpb->dispose();
        st.check(failed, database.password);
    }
    IProvider* provider = detail::Master()->getDispatcher();
    Released<IAttachment> att { provider->attachDatabase(
        &st, detail::NameBytes(database.database).constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st)) };
    // The builder and the dispatcher are freed before the attach result is checked, so neither is
    // left behind when the attach fails.
    dpb->dispose();
    provider->release();
    st.check(failed, database.password);
    Released<ITransaction> tra { att.p->startTransaction(&st, 0, nullptr) };
    st.check(failed);

    const QByteArray sql = QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator).toLatin1();
    Released<IStatement> stmt { att.p->prepare(&st, tra.p, 0, sql.constData(), kWideDialect, 0) };
    st.check(failed);
    Released<IMessageMetadata> meta { stmt.p->getOutputMetadata(&st) };
    st.check(failed);
    // Clearing the low bit drops the nullable flag of Firebird's type codes, so a nullable or
    // non-null BIGINT both compare equal to SQL_INT64.
    const unsigned type = meta.p->getType(&st, 0) & ~1u;
    const unsigned offset = meta.p->getOffset(&st, 0);
    const unsigned nullOffset = meta.p->getNullOffset(&st, 0);
    std::vector<unsigned char> buffer(meta.p->getMessageLength(&st));
    st.check(failed);
    // Any other type would be misread by the 8-byte copy below.
    if (type != SQL_INT64)
        throw DatabaseError(failed);
    Released<IResultSet> rs { stmt.p->openCursor(&st, tra.p, nullptr, nullptr, meta.p, 0) };
    st.check(failed);
    const int fetched = rs.p->fetchNext(&st, buffer.data());
    st.check(failed);
    qint64 value = 0;
    std::int16_t isNull = 0;
    // Both copies run even when no row came; the values count only through `read`.
    std::memcpy(&isNull, buffer.data() + nullOffset, sizeof isNull);
    std::memcpy(&value, buffer.data() + offset, sizeof value);
    const bool read = fetched == IStatus::RESULT_OK && !isNull;
    // Each object is ended in order; one that fails to end is released.
    auto end = [&st](auto& held, auto how) {
        how(held.p);
        if (!st.failed())
            held.p = nullptr;
        // Clearing the status keeps one failed end from making the next one look failed as well.
        st.clear();
    };
    // The transaction is rolled back, as nothing was written, and the attachment is detached last
    // because the other three depend on it.
    end(rs, [&st](IResultSet* p) { p->close(&st); });
    end(stmt, [&st](IStatement* p) { p->free(&st); });
    end(tra, [&st](ITransaction* p) { p->rollback(&st); });
    end(att, [&st](IAttachment* p) { p->detach(&st); });
    // The error is thrown only after the cleanup, so the attachment is not left open.
    if (!read)
        throw DatabaseError(failed);
    return value;
}

} // namespace t6::fb
