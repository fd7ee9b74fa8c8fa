// An actor: the on-screen representative of one battle unit or floor object.
// It owns the figure that shows the unit (chosen by the unit's btActor
// record), keeps where the unit stands and how its figure is scaled, and
// leaves a residuum behind when it is destroyed so that effects still find
// where the unit was.
//
// Not built yet here: facing and tilt reach no figure (the figure has no
// facing yet), so the random yaw offset of records with flag bit 3 is not
// drawn; the marker type, fade effect, halt, fader, floating, hug,
// decorations and auras of the actor come with the actor actions and
// commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interface/actors/action_informer.h"
#include "interface/actors/unit_actor_init.h"
#include "platform/gpu/math.h"

namespace vessik {
class puppet_t;
namespace core {
class scene_3d_t;
}
}  // namespace vessik

namespace vessik::Interface {

inline constexpr float kCellWorld = 5.0f;

// A figure and the handle of the alpha factor pushed onto it (empty when the
// alpha was 1.0 or no figure loaded).
struct loaded_figure_t {
    std::shared_ptr<puppet_t> figure;
    std::shared_ptr<double> alpha_factor;
};

// Loads the figure of a record in `scene` (null: a figure of no scene):
// 'E' the effect figure of the record's number, 'M' the model at
// model_path, 'S' with number -1 the item picture "BATTLE\ITEM", any other
// record the sprite "UNIT\CH%03d" of its number. An alpha other than 1.0 is
// pushed as a factor.
loaded_figure_t load_figure(core::scene_3d_t* scene, const actorinf_t& record, bool unit_flag,
                            float scale, float alpha, bool figure_option);

// The resource name of a sprite record's figure.
std::string sprite_resource(const actorinf_t& record);

// Appends an owner of the program-wide model-load accelerator to `owners`,
// making a new accelerator when none lives: while any owner keeps it, the
// model figures that actors load share one model reader.
void keep_load_accelerator(std::vector<std::shared_ptr<void>>& owners);

// Where an actor is made: the placement the implement works out.
struct actor_args_t {
    core::scene_3d_t* scene = nullptr;
    actorinf_t record;
    gpu::Vector3 world;  // of the cell; NaN components leave the figure unplaced
    float yaw = 0.0f;    // NaN: keep the figure's facing
    bool figure_option = false;
    bool unit_flag = false;
    std::weak_ptr<residuum_map_t> residua;
};

class actor_t final : public action_informer_t {
public:
    actor_t(const unit_actor_init_t& init, const actor_args_t& args);
    // Stores the residuum of the unit when the interface still holds the
    // residuum map and has none for the unit yet.
    ~actor_t() override;
    actor_t(const actor_t&) = delete;
    actor_t& operator=(const actor_t&) = delete;

    // Stands the unit at `position`; above height 10 the figure fades out,
    // fully at height 30.
    void set_position(const gpu::Vector3& position);
    // Draw position := base + centring offset; the figure follows.
    void update_position();
    // Changes the figure's alpha while record and scale stay.
    void set_alpha(float alpha);
    // Hides the figure at once for good: the erase of the actor.
    void vanish();

    std::uint32_t unit() const { return unit_; }
    std::int32_t size() const { return size_; }
    std::int32_t record_id() const { return record_id_; }
    bool unit_flag() const { return unit_flag_; }
    float yaw() const { return yaw_; }
    const gpu::Vector3& centring_offset() const { return centring_offset_; }
    // The figure; null when it failed to load.
    puppet_t* figure() const { return figure_.get(); }
    // The height fade factor's value; null while the actor stands low.
    const double* height_fade() const { return height_fade_.get(); }
    const double* alpha_factor() const { return alpha_factor_.get(); }

    // action_informer_t.
    actorinf_t record() const override { return record_; }
    const gpu::Vector3& position() const override { return draw_position_; }
    const gpu::Vector3& position2() const override { return draw_position_; }
    const gpu::Vector3& base_position() const override { return base_position_; }
    const float* figure_scale() const override;
    float width() const override;
    float height() const override;
    float base_scale() const override { return base_scale_; }
    float ground_level() const override;

private:
    void place_figure();

    std::shared_ptr<puppet_t> figure_;
    std::shared_ptr<double> height_fade_;
    std::weak_ptr<residuum_map_t> residua_;
    gpu::Vector3 base_position_;
    gpu::Vector3 centring_offset_;
    gpu::Vector3 draw_position_;
    float yaw_;
    std::int32_t record_id_;
    actorinf_t record_;
    std::shared_ptr<double> alpha_factor_;
    float base_scale_;
    float scale_ratio_ = 1.0f;
    std::uint32_t unit_;
    std::int32_t size_;
    std::vector<std::shared_ptr<void>> kept_handles_;
    bool unit_flag_;
};

}  // namespace vessik::Interface
