#pragma once
#include <QColor>
#include <cstdint>

namespace t6 {

// Colour numbers taken over from the Windows design are $BBGGRR.
inline QColor ColorFromBgr(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline std::uint32_t BgrFromColor(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// The named colours the windows use.
namespace bgr {
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Lime = 0x00FF00;
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t Navy = 0x800000;
constexpr std::uint32_t Silver = 0xC0C0C0;
constexpr std::uint32_t MedGray = 0xA4A0A0;
constexpr std::uint32_t Green = 0x008000;
constexpr std::uint32_t Yellow = 0x00FFFF;
constexpr std::uint32_t BtnShadow = 0xA0A0A0;
constexpr std::uint32_t InvalidInput = 0x8080FF;  // light red of an invalid edit
}  // namespace bgr

}  // namespace t6
