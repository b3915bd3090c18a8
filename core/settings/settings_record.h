#pragma once
// TSettings: the program settings record (one variable, ProgramSettings, in
// the acquisition state). Everything starts at zero; the settings loader
// (settings.h) fills it at start and writes it back at exit.
#include <QString>
#include <cstdint>

namespace t6 {

struct TStavlinXYSettings {
    std::int32_t messdauer = 0;   // measuring time, s
    std::int32_t pausenzeit = 0;  // rest between trials, s
    std::int32_t messtyp = 0;     // 0 single, 1 series, 2 continuous
    std::int32_t versuche = 0;    // trials of a series, 2..20
    std::int32_t zoom = 0;        // 1..10
    QString Geraet;               // device name
    std::int32_t Riegel = 0;      // latch setting 0..2, -1 none chosen
};

// Platform XtYt, Dovrana XtYt and the seat XY, XtYt, lateral and circles windows.
struct TDurationZoomSettings {
    std::int32_t messdauer = 0;
    std::int32_t zoom = 0;
};
using TStavlinXtYtSettings = TDurationZoomSettings;
using TDovranaXtYtSettings = TDurationZoomSettings;
using TSitzXYSettings = TDurationZoomSettings;
using TSitzXtYtSettings = TDurationZoomSettings;
using TSitzSeitlichSettings = TDurationZoomSettings;
using TSitzKreiseSettings = TDurationZoomSettings;

struct TStavlinSSMSettings {
    std::int32_t messdauer = 0;
    std::int32_t zoom = 0;
    QString Geraet;
    std::int32_t Riegel = 0;
};

// Only Testbetrieb, Geraet and Riegel are stored.
struct TStavlinSKTSettings {
    std::int32_t messdauer = 0;
    std::int32_t zoom = 0;
    bool Testbetrieb = false;
    QString Geraet;
    std::int32_t Riegel = 0;
};

struct TStavlin2fachSettings {
    std::int32_t messdauer = 0;
    std::int32_t zoom1 = 0;
    std::int32_t zoom2 = 0;
};

struct TFourPlotSettings {
    std::int32_t messdauer = 0;
    std::int32_t zoom1 = 0;
    std::int32_t zoom2 = 0;
    std::int32_t zoom3 = 0;
    std::int32_t zoom4 = 0;
};
using TStavlin4fachSettings = TFourPlotSettings;
using TDovrana4fachSettings = TFourPlotSettings;

struct TDovranaXYSettings {
    std::int32_t messdauer = 0;
    std::int32_t zoom = 0;
    QString Geraet;
};
using TDovranaLinksRechtsSettings = TDovranaXYSettings;

struct TDovrana2fachSettings {
    std::int32_t messdauer = 0;
    std::int32_t zoom1 = 0;
    std::int32_t zoom2 = 0;
    QString Geraet;
};

struct TSitzTachometerSettings {
    std::int32_t messdauer = 0;
    double distancecorrection = 0.0;
    double pulsedistancecorrection = 0.0;
    double controlpulsecorrection = 0.0;
};

struct TSettings {
    std::int32_t smoothing_count = 0;  // moving-average length, already scaled to the sample rate
    bool statistics_continous = false;
    bool save_continous = false;
    std::int32_t autostart_schwelle = 0;  // percent, 10..100 in steps of 10
    bool autostart_show_samples = false;
    bool autostart_show_statistics = false;
    std::int32_t stat_schwelle = 0;  // oscillation threshold of the statistics
    QString export_path;
    std::uint8_t SamplerateIndex = 0;  // 0..4 into SampleRateTable
    std::uint8_t baudrateindex = 0;    // 0..2
    std::uint8_t Filter = 0;           // 0 none, 1 median, 2 arithmetic, 3 geometric, 4 harmonic mean
    bool Bezier = false;               // draw curves as splines
    QString StavolinDefault;
    QString DovranaDefault;
    bool CheckUpdate = false;

    TStavlinXYSettings StavlinXYSettings;
    TStavlinXtYtSettings StavlinXtYtSettings;
    TStavlinSSMSettings StavlinSSMSettings;
    TStavlinSKTSettings StavlinSKTSettings;
    TStavlin2fachSettings Stavlin2fachSettings;
    TStavlin4fachSettings Stavlin4fachSettings;
    TDovranaXYSettings DovranaXYSettings;
    TDovranaXtYtSettings DovranaXtYtSettings;
    TDovranaLinksRechtsSettings DovranaLinksRechtsSettings;  // no window uses it
    TDovrana2fachSettings Dovrana2fachSettings;
    TDovrana4fachSettings Dovrana4fachSettings;              // no window uses it
    TSitzXYSettings SitzXYSettings;
    TSitzXtYtSettings SitzXtYtSettings;
    TSitzSeitlichSettings SitzSeitlichSettings;
    TSitzKreiseSettings SitzKreiseSettings;
    TSitzTachometerSettings SitzTachometerSettings;

    QString Kundenlogo;  // logo printed in the report headers
    std::int32_t FProperty1 = 0;  // not used, not stored
};

}  // namespace t6
