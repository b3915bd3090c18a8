#pragma once
// The patient groups (table GRUPPEN): at most ten named groups, matching the
// ten group slots of a patient. Row 0 with the empty name stands for "no
// group" and is never listed, changed or counted.
#include <QString>

#include <cstdint>

namespace t6 {

class TDM1;

constexpr int kMaxGroups = 10;
// The longest group name the table stores (its NAME column).
int GroupNameWidth();

enum class AddGroupResult { Added, Empty, TooMany, TooLong, Rejected, NoKeyLeft };

// Inserts a group named `name` as typed and commits. Refuses an empty name
// (blanks only count as empty), a name longer than the column, and an
// eleventh group; a name the database rejects (one that exists already)
// leaves the database as it was and gives Rejected; a database that has
// given every key a group can have gives NoKeyLeft (KeysExhaustedText of
// kGroupCounter says so) and stays as it was.
AddGroupResult AddGroup(TDM1& dm, const QString& name);

// Number of patients that hold the group in any of their ten slots.
int CountGroupMembers(TDM1& dm, std::int32_t counter);

// Deletes the group with this counter (looked up by its counter, never by
// name), clears it from every patient's slots in the same transaction and
// commits; false when there is no such group. Database errors propagate after
// the pending work has been rolled back.
bool DeleteGroup(TDM1& dm, std::int32_t counter);

// Number of groups (COUNTER > 0).
int GroupCount(TDM1& dm);

} // namespace t6
