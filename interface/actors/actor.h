// An actor: the on-screen representative of one battle unit or floor object.
// It owns the figure that shows the unit (chosen by the unit's btActor
// record), keeps where the unit stands and how its figure is scaled, and
// leaves a residuum behind when it is destroyed so that effects still find
// where the unit was.
//
// Its moving parts live beside it: the floating, the fader, the hug and the
// timed alpha and scale changes (actor_fader, actor_hug, actor_timers).
//
// Its decorations are built from the interface that holds it (the actor
// host): the footer at its feet, the condition icons over its head, its
// marker state and the fade effect that hides floor objects
// (actor_decorations.cpp). Its auras live in its aura slots
// (interface/aura/auras.h); its stop requests freeze them.
//
// Not built yet here: a floating actor does not read the stop requests yet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "dungeon/grid.h"
#include "interface/actors/action_informer.h"
#include "interface/actors/actor_fader.h"
#include "interface/actors/actor_hug.h"
#include "interface/actors/marker.h"
#include "interface/actors/model_lighting.h"
#include "interface/actors/unit_actor_init.h"
#include "platform/gpu/math.h"

namespace vessik {
class puppet_t;
namespace core {
class core_t;
class scene_3d_t;
}  // namespace core
namespace stratum {
class layout_holder_t;
}
}  // namespace vessik

namespace vessik::Interface {

class actor_host_i;
class conditions_t;
class fade_node_t;
class footer_t;

inline constexpr float kCellWorld = 5.0f;

class actor_auras_t;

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

// The engine of the fixed-facing actors' turns seeds itself again from the
// seeding source at its next use (tests).
void reset_fixed_facing_engine_for_testing();

// Where an actor is made: the placement the implement works out.
struct actor_args_t {
    core::scene_3d_t* scene = nullptr;
    // The scene's advancer list, in which the actor's moving parts (the
    // floating) advance; none: they stand still.
    advancer::container_t* advancers = nullptr;
    // The battle's floor holder, through which the actor finds the room it
    // stands in; none: no floor.
    const stratum::layout_holder_t* floor = nullptr;
    actorinf_t record;
    // The loaded actor table the record lies in (its hold()): the actor
    // keeps it, so a game-data reset never frees the record under it.
    std::shared_ptr<const void> record_table;
    stratum::point_t cell;
    gpu::Vector3 world;  // of the cell; NaN components leave the figure unplaced
    float yaw = 0.0f;    // NaN: keep the figure's facing
    bool figure_option = false;
    bool unit_flag = false;
    std::weak_ptr<residuum_map_t> residua;
    // The interface that holds the actor; none: no decorations.
    actor_host_i* host = nullptr;
};

class actor_t final : public action_informer_t, public std::enable_shared_from_this<actor_t> {
public:
    class floating_t;
    class alpha_timer_t;
    class scaler_t;
    class stop_watch_t;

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
    // The cell the actor stands on or heads for; a new cell finds the room
    // that holds it on the current floor.
    void set_cell(const stratum::point_t& cell);
    const stratum::point_t& cell() const { return cell_; }
    // The 0-based room of that cell, -1 when it lies in no room or there is
    // no floor, -2 before the actor had a cell.
    std::int32_t room() const { return room_; }
    // Floating on: the actor bobs between 0.1 and 2.1 world units above its
    // place, once round in 2 pi seconds; off: it stops where it is.
    void set_floating(bool on);
    bool floating() const { return floating_ != nullptr; }
    // A show request: while `owner` lives and no hold request is ahead of it,
    // the actor returns to full alpha at the pace of `mode`, and the fader
    // takes `setting` as its own pace. Nothing when the owner has expired.
    void fade(std::weak_ptr<const void> owner, fade_mode_t mode, fade_mode_t setting,
              std::int32_t priority);
    // Any fade request (a hide holds the actor at its alpha); the fader is
    // made on the first.
    void push_fade(fade_request_t request);
    const actor_fader_t* fader() const { return fader_.get(); }
    // True when the actor has a fader whose front live request holds it.
    bool is_hidden();
    // The fader lets go of itself once it is done.
    void release_fader(const actor_fader_t* fader);
    // Fades the figure to alpha `to` over `fade_in` seconds, holds it there
    // and fades back to full alpha over the last `fade_out` of `total`
    // seconds (a total shorter than both fades skips the hold).
    void time_alpha(double to, double total, double fade_in, double fade_out);
    // Moves the animated scale to `to` over `duration` seconds.
    void scale(float to, double duration);
    // Sets the animated scale at once (the figure takes it with apply_scale).
    void set_animated_scale(float scale) { animated_scale_ = scale; }
    float animated_scale() const { return animated_scale_; }
    // A further factor of the figure's scale for as long as `factor` lives.
    void push_scale(const std::shared_ptr<float>& factor);
    // A new multiplier of `value`, counted while the handle lives; the
    // figure takes it at once unless it is 1.
    std::shared_ptr<float> push_scale(float value);
    // The figure's two scale factors := the animated scale times every live
    // scale multiplier.
    void apply_scale();
    // This actor clings to `hugged`: its figure hops over to the hold point
    // (there at once with `at_once`). Nothing when it hugs that one already;
    // an older hug of this actor ends at once.
    void begin_hug(const std::shared_ptr<actor_t>& hugged, bool at_once);
    // Ends any hug of this actor at once and clings to `hugged` at once.
    void join_hug(const std::shared_ptr<actor_t>& hugged);
    // True while this actor hugs another (until its figure is back).
    bool is_hugging() const { return hug_ != nullptr; }
    actor_hug_t* hug() const { return hug_.get(); }
    // The hug lets go of itself once it is done.
    void end_hug(const actor_hug_t* hug);
    // The positions pinned by the hugs of this actor.
    std::vector<std::weak_ptr<gpu::Vector3>>& position_pins() { return position_pins_; }
    // Whether the figure's newest live colour request has its flag set,
    // dropping expired requests from the newest on.
    bool halted() const;
    // Shows the unit by another record, scale and alpha. With the record and
    // scale it has, only the alpha factor changes; otherwise a new figure
    // takes over the old one's place, facing, tilt, ground level and live
    // motion requests. A record the table lacks changes nothing. The marker
    // then takes type `kind` (0: the creation's kind); a type outside 1 to
    // 6 is no longer settled.
    void modify(std::int32_t record_id, float scale, float alpha, std::int32_t kind = 0);
    float current_scale() const { return current_scale_; }
    // Hides the figure at once for good: the erase of the actor.
    void vanish();
    // Keeps `object` alive as long as the actor lives (an empty one is not
    // kept).
    void attach(std::shared_ptr<const void> object);
    std::size_t attached_count() const { return attached_.size(); }
    // The objects handed in with the latest motion command: emptied by each,
    // then `object` is kept (an empty one is not).
    void replace_motion_handles(std::shared_ptr<const void> object);
    std::size_t motion_handle_count() const { return motion_handles_.size(); }
    // A motion request of the motion table's `motion` kept in `slot`: on
    // makes one when the slot is empty (the motion handles are emptied
    // first), off empties the slot and ends the request.
    void hold_motion(bool on, std::shared_ptr<void>& slot, std::uint32_t motion);
    // The slot of the unit display's hungry motion; empty at creation.
    std::shared_ptr<void>& hungry_request() { return hungry_request_; }
    // Turns the actor to `yaw` (radians clockwise from north); the figure
    // faces it with the yaw offset. NaN leaves the facing as it is.
    void set_yaw(float yaw);
    // The facing and tilt commands: the actor takes the value; its figure
    // too (the yaw with the yaw offset) unless the record fixes the facing or
    // the actor hugs, brought up to date at once with `refresh`.
    void face(float yaw, bool refresh);
    void set_tilt(float tilt, bool refresh);
    float tilt() const { return tilt_; }

    // Switches the aura of `spec.kind` on (with its factors, replacing
    // the aura of that kind) or off. Kinds outside 0 to 21 change nothing.
    void set_aura(core::core_t& core, const aura_spec_t& spec, bool on);
    // The auras an actor starts with, once it is made: the init's aura
    // (kind 0: none), then the smoke, second smoke and twinkle auras of its
    // record's flags with the init's factors. Nothing without an advancer
    // list.
    void start_auras(const aura_spec_t& spec);
    // The aura slots; null before the first aura request.
    const actor_auras_t* auras() const { return auras_.get(); }
    // A colour request of `owner` (nothing when it is empty): the figure
    // shows it halted while the owner lives, and with `stop` the actor's
    // idle motions and auras stand still ("FREEZE"). Requests of owners gone
    // are dropped in the next pass of the advancer list.
    void stop_passive(std::weak_ptr<const void> owner, bool stop);
    // Drops the requests of expired owners from the newest on; the stop of
    // the newest live one, false when none is left.
    bool passive_stopped();

    // Movement: the actor moves while one of its tokens lives. Adding drops
    // the expired tokens at the back first.
    void add_movement_token(const std::shared_ptr<int>& token);
    bool moving() const;
    // The overshoot a finished glide left for the next one, in seconds.
    double carry_time = 0.0;
    // The cell the actor is heading for (none before its first glide).
    stratum::point_t target_cell = stratum::kNonePoint;

    std::uint32_t unit() const { return unit_; }
    std::int32_t size() const { return size_; }
    std::int32_t record_id() const { return record_id_; }
    bool unit_flag() const { return unit_flag_; }

    // Decorations. The footer commands first make sure the actor holds a
    // footer built for its marker's type (none without a scene core).
    void set_footer_text(const std::string& text);
    void set_footer_hp(std::int32_t mode, double hp, double max);
    void set_footer_text_hp(const std::string& text, std::int32_t mode, double hp, double max);
    footer_t* footer() const { return footer_.get(); }
    // The condition icons: an empty list drops them. The auras of the
    // specs are not shown: auras are not built yet.
    void set_conditions(const std::vector<std::int32_t>& ids,
                        const std::vector<aura_spec_t>& specs);
    conditions_t* conditions() const { return conditions_.get(); }
    // Hides (fades out) or shows a floor object whose `fades` is set, over
    // half a second or at once; `at_once` resets the marker first.
    void fade_effect(bool show, bool at_once);
    bool fades() const { return fades_; }
    // The hidden factor's value; null while the actor is not hidden.
    const double* fade_factor() const { return fade_factor_.get(); }
    marker_t& marker() { return marker_; }
    actor_host_i* host() const { return host_; }
    // The facing, radians clockwise from north (the figure's, with the
    // yaw offset); NaN while no figure loaded and no direction was given.
    float yaw() const { return yaw_; }
    // Added to every facing handed to the figure: 0, or a random turn of
    // 210 to 330 degrees for a record of fixed facing.
    float yaw_offset() const { return yaw_offset_; }
    const gpu::Vector3& centring_offset() const { return centring_offset_; }
    // The figure; null when it failed to load.
    puppet_t* figure() const { return figure_.get(); }
    const std::shared_ptr<puppet_t>& figure_handle() const { return figure_; }
    // The height fade factor's value; null while the actor stands low.
    const double* height_fade() const { return height_fade_.get(); }
    const double* alpha_factor() const { return alpha_factor_.get(); }
    const std::shared_ptr<double>& alpha_factor_handle() const { return alpha_factor_; }
    // The scene the figure was made in; null for a figure of no scene.
    core::scene_3d_t* scene() const { return scene_; }
    // Tokens of the horizontal moves running on the actor: the camera leads
    // the actor while one lives.
    std::vector<std::weak_ptr<int>>& movement_tokens() { return movement_tokens_; }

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
    void face_figure(float yaw);
    // A model figure draws without the scene's darkness light: its draw
    // callback switches the light off and back on. The callback goes with
    // the actor, or with the figure when another replaces it.
    void light_model_figure();
    void release_figure_callback();
    // Puts a newly loaded figure of `record` in the old one's place.
    void replace_figure(const actorinf_t& record, std::shared_ptr<const void> table,
                        std::int32_t record_id, float scale, loaded_figure_t& loaded);
    void set_aura_in(advancer::container_t& advancers, const aura_spec_t& spec, bool on);
    void run_timer(std::shared_ptr<advancer::node_t> timer);
    void end_timer(const advancer::node_t* timer);

    std::shared_ptr<puppet_t> figure_;
    model_lighting_t lighting_;
    std::shared_ptr<double> height_fade_;
    std::weak_ptr<residuum_map_t> residua_;
    gpu::Vector3 base_position_;
    gpu::Vector3 centring_offset_;
    gpu::Vector3 draw_position_;
    float yaw_offset_ = 0.0f;
    float yaw_;
    float tilt_ = 0.0f;
    std::int32_t record_id_;
    std::shared_ptr<const void> record_table_;
    actorinf_t record_;
    std::shared_ptr<double> alpha_factor_;
    float base_scale_;
    float current_scale_;
    float scale_ratio_ = 1.0f;
    bool figure_option_;
    double shadow_;
    std::uint32_t unit_;
    std::int32_t size_;
    std::vector<std::shared_ptr<void>> kept_handles_;
    std::vector<std::shared_ptr<const void>> attached_;
    std::vector<std::shared_ptr<const void>> motion_handles_;
    std::shared_ptr<void> hungry_request_;
    std::vector<std::weak_ptr<int>> movement_tokens_;
    advancer::container_t* advancers_;
    core::scene_3d_t* scene_;
    const stratum::layout_holder_t* floor_;
    // No cell yet (0x80000000 in both coordinates), in no room yet.
    stratum::point_t cell_{static_cast<std::int32_t>(0x80000000u),
                           static_cast<std::int32_t>(0x80000000u)};
    std::int32_t room_ = -2;
    std::shared_ptr<floating_t> floating_;
    std::shared_ptr<actor_fader_t> fader_;
    std::shared_ptr<actor_hug_t> hug_;
    std::vector<std::weak_ptr<gpu::Vector3>> position_pins_;
    float animated_scale_ = 1.0f;
    std::vector<std::weak_ptr<float>> scale_multipliers_;
    // The timed alpha and scale changes running; each leaves when it ends.
    std::vector<std::shared_ptr<advancer::node_t>> timers_;
    // A colour request: its owner, the flag the figure reads, the held
    // "FREEZE" motion of a stop, and whether it stops.
    struct stop_request_t {
        std::weak_ptr<const void> owner;
        std::shared_ptr<bool> flag;
        std::shared_ptr<void> motion;
        bool stop;
    };
    std::vector<stop_request_t> stop_requests_;
    // Drops the requests of expired owners every pass, so that a halt ends
    // on the figure also when no aura asks; made by the first request.
    std::shared_ptr<stop_watch_t> stop_watch_;
    std::unique_ptr<actor_auras_t> auras_;
    bool unit_flag_;
    actor_host_i* host_;
    marker_t marker_;
    bool fades_;
    std::weak_ptr<fade_node_t> fade_link_;
    std::shared_ptr<double> fade_factor_;
    std::shared_ptr<conditions_t> conditions_;
    std::shared_ptr<footer_t> footer_;
};

}  // namespace vessik::Interface
