// The player of one articulated figure: it shares a prepared project, plays
// one animation (the motion) on its own clock, places the figure on screen
// and keeps the evaluated parts that drawing turns into textured quads.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/articulated/articulated_data.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace articulated {

class CArticulated;
class CRenderPreprocess;

// A pack and one of its animations; both null when none.
using motion_t = std::pair<const SsAnimePack*, const SsAnimation*>;
// Sorted blend ids of the parts to draw; empty: every part.
using part_filter_t = std::vector<std::int32_t>;

// What world-position mode projects through.
struct camera_t {
    gpu::Viewport viewport;
    gpu::Matrix view = gpu::MatrixIdentity();
    gpu::Matrix projection = gpu::MatrixIdentity();
};

// One vertex as the device draws it: pre-transformed position with
// reciprocal w, diffuse colour, one texture coordinate pair (28 bytes).
struct screen_vertex_t {
    float x = 0, y = 0, z = 0, rhw = 1;
    std::uint32_t colour = 0xFFFFFFFF;
    float u = 0, v = 0;
};
static_assert(sizeof(screen_vertex_t) == 28);

// A VCOL key: the target (0 whole, 1 vertex), the blend id and the corners
// left-top, right-top, left-bottom, right-bottom as red, green, blue, alpha,
// rate.
struct colour_blend_t {
    std::int32_t target = 0;
    std::int32_t blend = 0;
    std::array<std::array<float, 5>, 4> corners = {
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}};
};

// A VERT key: (dx, dy) of the corners left-top, right-top, left-bottom,
// right-bottom. A NaN first dx means none.
struct vertex_offsets_t {
    std::array<float, 8> d = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 0, 0, 0};
    bool deforms() const;
};

// The drawable state of one animated part.
struct part_state_t {
    const SsPart* part = nullptr;
    const part_state_t* parent = nullptr;
    const SsPartAnime* anime = nullptr;
    std::int32_t cell_map_index = -1;
    const SsCellMap* cell_map = nullptr;
    const SsCell* cell = nullptr;
    const SsKeyframe* applied_cell_key = nullptr;
    const std::array<float, kSsTagCount>* rates = nullptr;
    std::size_t index = 0;
    std::int32_t blend_id = 0;
    float alpha = 1.0f;
    float sort_key = 0.0f;  // the floored PRIO (priority order) or the depth (z order)
    std::unique_ptr<colour_blend_t> colour_blend;
    gpu::Matrix transform = gpu::MatrixIdentity();  // the part's own, with its parents'
    gpu::Matrix quad = gpu::MatrixIdentity();
    std::array<gpu::Vector3, 5>
        corners{};  // left-top, right-top, left-bottom, right-bottom, centre
    std::array<screen_vertex_t, 5> vertices{};
    bool deformed = false;
    bool drawn = false;
};

// Owner callbacks. The draw hook may change whether the figure draws and the
// part filter; the blend hook returns the blend id to use (phase 0 begin, 1
// end); the end hook gets the seconds past the end of a non-looping motion.
// Each gets the figure's `hook_user`; a null hook is not called.
using draw_hook_t = void (*)(CArticulated&, bool& drawable, part_filter_t& filter, void* user);
using blend_hook_t = std::int32_t (*)(CArticulated&, std::int32_t blend, int phase, void* user);
using advance_hook_t = void (*)(CArticulated&, double seconds, void* user);
using end_hook_t = void (*)(CArticulated&, double over, void* user);

class alignas(16) CArticulated : public std::enable_shared_from_this<CArticulated> {
public:
    virtual ~CArticulated();

    // A player of the project at `path` (a name in the articulated folder, or
    // a path), with the first animation of the first pack that has one as the
    // pending default motion. Empty after a log line when the path is empty
    // or the project does not load.
    static std::shared_ptr<CArticulated> Create(const char* path);

    // "pack:animation", or an animation name: the current pack's first, then
    // a pack of that name with exactly one animation, then the other packs.
    motion_t FindMotion(std::string_view name) const;
    // Starts a motion `start` seconds in; false, changing nothing else, for a
    // null motion.
    bool SetMotion(motion_t motion, double start, bool loop);
    // Advances the clock by `dt` seconds times the speed.
    void Advance(double dt);
    void UpdateFrame();
    // Ends the motion: time just below its duration, the last frame.
    void SeekEnd();
    bool SetWorldPosition(float x, float y, float z);
    bool SetReferenceSize(float width, float height);

    // Drawing (articulated_render.cpp).
    std::array<float, 4> GetBounds(const camera_t* camera, const part_filter_t& filter);
    void RefreshColours();
    void Draw(CRenderPreprocess& preprocess, part_filter_t filter);

    // Evaluation (articulated_evaluation.cpp).
    void BuildPartStates();
    void EvaluateFrame();

    draw_hook_t draw_hook = nullptr;
    blend_hook_t blend_hook = nullptr;
    advance_hook_t advance_hook = nullptr;
    end_hook_t end_hook = nullptr;
    void* hook_user = nullptr;

    std::shared_ptr<SsProject> project;

    // Placement on screen.
    gpu::Matrix root = gpu::MatrixIdentity();
    gpu::Vector3 screen_position;  // z is depth, 0 to 1
    gpu::Vector3 world_position;
    float scale_x = 1.0f, scale_y = 1.0f;
    float reference_width = 1.0f, reference_height = 1.0f;
    float rotation = 0.0f;     // radians about the screen axis
    float pivot_ratio = 0.0f;  // NaN: half the figure's height
    bool flip_h = false, flip_v = false;
    bool world_mode = false;
    bool root_dirty = true;
    // The figure's plane on screen in world-position mode (a, b, c, d of
    // ax + by + cz + d = 0), which gives each vertex its depth.
    std::array<float, 4> world_plane = {0, 0, 0, 0};

    const SsAnimePack* pack = nullptr;
    const SsAnimation* animation = nullptr;
    double speed = 1.0;
    double duration = 0.0;
    double time = 0.0;
    std::int32_t last_frame = 0;
    std::int32_t frame = 0;
    bool active = true;
    bool playing = false;
    bool loop = false;
    bool start_pending = false;

    // Evaluation results and drawing options.
    std::vector<std::unique_ptr<part_state_t>> states;
    std::vector<part_state_t*> draw_list;
    const std::array<std::int32_t, 4>* blend_remap = nullptr;  // ids 1 to 4; 0 keeps
    std::uint32_t silhouette = 0;                              // ARGB; 0 none
    std::uint32_t colour = 0xFFFFFFFF;                         // ARGB
    float opacity = 1.0f;
    float ground_height = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t camera_version = 0;
    bool draw_enabled = true;
    bool needs_evaluation = false;
    bool vertices_stale = false;

    // Seconds in the longest sub-step while an end hook waits.
    static constexpr double kLongestStep = 1.0 / 15.0;

    // Only Create makes players.
    class passkey_t {
        passkey_t() = default;
        friend class CArticulated;
    };
    explicit CArticulated(passkey_t) {}

private:
    // One step of the clock; true when the motion ended. `self` is the strong
    // reference Advance holds.
    bool Step(double seconds, const std::shared_ptr<CArticulated>& self);
    // Recomputes the root matrix (articulated_render.cpp).
    void UpdateRoot();
    void Update(const camera_t* camera);
    void PlaceInWorld(const camera_t& camera);
    void UpdateScreenVertices();
    bool DrawPart(part_state_t& state, CRenderPreprocess& preprocess, const part_filter_t& filter,
                  bool blend, bool snap);
    void DrawSilhouette(CRenderPreprocess& preprocess, const gpu::Rect& rect);
    std::array<float, 4> VertexBounds(const part_filter_t& filter) const;
    std::int32_t RemapBlend(std::int32_t id) const;

    friend class CRenderPreprocess;
};

// The interpolation of one float between two keys (t in 0..1); the curve's
// key times are used by bezier.
float InterpolateValue(std::int32_t ip_type, float t, float a, float b, const SsCurve& curve);
// A VCOL or VERT key's value; other values give the defaults.
colour_blend_t ParseColourBlend(const any::CAny& value);
vertex_offsets_t ParseVertexOffsets(const any::CAny& value);
// The vertex colours of one drawn part from its colour blend, the figure
// colour and opacity.
void ComputeVertexColours(const CArticulated& player, part_state_t& state);

}  // namespace articulated
