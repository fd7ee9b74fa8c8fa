// A scoped light: a light of the battle scene's eight slots that lives as
// long as its owner, fading in from black when it starts and out to black
// once the owner is gone, and then frees its slot.
#pragma once

#include <memory>

#include "core/node.h"
#include "platform/gpu/types.h"

namespace vessik::core {
class scene_3d_t;
}

namespace vessik::Interface {

class scoped_light_t final : public advancer::node_t {
public:
    // Takes the scene's first free slot (none when all eight are in use).
    scoped_light_t(core::scene_3d_t& scene, std::weak_ptr<const void> owner,
                   const gpu::Light& light, double fade_in, double fade_out);

    // False when no slot was free (the light has no effect and is dropped)
    // and once the light has faded out and freed its slot.
    bool has_slot() const { return has_slot_; }
    int slot() const { return slot_; }
    void advance(const advance_info_t& info) override;

private:
    void write();
    void end();

    core::scene_3d_t& scene_;
    int slot_;
    std::weak_ptr<const void> owner_;
    gpu::Light target_;
    gpu::Light current_;
    double fade_in_;
    double fade_out_;
    double elapsed_ = 0.0;
    // -1 fading in, 0 holding, 1 fading out.
    int state_ = -1;
    bool has_slot_;
};

}  // namespace vessik::Interface
