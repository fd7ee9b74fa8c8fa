// The 3D layer of a scene: camera and projection easing, camera shake, the
// light slots, the field map and its models, render nodes drawn layer by layer
// with the effect passes between them, round shadow batches, and the two debug
// lines of camera data. The scene's draw hands it one callback that draws a
// layer of the 2D draw tree and one that runs the draw tree's prepare pass.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/debug_overlay.h"
#include "core/node.h"
#include "core/random_engine.h"
#include "core/scene_core.h"
#include "core/seam.h"
#include "graphics/device/device_state_records.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"

class D3DTexture;

namespace vessik::render {

// The camera every render node and effect reads, refreshed once per frame.
struct view_record_t {
    std::uint32_t version = 0;
    gpu::Matrix view;
    graphic::FLDPERS projection;
    gpu::Vector3 eye, at, direction;
    float distance = 0, pitch = 0, yaw = 0;
    // What projects a world point to the screen: the device viewport and
    // view x projection.
    gpu::Viewport viewport;
    gpu::Matrix view_projection;
};

view_record_t& shared_view_record();

}  // namespace vessik::render

namespace vessik::core {

// A scene's field: its field-map holder and the hook the field renderer
// calls for each render phase.
struct scene_field_t {
    gpu::Ref<CFieldMap> map{new CFieldMap};
    std::function<void(int phase, int argument)> object_phase_hook;
};

// What the 3D layer asks of the effect layer, registered by it when it
// starts. While it is empty the 3D layer goes without it: no effect is
// updated or drawn.

// The effect layer.
class scene_effects_i {
public:
    virtual ~scene_effects_i() = default;
    virtual void draw_effect_pass(int pass, int group) = 0;
    // Refreshes the effect camera and binds the effect lights.
    virtual void update_effect_camera() = 0;
    virtual void update_all_effects(double dt) = 0;
    virtual void clear_effect_camera_changed() = 0;
    // Deletes every effect (the scenario reset).
    virtual void clear_all_effects() = 0;
};
void set_scene_effects(scene_effects_i* effects);
scene_effects_i* scene_effects();
const seam_base_t& scene_effects_seam();

// Globals the effect update reads while it runs.
bool& drawing_3d();
// The update groups that receive the frame time (a bit word; every bit at
// start).
int& effect_group_selector();

struct shake_t {
    float current = 0, start = 0;
    double elapsed = 0, duration = 0;
};

struct camera_ease_t {
    std::array<float, 3> angles{};  // yaw, pitch, distance
    std::array<float, 3> eye{};
    std::array<float, 3> factors{};
};

struct scene_record_t {
    SFieldEnvironment loaded;   // as the loader filled it
    SFieldEnvironment working;  // what the frame uses
    std::shared_ptr<graphic::raw_camera_t> camera;
    std::optional<camera_ease_t> camera_ease;
    std::shared_ptr<graphic::FLDPERS> projection;
    std::vector<shake_t> shake;
    float shake_amount = 0;
};

// value += (target - value) / (e / (dt * 60) + 1); e <= 1 jumps.
void ease_value(float& value, float target, float factor, double dt);

// A batch of round shadows that the figures fill during a frame.
namespace ROUND_SHADOW {
struct vertex_t {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
class shadow_t {
public:
    virtual ~shadow_t() = default;
    // Draws once per frame counter; empties the batch in any case.
    virtual void render(const render::layer_record_t& layer);

    std::uint32_t calls = 0;
    std::shared_ptr<D3DTexture> texture;
    std::vector<vertex_t> vertices;
    std::vector<std::uint16_t> indices;
    std::int32_t last_frame = -1;
    bool drawn_once = false;
};
}  // namespace ROUND_SHADOW

class scene_3d_t : public has_3d_t {
public:
    class implement_t;
    using loader_t =
        std::function<bool(scene_record_t&, scene_field_t&, std::vector<gpu::Ref<CModel>>&)>;

    scene_3d_t();
    ~scene_3d_t() override;

    void attach(core_t& core) override;
    void draw(const layer_function_t& layer, const prepare_function_t& prepare) override;

    bool load_field(const loader_t& loader);
    void update_camera(double dt);
    void move_camera_to(const std::array<float, 3>& angles, const std::array<float, 3>& ease);
    void add_shake(float start, double duration);
    // The first free light slot, or -1.
    int free_light_slot() const;
    // False (nothing changed) for a slot outside 0..7.
    bool set_light(int slot, const gpu::Light& light);
    // Runs once after the next 3D draw, newest first.
    void add_rendered(std::function<void()> function);
    // Camera target setters: the look-at point with the ease factors of the
    // working look-at values.
    void set_look_at(const std::array<float, 3>& point, const std::array<float, 3>& ease);
    void set_look_at(const std::array<float, 3>& point, float ease);
    // Replace the projection target (with its four ease factors) or the
    // camera target (with its six; any eye easing ends).
    void set_projection_target(std::shared_ptr<graphic::FLDPERS> target,
                               const std::array<float, 4>& ease);
    void set_camera_target(std::shared_ptr<graphic::raw_camera_t> target,
                           const std::array<float, 6>& ease);
    graphic::raw_camera_t& raw_camera();
    graphic::FLDPERS& projection();

    implement_t& impl() { return *impl_; }
    scene_record_t& scene();
    render::container_t& nodes();
    std::vector<std::weak_ptr<ROUND_SHADOW::shadow_t>>& shadows();
    int& base_phase();

private:
    struct rendered_function_t {
        std::function<void()> function;
        std::shared_ptr<rendered_function_t> older;
        ~rendered_function_t() {
            function();
            older.reset();
        }
    };
    std::shared_ptr<implement_t> impl_;
    std::shared_ptr<rendered_function_t> rendered_;
};

class scene_3d_t::implement_t : public advancer::node_t,
                                public inputter::node_t,
                                public debugdraw::supplier_t {
public:
    implement_t();
    void advance(const advance_info_t& info) override;
    void input(const inputter::state_t&) override {}
    const char* line(int index) override;

    void update_camera(double dt);
    void draw(const layer_function_t& layer, const prepare_function_t& prepare);
    void object_phase(int phase, int argument);

    core_t* core = nullptr;
    std::shared_ptr<scene_field_t> field;
    std::vector<gpu::Ref<CModel>> models;
    bool fog = false;
    layer_function_t layer_callback;
    std::int32_t frame = 0;
    std::array<std::string, 2> debug_lines;
    std::weak_ptr<const void> effect_override;
    std::vector<std::weak_ptr<ROUND_SHADOW::shadow_t>> shadows;
    int base_phase = 1;
    render::container_t nodes;
    scene_record_t scene;

private:
    void apply_camera();
    void apply_lights();
    void render_nodes(int layer);
    void layer_step(int layer, int preset, int pass, bool capture_first);
    void draw_shadows();
    void effect_pass(int pass);
    void set_world_identity();
    render::layer_record_t record(int layer) const;

    core::xorshift128_t shake_random_;
};

void reset_scene_3d_for_testing();

}  // namespace vessik::core
