#pragma once
// TDBFilter: the criteria of the database filter (registry section
// "DBFilter"). The settings loader reads them at start (settings.h); the
// filter dialog edits them and writes them when it applies them.
#include <QString>
#include <array>
#include <cstdint>

namespace t6 {

struct TDBFilter {
    double Geb_von = 0.0;  // birth date from (day number since 30.12.1899)
    double Geb_bis = 0.0;
    bool Geb_von_aktiv = false;
    bool Geb_bis_aktiv = false;
    QString Groesse_von;  // cm as typed; empty = none
    QString Groesse_bis;
    QString Gewicht_von;  // kg
    QString Gewicht_bis;
    std::int32_t KV = 0;  // 0 any, 1 statutory, 2 private
    bool Sehhilfe_links = false;
    bool Sehhilfe_rechts = false;
    bool Sehhilfe_ohne = false;
    bool Schuheinlagen_links = false;
    bool Schuheinlagen_rechts = false;
    bool Schuheinlagen_ohne = false;
    bool Hoerhilfen_links = false;
    bool Hoerhilfen_rechts = false;
    bool Hoerhilfen_ohne = false;
    bool Aufbissbehelf = false;
    bool Aufbissbehelf_ohne = false;
    std::int32_t Geschlecht = 0;   // 0 any, 1 "weiblich", 2 "männlich"
    std::int32_t Haendigkeit = 0;  // 0 any, 1 right, 2 left
    double Datum_von = 0.0;        // measurement date from
    double Datum_bis = 0.0;
    bool Datum1_Aktiv = false;
    bool Datum2_Aktiv = false;
    // Group slots 1..10 (entry 0 unused): group COUNTER, 0 = slot unused.
    std::array<std::int32_t, 11> Gruppen{};
};

}  // namespace t6
