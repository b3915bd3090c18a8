#pragma once
// TMessHeader: one stored measurement as the lists of the program see it.
#include <QString>
#include <array>
#include <cstdint>

namespace t6 {

constexpr int kMaxTrials = 20;

struct TMessHeader {
    double Datum = 0.0;         // column DATUM (day number, fraction = time of day)
    std::int32_t Typ = 0;       // column TYP (TypeCode)
    std::int32_t Counter = 0;   // column COUNTER
    bool Checked = false;       // selection mark of the list pickers
    std::int32_t AnzKurven = 0; // number of trials
    // Per trial 1..20 (entry 0 unused): score and rounded coordination
    // factor; -1 marks an empty trial. Only the progress picker fills them.
    std::array<std::int32_t, kMaxTrials + 1> Stabilitaet;
    std::array<std::int32_t, kMaxTrials + 1> Koordination;
    std::int32_t Schmerzen = -1;  // pain value, -1 = none
    QString Geraet;               // device name

    TMessHeader()
    {
        Stabilitaet.fill(-1);
        Koordination.fill(-1);
    }
};

}  // namespace t6
