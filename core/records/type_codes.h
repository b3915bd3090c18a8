#pragma once
// Measurement kinds (column TYP of MESSUNGEN) and the constant tables that
// go with them.
#include <array>
#include <cstdint>

#include "platform/devices/sample_block.h"

namespace t6 {

enum TypeCode : std::int32_t {
    TypeNone = 0,
    TypeStavolinXY = 100,
    TypeStavolinXtYt = 101,
    TypeStavolinSSM = 102,
    TypeStavolinSKT = 103,
    TypeStavolin2fach = 104,
    TypeStavolin4fach = 105,
    TypeDovranaXY = 120,
    TypeDovranaXtYt = 121,
    TypeDovrana2fach = 122,
    TypeSitzXY = 150,
    TypeSitzXtYt = 151,
    TypeSitzSeitlich = 152,
    TypeSitzKreise = 153,
    TypeSitzTachometer = 154,
    TypeKoordinationCheck = 200,
};

inline bool IsSeatType(std::int32_t t) { return t >= 150 && t <= 154; }

// Zoom tables, index 1..10 (entry 0 unused).
constexpr std::array<double, 11> ZoomScalePlatform{0, 0.8, 0.4, 0.266, 0.2, 0.166, 0.133, 0.114, 0.1, 0.088, 0.08};
constexpr std::array<double, 11> ZoomScaleSeat{0, 0.3, 0.2, 0.15, 0.1, 0.07, 0.05, 0.037, 0.025, 0.0187, 0.0125};
constexpr std::array<double, 11> ZoomScaleBoard{0, 8, 4, 2.66, 2, 1.66, 1.33, 1.14, 1, 0.88, 0.8};
constexpr std::array<std::uint8_t, 11> ZoomClassTable{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2};

constexpr std::array<std::int32_t, 4> TypeCodes100{100, 101, 102, 103};
constexpr std::array<std::int32_t, 3> TypeCodes120{120, 121, 122};
constexpr std::array<std::int32_t, 5> TypeCodes150{150, 151, 152, 153, 154};

// Zoom level held to 1..10.
inline int ClampZoom(int level) { return level < 1 ? 1 : (level > 10 ? 10 : level); }

// Sample-rate index held to 0..4.
inline int ClampSampleRateIndex(int index) { return index < 0 ? 0 : (index > 4 ? 4 : index); }

// Where the acquisition tick takes the blocks of a kind from.
enum class AcquisitionSource {
    None,                      // the coordination check runs other windows
    UsbBaseStation,
    UsbWhileOnlineElseRadio,   // the cybernetics test: the station while DEVOnline
    RadioModules,
};

// Which zoom table the statistics scale the samples by.
enum class StatisticsScale { None, Platform, Seat };

// One row of the descriptor table of the measurement kinds.
struct TypeCodeInfo {
    std::int32_t code;
    const char* name;              // e.g. "TypeStavolinXY"
    const char* windowClass;       // e.g. "TForm5"
    AcquisitionSource source;
    StatisticsScale scale;
    std::int32_t debounceId;       // 0 = none
    const char* startStopHandler;  // "" = none
};

inline constexpr std::array<TypeCodeInfo, 15> TypeCodeTable{{
    {TypeStavolinXY, "TypeStavolinXY", "TForm5", AcquisitionSource::UsbBaseStation, StatisticsScale::Platform, 1, "LMDButton1Click"},
    {TypeStavolinXtYt, "TypeStavolinXtYt", "TForm9", AcquisitionSource::UsbBaseStation, StatisticsScale::Platform, 2, "LMDButton1Click"},
    {TypeStavolinSSM, "TypeStavolinSSM", "TSSMForm", AcquisitionSource::UsbBaseStation, StatisticsScale::Platform, 5, "LMDButton1Click"},
    {TypeStavolinSKT, "TypeStavolinSKT", "TForm11", AcquisitionSource::UsbWhileOnlineElseRadio, StatisticsScale::Platform, 14, "LMDButton3Click"},
    {TypeStavolin2fach, "TypeStavolin2fach", "TFormStavo2", AcquisitionSource::UsbBaseStation, StatisticsScale::Platform, 3, "LMDButton3Click"},
    {TypeStavolin4fach, "TypeStavolin4fach", "TFormStavo4", AcquisitionSource::UsbBaseStation, StatisticsScale::Platform, 4, "LMDButton3Click"},
    {TypeDovranaXY, "TypeDovranaXY", "TDovraXYForm", AcquisitionSource::RadioModules, StatisticsScale::Platform, 10, "LMDButton1Click"},
    {TypeDovranaXtYt, "TypeDovranaXtYt", "TDovraXtYtForm", AcquisitionSource::RadioModules, StatisticsScale::Platform, 11, "LMDButton1Click"},
    {TypeDovrana2fach, "TypeDovrana2fach", "TDovra2fachForm", AcquisitionSource::RadioModules, StatisticsScale::Platform, 12, "LMDButton3Click"},
    {TypeSitzXY, "TypeSitzXY", "TStuhlXYForm", AcquisitionSource::RadioModules, StatisticsScale::Seat, 6, "LMDButton1Click"},
    {TypeSitzXtYt, "TypeSitzXtYt", "TStuhlXtYtForm", AcquisitionSource::RadioModules, StatisticsScale::Seat, 7, "LMDButton1Click"},
    {TypeSitzSeitlich, "TypeSitzSeitlich", "TStuhlSeitlichForm", AcquisitionSource::RadioModules, StatisticsScale::Seat, 8, "LMDButton1Click"},
    {TypeSitzKreise, "TypeSitzKreise", "TStuhlKreiseForm", AcquisitionSource::RadioModules, StatisticsScale::Seat, 9, "LMDButton1Click"},
    {TypeSitzTachometer, "TypeSitzTachometer", "TSitztachometerForm", AcquisitionSource::RadioModules, StatisticsScale::Seat, 13, "LMDButton1Click"},
    {TypeKoordinationCheck, "TypeKoordinationCheck", "TForm12", AcquisitionSource::None, StatisticsScale::None, 0, ""},
}};

// The table row of a code; nullptr for a code that is not a measurement kind.
inline const TypeCodeInfo* FindTypeCode(std::int32_t code)
{
    for (const TypeCodeInfo& info : TypeCodeTable)
        if (info.code == code)
            return &info;
    return nullptr;
}

// Zoom table by which Statistik scales the samples of a kind: the seat
// table for the seat kinds, the platform table for every other code.
inline const std::array<double, 11>& StatisticsZoomTable(std::int32_t type)
{
    return IsSeatType(type) ? ZoomScaleSeat : ZoomScalePlatform;
}

}  // namespace t6
