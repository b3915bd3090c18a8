/*
 * Manages the GRUPPEN table: counting groups, adding one after checks on its name and on the group
 * limit, counting a group's patients and deleting a group. Only rows with COUNTER above 0 count as
 * groups. A patient belongs to a group through any of its numbered GRUPPE columns, and deletion
 * clears those columns before removing the group row.
 */
#include "core/patients/groups.h"

#include <QStringList>

#include "core/data/keys.h"
#include "core/data/schema.h"
#include "core/data/tdm1.h"
#include "core/patients/patient_record.h"
#include "platform/firebird/database.h"

namespace t6 {

int GroupNameWidth()
{
    return TextColumnLength(GruppenColumns(), QStringLiteral("NAME"));
}

int GroupCount(TDM1& dm)
{
    return dm.IBDatabase1.queryValue(QStringLiteral("select count(*) from GRUPPEN where COUNTER > 0")).toInt();
}

AddGroupResult AddGroup(TDM1& dm, const QString& name)
{
    // The checks run in order: blank, then too long (the untrimmed length against the column
    // width), then too many groups.
    if (name.trimmed().isEmpty())
        return AddGroupResult::Empty;
    if (name.size() > GroupNameWidth())
        return AddGroupResult::TooLong;
    if (GroupCount(dm) >= kMaxGroups)
        return AddGroupResult::TooMany;
    Dataset& g = dm.Gruppen;
    try {
        // The Gruppen dataset's query is replaced by the real groups in name order and stays open
        // on it after adding.
        g.setSql(QStringLiteral("Select * from Gruppen where Counter > 0 order by Name"));
        g.open();
        g.append();
        g.setField(QStringLiteral("NAME"), name);
        g.post();
        dm.CommitRetaining();
        return AddGroupResult::Added;
    } catch (const KeysExhausted&) {
        g.close();
        return AddGroupResult::NoKeyLeft;
    } catch (const fb::DatabaseError&) {
        // The pending append is cancelled and the transaction rolled back; a failing rollback is
        // ignored, so Rejected is still returned.
        g.cancel();
        try {
            dm.IBDatabase1.rollback();
        } catch (const fb::DatabaseError&) {
        }
        g.close();
        return AddGroupResult::Rejected;
    }
}

namespace {

// "GRUPPE1 = ? or ... or GRUPPE10 = ?": the patients in one group.
QString InGroupCondition()
{
    QStringList inSlot;
    for (int i = 1; i <= kGroupSlots; ++i)
        inSlot << QStringLiteral("GRUPPE%1 = ?").arg(i);
    return inSlot.join(QStringLiteral(" or "));
}

} // namespace

int CountGroupMembers(TDM1& dm, std::int32_t counter)
{
    if (counter <= 0)
        return 0;
    // One bound parameter per slot column, each holding the same counter.
    return dm.IBDatabase1
        .queryValue(QStringLiteral("select count(*) from PATIENTEN where ") + InGroupCondition(),
            QVariantList(kGroupSlots, int(counter)))
        .toInt();
}

bool DeleteGroup(TDM1& dm, std::int32_t counter)
{
    if (counter <= 0)
        return false;
    Dataset& g = dm.Gruppen;
    g.setSql(QStringLiteral("Select * from Gruppen where Counter = :COUNTER"));
    g.setParam(QStringLiteral("COUNTER"), int(counter));
    g.open();
    // No row, or more than one, for this counter: nothing is changed.
    if (g.recordCount() != 1)
        return false;
    try {
        // Patients' slots are cleared first, then the group row is deleted, with one commit for
        // both; on an error the rollback undoes all of it and the error is rethrown.
        for (int i = 1; i <= kGroupSlots; ++i)
            dm.IBDatabase1.execute(
                QStringLiteral("update PATIENTEN set GRUPPE%1 = 0 where GRUPPE%1 = ?").arg(i), { int(counter) });
        g.deleteRecord();
        dm.CommitRetaining();
    } catch (const fb::DatabaseError&) {
        try {
            dm.IBDatabase1.rollback();
        } catch (const fb::DatabaseError&) {
        }
        g.close();
        throw;
    }
    return true;
}

} // namespace t6
