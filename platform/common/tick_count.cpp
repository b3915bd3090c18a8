/*
 * Returns milliseconds from the steady clock, cut to 32 bits so they wrap, unless a test has
 * installed its own source with SetTickSource.
 */
#include "tick_count.h"

#include <chrono>

namespace t6 {
namespace {
std::function<std::uint32_t()>& Source()
{
    static std::function<std::uint32_t()> source;
    return source;
}
}  // namespace

std::uint32_t TickCount()
{
    if (Source())
        return Source()();
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickSource(std::function<std::uint32_t()> source) { Source() = std::move(source); }

}  // namespace t6
