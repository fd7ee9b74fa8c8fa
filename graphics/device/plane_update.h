// The per-frame update of the planes that have an update callback: every
// such plane is marked first, then the first marked plane in list order is
// unmarked and updated until none is left, so that an update may add or
// remove planes. The caller holds the lock that guards the list.
#pragma once

#include <cstddef>
#include <cstdint>

namespace graphics {

inline constexpr std::uint32_t kPlaneUpdatePending = 0x80000;

// Plane: flags (uint32_t), has_update(), Update(double). List: a random-access
// sequence of plane pointers. Every plane before the one just updated is
// unmarked (it was the first marked one, and planes added by an update are
// unmarked), so while that plane keeps its place the search goes on after it.
template <typename List>
void UpdateMarkedPlanes(List& planes, double dt) {
    for (auto* plane : planes) {
        if (plane->has_update()) plane->flags |= kPlaneUpdatePending;
    }
    std::size_t from = 0;
    while (true) {
        std::size_t index = from;
        while (index < planes.size() && (planes[index]->flags & kPlaneUpdatePending) == 0) ++index;
        if (index >= planes.size()) return;
        auto* plane = planes[index];
        plane->flags &= ~kPlaneUpdatePending;
        plane->Update(dt);
        from = index < planes.size() && planes[index] == plane ? index + 1 : 0;
    }
}

}  // namespace graphics
