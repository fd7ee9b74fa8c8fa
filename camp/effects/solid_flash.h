// A flash of the whole screen in opaque white that fades out within half a
// second of advancing time (it holds while the game is paused). The camp
// system's suicide list owns it, so it goes with the system at the latest.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/effects/toplevel_draw.h"
#include "core/node.h"
#include "core/suicider.h"

namespace vessik::camp {

class system_t;

class solid_flash_t : public advancer::node_t, public suicider::node_t, public has_toplevel_draw_t {
public:
    static constexpr std::uint32_t kColour = 0xFFFFFFFFu;
    static constexpr double kDuration = 0.5;

    // Made through the pre-shared factory.
    solid_flash_t(const std::shared_ptr<solid_flash_t>& self, system_t& system);

    void advance(const advance_info_t& info) override;
    void draw() override;

    // The colour of the flash's vertices now.
    std::uint32_t vertex_colour() const;
};

// A new flash on the system.
std::shared_ptr<solid_flash_t> make_solid_flash(system_t& system);

}  // namespace vessik::camp
