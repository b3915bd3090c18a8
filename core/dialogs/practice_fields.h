#pragma once
// The practice-details dialog's eleven edit fields and the record fields
// they show. The dialog's order differs from the record's: its first edit
// holds the institution (record field 2), its second the name (field 1).
#include <QString>
#include <array>

#include "core/settings/binary_records.h"

namespace t6 {

constexpr int kPracticeEditCount = PracticeDetails::FieldCount;  // LMDEdit1 .. LMDEdit11

// Record field shown in LMDEdit<n> (n = 1..11).
PracticeDetails::Field PracticeFieldOfEdit(int n);

// The texts of LMDEdit1 .. LMDEdit11 (index 0 = LMDEdit1) for a record.
std::array<QString, kPracticeEditCount> PracticeEditTexts(const PracticeDetails& details);

}  // namespace t6
