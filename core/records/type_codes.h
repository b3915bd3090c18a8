#pragma once
// Measurement kinds (column TYP of MESSUNGEN) and the constant tables that
// go with them.
#include <array>
#include <cstdint>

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

constexpr std::array<std::uint16_t, 5> SampleRateTable{800, 400, 200, 100, 50};
constexpr int kDefaultSampleRateIndex = 4;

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

}  // namespace t6
