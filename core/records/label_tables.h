#pragma once
// The translatable label tables. The main window fills them from its texts
// at start and after every language switch; everyone else only reads them.
#include <QString>
#include <array>
#include <cstdint>

#include "core/records/type_codes.h"

namespace t6 {

struct LabelTables {
    std::array<QString, 6> TypeNames100;  // types 100..105; the codes select 100..103
    std::array<QString, 3> TypeNames120;  // types 120..122
    std::array<QString, 5> TypeNames150;  // types 150..154
    std::array<QString, 6> RatingTexts;   // grade words, best first
    std::array<QString, 12> SensorNames;
    std::array<QString, 3> ZoomNames;     // by ZoomClassTable
    std::array<QString, 3> LatchNames;    // latch setting 0..2
    std::array<QString, 19> BodySiteNames;
    std::array<QString, 6> IntakeTimeNames;
};

// Entry index of a table, or an empty text for an index outside it.
template <std::size_t N>
QString LabelAt(const std::array<QString, N>& table, int index)
{
    return index >= 0 && index < int(N) ? table[std::size_t(index)] : QString();
}

// Grade word index of a score: Trunc((999 - min(score, 999)) / 200), held to
// 0..5 (800 and more read the first word).
inline int RatingIndex(int score)
{
    const int s = score < 999 ? score : 999;
    const long long index = (999LL - s) / 200;
    return index < 0 ? 0 : (index > 5 ? 5 : int(index));
}

// Name of a kind through the code tables (TypeCodes100 with TypeNames100
// and so on); empty for any other code, 200 included.
inline QString TypeName(const LabelTables& labels, std::int32_t code)
{
    for (std::size_t i = 0; i < TypeCodes100.size(); ++i)
        if (TypeCodes100[i] == code)
            return labels.TypeNames100[i];
    for (std::size_t i = 0; i < TypeCodes120.size(); ++i)
        if (TypeCodes120[i] == code)
            return labels.TypeNames120[i];
    for (std::size_t i = 0; i < TypeCodes150.size(); ++i)
        if (TypeCodes150[i] == code)
            return labels.TypeNames150[i];
    return {};
}

}  // namespace t6
