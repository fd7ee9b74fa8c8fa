// The figure: construction and registration, the frame advance with its
// sub-steps, the update step, project and place with the appearance factors
// and the camera approach, drawing, inversion and clones.
#include "figure/figure.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/scene_core.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::puppet {
namespace {

// As signed numbers these are the lowest value and the one above it: nothing can rank below BASIC,
// and STAND ranks just over it.
constexpr std::int32_t kBasicPriority = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kStandPriority = static_cast<std::int32_t>(0x80000001u);

// Skips zero on overflow: 0xFFFFFFFF is followed by 1, so a counter that was bumped is never 0.
void bump(std::uint32_t& counter) {
    if (++counter == 0) counter = 1;
}

// Clamps before the cast, since converting a float outside the byte's range is undefined. Between
// the limits it rounds to nearest: 0.5 gives 128.
std::uint8_t colour_byte(float component) {
    if (component >= 1.0f) return 255;
    if (component <= 0.0f) return 0;
    return static_cast<std::uint8_t>(component * 255.0f + 0.5f);
}

// Pulls p toward the camera eye by `amount`, never nearer than 5 units and
// never away; the ratio by which the caller scales (1 when p stays).
float pull_toward_eye(gpu::Vector3& p, float amount) {
    const gpu::Vector3 eye = render::shared_view_record().eye;
    const gpu::Vector3 d = p - eye;
    const float distance = gpu::Vec3Length(d);
    // Written as a negation so that NaN also ends here, along with a zero distance that could not
    // be divided by.
    if (!(distance > 0)) return 1.0f;
    // At distance 20 an amount of 3 keeps 17, a ratio of 0.85. At distance 7 an amount of 4 is
    // held at 5. A point already nearer than 5 does not move. Scaling the size by the same ratio
    // leaves it looking equally large in a perspective view.
    const float keep = std::max(std::min(distance, 5.0f), distance - amount);
    if (!(keep > 0)) return 1.0f;
    const float ratio = keep / distance;
    p = eye + d * ratio;
    return ratio;
}

// Multiplies the live values of a factor list into `product`, dropping
// expired handles; an emptied list is freed.
template <class T, class Fn>
void fold_factors(std::unique_ptr<implement_t::factors_t<T>>& list, Fn&& fn) {
    if (!list) return;
    auto& values = list->values;
    std::erase_if(values, [&](const std::weak_ptr<T>& weak) {
        const std::shared_ptr<T> value = weak.lock();
        if (!value) return true;
        fn(*value);
        return false;
    });
    // Frees the list in the pass that finds it empty. The caller's product is then still its
    // starting 1, so the value returns to neutral once and later passes leave it alone.
    if (values.empty()) list.reset();
}

}  // namespace

// Construction.

implement_t::implement_t(core::scene_3d_t* scene, std::uint32_t kind, const std::string& name,
                         float scale, std::int32_t argument)
    : scene(scene), kind(kind), table(shared_t::get()), name(name), scale(scale) {
    advancer::node_t::priority = kAdvancerOrder;
    render::node_t::priority = 1.0f;
    if (scene != nullptr && scene->impl().core != nullptr) core = scene->impl().core->weak_self();
    record_kind = kind;
    record = &table->record(kind, name);
    invert_generation = 1;
    // The record has to be looked up first, because its name style and model flag choose the part.
    // No shared_ptr owns the figure yet, so weak_from_this() gives nothing while the part is being
    // made.
    holder = make_part(kind, name, argument, record->name_style, record->model_flag, *this);
    basic_handle = add_passive("BASIC", -1, nullptr, kBasicPriority, true, false);
    stand_handle = add_passive("STAND", -1, nullptr, kStandPriority, true, false);
}

implement_t::implement_t(core::scene_3d_t* scene, std::int32_t number, float scale,
                         std::unique_ptr<holder_t> part)
    : scene(scene), kind(kKindEffect), table(shared_t::get()), scale(scale) {
    advancer::node_t::priority = kAdvancerOrder;
    render::node_t::priority = 1.0f;
    if (scene != nullptr && scene->impl().core != nullptr) core = scene->impl().core->weak_self();
    char text[32];
    // Number 12 gives the name ".EFFECT_12", under which the effect gets its own record. Unlike
    // the other constructor, this one adds no passive motions.
    std::snprintf(text, sizeof text, ".EFFECT_%d", number);
    name = text;
    record_kind = kind;
    record = &table->record(kind, name);
    holder = std::move(part);
}

// Copies the appearance, placement and passive motions, but not the player, patterns or loci. The
// accessories need the finished copy, so clone() adds them afterwards and then starts a passive
// motion.
implement_t::implement_t(const implement_t& source, std::unique_ptr<holder_t> part)
    : scene(source.scene),
      core(source.core),
      kind(source.kind),
      table(source.table),
      record_kind(source.record_kind),
      name(source.name),
      record(source.record),
      holder(std::move(part)),
      passives(source.passives),
      passives_changed(true),
      color(source.color),
      brightness(source.brightness),
      opacity(source.opacity),
      offset(source.offset),
      base(source.base),
      place_position(source.place_position),
      scale(source.scale),
      scale_x(source.scale_x),
      scale_y(source.scale_y),
      draw_scale_x(source.draw_scale_x),
      draw_scale_y(source.draw_scale_y),
      tilt(source.tilt),
      tilt_pivot(source.tilt_pivot),
      approach(source.approach),
      approach_max_factors(source.approach_max_factors),
      approach_add_factors(source.approach_add_factors),
      approach_base(source.approach_base),
      approach_default(source.approach_default),
      approach_motion(source.approach_motion),
      approach_extra(source.approach_extra),
      place_extra(source.place_extra),
      stand_handle(source.stand_handle),
      basic_handle(source.basic_handle) {
    // A copy does not take part in the sorted advance of its scene.
    advancer::node_t::priority = 0;
    render::node_t::priority = 1.0f;
    // The copy gets its own lists, but their weak handles refer to the same values: an owner who
    // changes or drops a factor affects both figures. Factors pushed later reach only the figure
    // they are pushed to.
    if (source.color_factors)
        color_factors = std::make_unique<factors_t<gpu::ColorValue>>(*source.color_factors);
    if (source.brightness_factors)
        brightness_factors = std::make_unique<factors_t<float>>(*source.brightness_factors);
    if (source.opacity_factors)
        opacity_factors = std::make_unique<factors_t<double>>(*source.opacity_factors);
    if (source.shadow) shadow = source.shadow->clone();
    if (source.levels) levels = std::make_unique<std::vector<std::weak_ptr<float>>>(*source.levels);
    base_height = source.base_height;
    ground_level_ = source.ground_level_;
}

implement_t::~implement_t() {
    // In the order the figure lets go of its parts: the render parameters,
    // the factor lists, the idle queue, the player, what it carries, the
    // part, the table and the inverted device state.
    render_params_.reset();
    approach_max_factors.clear();
    approach_add_factors.clear();
    color_factors.reset();
    brightness_factors.reset();
    opacity_factors.reset();
    invert_requests.clear();
    passives.clear();
    player.reset();
    accessories.clear();
    patterns.reset();
    shadow.reset();
    loci.clear();
    holder.reset();
    table.reset();
    invert_state.reset();
}

// The frame.

void implement_t::advance(const advance_info_t& info) {
    if (!info.advancing) {
        // Outside the advance the player stands still, yet accessories still follow their frames
        // and loci that have ended are still removed.
        update_step(0.0, &info);
        return;
    }
    // Done every frame because owners change factors through their handles, or drop them, without
    // telling the figure.
    recompute_approach();
    // Counted in steps per second; the finer demand of the part and of the playing motion's locus
    // wins.
    std::uint32_t rate = holder ? holder->step_rate() : 0;
    if (player && player->motion_record)
        if (const std::shared_ptr<locus_i> locus = player->motion_record->locus.lock())
            rate = std::max(rate, locus->steps());
    const double dt = info.dt;
    if (rate != 0 && dt > 1.0 / rate) {
        // A dt of 0.05 at rate 50 gives 2.5, rounded up to 3 equal steps of about 0.0167, each
        // within the 0.02 allowed. The cap keeps the cast to int in range.
        const double steps = std::max(1.0, std::ceil(dt * rate));
        const int n = static_cast<int>(std::min(steps, 1e6));
        for (int i = 0; i < n; ++i) sub_step(dt / n, &info);
    } else {
        sub_step(dt, &info);
    }
}

void implement_t::sub_step(double dt, const advance_info_t* info) {
    if (player) {
        // Advancing can lead back into this figure. Retired players are therefore let go only when
        // the outermost advance has returned, so that none is destroyed during its own call.
        ++advancing_players_;
        player->advance(dt, *this);
        if (--advancing_players_ == 0) retired_players_.clear();
    }
    // Starts a passive motion when the first in the list has expired, unless an explicit motion is
    // playing. It comes before update_step(), so the part moves with the new motion in this same
    // step.
    if (!passives_changed && !(player && player->is_explicit) && !passives.empty() &&
        passives.front().expired())
        start_passive(false);
    update_step(dt, info);
}

// The order matters: the part moves first, then the accessories follow its frames, and the loci
// sample last, since they read frames of both.
void implement_t::update_step(double dt, const advance_info_t* info) {
    dt = std::max(dt, 0.0);
    if (holder) {
        holder->advance(dt);
        // refresh() passes no advance info, so what is attached to the part does not advance
        // there.
        if (holder->attached && info != nullptr) holder->attached->advance(*info, dt);
    }
    if (patterns && dt > 0) patterns->advance(dt);
    for (const auto& accessory : accessories)
        if (accessory) accessory->follow();
    if (!loci.empty()) {
        // Only the locus of the playing motion takes new samples. The others are merely updated
        // until they report their end, which lets an old trail run out after its motion was
        // replaced.
        if (player && player->motion_record)
            if (const std::shared_ptr<locus_i> fed = player->motion_record->locus.lock())
                fed->sample(dt);
        std::erase_if(loci, [&](const std::shared_ptr<locus_i>& locus) {
            return !locus || !locus->update(dt);
        });
    }
}

// Brings the figure up to date outside the normal frame. With no view passed on, a part that
// measures its screen bounds keeps the old ones.
void implement_t::refresh(double dt) {
    update_step(dt, nullptr);
    project_and_place(nullptr);
}

// Drawing.

void implement_t::prepare(const render::view_record_t* view) {
    // Has to come first: it computes the draw_alpha that the shadow and the accessories receive
    // below.
    project_and_place(view);
    if (shadow) shadow->prepare(static_cast<std::int32_t>(draw_alpha));
    for (const auto& accessory : accessories)
        if (accessory) accessory->prepare(static_cast<std::int32_t>(draw_alpha));
}

void implement_t::render(const render::layer_record_t& layer) {
    if (holder) holder->draw(render_callback_param_t(layer.layer, false), draw_alpha, *this);
}

void implement_t::project_and_place(const render::view_record_t* pass) {
    // A colour set without factors stays as it is, because the product is taken only while a list
    // exists.
    if (color_factors) {
        gpu::ColorValue product{1, 1, 1, 1};
        fold_factors(color_factors, [&](const gpu::ColorValue& c) {
            product.r *= c.r;
            product.g *= c.g;
            product.b *= c.b;
            product.a *= c.a;
        });
        // Packs alpha into the top byte, then red, green and blue: alpha 1, red 0.5, green 0 and
        // blue 1 give 0xFF8000FF.
        color = std::uint32_t(colour_byte(product.a)) << 24 |
                std::uint32_t(colour_byte(product.r)) << 16 |
                std::uint32_t(colour_byte(product.g)) << 8 | colour_byte(product.b);
    }
    if (brightness_factors) {
        float product = 1.0f;
        fold_factors(brightness_factors, [&](float value) { product *= value; });
        brightness = product;
    }
    if (opacity_factors) {
        double product = 1.0;
        fold_factors(opacity_factors, [&](double value) { product *= value; });
        opacity = static_cast<float>(product);
    }
    // Returns only if the figure was invisible before. On the pass where opacity first drops to 0
    // the code goes on, so that the part is placed once with alpha 0 and learns that it is hidden;
    // an effect part releases its effect on that.
    if (!visible && opacity <= 0) {
        draw_alpha = 0;
        return;
    }
    visible = opacity > 0;
    const std::uint32_t previous = draw_alpha;
    draw_alpha = color >> 24;
    // Rounds to nearest: alpha 255 at opacity 0.5 gives 128.
    if (opacity < 1) draw_alpha = static_cast<std::uint32_t>(draw_alpha * opacity + 0.5f);
    // The same rule for an alpha that reaches 0 through the colour: the first such pass still
    // places the part, and the following ones stop here.
    if (draw_alpha == 0 && previous == 0) return;

    std::uint32_t rgb = color & 0xFFFFFF;
    // Brightness only darkens: 1 or more leaves the colour unchanged, and alpha is not touched. At
    // 0.5 a component of 101 becomes 51.
    if (brightness <= 0) {
        rgb = 0;
    } else if (brightness < 1) {
        rgb = 0;
        for (int shift : {16, 8, 0}) {
            const float c = static_cast<float>((color >> shift) & 0xFF) * brightness + 0.5f;
            rgb |= std::min<std::uint32_t>(255, static_cast<std::uint32_t>(c)) << shift;
        }
    }
    const std::uint32_t draw_colour = draw_alpha << 24 | rgb;

    draw_scale_x = scale * scale_x;
    draw_scale_y = scale * scale_y;
    // The offset grows with the figure: scale 2 and scale_x 1.5 make 3, so an offset of 4 moves it
    // by 12. Depth uses the x scale.
    place_position = {base.x + offset.x * draw_scale_x, base.y + offset.y * draw_scale_y,
                      base.z + offset.z * draw_scale_x};

    const render::view_record_t& view = render::shared_view_record();
    const gpu::Matrix identity = gpu::MatrixIdentity();
    // The projected depth serves as the drawing priority. It is taken before the camera approach,
    // so pulling a figure toward the eye does not change its place in the order, and the counter
    // moves only when the depth did.
    const gpu::Vector3 projected =
        gpu::Vec3Project(place_position, view.viewport, view.view_projection, identity, identity);
    if (projected.z != render::node_t::priority) {
        render::node_t::priority = projected.z;
        ++ptr_container::draw_list_counter();
    }

    // Stores the placement before any approach is applied; render_params() works out the shifted
    // one from it on demand.
    if (approach_extra != 0) {
        if (!render_params_) render_params_ = std::make_unique<render_params_t>();
        render_params_->position = place_position;
        render_params_->scale_x = draw_scale_x;
        render_params_->scale_y = draw_scale_y;
    } else {
        render_params_.reset();
    }

    gpu::Vector3 position = place_position;
    float sx = draw_scale_x, sy = draw_scale_y;
    // The approach is given in the figure's own units, so a figure at twice the scale is pulled
    // twice as far.
    const float amount = draw_scale_y * approach;
    if (amount > 0) {
        const float ratio = pull_toward_eye(position, amount);
        sx *= ratio;
        sy *= ratio;
    }
    if (holder)
        holder->place(pass, position, {sx, sy, 1.0f}, tilt, tilt_pivot / scale, place_extra,
                      draw_colour);
    // The shadow stays at the true position and size, not the ones pulled toward the eye.
    if (shadow) shadow->set_place(place_position, draw_scale_x);
}

bool implement_t::render_params(render_params_t& out) {
    if (!render_params_) return false;
    out = *render_params_;
    constexpr float kApproachBias = 0.0f;
    // Both approaches are applied together to the stored, unshifted placement, so the ordinary one
    // is not counted twice.
    const float amount = (approach_extra + approach) * draw_scale_y - kApproachBias;
    if (amount > 0) {
        const float ratio = pull_toward_eye(out.position, amount);
        out.scale_x *= ratio;
        out.scale_y *= ratio;
    }
    return true;
}

// The newest live request decides, even when it says false. Expired ones are dropped only from the
// end; one lying below a live request stays until it is reached.
bool implement_t::inverted() {
    while (!invert_requests.empty()) {
        if (const std::shared_ptr<bool> request = invert_requests.back().lock()) return *request;
        invert_requests.pop_back();
    }
    return false;
}

bool implement_t::model_phase(CModel* model, const model_render_callback_param_t& param) {
    if (model != nullptr && holder) holder->apply_alpha(model);
    // Once the handle is gone, neither the callback nor the inversion runs, though the alpha has
    // already been applied.
    if (puppet == nullptr) return false;
    // Ends the inversion of the previous call before anything else. A new one is held in this
    // member, so it lasts beyond this function until the next call or the figure's end.
    invert_state.reset();
    if (render_callback && render_callback(param)) return true;
    // Phases 4 to 7 are never inverted, whatever the requests say.
    const bool effect_phase = param.phase >= 4 && param.phase <= 7;
    if (param.begin && !effect_phase && inverted())
        invert_state = std::make_shared<graphic::auto_invert_texture01_t>();
    return false;
}

// Appearance factors and the camera approach.

void implement_t::set_base_height(float height) {
    base_height = height;
    recompute_level();
}

void implement_t::push_level(const std::shared_ptr<float>& level) {
    if (!level) return;
    if (!levels) levels = std::make_unique<std::vector<std::weak_ptr<float>>>();
    levels->push_back(level);
    recompute_level();
}

// Reads the levels only when called, so a value changed through its handle takes effect at the
// next push_level() or set_base_height(). With no live level, -FLT_MAX lets the base height win.
void implement_t::recompute_level() {
    float highest = -FLT_MAX;
    if (levels) {
        std::erase_if(*levels, [](const std::weak_ptr<float>& level) { return level.expired(); });
        for (const auto& level : *levels)
            if (const auto live = level.lock()) highest = std::max(highest, *live);
    }
    ground_level_ = std::max(base_height, highest);
}

// The list keeps only a weak reference. The caller must hold the returned handle for as long as
// the factor should count, may change the value through it, and removes the factor by dropping it.
std::shared_ptr<double> implement_t::push_factor(double value) {
    if (!opacity_factors) opacity_factors = std::make_unique<factors_t<double>>();
    auto handle = std::make_shared<double>(value);
    opacity_factors->values.push_back(handle);
    bump(opacity_factors->counter);
    return handle;
}

std::uint32_t implement_t::push_colors(
    const std::vector<std::shared_ptr<gpu::ColorValue>>& colours) {
    if (!color_factors) color_factors = std::make_unique<factors_t<gpu::ColorValue>>();
    const std::size_t before = color_factors->values.size();
    for (const auto& colour : colours)
        if (colour) color_factors->values.push_back(colour);
    // Null entries are skipped. If nothing was added the counter stays put and the result is the
    // number of values held, not the counter.
    if (color_factors->values.size() == before)
        return static_cast<std::uint32_t>(color_factors->values.size());
    bump(color_factors->counter);
    return color_factors->counter;
}

std::uint32_t implement_t::push_brightness(const std::vector<std::shared_ptr<float>>& values) {
    if (!brightness_factors) brightness_factors = std::make_unique<factors_t<float>>();
    const std::size_t before = brightness_factors->values.size();
    for (const auto& value : values)
        if (value) brightness_factors->values.push_back(value);
    if (brightness_factors->values.size() == before)
        return static_cast<std::uint32_t>(brightness_factors->values.size());
    bump(brightness_factors->counter);
    return brightness_factors->counter;
}

void implement_t::push_invert(const std::shared_ptr<bool>& request) {
    while (!invert_requests.empty() && invert_requests.back().expired()) invert_requests.pop_back();
    invert_requests.push_back(request);
    bump(invert_generation);
}

void implement_t::set_approach(float default_value, float extra) {
    // NaN reads as no extra approach here, but in default_value it means that the present default
    // is kept.
    approach_extra = std::isnan(extra) ? 0.0f : extra;
    if (!std::isnan(default_value)) approach_default = default_value;
    approach_base_follows();
}

void implement_t::approach_base_follows() {
    // A value given by the motion replaces the default, and NaN there hands control back to it.
    const float next = std::isnan(approach_motion) ? approach_default : approach_motion;
    if (next == approach_base) return;
    approach_base = next;
    recompute_approach();
}

// The largest live maximum replaces the base, and the additions are summed on top. With base 2,
// maxima 3 and 5 and an addition of -1 the result is 4; without maxima it is 1. It never falls
// below 0.
void implement_t::recompute_approach() {
    bool any = false;
    float most = 0.0f;
    std::erase_if(approach_max_factors, [&](const std::weak_ptr<float>& weak) {
        const std::shared_ptr<float> value = weak.lock();
        if (!value) return true;
        if (!std::isnan(*value)) {
            const float v = std::max(0.0f, *value);
            // `any` tells a maximum of 0 from having none: a single factor of 0 gives 0 rather
            // than the base.
            most = any ? std::max(most, v) : v;
            any = true;
        }
        return false;
    });
    if (!any) most = approach_base;
    float sum = 0.0f;
    std::erase_if(approach_add_factors, [&](const std::weak_ptr<float>& weak) {
        const std::shared_ptr<float> value = weak.lock();
        if (!value) return true;
        if (!std::isnan(*value)) sum += *value;
        return false;
    });
    approach = std::max(0.0f, most + sum);
}

void implement_t::set_render_callback(render_callback_t callback) {
    render_callback = std::move(callback);
    // Passes on the member, because the parameter was already moved from.
    if (holder) holder->set_render_callback(*this, render_callback);
}

std::unique_ptr<locater_t> implement_t::make_locater(const std::string& frame_name) {
    if (frame_name.empty() || !holder) return nullptr;
    // Hands over a weak reference, so a locater made here does not by itself keep the figure
    // alive.
    return holder->make_frame_locater(weak_from_this(), frame_name);
}

// The load accelerator.

namespace {
// Only weakly held, so the storage is freed when its last user lets go and a later request makes a
// new one.
std::weak_ptr<load_accelerator_storage_t>& accelerator_reference() {
    static std::weak_ptr<load_accelerator_storage_t> reference;
    return reference;
}
}  // namespace

std::shared_ptr<load_accelerator_storage_t> load_accelerator() {
    return accelerator_reference().lock();
}

// The caller has to keep the result: if nobody does, the storage is gone at once and
// load_accelerator() returns null.
std::shared_ptr<load_accelerator_storage_t> keep_load_accelerator() {
    std::shared_ptr<load_accelerator_storage_t> storage = accelerator_reference().lock();
    if (!storage) {
        storage = std::make_shared<load_accelerator_storage_t>();
        accelerator_reference() = storage;
    }
    return storage;
}

}  // namespace vessik::puppet

namespace vessik {

std::shared_ptr<puppet_t> puppet_t::wrap(std::shared_ptr<puppet::implement_t> implement,
                                         bool detached) {
    auto handle = std::make_shared<puppet_t>();
    // Read before the next line moves the pointer away.
    handle->raw = implement.get();
    handle->implement = std::move(implement);
    // A plain back pointer without ownership; ~puppet_t() clears it.
    handle->raw->puppet = handle.get();
    // A detached figure joins neither the advancers nor the scene's nodes, so its owner has to
    // drive it.
    if (!detached) {
        puppet::implement_t& figure = *handle->raw;
        if (const std::shared_ptr<core::core_t> owner = figure.core.lock())
            ptr_container::push_weak(owner->advancers(), handle->implement);
        if (figure.scene != nullptr) figure.scene->nodes().add(handle->implement);
    }
    return handle;
}

std::shared_ptr<puppet_t> puppet_t::make(core::scene_3d_t* scene, std::uint32_t kind,
                                         const std::string& name, float scale,
                                         std::int32_t argument, bool detached) {
    return wrap(std::make_shared<puppet::implement_t>(scene, kind, name, scale, argument),
                detached);
}

std::shared_ptr<puppet_t> puppet_t::clone() const {
    std::unique_ptr<puppet::holder_t> part = raw->holder ? raw->holder->clone() : nullptr;
    // Without a part, or with one that yields no copy, there is no clone and the caller gets null.
    if (!part) return nullptr;
    auto copy = std::make_shared<puppet::implement_t>(*raw, std::move(part));
    for (std::size_t slot = 0; slot < raw->accessories.size(); ++slot) {
        if (!raw->accessories[slot]) continue;
        // Keeps the slot numbers: if only slot 2 is filled, the list grows to three entries and
        // the first two stay null.
        if (copy->accessories.size() <= slot) copy->accessories.resize(slot + 1);
        copy->accessories[slot] = raw->accessories[slot]->clone_for(*copy);
    }
    std::shared_ptr<puppet_t> handle = wrap(copy, /*detached=*/false);
    // Comes last, so the motion starts on a figure that already has its accessories and its
    // handle.
    handle->raw->start_passive(true);
    return handle;
}

puppet_t::~puppet_t() {
    // The figure may outlive its handle through other owners. The comparison leaves the pointer
    // alone if another handle has taken the figure over.
    if (raw != nullptr && raw->puppet == this) raw->puppet = nullptr;
}

}  // namespace vessik
