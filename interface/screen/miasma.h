// The miasma: a full-screen overlay whose opacity follows a level of the
// battle configuration, chasing a new level slowly. It lives as long as the
// scene.
#pragma once

#include <cstdint>
#include <memory>

#include "core/node.h"
#include "core/suicider.h"
#include "interface/hud/gauge_value.h"

namespace vessik::core {
class core_t;
}

namespace vessik::widget {
class image_box_t;
}

namespace vessik::Interface {

// The opacity (0..255) of miasma level `index`: btConfig real 55 + 3 i of
// the last configured level i (btConfig integer 53 counts them) at most.
std::int32_t miasma_opacity(std::uint32_t index);

class miasma_t : public suicider::node_t, public advancer::node_t {
public:
    // Joins the core's draw list (its image), advancer list and suicide
    // list, which owns it.
    miasma_t(const std::shared_ptr<miasma_t>& self, core::core_t& core);
    ~miasma_t() override;

    void set_level(std::uint32_t index, bool immediate);
    // The image takes the opacity shown.
    void apply();
    void advance(const advance_info_t& info) override;

    const gauge_value_t& opacity() const { return opacity_; }
    const widget::image_box_t& image() const { return *image_; }

private:
    gauge_value_t opacity_;
    bool changing_ = false;
    std::shared_ptr<widget::image_box_t> image_;
};

}  // namespace vessik::Interface
