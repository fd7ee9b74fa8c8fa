// The halt records of the 3-D hosts, by the host's implementation object.
#include "graphics/field/scene_halt.h"

#include <map>

#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::core {
namespace {

std::map<const void*, scene_halt_t>& records() {
    static std::map<const void*, scene_halt_t> map;
    return map;
}

}  // namespace

scene_halt_t& scene_halt(const scene_3d_t& scene) {
    return records()[&const_cast<scene_3d_t&>(scene).impl()];
}

bool scene_halted(const void* host_implement) {
    const auto found = records().find(host_implement);
    return found != records().end() && !found->second.state.expired();
}

void forget_scene_halt(const void* host_implement) {
    records().erase(host_implement);
}

}  // namespace vessik::core
