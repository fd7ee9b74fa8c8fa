/*
 * Plays, turns and places a mesh model as a figure part. The play calls look a motion up, let
 * blend_for() record how long the outgoing one ran and choose a blend time, and then start the new
 * one; the object's callback counts passes and stops the part. advance() moves the animation and
 * the shown yaw, and place() turns that yaw into the world matrix. Callbacks, mode and alpha live
 * on the model or its mesh object, so the part must detach itself when it goes.
 */
#include "figure/model_part.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "app/settings_values.h"
#include "figure/figure.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/file_texture.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_map.h"
#include "vlib/path_table.h"

namespace vessik::puppet {

namespace {

// Share of the remaining angle turned per second: at 5, a step of 0.02 s covers a tenth of it.
constexpr float kTurnRate = 5.0f;
constexpr float kFastTurnRate = 10.0f;
constexpr float kTurnSnap = 0.001745329f;  // 0.1 degree
constexpr std::size_t kHistoryLength = 10;
// A motion cut off before this gives way to the last one that played at
// least kSettledTime.
constexpr double kCutOffTime = 0.1;
constexpr double kSettledTime = 0.25;
constexpr double kMostBlend = 0.25;
constexpr double kBlendShare = 0.9;
constexpr std::uint32_t kLoadOptions = 0x110;
constexpr std::uint32_t kMipLevelsWithMipMap = 3;
// The end mode is a field of four bits inside the object's flags.
constexpr std::uint32_t kModelModeMask = 0xFu << kObjectEndModeShift;

// The alpha last applied to each mesh object's materials, shared by every
// model part over it.
std::unordered_map<const D3DObject*, std::weak_ptr<std::int32_t>>& alpha_states() {
    // Keyed by address, so an entry has to go with its last user; the destructor sees to that.
    static std::unordered_map<const D3DObject*, std::weak_ptr<std::int32_t>> table;
    return table;
}

// x wrapped into [-pi, pi).
float wrap_pi(float x) {
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    // fmod keeps the sign of its first argument, so negative remainders are lifted by a full turn.
    // For example 1.5 pi becomes -0.5 pi, and -1.5 pi becomes 0.5 pi.
    float r = std::fmod(x + std::numbers::pi_v<float>, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r - std::numbers::pi_v<float>;
}

}  // namespace

// Returns a model carrying one reference that the caller must release, or null when the name has
// no path or the load fails. With a load accelerator one map object serves successive loads;
// without one, a map is made and released for this call.
CModel* load_figure_model(const std::string& name, std::int32_t model_flag) {
    const std::string path = CPathTable::Get(path_category::kMesh, name.c_str());
    if (path.empty()) return nullptr;
    std::shared_ptr<load_accelerator_storage_t> accelerator = load_accelerator();
    CFieldMap* holder = nullptr;
    if (accelerator) {
        if (!accelerator->holder) {
            holder = new CFieldMap;
            // The accelerator owns the map from here on and gives it up through Release, not
            // delete.
            accelerator->holder = std::shared_ptr<void>(
                holder, [](void* h) { static_cast<CFieldMap*>(h)->Release(); });
        }
        holder = static_cast<CFieldMap*>(accelerator->holder.get());
        accelerator->busy = true;
    } else {
        holder = new CFieldMap;
    }
    const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(path.c_str());
    CModel* model = nullptr;
    {
        // The mip level count is a global that the loader picks up, so it is changed, used and
        // restored under the texture load lock. Leaving the lock earlier would let another load
        // under it see this value.
        std::lock_guard lock(graphic::texture_load_lock());
        const std::uint32_t mip_levels = TextureMipLevels;
        TextureMipLevels = settings_values().MipMap != 0 ? kMipLevelsWithMipMap : 1;
        model = holder->Load(path.c_str(), extend.get(), nullptr, nullptr, model_flag == 1,
                             kLoadOptions);
        TextureMipLevels = mip_levels;
    }
    if (model != nullptr) {
        // The extra reference comes before the map lets go of the model below, which could
        // otherwise destroy it. Clearing the flags leaves updating to this part and keeps the
        // model hidden until draw() asks for it.
        model->AddRef();
        model->flags &= ~(kModelDrawn | kModelAutoUpdate);
    }
    if (accelerator) {
        // The shared holder is emptied for the next load.
        if (holder->model != nullptr) holder->model->Release();
        holder->model = nullptr;
        holder->name.clear();
        accelerator->busy = false;
    } else {
        holder->Release();
    }
    return model;
}

model_t::model_t(const std::string& name, std::int32_t model_flag, bool fast_turn,
                 implement_t* figure)
    : model_(load_figure_model(name, model_flag)),
      turn_rate_(fast_turn ? kFastTurnRate : kTurnRate) {
    // The hook stores a plain pointer to the figure, so the figure must stay alive until the
    // destructor clears it.
    if (model_ != nullptr && figure != nullptr) {
        model_->draw_hook = &model_t::on_draw;
        model_->draw_hook_user = figure;
    }
}

// The model may outlive the part through references handed out by keep_alive(), so hooks that
// point to the part or its figure are removed before the release.
model_t::~model_t() {
    // Dropped first, so that the expired() test below tells whether another part still shares the
    // alpha record.
    alpha_state_.reset();
    if (model_ != nullptr) {
        auto& table = alpha_states();
        if (auto it = table.find(model_->object); it != table.end() && it->second.expired())
            table.erase(it);
        // Another part may have registered itself on the same object since; its callback is left
        // alone.
        if (model_->object != nullptr && model_->object->event_user == this) {
            model_->object->event_callback = nullptr;
            model_->object->event_user = nullptr;
        }
        model_->draw_hook = nullptr;
        model_->draw_hook_user = nullptr;
        model_->Release();
    }
}

void model_t::keep_alive(std::vector<std::shared_ptr<void>>& list) {
    if (model_ == nullptr) return;
    // This reference is paired with the Release in the deleter, so the list entry can outlast the
    // part.
    model_->AddRef();
    list.push_back(
        std::shared_ptr<void>(model_, [](void* m) { static_cast<CModel*>(m)->Release(); }));
}

std::unique_ptr<locater_t> model_t::make_frame_locater(std::weak_ptr<const void> owner,
                                                       const std::string& frame_name) {
    if (model_ == nullptr || model_->object == nullptr) return nullptr;
    const gpu::Frame* frame = gpu::FrameFind(model_->object->frame_root, frame_name.c_str());
    if (frame == nullptr) return nullptr;
    // The locater keeps a bare frame pointer, so `owner` must be something whose life guarantees
    // that the model's hierarchy still exists.
    return std::make_unique<model_locater_t>(std::move(owner),
                                             static_cast<const ObjectFrame*>(frame));
}

// Writes the alpha into the materials when it differs from what the object last received. Parts
// sharing one object at 255 and 128 therefore rewrite it each time they alternate, while parts of
// equal alpha write it once.
void model_t::apply_alpha(CModel* drawn) {
    if (drawn == nullptr || drawn->object == nullptr) return;
    if (!alpha_state_) {
        std::weak_ptr<std::int32_t>& slot = alpha_states()[drawn->object];
        alpha_state_ = slot.lock();
        if (!alpha_state_) {
            // -1 lies outside the 0..255 that place() stores, so a new record does not match such
            // an alpha and the first call writes the materials.
            alpha_state_ = std::make_shared<std::int32_t>(-1);
            slot = alpha_state_;
        }
    }
    if (*alpha_state_ == alpha_) return;
    *alpha_state_ = alpha_;
    ApplyAlphaData data;
    data.alpha = alpha_;
    EnumMeshContainers(nullptr, drawn->object->frame_root, &ApplyMeshAlpha, &data);
    CModel::Update(drawn, nullptr, 0.0);
}

// A found index also proves that the model and its object exist. set_mode(), set_end(),
// blend_for() and start() dereference both without a test and rely on this.
model_t::set_t model_t::lookup(const std::string& motion) const {
    if (model_ == nullptr || model_->object == nullptr) return {};
    const std::int32_t index = model_->object->FindAnimation(motion.c_str());
    if (index < 0) return {};
    return {index, model_->object->GetAnimationPeriod(index)};
}

double model_t::motion_length(const std::string& motion) {
    const set_t set = lookup(motion);
    return set.index >= 0 && set.period > 0 ? set.period : 0.0;
}

void model_t::set_mode(mode_t mode) {
    D3DObject* object = model_->object;
    object->flags = (object->flags & ~kModelModeMask) |
                    (static_cast<std::uint32_t>(mode) << kObjectEndModeShift);
}

// The object has one callback slot; it is filled when the end of a pass matters and emptied
// otherwise.
void model_t::set_end(end_t end) {
    end_ = end;
    D3DObject* object = model_->object;
    object->event_callback = end == end_t::none ? nullptr : &model_t::on_end;
    object->event_user = end == end_t::none ? nullptr : this;
}

// Must run before start(), because it reads the outgoing motion's time and may put an earlier
// motion back. Normally the blend is 0.9 of the shorter of the new period and the time played, at
// most 0.25 s: 0.15 s played gives 0.135, a full second gives 0.25.
double model_t::blend_for(double new_period) {
    D3DObject* object = model_->object;
    double t = object->animation_time;
    // Reduces the running time to the position within the pass: 2.3 s in a motion of 1 s counts as
    // 0.3.
    if (current_set_ >= 0 && object->current_period > 0) t = std::fmod(t, object->current_period);
    // The front record is the motion now being left; start() entered it with time 0 and its real
    // time is filled in here.
    if (!history_.empty()) history_.front().time = t;
    if (t < kCutOffTime) {
        // Searches from newest to oldest, so that quick changes of motion do not blend from a pose
        // that had barely begun. A motion left at 0.8 s of 1 s has 0.2 s remaining, which limits
        // the blend to 0.18 s.
        for (const history_t& record : history_) {
            if (record.time < kSettledTime) continue;
            // The motion that played long enough comes back where it was,
            // and the new one blends from it.
            set_end(end_t::none);
            set_mode(record.mode);
            if (gpu::Failed(object->SetAnimation(record.set.index, 0.0))) break;
            current_set_ = record.set.index;
            CModel::Update(model_, nullptr, record.time);
            return std::max(
                0.0, std::min(kMostBlend,
                              kBlendShare * std::min(new_period, record.set.period - record.time)));
        }
    }
    return std::min(kMostBlend, kBlendShare * std::min(new_period, t));
}

// Expects a set that lookup() found. The end and mode are set up before the animation is switched,
// and a failed switch undoes them through stop() and adds nothing to the history.
bool model_t::start(const set_t& set, mode_t mode, end_t end, double blend, double start_time) {
    playing = true;
    set_end(end);
    set_mode(mode);
    if (gpu::Failed(model_->object->SetAnimation(set.index, blend))) {
        stop();
        return false;
    }
    if (history_.size() >= kHistoryLength) history_.pop_back();
    history_.push_front({set, mode, 0.0});
    current_set_ = set.index;
    // A start at 0 still passes a step greater than zero, unlike the 0.0 calls elsewhere that
    // refresh the model without moving time.
    CModel::Update(model_, nullptr, std::max(start_time, DBL_MIN));
    return true;
}

// The random start flag is ignored: a looped model motion begins at 0. An unknown name stops
// whatever was playing.
bool model_t::play(const std::string& motion, bool) {
    const set_t set = lookup(motion);
    if (set.index < 0) {
        stop();
        return false;
    }
    return start(set, mode_t::looped, end_t::none, blend_for(set.period), 0.0);
}

bool model_t::play_from(const std::string& motion, double start_time) {
    const set_t set = lookup(motion);
    if (set.index < 0) {
        stop();
        return false;
    }
    return start(set, mode_t::looped, end_t::none, blend_for(set.period),
                 looped_start(set.period, start_time));
}

// With a period of 1 s, a start of 2.5 and a count of 4, two passes are already over, so it plays
// from 0.5 with 2 passes left. When no pass remains, the motion is still set, to show its end.
bool model_t::play_times(const std::string& motion, double start_time, std::int32_t count) {
    const set_t set = lookup(motion);
    if (set.index < 0) {
        stop();
        return false;
    }
    normalise_passes(set.period, start_time, count);
    const double blend = blend_for(set.period);
    if (count > 0 && start_time < set.period) {
        // Set before start() registers the callback that counts it down.
        passes_left_ = count;
        return start(set, mode_t::looped, end_t::count_passes, blend, start_time);
    }
    // Once from just past the end: it ends at once on its last pose.
    return start(set, mode_t::once, end_t::stop, blend, std::nextafter(set.period, DBL_MAX));
}

// Leaves the current set and history alone, so the next play can still blend from the motion that
// was stopped. Without a model just the playing flag is cleared.
void model_t::stop() {
    playing = false;
    if (model_ == nullptr || model_->object == nullptr) return;
    set_end(end_t::none);
    set_mode(mode_t::once);
}

void model_t::on_end(D3DObject*, const char*, void* data, void* user) {
    if (data != nullptr) return;  // an event key, not the end of a pass
    auto* self = static_cast<model_t*>(user);
    // A count of 3 returns here after the first two ends, leaving 2 and then 1, and the third end
    // falls through to stop().
    if (self->end_ == end_t::count_passes && --self->passes_left_ > 0) return;
    self->stop();
}

int model_t::on_draw(CModel* model, int before, std::int32_t group, std::int32_t level,
                     std::uint32_t mask, void*, void* hook_user) {
    // The hook user is the figure given to the constructor, not this part. Group, level and mask
    // travel as the phase and the two renderer values, and the figure's answer goes back as 1 or
    // 0.
    auto* figure = static_cast<implement_t*>(hook_user);
    const model_render_callback_param_t param(group, before != 0, level,
                                              static_cast<std::int32_t>(mask));
    return figure->model_phase(model, param) ? 1 : 0;
}

// Turns by a share of the remaining angle, so the motion slows as it nears the target. NaN stands
// for no facing shown yet and takes the target at once.
void model_t::turn(double dt) {
    if (std::isnan(shown_yaw_)) shown_yaw_ = yaw;
    if (shown_yaw_ != yaw) {
        // Wrapping picks the shorter way round: from 3.0 to -3.0 the difference is about +0.283,
        // not -6.
        const float d = wrap_pi(yaw - shown_yaw_);
        shown_yaw_ += static_cast<float>(dt) * d * turn_rate_;
        // Steps proportional to the remainder would only creep toward the target, so the last
        // tenth of a degree is closed at once. This also brings the shown yaw back to the target's
        // own value after a turn across pi.
        if (std::fabs(wrap_pi(yaw - shown_yaw_)) < kTurnSnap) shown_yaw_ = yaw;
    }
    shown_yaw_out_ = shown_yaw_;
}

void model_t::advance(double dt) {
    // A stopped part still updates with a step of 0, so its pose holds while turning goes on.
    if (model_ != nullptr) CModel::Update(model_, nullptr, playing ? dt : 0.0);
    turn(dt);
}

void model_t::place(const render::view_record_t*, const gpu::Vector3& p, const gpu::Vector3& scale,
                    float angle, float pivot, float, std::uint32_t colour) {
    // Stored ahead of the early returns: a change of alpha alone does not need a new matrix, but
    // apply_alpha() must see it.
    alpha_ = static_cast<std::int32_t>(colour >> 24);
    if (model_ == nullptr) return;
    // Placement can come before the first advance, when no facing has been chosen.
    if (std::isnan(shown_yaw_)) shown_yaw_ = yaw;
    // NaN pivots never compare equal, so compare them as values.
    const bool same_pivot = last_pivot_ == pivot || (std::isnan(last_pivot_) && std::isnan(pivot));
    // Skips the matrix and the model update when nothing that feeds them has changed. The z scale
    // is not compared because it is not used: depth takes the x scale.
    if (p.x == last_pos_.x && p.y == last_pos_.y && p.z == last_pos_.z &&
        scale.x == last_scale_x_ && scale.y == last_scale_y_ && shown_yaw_ == last_yaw_ &&
        angle == last_angle_ && same_pivot)
        return;
    last_pos_ = p;
    last_scale_x_ = scale.x;
    last_scale_y_ = scale.y;
    last_yaw_ = shown_yaw_;
    last_angle_ = angle;
    last_pivot_ = pivot;
    const float theta = shown_yaw_ + std::numbers::pi_v<float>;
    gpu::Matrix m = gpu::MatrixScaling(scale.x, scale.y, scale.x);
    if (angle == 0) {
        m = gpu::MatrixMultiply(m, gpu::MatrixRotationYawPitchRoll(theta, 0, 0));
    } else {
        // Lifting by k, tilting and lowering by k keeps the point k below the origin fixed. A
        // pivot of 10 at a y scale of 2 gives k = 20; a NaN pivot tilts about the origin itself.
        const float k = std::isnan(pivot) ? 0.0f : pivot * scale.y;
        m = gpu::MatrixMultiply(m, gpu::MatrixTranslation(0, k, 0));
        m = gpu::MatrixMultiply(m, gpu::MatrixRotationYawPitchRoll(theta, angle, 0));
        m = gpu::MatrixMultiply(m, gpu::MatrixTranslation(0, -k, 0));
    }
    m = gpu::MatrixMultiply(m, gpu::MatrixTranslation(p.x, p.y, p.z));
    model_->SetWorldMatrix(m);
    // Carries the new world matrix into the model without moving the animation.
    CModel::Update(model_, nullptr, 0.0);
}

// Renders nothing itself: it marks the model as drawn or hidden. The opacity counts here only as
// zero or not, since the alpha of the materials comes from the colour given to place().
void model_t::draw(const render_callback_param_t&, std::uint32_t opacity, render_param_t&) {
    if (model_ == nullptr) return;
    if (opacity > 0)
        model_->flags |= kModelDrawn;
    else
        model_->flags &= ~kModelDrawn;
}

}  // namespace vessik::puppet
