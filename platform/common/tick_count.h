#pragma once
#include <cstdint>
#include <functional>

namespace t6 {

// Milliseconds since an arbitrary start, wrapping at 2^32 like the Windows
// tick counter. Tests replace the clock with SetTickSource.
std::uint32_t TickCount();
void SetTickSource(std::function<std::uint32_t()> source);  // empty: real clock

}  // namespace t6
