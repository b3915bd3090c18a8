#pragma once
// The database filter dialog's rules without widgets: the height and weight
// bounds (whole numbers or empty), the exclusive aid boxes, the group slots
// from the checked groups, and storing the criteria in section "DBFilter".
#include <QString>

#include <cstdint>
#include <vector>

#include "core/patients/patient_record.h"
#include "core/settings/db_filter.h"

namespace t6 {

class RegistryStore;

// A height or weight bound: empty, or a whole number 0..999 (blanks around
// it are dropped). Returns the text to store, or nothing when it is refused.
std::optional<QString> NormalizeBound(const QString& text);

// The group slots of "Anwenden": slot i holds the counter of the i-th
// listed group when it is checked, else 0. `checked` runs parallel to
// `groups` (the list in name order); slots beyond the list become 0.
std::array<std::int32_t, 11> GroupSlotsFromList(
    const std::vector<GroupEntry>& groups, const std::vector<bool>& checked);

// Takes a deleted group out of the chosen groups (its slots become 0).
// True when it was chosen.
bool DropGroupFromFilter(TDBFilter& criteria, std::int32_t counter);

// Writes section "DBFilter" and flushes it to the store file. False when
// the file could not be written (the store has shown why).
bool StoreFilterCriteria(RegistryStore& store, const TDBFilter& criteria);

} // namespace t6
