// Figures: the on-screen body of a unit, an object or an effect. A figure is
// one part (sprite, articulated figure, model or numbered effect) with the
// motion it plays and the idle motions waiting underneath, its appearance
// (colour, brightness, opacity, scale, position, facing, inversion, camera
// approach), and what it carries beside the part (shadow, accessories,
// texture patterns, trail loci). `puppet_t` is the handle owners hold;
// `puppet::implement_t` does the work as an advancer node of its scene's
// core and a render node of the scene's 3D layer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/node.h"
#include "figure/anime.h"
#include "figure/figure_extras.h"
#include "figure/figure_table.h"
#include "figure/holder.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace vessik::core {
class scene_3d_t;
}
namespace vessik::graphic {
class state_block_t;
}

namespace vessik::puppet {

// What an idle entry's supplier attaches to it; only compared (an entry with
// one never equals another entry) and copied here.
class passive_callback_t {
public:
    virtual ~passive_callback_t() = default;
    virtual std::unique_ptr<passive_callback_t> clone() const = 0;
};

// An idle motion waiting in a figure's queue; lives while a handle does.
struct passive_t {
    std::string name;
    std::int32_t pattern = -1;  // texture pattern selected when it starts
    std::unique_ptr<passive_callback_t> callback;
    std::int32_t priority = 0;  // higher first
    bool random_start = false;
    bool restart = false;  // selected again when its motion ends
};

// What lasts exactly as long as one motion plays: accessory show tokens by
// slot and the trail locus the motion feeds.
struct motion_record_t {
    std::vector<std::shared_ptr<std::int32_t>> tokens;
    std::weak_ptr<locus_i> locus;
};

// Plays one motion: its remaining steps and events by time.
class player_t {
public:
    // `least_length` stretches the motion's end; NaN counts as 0.
    player_t(std::shared_ptr<const anime_inf_t> motion, bool is_explicit, bool random_start,
             bool restart, std::shared_ptr<passive_t> entry, double least_length);

    // Fires the events and plays the steps whose time has come, then the end
    // of the motion; true when a step played. The player may be replaced or
    // dropped by the figure inside; nothing of it is touched after that.
    bool advance(double dt, implement_t& figure);
    motion_record_t& record();

    std::shared_ptr<const anime_inf_t> motion;    // keeps the steps and events alive
    std::map<double, const anime_part_t*> parts;  // null: the end marker
    std::multimap<double, const event_t*> events;
    double elapsed = 0.0, end_time = 0.0;
    bool random_start_next = false;
    bool ending = false;
    bool is_explicit = false;
    std::shared_ptr<passive_t> entry;
    bool restart = false;
    std::unique_ptr<motion_record_t> motion_record;
};

// The timing values play() hands back.
struct play_result_t {
    bool played = false;
    const anime_inf_t* info = nullptr;
};

// The program-wide load accelerator: while one lives, model parts made
// during a load share its model holder.
struct load_accelerator_storage_t {
    std::shared_ptr<void> holder;  // the model holder, made by the first model load
    bool busy = false;
};
std::shared_ptr<load_accelerator_storage_t> load_accelerator();
// Makes the storage when none lives and points the program-wide reference at
// it; the caller keeps it alive.
std::shared_ptr<load_accelerator_storage_t> keep_load_accelerator();

// Creates the part of a figure: "S" sprite, "A" articulated, "M" model, any
// other kind an empty sprite part. `argument` is the caller's part-creation
// value, passed through.
std::unique_ptr<holder_t> make_part(std::uint32_t kind, const std::string& name,
                                    std::int32_t argument, std::int32_t name_style,
                                    std::int32_t model_flag, implement_t& figure);

class implement_t final : public advancer::node_t,
                          public render::node_t,
                          public render_param_t,
                          public std::enable_shared_from_this<implement_t> {
public:
    using shared_t = figure_table_t;
    using anime_inf_t = puppet::anime_inf_t;
    using player_t = puppet::player_t;
    using passive_t = puppet::passive_t;
    using locus_param_t = puppet::locus_param_t;
    using handle_t = std::shared_ptr<void>;

    static constexpr int kAdvancerOrder = 2147483642;

    // A figure from figure data. `scene` may be null (no registration, no
    // projection).
    implement_t(core::scene_3d_t* scene, std::uint32_t kind, const std::string& name, float scale,
                std::int32_t argument);
    // An effect figure ".EFFECT_<number>" of kind "E" over `part`.
    implement_t(core::scene_3d_t* scene, std::int32_t number, float scale,
                std::unique_ptr<holder_t> part);
    // A copy of `source` over the copied part `part`.
    implement_t(const implement_t& source, std::unique_ptr<holder_t> part);
    ~implement_t() override;

    // advancer::node_t: one frame.
    void advance(const advance_info_t& info) override;
    // render::node_t: project and place, shadow, accessories; then draw.
    void prepare(const render::view_record_t* view) override;
    void render(const render::layer_record_t& layer) override;
    // render_param_t and check_invert_t.
    bool has_render_params() const override { return render_params_ != nullptr; }
    bool render_params(render_params_t& out) override;
    bool inverted() override;

    // Motions (the player, the idle queue).
    play_result_t play(const std::string& name, std::int32_t pattern, double least_length);
    double anime_length(const std::string& name);
    handle_t add_passive(const std::string& name, std::int32_t pattern,
                         std::unique_ptr<passive_callback_t> callback, std::int32_t priority,
                         bool flag, bool force);
    void start_passive(bool force);
    // A motion request held while the returned handle lives: the motion's
    // name and play mode, its code as the request's priority, `restart`
    // selecting it again whenever it ends, and `fresh` making a new request
    // even when a live one of the same name, code and restart flag exists.
    // An empty name gives a handle that requests nothing.
    handle_t hold_motion(const std::string& name, std::int32_t pattern, std::int32_t code,
                         bool restart, bool fresh);
    std::shared_ptr<anime_inf_t> find_anime(const std::string& name, bool idle);
    bool begin_player(const anime_inf_t& motion, std::int32_t pattern);
    // What a motion step asks of the part; 1 when the part took it.
    int play_step(const anime_part_t* step);

    // Factors: each lasts while its handle lives.
    std::shared_ptr<double> push_factor(double value);
    std::uint32_t push_colors(const std::vector<std::shared_ptr<gpu::ColorValue>>& colours);
    std::uint32_t push_brightness(const std::vector<std::shared_ptr<float>>& values);
    void push_invert(const std::shared_ptr<bool>& request);
    void set_approach(float approach_default, float extra);
    void recompute_approach();
    void set_render_callback(render_callback_t callback);
    // The ground level: the largest of the base height and the live level
    // requests. A level request counts while its handle lives; whoever
    // writes through a handle asks for the recomputation.
    void set_base_height(float height);
    void push_level(const std::shared_ptr<float>& level);
    void recompute_level();
    float ground_level() const { return ground_level_; }
    // Runs the update step with dt and no frame, then places the figure.
    void refresh(double dt);
    // A tracker of the part's named frame, bound to this figure's life.
    std::unique_ptr<locater_t> make_locater(const std::string& frame_name);
    // What the model part calls once per field render phase; true ends the
    // phase's own drawing of the model.
    bool model_phase(CModel* model, const model_render_callback_param_t& param);

    // The size factors of smoke puffs and the like: the drawing scales.
    float size_x() const { return scale * scale_x; }
    float size_y() const { return scale * scale_y; }

    // The figure's fields; owners write base, offset, scale_x, scale_y,
    // tilt, tilt_pivot and place_extra directly.
    core::scene_3d_t* scene = nullptr;
    std::weak_ptr<core::core_t> core;
    std::uint32_t kind = 0;
    puppet_t* puppet = nullptr;  // null detaches the figure from event delivery
    std::function<void(puppet_t&, std::int32_t id, double value)> event_callback;
    render_callback_t render_callback;
    std::shared_ptr<void> invert_state;  // restores the device states when dropped
    std::shared_ptr<shared_t> table;
    std::uint32_t record_kind = 0;
    std::string name;
    figure_record_t* record = nullptr;
    std::unique_ptr<holder_t> holder;
    std::unique_ptr<shadow_i> shadow;
    std::vector<std::shared_ptr<accessory_i>> accessories;
    std::unique_ptr<patterns_i> patterns;
    std::deque<std::shared_ptr<locus_i>> loci;
    bool visible = false;
    std::unique_ptr<player_t> player;
    std::weak_ptr<passive_t> current_passive;
    std::deque<std::weak_ptr<passive_t>> passives;
    bool passives_changed = false;
    std::uint32_t color = 0xFFFFFFFF;
    float brightness = 1.0f, opacity = 1.0f;
    std::uint32_t draw_alpha = 0;
    std::vector<std::weak_ptr<bool>> invert_requests;
    std::uint32_t invert_generation = 0;
    gpu::Vector3 offset, base, place_position;
    float scale = 1.0f, scale_x = 1.0f, scale_y = 1.0f;
    float draw_scale_x = 1.0f, draw_scale_y = 1.0f;
    float tilt = 0.0f, tilt_pivot = 0.0f;
    float approach = 1.0f;
    std::vector<std::weak_ptr<float>> approach_max_factors, approach_add_factors;
    float approach_base = 1.0f, approach_default = 1.0f;
    float approach_motion = std::numeric_limits<float>::quiet_NaN();
    float approach_extra = 0.0f;
    float place_extra = std::numeric_limits<float>::quiet_NaN();
    handle_t stand_handle, basic_handle;
    float level_cut = std::numeric_limits<float>::quiet_NaN();  // NaN: off

    // Factor lists: made on first use, freed when they run empty.
    template <class T>
    struct factors_t {
        std::vector<std::weak_ptr<T>> values;
        std::uint32_t counter = 1;
    };
    std::unique_ptr<factors_t<gpu::ColorValue>> color_factors;
    std::unique_ptr<factors_t<float>> brightness_factors;
    std::unique_ptr<factors_t<double>> opacity_factors;
    // Made on first use.
    std::unique_ptr<std::vector<std::weak_ptr<float>>> levels;
    float base_height = 0.0f;

private:
    friend class puppet::player_t;

    void sub_step(double dt, const advance_info_t* info);
    void update_step(double dt, const advance_info_t* info);
    void project_and_place(const render::view_record_t* pass);
    void approach_base_follows();
    // Makes `next` the current player; a player that is advancing is kept
    // until its advance returns.
    void replace_player(std::unique_ptr<player_t> next);
    // The end of the current player's motion.
    int motion_ended();

    std::unique_ptr<render_params_t> render_params_;
    float ground_level_ = 0.0f;
    std::vector<std::unique_ptr<player_t>> retired_players_;
    int advancing_players_ = 0;
    bool restarting_ = false;
};

}  // namespace vessik::puppet

namespace vessik {

// The handle owners hold. Made by make or make_effect; the figure is
// registered with its scene unless detached.
class puppet_t {
public:
    puppet_t() = default;
    puppet_t(const puppet_t&) = delete;
    puppet_t& operator=(const puppet_t&) = delete;
    ~puppet_t();

    static std::shared_ptr<puppet_t> make(core::scene_3d_t* scene, std::uint32_t kind,
                                          const std::string& name, float scale,
                                          std::int32_t argument, bool detached);
    static std::shared_ptr<puppet_t> make_effect(core::scene_3d_t* scene, std::int32_t number,
                                                 std::uint8_t flag, std::int32_t value, float scale,
                                                 float first, float second, bool detached);
    // Null when the part cannot be copied.
    std::shared_ptr<puppet_t> clone() const;

    puppet::play_result_t play(const std::string& name, std::int32_t pattern = -1,
                               double least_length = 0.0) {
        return raw->play(name, pattern, least_length);
    }
    double anime_length(const std::string& name) { return raw->anime_length(name); }
    puppet::implement_t::handle_t add_passive(const std::string& name, std::int32_t pattern,
                                              std::int32_t priority, bool flag, bool force) {
        return raw->add_passive(name, pattern, nullptr, priority, flag, force);
    }
    void refresh(double dt) { raw->refresh(dt); }

    std::shared_ptr<puppet::implement_t> implement;
    puppet::implement_t* raw = nullptr;

private:
    static std::shared_ptr<puppet_t> wrap(std::shared_ptr<puppet::implement_t> implement,
                                          bool detached);
};

}  // namespace vessik
