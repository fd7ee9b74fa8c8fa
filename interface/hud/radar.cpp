// The radar: modes, the marker list, pings and the one draw of a frame.
#include "interface/hud/radar.h"

#include <algorithm>
#include <cmath>

#include "app/frame_hooks.h"
#include "data/rules/config.h"
#include "dungeon/layout_holder.h"
#include "dungeon/rogue_map.h"
#include "graphics/device/device_state_guards.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/device_state_scopes.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/hud/widgets_drawer.h"
#include "vlib/path_table.h"

namespace vessik::Interface {
namespace {

// Turns the actors of a floor into textured quads laid over the floor's own radar picture. Each
// draw lets the map paint itself, takes the cell size and drawn size from it to place markers and
// pings, and sends the quads in one call. advance only runs the clocks; pings are created, moved
// and dropped in draw. The radar starts in mode 1, so set_mode has to choose a mode and cell size
// before anything shows.
constexpr std::uint32_t kRadarFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;
constexpr float kMarkerHalf = 0.725f;  // half a marker's side per cell of scale

// Texture corners of the quarters of "battle\radar": top left, top right,
// bottom left, bottom right.
struct quarter_t {
    float u[4], v[4];
};
constexpr quarter_t kQuarters[] = {
    {{0.0f, 0.5f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f, 0.5f}},  // ping ring
    {{0.5f, 1.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.5f, 0.5f}},  // markers 1, 8, 10, 11, 13
    {{0.0f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 1.0f, 1.0f}},  // markers 2, 3
    {{0.5f, 1.0f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}},  // markers 4
};
constexpr int kRingImage = 0;

// Indexed by marker type. Rows left empty keep image -1 and ping limit 0, so draw adds nothing for
// them. A limit of 4 covers the radar's whole life and is shared by all actors of that type, since
// ping_counts_ only ever grows.
constexpr radar_marker_style kStyles[kRadarKinds] = {
    /*0*/ {},
    /*1*/ {0xff00ff00, 1.25f, 4, 1, false},
    /*2*/ {0xffffc000, 0.75f, 0, 2, false},
    /*3*/ {0xff00ff00, 0.75f, 0, 2, false},
    /*4*/ {0xff00ff00, 0.75f, 0, 3, false},
    /*5*/ {},
    /*6*/ {},
    /*7*/ {},
    /*8*/ {0xffff0000, 0.75f, kUnlimitedPings, 1, false},
    /*9*/ {},
    /*10*/ {0xffff0000, 2.0f, 0, 1, false},
    /*11*/ {0xffff0000, 3.0f, 0, 1, false},
    /*12*/ {},
    /*13*/ {0xffffffff, 1.25f, 4, 1, true},
};

// The actor's place now: the newest live position pin, else its own.
gpu::Vector3 current_position(actor_t& actor) {
    const auto& pins = actor.position_pins();
    for (auto pin = pins.rbegin(); pin != pins.rend(); ++pin)
        if (const auto held = pin->lock()) return *held;
    return actor.position();
}

// Whether a watcher still holds the actor off the radar; expired watchers
// at the back go first.
bool watched(actor_t& actor) {
    // Trimming only the back is enough: if the loop stops early, the last watcher is alive, so a
    // list that is not empty has at least one live watcher.
    auto& watchers = actor.marker().watchers;
    while (!watchers.empty() && watchers.back().expired()) watchers.pop_back();
    return !watchers.empty();
}

const stratum::implement_t* floor_layout(const stratum::layout_holder_t* holder) {
    return holder != nullptr ? holder->layout() : nullptr;
}

}  // namespace

void touch_radar(const stratum::layout_holder_t* floor, std::span<const stratum::grid_no> cells) {
    if (floor == nullptr || floor->layout() == nullptr) return;
    std::vector<stratum::grid_no> touched;
    touched.reserve(cells.size());
    for (const stratum::grid_no cell : cells)
        if (cell != -1) touched.push_back(cell);
    floor->marks_view().visit_cells(touched);
}

const radar_marker_style& marker_style(int kind) {
    return kStyles[kind];
}

// The three settings are read once here, and later mode changes reuse the stored values.
radar_t::radar_t(actor_registry_t& actors, const stratum::layout_holder_t* floor)
    : actors_(&actors),
      floor_(floor),
      corner_cell_pixels_(battle_config().get_float(73, 5.0f)),
      full_cell_limit_(battle_config().get_float(75, 8.0f)),
      full_fill_(battle_config().get_float(74, 0.75f)),
      texture_(CPathTable::Get(path_category::kPicture, "battle\\radar")) {
    set_priority_id(kRadarDrawOrder);
    set_depth(1.0f);
}

void radar_t::set_mode(int mode) {
    if (mode == 0) mode = 2;
    if (mode == mode_) return;
    const int previous = std::exchange(mode_, mode);
    const stratum::implement_t* layout = floor_layout(floor_);
    if (mode == 2) {
        cell_pixels_ = corner_cell_pixels_;
    } else if (mode == 3) {
        const float width = layout != nullptr ? static_cast<float>(layout->width()) : 0.0f;
        const float height = layout != nullptr ? static_cast<float>(layout->height()) : 0.0f;
        // A floor of no cells divides to infinity and leaves the limit.
        const float fit = std::min(
            {1280.0f / width * full_fill_, 720.0f / height * full_fill_, full_cell_limit_});
        cell_pixels_ = std::nearbyint(fit);
    }
    if (previous == 1 && layout != nullptr)
        const_cast<stratum::implement_t*>(layout)->map().RedrawOpenMap();
}

void radar_t::advance(const advance_info_t& info) {
    // Mode 1 does not stop the clocks, only suppression or a halted game does. Pings past their
    // second remain in the list until the next draw erases them.
    if (suppressed || !info.advancing) return;
    cycle_time_ += info.dt;
    for (ping_t& ping : pings_) ping.time += info.dt;
    clock_ += info.dt;
}

// Sorts strong pointers so that the comparison needs no locking, then keeps weak ones, so the
// radar does not hold actors alive. Higher types are emitted later, and equal types keep the map's
// order. Types are read at this moment only; a later change of type does not move the entry until
// the next rebuild.
void radar_t::rebuild_actor_list() {
    actor_list_version_ = actors_->actors_added();
    std::vector<std::shared_ptr<actor_t>> sorted;
    sorted.reserve(actors_->actor_map().size());
    for (const auto& [unit, actor] : actors_->actor_map()) sorted.push_back(actor);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->marker().type < b->marker().type;
    });
    list_.assign(sorted.begin(), sorted.end());
}

void radar_t::add_quad(float left, float top, float right, float bottom, std::uint32_t colour,
                       int image) {
    // Taken before the four vertices are pushed. With 8 vertices stored, the indices become 8, 9,
    // 11 and 8, 10, 11: two triangles sharing a diagonal. They wind in opposite directions, so
    // draw has to switch culling off.
    const auto base = static_cast<std::uint16_t>(vertices_.size());
    for (const std::uint16_t k : {0, 1, 3, 0, 2, 3})
        indices_.push_back(static_cast<std::uint16_t>(base + k));
    const quarter_t& q = kQuarters[image];
    vertices_.push_back({left, top, 0.0f, 1.0f, colour, q.u[0], q.v[0]});
    vertices_.push_back({right, top, 0.0f, 1.0f, colour, q.u[1], q.v[1]});
    vertices_.push_back({left, bottom, 0.0f, 1.0f, colour, q.u[2], q.v[2]});
    vertices_.push_back({right, bottom, 0.0f, 1.0f, colour, q.u[3], q.v[3]});
}

void radar_t::draw(draw::context_t&) {
    if (suppressed || mode_ == 1) return;
    stratum::implement_t* layout = const_cast<stratum::implement_t*>(floor_layout(floor_));
    if (layout == nullptr) return;
    ROGUE::CRogueMap& map = layout->map();
    const bool centred = mode_ == 3;
    // The picture goes down before the markers that lie on it, and the map's scale and drawn size
    // are read only after this call.
    map.DrawRadar(cell_pixels_, centred ? 1 : 0);

    if (actors_->actors_added() != actor_list_version_) rebuild_actor_list();
    // cycle_time_ starts at 10, so the first frame to get here wraps at once and pings begin
    // without a wait. The reset drops the excess: 1.3 becomes 0, not 0.3.
    const bool wrapped = cycle_time_ >= 1.0;
    if (wrapped) cycle_time_ = 0.0;

    const float cell = static_cast<float>(map.radar_cell_size) * map.scale;
    const app::content_rect_t& frame = app::content_rect();
    const float divisor = centred ? 2.0f : 1.0f;
    // Dividing the free space by 1 puts the picture against the right and bottom edges, by 2 in
    // the middle. In a frame 1280 wide, a picture 300 wide starts 980 or 490 from the left.
    const float origin_x =
        static_cast<float>(frame.left) +
        (static_cast<float>(frame.right - frame.left) - map.drawn_width) / divisor;
    const float origin_y =
        static_cast<float>(frame.top) +
        (static_cast<float>(frame.bottom - frame.top) - map.drawn_height) / divisor;
    const float grid_w = static_cast<float>(layout->width());
    const float grid_h = static_cast<float>(layout->height());
    // World 0 is the middle of the grid, and z is flipped because screen y grows downwards. On a
    // 40 by 40 floor an actor at 0, 0 gets gx 20 and gy 19, so its centre lies 20.5 and 19.5 cells
    // from the origin.
    const auto centre = [&](const gpu::Vector3& p) {
        const float gx = p.x / kCellWorld + grid_w * 0.5f;
        const float gy = (grid_h - 1.0f) - (p.z / kCellWorld + grid_h * 0.5f);
        return std::pair{(gx + 0.5f) * cell + origin_x, (gy + 0.5f) * cell + origin_y};
    };

    vertices_.clear();
    indices_.clear();
    for (const std::weak_ptr<actor_t>& entry : list_) {
        const std::shared_ptr<actor_t> actor = entry.lock();
        if (!actor || !actor->marker().shown || watched(*actor)) continue;
        const int kind = actor->marker().type;
        // A kind beyond the table has no style to draw.
        if (kind < 0 || kind >= kRadarKinds) continue;
        const radar_marker_style& style = kStyles[kind];
        const auto [cx, cy] = centre(current_position(*actor));
        std::uint32_t colour = style.colour;
        if (style.blink) {
            // The absolute cosine fades from full to nothing and back every π/3, about 1.05 s, of
            // clock_.
            const double alpha =
                static_cast<double>(colour >> 24) * std::abs(std::cos(3.0 * clock_));
            const int held = std::clamp(static_cast<int>(alpha), 0, 255);
            colour = (static_cast<std::uint32_t>(held) << 24) | (colour & 0x00FFFFFFu);
        }
        // Half the side is rounded to a whole number: scale 1.25 with cells of 5 gives 4.53, so 5,
        // and a marker 10 wide.
        const float h = std::nearbyint(style.scale * kMarkerHalf * cell);
        if (style.image >= 0) add_quad(cx - h, cy - h, cx + h, cy + h, colour, style.image);
        // A shown actor emits at most one ping per wrap. The count is per type, so two actors of
        // type 1 use up its four pings in two wraps.
        if (wrapped && style.ping_limit != 0 && ping_counts_[kind] < style.ping_limit) {
            if (style.ping_limit != kUnlimitedPings) ++ping_counts_[kind];
            pings_.push_back({actor, 0.0, current_position(*actor), kind});
        }
    }
    // Runs after the markers, so a ping created above is drawn in the same frame at time 0. erase
    // already yields the next element, hence the step forward only at the end of the body.
    for (auto ping = pings_.begin(); ping != pings_.end();) {
        if (ping->time >= 1.0) {
            ping = pings_.erase(ping);
            continue;
        }
        const double t = ping->time;
        // A ping of a vanished actor stays where it was.
        if (const auto actor = ping->actor.lock()) ping->position = current_position(*actor);
        const radar_marker_style& style = kStyles[ping->kind];
        // Alpha falls from 192 towards 32, slowly at first: at 0.5 it is 152. Since older pings
        // were erased above, it cannot leave the byte's range.
        const std::uint32_t colour =
            (static_cast<std::uint32_t>(static_cast<int>(192.0 - t * t * 160.0)) << 24) |
            (style.colour & 0x00FFFFFFu);
        // The ring grows from 1.1 to nearly 4.5 cells times the scale; at 0.5 with scale 0.75 it
        // is 2.1 cells wide.
        const float size = static_cast<float>(t * 3.4 + 1.1) * style.scale;
        const float half = size * 0.5f * cell;
        const auto [cx, cy] = centre(ping->position);
        // Right and bottom edges round down in the corner and up in mode 3: 103.4 becomes 103 or
        // 104. The half pixel taken off afterwards lines texels up with pixels under Direct3D 9
        // rules for pre-transformed vertices.
        const auto edge = [centred](float v) { return centred ? std::ceil(v) : std::floor(v); };
        add_quad(std::floor(cx - half) - 0.5f, std::floor(cy - half) - 0.5f, edge(cx + half) - 0.5f,
                 edge(cy + half) - 0.5f, colour, kRingImage);
        ++ping;
    }
    if (indices_.empty()) return;

    gpu::Device* device = graphic::device();
    if (device == nullptr) return;
    graphic::fvf_guard fvf(kRadarFvf);
    graphic::sampler_state_guard filter(gpu::kTexFLinear);
    device_guard::AlphaTestGuard alpha_test(0);
    device_guard::RenderStateGuard<gpu::kRsAlphaBlendEnable> blend(1);
    device_guard::CullModeGuard cull(gpu::kCullNone);
    graphic::sampler_state_entry mip({gpu::kSampMipFilter, 0}, gpu::kTexFNone);
    graphic::sampler_state_entry address_u({gpu::kSampAddressU, 0}, gpu::kTAddressClamp);
    graphic::sampler_state_entry address_v({gpu::kSampAddressV, 0}, gpu::kTAddressClamp);
    {
        auto texture = graphic::texture_stage_guard::with_texture(&texture_);
        device->DrawIndexedPrimitiveUP(
            gpu::PrimitiveType::kTriangleList, 0, static_cast<std::uint32_t>(vertices_.size()),
            static_cast<std::uint32_t>(indices_.size() / 3), indices_.data(), gpu::kFmtIndex16,
            vertices_.data(), sizeof(radar_vertex_t));
    }
    // The sampler entries are put back by hand, last one first. An early return added between
    // their creation and this point would skip these calls.
    address_v.restore();
    address_u.restore();
    mip.restore();
}

}  // namespace vessik::Interface
