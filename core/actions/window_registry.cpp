/*
 * Maps window kinds to the windows the actions show and owns the FunctionWindow wrappers made from
 * plain functions. Every change of the map calls changed, which MainActions uses to recompute its
 * enabled states.
 */
#include "core/actions/window_registry.h"

namespace t6 {

void WindowRegistry::Register(const QString& kind, ActionWindow* window)
{
    auto owned = owned_.find(kind);
    // Registering a different window, or null, for a kind destroys that kind's owned wrapper.
    // Registering the same pointer again keeps it.
    if (owned != owned_.end() && owned->second.get() != window)
        owned_.erase(owned);
    if (window)
        windows_[kind] = window;
    else
        windows_.erase(kind);
    if (changed)
        changed();
}

void WindowRegistry::RegisterFunction(const QString& kind, std::function<int()> show)
{
    auto window = std::make_unique<FunctionWindow>(std::move(show));
    ActionWindow* raw = window.get();
    // Assigning replaces, and thereby destroys, any wrapper this kind owned before.
    owned_[kind] = std::move(window);
    windows_[kind] = raw;
    if (changed)
        changed();
}

ActionWindow* WindowRegistry::Find(const QString& kind) const
{
    auto it = windows_.find(kind);
    return it == windows_.end() ? nullptr : it->second;
}

}  // namespace t6
