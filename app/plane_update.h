// The per-frame update of the planes that have an update callback: every
// such plane is marked first, then the first marked plane in list order is
// unmarked and updated until none is left, so that an update may add or
// remove planes. The caller holds the lock that guards the list.
#pragma once

#include <cstdint>

namespace app {

inline constexpr std::uint32_t kPlaneUpdatePending = 0x80000;

// Plane: flags (uint32_t), has_update(), Update(double). List: a sequence of
// plane pointers.
template <typename List>
void UpdateMarkedPlanes(List& planes, double dt) {
    for (auto* plane : planes) {
        if (plane->has_update()) plane->flags |= kPlaneUpdatePending;
    }
    while (true) {
        typename List::value_type next = nullptr;
        for (auto* plane : planes) {
            if ((plane->flags & kPlaneUpdatePending) != 0) {
                next = plane;
                break;
            }
        }
        if (next == nullptr) return;
        next->flags &= ~kPlaneUpdatePending;
        next->Update(dt);
    }
}

}  // namespace app
