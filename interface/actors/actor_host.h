// What an actor's decorations ask of the interface that holds the actor:
// the scene core they draw and advance in, the floor-highlight word that
// decides which markers and gated footers show, the set of units whose
// markers have settled, and the darkness light model figures draw without.
#pragma once

#include <cstdint>

#include "interface/actors/model_lighting.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

class actor_host_i {
public:
    virtual ~actor_host_i() = default;
    // Null when the interface was given no scene core: decorations that
    // need one are then not made, and fades jump to their end.
    virtual core::core_t* core() const = 0;
    // The floor-highlight word; it lives as long as the host.
    virtual const std::uint32_t* highlight_word() const = 0;
    // A marker of `unit` settled (enters the marked set) or was reset
    // (leaves it); both clear the set's stored flag.
    virtual void settle_marker(std::uint32_t unit) = 0;
    virtual void unsettle_marker(std::uint32_t unit) = 0;
    // The darkness light that model figures draw without.
    virtual scene_light_t scene_light() const = 0;
};

}  // namespace vessik::Interface
