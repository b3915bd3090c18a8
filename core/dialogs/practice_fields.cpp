/*
 * Maps the dialog's edit numbers onto record fields and collects a record's texts in edit order.
 */
#include "core/dialogs/practice_fields.h"

namespace t6 {

PracticeDetails::Field PracticeFieldOfEdit(int n)
{
    switch (n) {
    case 1:
        return PracticeDetails::Institut;
    case 2:
        return PracticeDetails::Name;
    default:
        // Edits 3..11 take Field(n - 1), e.g. LMDEdit5 shows Field(4); any n outside 1..11 gives
        // FieldCount.
        return n >= 3 && n <= kPracticeEditCount ? PracticeDetails::Field(n - 1) : PracticeDetails::FieldCount;
    }
}

std::array<QString, kPracticeEditCount> PracticeEditTexts(const PracticeDetails& details)
{
    std::array<QString, kPracticeEditCount> texts;
    for (int n = 1; n <= kPracticeEditCount; ++n)
        texts[n - 1] = details.Text(PracticeFieldOfEdit(n));
    return texts;
}

}  // namespace t6
