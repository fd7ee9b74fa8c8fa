/*
 * Loads a player and runs its motion clock, turning elapsed seconds into a frame number. Create
 * leaves the first animation pending, and Advance starts it through SetMotion, which sets duration
 * and last_frame and rebuilds the part states. Advance then scales time by the speed and hands it
 * to Step, which wraps a looping motion or ends one that does not loop. UpdateFrame and SeekEnd
 * raise needs_evaluation when the frame number changes, so steps within one frame ask for no
 * evaluation.
 */
#include "graphics/articulated/articulated.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "core/log.h"
#include "graphics/articulated/articulated_resources.h"

namespace articulated {

namespace {

// The frame of `seconds` into an animation of `fps`, within 0..last.
std::int32_t FrameAt(std::int32_t fps, double seconds, std::int32_t last) {
    // The limits are tested while the frame is still a double, so an oversized time is not cast to
    // an integer, and NaN or a negative time gives 0. At 30 fps, 0.05 s is 1.5 and gives frame 1.
    const double frame = std::trunc(static_cast<double>(fps) * seconds);
    if (!(frame > 0)) return 0;
    return frame >= last ? last : static_cast<std::int32_t>(frame);
}

// The largest double below `value`, and 0 when that is negative.
double JustBelow(double value) {
    return std::max(std::nextafter(value, -DBL_MAX), 0.0);
}

}  // namespace

CArticulated::~CArticulated() = default;

std::shared_ptr<CArticulated> CArticulated::Create(const char* path) {
    static constexpr const char* kWhere = "articulated::CArticulated::Create";
    if (path == nullptr || *path == '\0') {
        log_printf("%s: error: %s", kWhere, "path is null.");
        return nullptr;
    }
    const std::string resolved = ResolveArticulatedPath(path);
    std::shared_ptr<CArticulated> player;
    try {
        player = std::make_shared<CArticulated>(passkey_t());
    } catch (const std::bad_alloc&) {
        log_printf("%s: error: %s \"%s\"", kWhere, "bad alloc.", path);
        return nullptr;
    }
    player->project = articulated::shared::GetProject(resolved);
    if (!player->project) return nullptr;
    for (const auto& pack : player->project->animePacks) {
        if (pack->animeList.empty()) continue;
        player->pack = pack.get();
        player->animation = pack->animeList.front().get();
        player->start_pending = true;
        break;
    }
    return player;
}

motion_t CArticulated::FindMotion(std::string_view name) const {
    if (!project) return {};
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
        // A name with a colon is decided here: a miss in the named pack does not fall through to
        // the searches below.
        const SsAnimePack* found_pack = FindAnimePack(*project, name.substr(0, colon));
        if (found_pack == nullptr) return {};
        const SsAnimation* found = FindAnimation(*found_pack, name.substr(colon + 1));
        return found ? motion_t{found_pack, found} : motion_t{};
    }
    if (pack != nullptr)
        if (const SsAnimation* found = FindAnimation(*pack, name)) return {pack, found};
    if (const SsAnimePack* named = FindAnimePack(*project, name))
        if (named->animeList.size() == 1) return {named, named->animeList.front().get()};
    for (const auto& other : project->animePacks) {
        if (other.get() == pack) continue;
        if (const SsAnimation* found = FindAnimation(*other, name)) return {other.get(), found};
    }
    return {};
}

bool CArticulated::SetMotion(motion_t motion, double start, bool loop_motion) {
    // Cleared before the null test, so even a rejected motion cancels the default one that Create
    // left pending.
    start_pending = false;
    if (motion.first == nullptr || motion.second == nullptr) return false;
    playing = true;
    pack = motion.first;
    animation = motion.second;
    const SsAnimationSettings& settings = animation->settings;
    // Without a positive rate the motion is one still frame.
    duration = settings.fps > 0 ? std::max(DBL_MIN, static_cast<double>(settings.frameCount) /
                                                        static_cast<double>(settings.fps))
                                : DBL_MIN;
    last_frame = std::max(settings.frameCount, 1) - 1;
    loop = loop_motion;
    // With 60 frames at 30 fps the duration is 2 s. A start of 5 s loops to 1 s, frame 30; without
    // looping the motion stands stopped on frame 59 and the end hook is not called.
    if (start < duration) {
        time = start;
    } else if (loop) {
        time = std::fmod(start, duration);
    } else {
        time = JustBelow(duration);
        playing = false;
    }
    frame = FrameAt(settings.fps, time, last_frame);
    BuildPartStates();
    return true;
}

void CArticulated::UpdateFrame() {
    const std::int32_t next = animation ? FrameAt(animation->settings.fps, time, last_frame) : 0;
    if (next != frame) needs_evaluation = true;
    frame = next;
}

void CArticulated::SeekEnd() {
    time = JustBelow(duration);
    if (frame != last_frame) needs_evaluation = true;
    frame = last_frame;
}

void CArticulated::Advance(double dt) {
    if (start_pending) SetMotion({pack, animation}, 0.0, true);
    // Held through the hooks, which may drop the owner's reference.
    const std::shared_ptr<CArticulated> self = weak_from_this().lock();
    if (advance_hook) {
        advance_hook(*this, dt, hook_user);
        // A count of 1 means that this local reference is the last one, so the player goes away on
        // return.
        if (self && self.use_count() == 1) return;
    }
    const double step = dt * speed;
    if (!active || !playing || !(step > 0)) return;
    if (step <= kLongestStep || !end_hook) {
        Step(step, self);
        return;
    }
    for (double remaining = step;; remaining -= kLongestStep) {
        // A step of 0.1 s runs as 1/15 s and then 1/30 s, so a motion started by the end hook gets
        // the remaining sub-steps.
        const bool last = remaining < kLongestStep;
        if (Step(std::min(remaining, kLongestStep), self) || last) return;
    }
}

bool CArticulated::Step(double seconds, const std::shared_ptr<CArticulated>& self) {
    time += seconds;
    if (!world_mode && seconds > 0 && rotation != 0 && std::isnan(pivot_ratio)) root_dirty = true;
    if (time < duration) {
        UpdateFrame();
        return false;
    }
    if (!loop && !end_hook) {
        SeekEnd();
        playing = false;
        return true;
    }
    // The part of the time beyond whole durations: 2.3 s in a 2 s motion gives 0.3. The clamps
    // below keep rounding, or an infinite quotient when the duration is DBL_MIN, from leaving the
    // range.
    double over = time - std::trunc(time / duration) * duration;
    if (over >= duration) over = JustBelow(duration);
    over = std::max(over, 0.0);
    if (loop) {
        time = over;
        UpdateFrame();
        return false;
    }
    // The ended state is set before the hook runs, because the hook may call SetMotion, whose
    // playing flag must survive.
    SeekEnd();
    playing = false;
    const end_hook_t hook = end_hook;  // the hook may replace itself
    hook(*this, over, hook_user);
    // Steps go on only when the hook started another motion and someone else
    // still holds the player.
    const bool held = !self || self.use_count() > 1;
    return !(held && playing && active);
}

// Turns world mode on even when the result is false, which says just that the coordinates were
// already equal.
bool CArticulated::SetWorldPosition(float x, float y, float z) {
    world_mode = true;
    const gpu::Vector3 next{x, y, z};
    const bool changed =
        next.x != world_position.x || next.y != world_position.y || next.z != world_position.z;
    world_position = next;
    return changed;
}

bool CArticulated::SetReferenceSize(float width, float height) {
    const bool changed = width != reference_width || height != reference_height;
    reference_width = width;
    reference_height = height;
    return changed;
}

}  // namespace articulated
