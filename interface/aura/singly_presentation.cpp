// The singly presentation and the unit flash.
#include "interface/aura/singly_presentation.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "audio_input/sound_by_name.h"
#include "core/numeric_helpers.h"
#include "core/random_engine.h"
#include "core/random_seed.h"
#include "interface/actors/action_informer.h"
#include "interface/aura/effect_starts.h"
#include "interface/aura/presentation_tables.h"
#include "interface/aura/screen_flash.h"
#include "interface/commands/command_nodes.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {
namespace {

// Turns one table record and a list of targets into effect starts, in two stages. singly_points
// works out a point and size per target while the command is being built; the callback from
// singly_command later starts the effects there, under a volume scope when the record's flags ask
// for one. The single-unit flash instead finds its point when its command runs, then shares
// start_point with the other path. Scatter draws come from one engine kept for the whole process
// and seeded at first use.
constexpr float kDefaultRadius = 2.5f;
constexpr float kDefaultHeight = 7.5f;
constexpr float kScatterAngle = 1.6580628f;  // 95 degrees
constexpr float kScatterDistance = 1.75f;
constexpr double kFlashFadeOut = 0.3;
constexpr std::uint32_t kSilentBit = 1u << 0;
constexpr std::uint32_t kQuietBit = 1u << 1;
constexpr float kQuietFactor = 0.5f;

// The presentation's own engine, so that its scatter never moves the
// program's global sequence.
std::optional<Xorshift::xorshift_t<32>>& scatter_engine() {
    static std::optional<Xorshift::xorshift_t<32>> engine;
    return engine;
}

// Uniform draw between low and high. The shift leaves 31 bits, matching the divisor 2^31: a draw
// of 1073741824 with 0.1 and 0.6 gives 0.35. The largest draws round up to 2^31 as floats, so high
// itself can come out.
float scatter_uniform(float low, float high) {
    auto& engine = scatter_engine();
    if (!engine) {
        std::array<std::uint32_t, 4> seed{};
        engine.emplace();
        engine->x = seed_xorshift(seed)[0];
    }
    const std::uint32_t draw = engine->next() >> 1;
    return low + (high - low) * static_cast<float>(draw) / 2147483648.0f;
}

// The stride counts bytes, not elements, so the walk can step over the other fields of a caller's
// record.
template <class T>
const T& strided(const T* first, std::size_t stride, std::size_t index) {
    return *reinterpret_cast<const T*>(reinterpret_cast<const std::uint8_t*>(first) +
                                       index * stride);
}

// A screen flash ignores the point and is skipped without a core. Both special numbers must be
// sorted out before singly_request, which would treat them as ordinary effect ids.
void start_point(const singly_point_t& at, std::int32_t effect, core::core_t* core) {
    if (effect == singlyinf_t::kScreenFlash) {
        if (core != nullptr) playScreenFlash(*core, kFlashNormal, kFlashFadeOut);
        return;
    }
    if (effect == singlyinf_t::kNoEffect) return;
    start_held(singly_request(at, effect));
}

}  // namespace

std::vector<singly_point_t> singly_points(std::int32_t id, const stratum::rect_t& source,
                                          const singly_targets_t& targets,
                                          const body_size_function_t& body_size) {
    std::vector<singly_point_t> points;
    const singlyinf_t record = find_singlyinf(id);
    if (!record || targets.count == 0 || targets.rects == nullptr) return points;
    const gpu::Vector3 source_ground = stratum::grid_to_world(source);
    for (std::size_t k = 0; k < targets.count; ++k) {
        // Without a unit array the rectangles still produce points; body_size is then asked about
        // unit 0.
        const gameid::UNIT_ID unit =
            targets.units != nullptr ? strided(targets.units, targets.unit_stride, k) : 0;
        const stratum::rect_t& rect = strided(targets.rects, targets.rect_stride, k);
        body_volume_t body;
        // NaN dimensions are replaced one by one, so a known radius survives an unknown height.
        if (body_size && body_size(body, unit)) {
            if (std::isnan(body.radius)) body.radius = kDefaultRadius;
            if (std::isnan(body.height)) body.height = kDefaultHeight;
        } else {
            // Resets whatever a failing body_size may have written, back to 2.5 and 7.5.
            body = {};
        }
        gpu::Vector3 p = stratum::grid_to_world(rect);
        // The body-relative height wins over the fixed one: a body 7.5 high with a factor of 0.5
        // lifts the point by 3.75. Scatter is used when both are NaN; a height of 0 counts as
        // given and keeps the point on its target.
        if (!std::isnan(record.body_height())) {
            p.y += body.height * record.body_height();
        } else if (!std::isnan(record.height())) {
            p.y += record.height();
        } else {
            // The yaw is the bearing from source to target turned by half a circle. When the two
            // rectangles or their ground points coincide there is no bearing, and pi stands in.
            float yaw = std::numbers::pi_v<float>;
            const float dx = p.x - source_ground.x;
            const float dz = p.z - source_ground.z;
            if (core::rect_differs(rect, source) && (dx != 0.0f || dz != 0.0f))
                yaw = std::atan2(dx, dz) + std::numbers::pi_v<float>;
            // Two draws are taken per scattered target, yaw before height; swapping them changes
            // the results for a given seed.
            yaw += scatter_uniform(-kScatterAngle, kScatterAngle);
            p = p + core::vec3_transform_by(yaw, 0.0f, kScatterDistance);
            // Raises the point by 1 to 6 units.
            p.y += scatter_uniform(0.1f, 0.6f) * 10.0f;
        }
        // NaN means no size was given and is kept as such here; singly_request turns it into scale
        // 1. A radius of 2.5 with a body size of 2 gives 5.
        float size = std::numeric_limits<float>::quiet_NaN();
        if (!std::isnan(record.body_size()))
            size = body.radius * record.body_size();
        else if (!std::isnan(record.size()))
            size = record.size();
        points.push_back({p, size});
    }
    return points;
}

// The silent bit is tested first, so flags of 3 give 0, not 0.5.
std::optional<float> singly_volume_factor(std::uint32_t flags) {
    if ((flags & kSilentBit) != 0) return 0.0f;
    if ((flags & kQuietBit) != 0) return kQuietFactor;
    return std::nullopt;
}

EffectRequest singly_request(const singly_point_t& at, std::int32_t effect) {
    const float position[3] = {at.point.x, at.point.y, at.point.z};
    return MakeEffectRequest(effect, position, std::isnan(at.size) ? 1.0f : at.size, nullptr);
}

std::shared_ptr<callback_t> singly_command(implement_t& implement, std::int32_t id,
                                           const stratum::rect_t& source,
                                           const singly_targets_t& targets,
                                           body_size_function_t body_size) {
    // Points are fixed here, at build time, so targets and body_size are not needed when the
    // command runs.
    std::vector<singly_point_t> points = singly_points(id, source, targets, body_size);
    if (points.empty()) return std::make_shared<callback_t>(implement, nullptr);
    // Needs no null check, because a missing record would have left points empty.
    const singlyinf_t record = find_singlyinf(id);
    const std::int32_t effect = record.effect();
    core::core_t* core = implement.core();
    const std::optional<float> factor = singly_volume_factor(record.flags());
    return std::make_shared<callback_t>(implement,
                                        [points = std::move(points), effect, factor, core] {
                                            std::optional<sound::volume_scope_t> volumes;
                                            if (factor) volumes.emplace(*factor);
                                            for (const singly_point_t& at : points)
                                                start_point(at, effect, core);
                                            // Must run while volumes is still alive, as the scope
                                            // ends with this callback.
                                            if (volumes) settle_started_effects();
                                        });
}

// Looks up the point when the command runs, so it follows an actor that moved after the build. The
// callback holds implement by reference, which must outlive it. The record's volume flags are not
// applied here.
std::shared_ptr<callback_t> flash_unit_command(implement_t& implement, std::int32_t id,
                                               gameid::UNIT_ID unit) {
    return std::make_shared<callback_t>(implement, [&implement, id, unit] {
        if (const auto at = flash_unit_point(implement, id, unit))
            start_point(*at, find_singlyinf(id).effect(), implement.core());
    });
}

// Uses the record's fixed height and size alone; the body-relative fields play no part.
std::optional<singly_point_t> flash_unit_point(implement_t& implement, std::int32_t id,
                                               gameid::UNIT_ID unit) {
    const singlyinf_t record = find_singlyinf(id);
    if (!record) return std::nullopt;
    gpu::Vector3 point = implement.actors().actor_position(unit);
    // A NaN height is none: no lift (a NaN size is scale 1 when it starts).
    if (!std::isnan(record.height())) point.y += record.height();
    return singly_point_t{point, record.size()};
}

// On false the volume is left untouched, and singly_points falls back to its defaults.
bool interface_body_size(implement_t& implement, body_volume_t& volume, gameid::UNIT_ID unit) {
    // Single precision, as 2^0.25 / 4 and 2^0.75 / 2.
    static const float r = std::sqrt(std::sqrt(2.0f));
    static const float k1 = r * 0.5f * 0.5f;
    static const float k2 = r * 0.5f * std::sqrt(2.0f);
    const action_informer_t* informer = implement.actors().informer(unit);
    // The battle's own unit records are not reachable from the interface: a
    // unit the interface never showed is unknown here.
    if (informer == nullptr) return false;
    // With base scale 2, width 10 and height 10 the radius is about 5.95 and the height about
    // 16.8.
    const float a = informer->base_scale();
    volume.radius = a * informer->width() * k1;
    volume.height = a * informer->height() * k2;
    return true;
}

std::shared_ptr<callback_t> interface_t::singly(std::int32_t id, const stratum::rect_t& source,
                                                std::uint32_t unit, const stratum::rect_t& target) {
    implement_t& owner = implement();
    singly_targets_t targets;
    // The targets point at this call's own parameters, which works because singly_command reads
    // them before it returns.
    targets.count = 1;
    targets.units = &unit;
    targets.rects = &target;
    return singly_command(owner, id, source, targets,
                          [&owner](body_volume_t& volume, gameid::UNIT_ID of) {
                              return interface_body_size(owner, volume, of);
                          });
}

void reset_singly_scatter_for_testing() {
    // An empty optional is what makes scatter_uniform seed again.
    scatter_engine().reset();
}

}  // namespace vessik::Interface
