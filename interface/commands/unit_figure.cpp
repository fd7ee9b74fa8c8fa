// A race's figure beside a camp page: a sprite, or a model that hides the
// corner radar while it lives.
#include "interface/commands/unit_figure.h"

#include <utility>

#include "app/frame_hooks.h"
#include "data/records/actor_record.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor_table.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"
#include "interface/shapes/model_shape.h"

namespace vessik::Interface {
namespace {

constexpr int kRadarHidden = 1;
constexpr int kCornerRadar = 2;

// A model figure: the model would stand over the corner radar, so the radar
// hides while the figure lives and gets its mode back after.
class model_puppet_t final : public puppet_ex {
public:
    // The interface may be null; the figure then leaves the radar alone for its whole life.
    model_puppet_t(float x, float y, float scale, std::shared_ptr<shape_t> shape, double alpha,
                   interface_t* ui)
        : puppet_ex(x, y, scale, std::move(shape), alpha), ui_(ui) {
        if (ui_ == nullptr) return;
        cockpit_t& cockpit = ui_->implement().cockpit();
        saved_mode_ = cockpit.radar_mode();
        // Only a radar in the corner mode is hidden. A figure made while another has already
        // hidden it sees kRadarHidden, returns here, and so restores nothing in its destructor.
        if (saved_mode_ != kCornerRadar) return;
        cockpit.radar(kRadarHidden);
        radar_hidden_ = true;
    }
    ~model_puppet_t() override {
        if (radar_hidden_) ui_->implement().cockpit().radar(saved_mode_);
    }
    // A copy would carry radar_hidden_ along and set the radar's mode a second time when
    // destroyed.
    model_puppet_t(const model_puppet_t&) = delete;
    model_puppet_t& operator=(const model_puppet_t&) = delete;

private:
    interface_t* ui_;
    int saved_mode_ = 0;
    bool radar_hidden_ = false;
};

}  // namespace

std::shared_ptr<puppet_t> load_puppet(core::core_t& core, core::has_3d_t* host,
                                      interface_t* interface, std::int32_t race, float x, float y,
                                      float scale, int draw_priority, double alpha) {
    const actorinf_t record = find_actorinf(race);
    if (!record) return nullptr;
    const auto frame_scale = static_cast<float>(app::screen_scale());
    const app::content_rect_t& frame = app::content_rect();
    // The design point is scaled by the frame alone, the record's offset by the full figure scale.
    // With frame scale 1.5, scale 1, record scale 0.8 and shape scale 0.5, t is 0.6; x = 100 with
    // an offset of 10 then lands at left + 150 + 6.
    const float t = record.scale() * (frame_scale * scale) * record.shape_scale();
    const float screen_x =
        static_cast<float>(frame.left) + frame_scale * x + t * record.shape_offset_x();
    const float screen_y =
        static_cast<float>(frame.top) + frame_scale * y + t * record.shape_offset_y();
    if (record.kind_letter() == 'S')
        return make_puppet_ex(core, record, screen_x, screen_y, t,
                              make_sprite_shape(core, record, draw_priority), alpha);
    // The cast gives null both for a null host and for a host that is no scene_3d_t; either way a
    // model record yields no figure.
    auto* scene = dynamic_cast<core::scene_3d_t*>(host);
    if (record.kind_letter() != 'M' || scene == nullptr) return nullptr;
    // Built directly, not through make_puppet_ex, because the radar handling lives in
    // model_puppet_t; the figure is therefore registered as floating by hand.
    auto figure = std::make_shared<model_puppet_t>(
        screen_x, screen_y, t, make_model_shape(*scene, record), alpha, interface);
    register_floating(core, record, figure);
    return figure;
}

}  // namespace vessik::Interface
