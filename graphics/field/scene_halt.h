// The halt of a 3-D host: a token and a state that the owners of a halt
// share, kept per host. While the state lives the host's field models stand
// still (their animation gets no time).
#pragma once

#include <memory>

namespace vessik::core {

class scene_3d_t;

struct scene_halt_t {
    std::weak_ptr<int> token;
    std::weak_ptr<const void> state;
};

// The host's record, made empty on first use.
scene_halt_t& scene_halt(const scene_3d_t& scene);
// Whether a halt state of the host lives.
bool scene_halted(const void* host_implement);
// Drops the host's record (the host's destruction).
void forget_scene_halt(const void* host_implement);

}  // namespace vessik::core
