// The battle HUD's floor map: the floor's radar picture, small in the lower
// right corner (mode 2) or large in the middle (mode 3), hidden in mode 1,
// with a marker per shown actor and expanding rings (pings) for some kinds.
// All markers and pings of a frame go out in one indexed draw from memory.
// The floor is read through the battle's floor holder at each use, so the
// radar follows floor changes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "core/node.h"
#include "dungeon/grid.h"
#include "graphics/device/file_texture.h"
#include "platform/gpu/math.h"

namespace vessik::stratum {
class layout_holder_t;
}

namespace vessik::Interface {

class actor_t;
class actor_registry_t;

// Pre-transformed, coloured, one texture coordinate pair (FVF 0x144).
struct radar_vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(radar_vertex_t) == 28);

inline constexpr int kRadarKinds = 14;

// What a marker kind shows: colour, size in cells, how many pings the kind
// may emit (0 none, kUnlimitedPings without counting), which quarter of
// "battle\radar" it draws and whether it blinks.
struct radar_marker_style {
    std::uint32_t colour = 0;
    float scale = 0.0f;
    std::int32_t ping_limit = 0;
    std::int8_t image = -1;  // quarter: 0 ping ring, 1 upper right, 2 lower left, 3 lower right
    bool blink = false;
};
inline constexpr std::int32_t kUnlimitedPings = 0x7fffffff;
// The style of a marker kind 0 to 13.
const radar_marker_style& marker_style(int kind);

// Marks the cells (x + y x floor width) as stepped on the floor's map and
// redraws its open map, which the radar shows; -1 entries are skipped.
// Nothing without a floor layout.
void touch_radar(const stratum::layout_holder_t* floor, std::span<const stratum::grid_no> cells);

class radar_t final : public draw::node_t, public advancer::node_t {
public:
    radar_t(actor_registry_t& actors, const stratum::layout_holder_t* floor);

    // Mode 0 means 2. Sets the cell size of modes 2 and 3; leaving mode 1
    // redraws the floor's open map. The same mode again does nothing.
    void set_mode(int mode);
    // 1 hidden, 2 corner, 3 full map; others draw in the corner.
    int mode() const { return mode_; }
    // Requested size of one cell in design pixels.
    float cell_pixels() const { return cell_pixels_; }

    // Neither draws nor advances once set (never cleared).
    bool suppressed = false;

    void draw(draw::context_t& context) override;
    void advance(const advance_info_t& info) override;

    // Last frame's markers and pings, four vertices and six indices each.
    const std::vector<radar_vertex_t>& vertices() const { return vertices_; }
    const std::vector<std::uint16_t>& indices() const { return indices_; }
    std::size_t ping_count() const { return pings_.size(); }

private:
    struct ping_t {
        std::weak_ptr<actor_t> actor;
        double time = 0.0;
        gpu::Vector3 position;
        int kind = 0;
    };

    void rebuild_actor_list();
    void add_quad(float left, float top, float right, float bottom, std::uint32_t colour,
                  int image);

    actor_registry_t* actors_;
    const stratum::layout_holder_t* floor_;
    int mode_ = 1;
    float cell_pixels_ = 0.0f;
    double cycle_time_ = 10.0;
    double clock_ = 0.0;
    float corner_cell_pixels_;
    float full_cell_limit_;
    float full_fill_;
    std::array<std::int32_t, kRadarKinds> ping_counts_{};
    graphic::file_texture_t texture_;
    std::uint32_t actor_list_version_ = 0;
    std::vector<std::weak_ptr<actor_t>> list_;
    std::deque<ping_t> pings_;
    std::vector<radar_vertex_t> vertices_;
    std::vector<std::uint16_t> indices_;
};

}  // namespace vessik::Interface
