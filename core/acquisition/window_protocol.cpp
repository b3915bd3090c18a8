/*
 * Maps measurement kinds to their registered windows and leads a Start button's debounce id back
 * to a kind. Register and ForType both go through Index, so a kind outside kWindowTypes is neither
 * stored nor found. ForDebounceId first turns the id into a kind through the type-code table.
 */
#include "core/acquisition/window_protocol.h"

#include "core/records/type_codes.h"

namespace t6 {
namespace {

constexpr std::int32_t kWindowTypes[14] = {100, 101, 102, 103, 104, 105, 120, 121, 122, 150, 151, 152, 153, 154};

}  // namespace

int DebounceIdForType(std::int32_t typeCode)
{
    const TypeCodeInfo* info = FindTypeCode(typeCode);
    return info ? info->debounceId : 0;
}

std::int32_t TypeForDebounceId(int id)
{
    // The two-plot window arms id 3, for which the debounce has no window.
    if (id <= 0 || id == DebounceIdForType(TypeStavolin2fach))
        return 0;
    // The first row carrying the id wins. An id that no row carries gives 0, which ForDebounceId
    // reads as no window.
    for (const TypeCodeInfo& info : TypeCodeTable)
        if (info.debounceId == id)
            return info.code;
    return 0;
}

int MeasurementWindows::Index(std::int32_t typeCode)
{
    for (int i = 0; i < 14; ++i)
        if (kWindowTypes[i] == typeCode)
            return i;
    return -1;
}

void MeasurementWindows::Register(std::int32_t typeCode, MeasurementWindowLink* window)
{
    const int i = Index(typeCode);
    if (i >= 0)
        windows_[static_cast<std::size_t>(i)] = window;
}

MeasurementWindowLink* MeasurementWindows::ForType(std::int32_t typeCode) const
{
    const int i = Index(typeCode);
    return i >= 0 ? windows_[static_cast<std::size_t>(i)] : nullptr;
}

MeasurementWindowLink* MeasurementWindows::ForDebounceId(int id) const
{
    const std::int32_t type = TypeForDebounceId(id);
    return type ? ForType(type) : nullptr;
}

}  // namespace t6
