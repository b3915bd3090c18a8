#pragma once
// The pain scale and body map of a patient: 19 body points that the therapist
// selects on a figure, and a pain value 0..10. Both are stored together in
// the 23-byte blob SCHMERZSKALA of PATIENTEN:
//   bytes 0..14   selection of points 1..15 (1 selected, any non-zero reads
//                 as selected)
//   bytes 15..18  pain value, signed 32-bit little-endian
//   bytes 19..22  selection of points 16..19
// The patient window and the patient sheet share one PainMapState, read,
// drawn and written by the functions here.
#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <array>
#include <cstdint>

namespace t6 {

constexpr int kBodyPointCount = 19;
constexpr int kPainMapRecordSize = 23;

enum class LabelSide { Above = 1, Below = 2, Left = 3, Right = 4 };

struct BodyMapPoint {
    int x;
    int y;
    LabelSide side;
};

// The points 1..19 (index 0..18) in pixels of the figure picture.
const std::array<BodyMapPoint, kBodyPointCount>& BodyMapPoints();

struct PainMapState {
    std::array<std::uint8_t, kBodyPointCount> BodyMapSelection {};
    std::array<std::uint8_t, kBodyPointCount> BodyMapHover {};
    std::int32_t PainValue = 0;
};

// Resetting for a new patient: selections and pain value 0; the hover state
// stays.
void ResetPainMap(PainMapState& state);

// Reading a stored record: resets, then takes the record's fields in order
// as far as the blob holds them whole (a missing or short blob fills only its
// leading fields; bytes beyond the 23 are ignored). A pain value outside
// 0..10 reads as 0.
void ReadPainMap(PainMapState& state, const QByteArray& blob);

// Exactly 23 bytes from the state.
QByteArray EncodePainMap(const PainMapState& state);

// Mouse over the figure at (mx, my): a point becomes hovered within 6 pixels
// and stops being hovered beyond 10; in between it keeps its state. True
// when any point changed.
bool UpdateHover(PainMapState& state, int mx, int my);

// Mouse press at (mx, my): every point within 10 pixels flips its
// selection. True when any flipped.
bool PressBodyMap(PainMapState& state, int mx, int my);

// The figure with the points' squares, labels and selections drawn on a
// copy of it. labels: the 19 translated site names (missing ones are empty).
QImage DrawBodyMap(const QImage& figure, const PainMapState& state, const QStringList& labels);

} // namespace t6
