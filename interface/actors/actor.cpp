// Making an actor's figure, placing it, and the residuum it leaves.
#include "interface/actors/actor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>

#include "core/random_engine.h"
#include "core/random_seed.h"
#include "dungeon/layout.h"
#include "dungeon/layout_holder.h"
#include "figure/figure.h"
#include "figure/holder.h"
#include "figure/round_shadow.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor_host.h"
#include "interface/actors/actor_record_flags.h"
#include "interface/actors/actor_table.h"
#include "interface/aura/auras.h"

namespace vessik::Interface {
namespace {

// Builds the figure that shows a unit, keeps it in step with the unit's place, facing, size and
// visibility, and swaps it when the record or scale changes. Positions flow one way: the base
// position plus the centring offset gives the draw position, which is copied to the figure unless
// a hug is placing it. Fades, hugs and the bobbing are helper objects made on demand, held by the
// actor and entered in the shared advancer list. On destruction the actor leaves a copy of its
// last placement, which must be taken while the figure still exists.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Above this height an actor fades out, fully at this height plus the span.
constexpr float kFadeHeight = 10.0f;
// Height 20 gives a factor of 1 - (20 - 10) / 20 = 0.5, and height 30 gives 0.
constexpr float kFadeSpan = 20.0f;
// The record's overlay motion plays over every other motion of the figure,
// for as long as the actor lives.
constexpr std::int32_t kOverlayPattern = -1;
// The cast makes this a negative number, -2147450881.
constexpr std::int32_t kOverlayPriority = static_cast<std::int32_t>(0x80007fffu);

bool has_nan(const gpu::Vector3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

gpu::Vector3 plus(const gpu::Vector3& a, const gpu::Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

bool same(const gpu::Vector3& a, const gpu::Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The program-wide engine of the fixed-facing turns, seeded on first use.
std::optional<Xorshift::xorshift_t<64>>& facing_engine() {
    // One engine serves all actors, so each fixed-facing turn depends on how many were drawn
    // before it.
    static std::optional<Xorshift::xorshift_t<64>> engine;
    return engine;
}

// A fixed-facing actor's turn: 270 degrees plus a whole multiple of 10 from
// -60 to +60.
float fixed_facing_offset() {
    std::optional<Xorshift::xorshift_t<64>>& seeded = facing_engine();
    if (!seeded) {
        std::array<std::uint32_t, 4> words{};
        seeded = Xorshift::xorshift_t<64>::seed(seed_xorshift(words));
    }
    Xorshift::xorshift_t<64>& engine = *seeded;
    constexpr std::uint32_t kSteps = 13;
    // Rejection keeps the 13 steps equally likely.
    constexpr std::uint32_t kLimit = 0xFFFFFFFFu - 0xFFFFFFFFu % kSteps;
    // 0xFFFFFFFF % 13 is 8, so kLimit is 4294967287, a multiple of 13; the nine draws from there
    // up are thrown away.
    std::uint32_t draw = engine.next();
    while (draw >= kLimit) draw = engine.next();
    // k runs from 0 to 12, so k = 0 gives 210 degrees, k = 6 gives 270 and k = 12 gives 330,
    // returned in radians.
    const auto k = static_cast<std::int32_t>(draw % kSteps);
    constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
    return 3.0f * std::numbers::pi_v<float> / 2.0f + static_cast<float>(k - 6) * 10.0f * kDegree;
}

// The offset that draws a unit of size x size cells over the middle of its
// square rather than over its first cell.
gpu::Vector3 centring_for_size(std::int32_t size) {
    // Size 1 needs no shift, size 2 shifts by half a cell and size 3 by a whole one, along +x and
    // -z.
    const float half = static_cast<float>(size - 1) * kCellWorld * 0.5f;
    return {half, 0.0f, -half};
}

}  // namespace

// Empties the engine, so the next fixed-facing actor seeds it afresh.
void reset_fixed_facing_engine_for_testing() {
    facing_engine().reset();
}

// Bobs the actor up and down: its centring offset rises to 1.1 - cos(t).
class actor_t::floating_t final : public advancer::node_t {
public:
    // Keeps a plain reference, so the node must not outlive its actor.
    explicit floating_t(actor_t& actor) : actor_(actor) {}
    void advance(const advance_info_t& info) override {
        time_ += info.dt;
        // The height starts at 0.1 and swings between 0.1 and 2.1, once per 2π of accumulated
        // time. It goes into the centring offset, so base_position() does not bob.
        actor_.centring_offset_.y = static_cast<float>(1.0 - std::cos(time_) + 0.1);
        actor_.update_position();
    }

private:
    actor_t& actor_;
    double time_ = 0.0;
};

// The number is padded to at least three digits: 7 gives UNIT\CH007. Only letter S with number -1
// takes the item sprite.
std::string sprite_resource(const actorinf_t& record) {
    if (record.kind_letter() == 'S' && record.number() == -1) return "BATTLE\\ITEM";
    char name[32];
    std::snprintf(name, sizeof name, "UNIT\\CH%03d", record.number());
    return name;
}

// Picks the kind of figure from the record's letter; any letter but E and M is drawn as a sprite.
// The result's figure may be null, which callers have to check.
loaded_figure_t load_figure(core::scene_3d_t* scene, const actorinf_t& record, bool unit_flag,
                            float scale, float alpha, bool figure_option) {
    loaded_figure_t loaded;
    const float figure_scale = scale * record.scale();
    switch (record.kind_letter()) {
        case 'E':
            loaded.figure =
                puppet_t::make_effect(scene, record.number(), static_cast<std::uint8_t>(unit_flag),
                                      /*value=*/0, figure_scale, record.folder_sign(),
                                      std::bit_cast<float>(record.effect_parameter2()),
                                      /*detached=*/false);
            break;
        case 'M':
            loaded.figure = puppet_t::make(scene, puppet::kKindModel, model_path(record),
                                           figure_scale, /*argument=*/figure_option ? 0 : 1,
                                           /*detached=*/false);
            break;
        default:
            loaded.figure = puppet_t::make(scene, puppet::kKindSprite, sprite_resource(record),
                                           figure_scale, /*argument=*/0, /*detached=*/false);
            break;
    }
    // The caller has to keep this handle along with the figure. At alpha 1 none is made, so a null
    // handle means no extra factor.
    if (loaded.figure && alpha != 1.0f)
        loaded.alpha_factor = loaded.figure->raw->push_factor(alpha);
    return loaded;
}

// Members are initialised in the order the class declares them, so centring_offset_ has to be
// declared before draw_position_, and record_ before unit_flag_, which read them. The body then
// makes the figure and applies facing, place, offsets and shadow to it. A null figure is allowed:
// the actor still has a place, a cell and a marker.
actor_t::actor_t(const unit_actor_init_t& init, const actor_args_t& args)
    : residua_(args.residua),
      centring_offset_(centring_for_size(init.size)),
      draw_position_(centring_offset_),
      yaw_(args.yaw),
      record_id_(init.record_id),
      record_table_(args.record_table),
      record_(args.record),
      base_scale_(init.scale),
      current_scale_(init.scale),
      figure_option_(args.figure_option),
      shadow_(init.shadow),
      unit_(init.unit),
      size_(init.size),
      advancers_(args.advancers),
      scene_(args.scene),
      floor_(args.floor),
      unit_flag_((record_.flags() & kActorNoUnitFlag) == 0 && args.unit_flag),
      host_(args.host),
      fades_(init.fades != 0) {
    marker_.default_type = init.kind;
    // The record's flag overrides the requested kind with 3, while default_type keeps the
    // requested one.
    marker_.type = (record_.flags() & kActorNoHp) != 0 ? 3 : init.kind;
    marker_.settled = marker_.type == 13;
    marker_.key = init.unit;
    loaded_figure_t loaded =
        load_figure(args.scene, record_, unit_flag_, init.scale, init.alpha, args.figure_option);
    figure_ = std::move(loaded.figure);
    alpha_factor_ = std::move(loaded.alpha_factor);
    // Drawn once per actor and added to every yaw set later, so it must be known before the figure
    // is first faced.
    if (record_.flags() & kActorFixedFacing) yaw_offset_ = fixed_facing_offset();
    const std::string_view overlay = record_.overlay_motion();
    if (figure_ && !overlay.empty())
        kept_handles_.push_back(figure_->raw->add_passive(std::string(overlay), kOverlayPattern,
                                                          /*callback=*/nullptr, kOverlayPriority,
                                                          /*flag=*/true, /*force=*/false));
    // A NaN in the given place leaves the base position at its default and the figure where it was
    // made.
    if (!has_nan(args.world)) {
        base_position_ = args.world;
        draw_position_ = plus(base_position_, centring_offset_);
    }
    if (figure_) {
        puppet::implement_t& figure = *figure_->raw;
        if (!has_nan(args.world)) place_figure();
        // A NaN yaw leaves the figure's own facing alone, unless there is a fixed-facing offset to
        // apply.
        if (!std::isnan(args.yaw))
            face_figure(yaw_offset_ + args.yaw);
        else if (yaw_offset_ != 0.0f)
            face_figure(yaw_offset_);
        // The height offset grows with the unit's scale; the depth offset does not.
        figure.offset = {0.0f, record_.height_offset() * init.scale, record_.depth_offset()};
        figure.place_extra = kActorPlaceExtra;
        figure.set_base_height(record_.base_height());
        // No shadow for a size of 0 or less.
        puppet::set_shadow(figure, record_.shadow(), static_cast<float>(init.shadow),
                           {0.0f, 0.0f, -record_.depth_offset()});
        // The actor faces the way its figure does.
        if (figure.holder) yaw_ = figure.holder->yaw;
        light_model_figure();
    }
    set_floating((record_.flags() & kActorFloats) != 0);
    set_cell(args.cell);
}

// The residuum reads the scale, width and ground level through this actor, so it is made before
// any member is destroyed. try_emplace keeps an entry the unit already has. The render callback
// goes first because it captures this actor.
actor_t::~actor_t() {
    release_figure_callback();
    if (hug_) hug_->release(/*immediate=*/false);
    if (const auto residua = residua_.lock()) residua->try_emplace(unit_, *this, record_table_);
    while (!kept_handles_.empty()) kept_handles_.pop_back();
}

void actor_t::light_model_figure() {
    if (!figure_ || figure_->raw->kind != puppet::kKindModel) return;
    // The callback captures this actor, so release_figure_callback() has to remove it before the
    // actor dies or drops the figure; a figure held elsewhere would otherwise call into a dead
    // actor.
    figure_->raw->set_render_callback([this](const puppet::render_callback_param_t& param) {
        const auto* model = dynamic_cast<const puppet::model_render_callback_param_t*>(&param);
        if (model == nullptr) return false;
        // The figure's draw calls this twice, and the lighting set up at the first call is undone
        // at the second. Without a host a default light is used.
        if (model->begin)
            lighting_.begin(host_ != nullptr ? host_->scene_light() : scene_light_t{});
        else
            lighting_.end();
        return false;
    });
}

void actor_t::release_figure_callback() {
    if (!figure_ || !figure_->raw->render_callback) return;
    // A draw cut short between its two calls gives its states back now.
    lighting_.end();
    figure_->raw->set_render_callback(nullptr);
}

void actor_t::place_figure() {
    // A hug places the figure of its hugger.
    if (figure_ && !is_hugging()) figure_->raw->base = draw_position_;
}

// Unlike face(), this turns the figure even when its facing is fixed or it is in a hug, and it
// ignores NaN.
void actor_t::set_yaw(float yaw) {
    if (std::isnan(yaw)) return;
    yaw_ = yaw_offset_ + yaw;
    face_figure(yaw_);
}

// The yaw is remembered even when the figure is not turned, so yaw_ can differ from what is drawn
// for a fixed-facing or hugging actor.
void actor_t::face(float yaw, bool refresh) {
    yaw_ = yaw_offset_ + yaw;
    if ((record_.flags() & kActorFixedFacing) != 0 || is_hugging()) return;
    face_figure(yaw_);
    if (refresh && figure_) figure_->refresh(0.0);
}

// As in face(), the value is stored first and reaches the figure only if it is free to turn.
void actor_t::set_tilt(float tilt, bool refresh) {
    tilt_ = tilt;
    if ((record_.flags() & kActorFixedFacing) != 0 || is_hugging() || !figure_) return;
    figure_->raw->tilt = tilt;
    if (refresh) figure_->refresh(0.0);
}

void actor_t::face_figure(float yaw) {
    if (figure_ && figure_->raw->holder) figure_->raw->holder->yaw = yaw;
}

void actor_t::set_floating(bool on) {
    if (!on) {
        floating_.reset();
        return;
    }
    // A second call while floating changes nothing, so the bob does not start again from its
    // lowest point.
    if (floating_ || advancers_ == nullptr) return;
    floating_ = ptr_container::push_weak(*advancers_, std::make_shared<floating_t>(*this));
}

// The room is looked up only when the cell changes; with no floor or layout it is -1.
void actor_t::set_cell(const stratum::point_t& cell) {
    if (cell.x == cell_.x && cell.y == cell_.y) return;
    cell_ = cell;
    const stratum::implement_t* layout = floor_ != nullptr ? floor_->layout() : nullptr;
    room_ = layout != nullptr ? stratum::occupant_at(*layout, cell) : -1;
}

void actor_t::fade(std::weak_ptr<const void> owner, fade_mode_t mode, fade_mode_t setting,
                   std::int32_t priority) {
    // A request whose owner is already gone is dropped before a fader is made for it.
    if (owner.expired()) return;
    push_fade({.owner = std::move(owner),
               .priority = priority,
               .hold = false,
               .alpha = 1.0,
               .mode = mode,
               .setting = setting});
}

void actor_t::push_fade(fade_request_t request) {
    if (!fader_) {
        fader_ = std::make_shared<actor_fader_t>(*this);
        if (advancers_ != nullptr) ptr_container::push_weak(*advancers_, fader_);
    }
    // The push may finish the fader at once, which lets it go.
    const std::shared_ptr<actor_fader_t> fader = fader_;
    fader->push(std::move(request));
}

// Asks a local copy of the pointer, since holds() may lead to release_fader(), which would
// otherwise destroy the fader in the middle of the call.
bool actor_t::is_hidden() {
    // The fader may let go of itself while it is asked.
    const std::shared_ptr<actor_fader_t> fader = fader_;
    return fader && fader->holds();
}

void actor_t::release_fader(const actor_fader_t* fader) {
    // The comparison keeps a late call from an old fader from dropping a newer one.
    if (fader_.get() == fader) fader_.reset();
}

// Does nothing for a null partner, for the actor itself or for the partner it already hugs. Any
// other old hug is moved out of hug_ before its release, so an end_hug() call for it finds no
// match, and it is released before the new one is made.
void actor_t::begin_hug(const std::shared_ptr<actor_t>& hugged, bool at_once) {
    if (!hugged || hugged.get() == this) return;
    if (hug_ && hug_->hugs(*hugged)) return;
    if (const std::shared_ptr<actor_hug_t> old = std::move(hug_)) old->release(/*immediate=*/true);
    hug_ = std::make_shared<actor_hug_t>(hugged, *this, at_once);
    if (advancers_ != nullptr) ptr_container::push_weak(*advancers_, hug_);
    if (scene_ != nullptr) scene_->nodes().add(hug_);
}

// Releases the old hug first, even one with the same partner, so begin_hug() cannot return early
// on it. A null partner therefore just ends the hug.
void actor_t::join_hug(const std::shared_ptr<actor_t>& hugged) {
    if (const std::shared_ptr<actor_hug_t> old = std::move(hug_)) old->release(/*immediate=*/true);
    begin_hug(hugged, /*at_once=*/true);
}

void actor_t::end_hug(const actor_hug_t* hug) {
    if (hug_.get() == hug) hug_.reset();
}

bool actor_t::halted() const {
    return figure_ && figure_->raw->inverted();
}

void actor_t::update_position() {
    draw_position_ = plus(base_position_, centring_offset_);
    place_figure();
}

void actor_t::set_position(const gpu::Vector3& position) {
    if (same(position, base_position_)) return;
    // The fade depends on height alone, so a level move skips it. At or below height 10 the factor
    // is let go; at 15 it is 0.75, and from 30 up it is 0.
    if (!(position.y == base_position_.y) && figure_) {
        const float f = 1.0f - (position.y - kFadeHeight) / kFadeSpan;
        if (f >= 1.0f) {
            height_fade_.reset();
        } else {
            if (!height_fade_) height_fade_ = figure_->raw->push_factor(1.0);
            *height_fade_ = std::clamp(f, 0.0f, 1.0f);
        }
    }
    // The base position has to be stored first, because update_position() derives the draw
    // position from it.
    base_position_ = position;
    update_position();
}

// With the same record and scale only the alpha factor is replaced; otherwise a whole new figure
// is loaded. An unknown record returns before anything is changed, while a figure that fails to
// load leaves the old one in place and still updates the floating and the marker.
void actor_t::modify(std::int32_t record_id, float scale, float alpha, std::int32_t kind) {
    if (record_ && record_id == record_id_ && scale == current_scale_) {
        alpha_factor_ = alpha == 1.0f || !figure_ ? nullptr : figure_->raw->push_factor(alpha);
    } else {
        const actorinf_t record = find_actorinf(record_id);
        if (!record) return;
        // Held alongside the record just found, because the record lies in this table.
        std::shared_ptr<const void> table = actor_table().hold();
        loaded_figure_t loaded =
            load_figure(scene_, record, unit_flag_, scale, alpha, figure_option_);
        if (loaded.figure) replace_figure(record, std::move(table), record_id, scale, loaded);
    }
    set_floating((record_.flags() & kActorFloats) != 0);
    // A kind of 0 returns the marker to its default type.
    marker_.type = kind != 0 ? kind : marker_.default_type;
    // Only the types that settle keep a settled marker.
    if (marker_.type >= 1 && marker_.type <= 6) return;
    marker_.settled = false;
    if (host_ != nullptr) host_->unsettle_marker(marker_.key);
}

// Everything the old figure carries is copied before figure_ is overwritten. The caller guarantees
// that loaded.figure is not null; the old figure may be.
void actor_t::replace_figure(const actorinf_t& record, std::shared_ptr<const void> table,
                             std::int32_t record_id, float scale, loaded_figure_t& loaded) {
    puppet::implement_t& next = *loaded.figure->raw;
    if (figure_) {
        const puppet::implement_t& old = *figure_->raw;
        next.base = old.base;
        next.offset = old.offset;
        if (next.holder && old.holder) next.holder->yaw = old.holder->yaw;
        next.tilt = old.tilt;
        next.place_extra = old.place_extra;
        next.set_base_height(old.ground_level());
        // The motions asked of the old figure go on on the new one.
        for (const auto& request : old.passives)
            if (!request.expired()) next.passives.push_back(request);
        // The list was filled directly, so the new figure is told that its motions changed.
        next.passives_changed = true;
    }
    // So do the colour requests of owners still alive.
    for (const stop_request_t& request : stop_requests_)
        if (!request.owner.expired()) next.push_invert(request.flag);
    puppet::set_shadow(next, record.shadow(), static_cast<float>(shadow_),
                       {0.0f, 0.0f, -record.depth_offset()});
    // Table and record are replaced together, since the table keeps the record's memory alive.
    record_table_ = std::move(table);
    record_ = record;
    record_id_ = record_id;
    current_scale_ = scale;
    // Must come before figure_ changes, since it acts on the current figure; the callback is then
    // set on the new one.
    release_figure_callback();
    figure_ = std::move(loaded.figure);
    light_model_figure();
    alpha_factor_ = std::move(loaded.alpha_factor);
    // Relative to the scale the actor was made with: 3 over a base of 2 gives 1.5, which width()
    // and height() multiply in.
    scale_ratio_ = scale / base_scale_;
    figure_->refresh(0.0);
}

void actor_t::vanish() {
    // The zero factor is kept with the actor's lasting handles, so nothing here brings the figure
    // back.
    if (figure_) kept_handles_.push_back(figure_->raw->push_factor(0.0));
}

void actor_t::attach(std::shared_ptr<const void> object) {
    if (object) attached_.push_back(std::move(object));
}

void actor_t::add_movement_token(const std::shared_ptr<int>& token) {
    // Only expired tokens at the end of the list are dropped. One behind a live token stays until
    // that token goes, which is why moving() checks the whole list.
    while (!movement_tokens_.empty() && movement_tokens_.back().expired())
        movement_tokens_.pop_back();
    movement_tokens_.push_back(token);
}

bool actor_t::moving() const {
    for (const auto& token : movement_tokens_)
        if (!token.expired()) return true;
    return false;
}

const float* actor_t::figure_scale() const {
    static const float kUnscaled[2] = {1.0f, 1.0f};
    // The result points into the figure and is read as two floats, so the height factor has to
    // follow scale_x directly. It must not be kept across a change of figure.
    return figure_ ? &figure_->raw->scale_x : kUnscaled;
}

float actor_t::width() const {
    return world_width(record_, figure_scale()[0], scale_ratio_);
}

float actor_t::height() const {
    const float height = record_.height();
    if (std::isnan(height)) return 1.0f;
    // A record height of 2 with a figure factor of 1.5 and a ratio of 1.2 gives 3.6; a NaN height
    // has already returned a plain 1.
    return figure_scale()[1] * height * scale_ratio_;
}

float actor_t::ground_level() const {
    return figure_ ? figure_->raw->ground_level() : 0.0f;
}

}  // namespace vessik::Interface
