// Animation sets and the animation controller.
#include "platform/gpu/d3dx_animation.h"

#include <algorithm>
#include <cmath>

namespace gpu {
namespace {

// Takes the last key as the latest, so keys must be sorted by time. A track without keys gives 0
// and does not lengthen the set's period.
template <typename Key>
float LastTime(const std::vector<Key>& keys) {
    return keys.empty() ? 0.0f : keys.back().time;
}

// The fraction is not clamped here; Bracket and the blend in WriteOutputs pass values from 0 to 1.
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}

// The keys around `ticks` and the fraction between them.
template <typename Key>
bool Bracket(const std::vector<Key>& keys, double ticks, std::size_t* a, std::size_t* b, float* t) {
    // On false the indices and the fraction stay unset; GetSRT then uses the neutral value and
    // does not read them.
    if (keys.empty()) return false;
    // Finds the first key strictly later than the time, so a time exactly on a key starts from
    // that key. With keys at 0, 10 and 20, time 10 gives keys 1 and 2 with fraction 0, and time 15
    // gives the same keys with 0.5.
    auto it = std::upper_bound(keys.begin(), keys.end(), ticks,
                               [](double value, const Key& key) { return value < key.time; });
    // Outside the keys both indices name the same end key, so the pose holds there instead of
    // running on past it.
    if (it == keys.begin()) {
        *a = *b = 0;
        *t = 0;
    } else if (it == keys.end()) {
        *a = *b = keys.size() - 1;
        *t = 0;
    } else {
        *b = std::size_t(it - keys.begin());
        *a = *b - 1;
        const double span = keys[*b].time - keys[*a].time;
        *t = span > 0 ? float((ticks - keys[*a].time) / span) : 0.0f;
    }
    return true;
}

}  // namespace

// A rate of zero or less falls back to 4800, so later divisions by the rate are sound, and null
// animation data becomes an empty list, so the methods can read it without a null check.
AnimationSet::AnimationSet(std::string name, double ticks_per_second, PlaybackType playback,
                           CompressedAnimationData animations, std::vector<KeyCallback> callbacks,
                           bool compressed)
    : name_(std::move(name)),
      ticks_(ticks_per_second > 0 ? ticks_per_second : 4800),
      playback_(playback),
      animations_(animations ? std::move(animations)
                             : std::make_shared<const std::vector<FrameAnimation>>()),
      callbacks_(std::move(callbacks)),
      compressed_(compressed) {
    // The stable sort keeps callbacks with equal times in the order they were given, which is the
    // order FireCallbacks calls them in.
    std::stable_sort(callbacks_.begin(), callbacks_.end(),
                     [](const KeyCallback& a, const KeyCallback& b) { return a.time < b.time; });
    float last = 0;
    for (const FrameAnimation& a : *animations_)
        last =
            std::max({last, LastTime(a.scales), LastTime(a.rotations), LastTime(a.translations)});
    // The longest track sets the period in seconds: a last key at 9600 with 4800 ticks per second
    // gives 2 s. Callback times do not count towards it.
    period_ = last / ticks_;
}

// Maps a track's unbounded position to local seconds within the period. With a period of 2 s,
// position 3.5 becomes 2 when played once, 0.5 in ping-pong (on the way back) and 1.5 in a loop. A
// set without length stays at 0, which also avoids a division by zero in fmod.
double AnimationSet::GetPeriodicPosition(double position) const {
    if (period_ <= 0) return 0;
    switch (playback_) {
        case kPlaybackOnce:
            return std::clamp(position, 0.0, period_);
        case kPlaybackPingPong: {
            double p = std::fmod(std::fabs(position), 2 * period_);
            return p > period_ ? 2 * period_ - p : p;
        }
        default: {
            double p = std::fmod(position, period_);
            // fmod keeps the sign of its first argument, so a position of -0.5 in a 2 s loop is
            // lifted to 1.5.
            return p < 0 ? p + period_ : p;
        }
    }
}

// An exact, case-sensitive search in which the first match wins; -1 means that the set does not
// move that name, and WriteOutputs then passes the track over.
std::int32_t AnimationSet::FindAnimation(const std::string& name) const {
    for (std::size_t i = 0; i < animations_->size(); ++i)
        if ((*animations_)[i].name == name) return std::int32_t(i);
    return -1;
}

// Takes a position already mapped by GetPeriodicPosition, in seconds, and turns it into ticks to
// search the keys. Scale, rotation and translation have separate key lists, so each is bracketed
// on its own; an empty list gives scale 1, no rotation or no offset.
Hresult AnimationSet::GetSRT(double periodic_position, std::uint32_t animation, Vector3* scale,
                             Quaternion* rotation, Vector3* translation) const {
    if (animation >= animations_->size() || !scale || !rotation || !translation)
        return kErrInvalidCall;
    const FrameAnimation& a = (*animations_)[animation];
    const double ticks = periodic_position * ticks_;
    std::size_t i, j;
    float t;
    *scale = Bracket(a.scales, ticks, &i, &j, &t) ? Lerp(a.scales[i].value, a.scales[j].value, t)
                                                  : Vector3{1, 1, 1};
    *rotation = Bracket(a.rotations, ticks, &i, &j, &t)
                    ? QuaternionSlerp(a.rotations[i].value, a.rotations[j].value, t)
                    : QuaternionIdentity();
    *translation = Bracket(a.translations, ticks, &i, &j, &t)
                       ? Lerp(a.translations[i].value, a.translations[j].value, t)
                       : Vector3{};
    return kOk;
}

// The caller receives a share of the same immutable key data, not a copy. A set that is already
// compressed refuses, and GetCompressedData is the call that serves it.
Hresult AnimationSet::Compress(std::uint32_t, float, const void*,
                               CompressedAnimationData* data) const {
    if (!data || compressed_) return kErrInvalidCall;
    *data = animations_;
    return kOk;
}

Hresult AnimationSet::GetCompressedData(CompressedAnimationData* data) const {
    if (!data || !compressed_) return kErrInvalidCall;
    *data = animations_;
    return kOk;
}

// Data is required, while a null name becomes an empty one and null callbacks are accepted when
// their count is 0. The new set is handed to the caller through the out pointer.
Hresult CreateCompressedAnimationSet(const char* name, double ticks_per_second,
                                     PlaybackType playback, CompressedAnimationData data,
                                     std::uint32_t callback_count, const KeyCallback* callbacks,
                                     AnimationSet** set) {
    if (!set || !data || (callback_count && !callbacks)) return kErrInvalidCall;
    std::vector<KeyCallback> keys(callbacks, callbacks + callback_count);
    *set = new AnimationSet(name ? name : "", ticks_per_second, playback, std::move(data),
                            std::move(keys), true);
    return kOk;
}

// ---- controller

AnimationController::AnimationController(std::uint32_t max_outputs, std::uint32_t max_sets,
                                         std::uint32_t max_tracks, std::uint32_t max_events)
    : max_outputs_(max_outputs),
      max_sets_(max_sets),
      max_events_(max_events),
      tracks_(max_tracks) {}

AnimationController::~AnimationController() = default;

// Registering a known name again only redirects it to the new matrix, which works even when the
// table is full. The controller keeps the bare pointer and WriteOutputs writes through it, so the
// matrix must outlive its registration.
Hresult AnimationController::RegisterAnimationOutput(const char* name, Matrix* matrix) {
    if (!name || !matrix) return kErrInvalidCall;
    for (auto& [n, m] : outputs_)
        if (n == name) {
            m = matrix;
            return kOk;
        }
    if (outputs_.size() >= max_outputs_) return kErrInvalidCall;
    outputs_.emplace_back(name, matrix);
    return kOk;
}

// The controller holds a reference of its own to the set. A set registered twice is refused, so
// one erase in UnregisterAnimationSet removes it entirely.
Hresult AnimationController::RegisterAnimationSet(AnimationSet* set) {
    if (!set || sets_.size() >= max_sets_) return kErrInvalidCall;
    for (const auto& s : sets_)
        if (s.Get() == set) return kErrInvalidCall;
    sets_.push_back(Ref<AnimationSet>::Share(set));
    return kOk;
}

Hresult AnimationController::UnregisterAnimationSet(AnimationSet* set) {
    auto it =
        std::find_if(sets_.begin(), sets_.end(), [&](const auto& s) { return s.Get() == set; });
    if (it == sets_.end()) return kErrInvalidCall;
    sets_.erase(it);
    // Tracks hold references of their own, so they are cleared too; otherwise a removed set would
    // go on playing.
    for (Track& t : tracks_)
        if (t.set.Get() == set) t.set.Reset();
    return kOk;
}

// The reference added here belongs to the caller, who must release it.
Hresult AnimationController::GetAnimationSet(std::uint32_t index, AnimationSet** set) const {
    if (!set || index >= sets_.size()) return kErrInvalidCall;
    *set = sets_[index].Get();
    (*set)->AddRef();
    return kOk;
}

Hresult AnimationController::GetAnimationSetByName(const char* name, AnimationSet** set) const {
    if (!set || !name) return kErrInvalidCall;
    for (const auto& s : sets_)
        if (std::string_view(s->GetName()) == name) {
            *set = s.Get();
            (*set)->AddRef();
            return kOk;
        }
    return kErrNotFound;
}

// The set is not checked against the registered ones; the track shares it directly, and its
// position, speed and weight stay as they were.
Hresult AnimationController::SetTrackAnimationSet(std::uint32_t track, AnimationSet* set) {
    if (track >= tracks_.size()) return kErrInvalidCall;
    tracks_[track].set = Ref<AnimationSet>::Share(set);
    return kOk;
}

// An empty track fails with kErrFail and leaves null in the out pointer, unlike a bad index, which
// leaves it untouched.
Hresult AnimationController::GetTrackAnimationSet(std::uint32_t track, AnimationSet** set) const {
    if (!set || track >= tracks_.size()) return kErrInvalidCall;
    *set = tracks_[track].set.Get();
    if (!*set) return kErrFail;
    (*set)->AddRef();
    return kOk;
}

Hresult AnimationController::SetTrackEnable(std::uint32_t track, bool enable) {
    if (track >= tracks_.size()) return kErrInvalidCall;
    tracks_[track].desc.enable = enable ? 1 : 0;
    return kOk;
}

Hresult AnimationController::SetTrackSpeed(std::uint32_t track, float speed) {
    if (track >= tracks_.size()) return kErrInvalidCall;
    tracks_[track].desc.speed = speed;
    return kOk;
}

Hresult AnimationController::SetTrackWeight(std::uint32_t track, float weight) {
    if (track >= tracks_.size()) return kErrInvalidCall;
    tracks_[track].desc.weight = weight;
    return kOk;
}

// Sets the position without firing callbacks for the keys jumped over; FireCallbacks sees only the
// stretch that AdvanceTime covers. Outputs follow at the next advance.
Hresult AnimationController::SetTrackPosition(std::uint32_t track, double position) {
    if (track >= tracks_.size()) return kErrInvalidCall;
    tracks_[track].desc.position = position;
    return kOk;
}

Hresult AnimationController::SetTrackPriority(std::uint32_t track, std::uint32_t priority) {
    if (track >= tracks_.size()) return kErrInvalidCall;
    tracks_[track].desc.priority = priority;
    return kOk;
}

Hresult AnimationController::GetTrackDesc(std::uint32_t track, TrackDesc* desc) const {
    if (!desc || track >= tracks_.size()) return kErrInvalidCall;
    *desc = tracks_[track].desc;
    return kOk;
}

// Returns 0 when the track does not exist or the event table is full, so the handle counter skips
// 0 when it wraps around.
std::uint32_t AnimationController::AddEvent(Event event) {
    if (event.track >= tracks_.size() || events_.size() >= max_events_) return 0;
    event.handle = next_handle_++;
    if (next_handle_ == 0) next_handle_ = 1;
    events_.push_back(event);
    return event.handle;
}

// Carries the switch as a target of 1 or 0, which ApplyEvents applies in one go once the start is
// reached.
std::uint32_t AnimationController::KeyTrackEnable(std::uint32_t track, bool enable, double start) {
    Event e;
    e.track = track;
    e.kind = EventKind::kEnable;
    e.start = start;
    e.target = enable ? 1.0f : 0.0f;
    return AddEvent(e);
}

// The start is on the controller's clock, not the track's position. The zero and false stand for
// the starting value and the begun flag, which ApplyEvents fills in when the event starts.
std::uint32_t AnimationController::KeyTrackSpeed(std::uint32_t track, float speed, double start,
                                                 double duration, TransitionType transition) {
    return AddEvent({0, track, EventKind::kSpeed, start, duration, speed, 0, false, transition});
}

std::uint32_t AnimationController::KeyTrackWeight(std::uint32_t track, float weight, double start,
                                                  double duration, TransitionType transition) {
    return AddEvent({0, track, EventKind::kWeight, start, duration, weight, 0, false, transition});
}

Hresult AnimationController::UnkeyAllTrackEvents(std::uint32_t track) {
    if (track >= tracks_.size()) return kErrInvalidCall;
    std::erase_if(events_, [&](const Event& e) { return e.track == track; });
    return kOk;
}

// An event due at 7 when the clock shows 5 becomes due at 2, and one begun at 4 moves to -1, so it
// is still 1 s along. The shift has to come before the clock is cleared.
Hresult AnimationController::ResetTime() {
    // Pending events keep their distance to the present.
    for (Event& e : events_) e.start -= time_;
    time_ = 0;
    return kOk;
}

// Runs the due events in the order they were keyed, so of two that set the same value the later
// keyed one wins.
void AnimationController::ApplyEvents() {
    for (Event& e : events_) {
        if (e.start > time_) continue;
        TrackDesc& d = tracks_[e.track].desc;
        if (e.kind == EventKind::kEnable) {
            d.enable = e.target != 0 ? 1 : 0;
            e.duration = -1;  // done
            continue;
        }
        float& value = e.kind == EventKind::kSpeed ? d.speed : d.weight;
        // The starting value is read when the event begins, not when it was keyed, so the change
        // sets out from whatever the track has by then.
        if (!e.begun) {
            e.from = value;
            e.begun = true;
        }
        // Progress is measured from the planned start, so a late frame catches up; a duration of 0
        // jumps straight to the target. Easing bends the fraction, for example 0.25 to 0.15625,
        // and leaves 0 and 1 in place.
        double t = e.duration > 0 ? (time_ - e.start) / e.duration : 1.0;
        t = std::min(t, 1.0);
        if (e.transition == kTransitionEaseInEaseOut) t = t * t * (3 - 2 * t);
        value = float(e.from + (e.target - e.from) * t);
        if (t >= 1.0) e.duration = -1;
    }
    // Finished events carry a negative duration and are removed only after the loop, which would
    // otherwise be erasing from the list it walks.
    std::erase_if(events_, [](const Event& e) { return e.duration < 0; });
}

// Fires the keys passed between two unwrapped track positions. Nothing fires when the track stands
// still or runs backwards.
void AnimationController::FireCallbacks(std::uint32_t track, double from, double to,
                                        AnimationCallbackHandler* handler) {
    AnimationSet* set = tracks_[track].set.Get();
    if (!handler || !set || to <= from || set->callbacks().empty()) return;
    const double period = set->GetPeriod();
    const double ticks = set->GetSourceTicksPerSecond();
    // Keys in [a, b) of local seconds.
    const auto fire = [&](double a, double b) {
        for (const KeyCallback& key : set->callbacks()) {
            const double at = key.time / ticks;
            if (at >= a && at < b) handler->HandleCallback(track, key.data);
        }
    };
    if (period <= 0) return;
    if (set->GetPlaybackType() == kPlaybackOnce) {
        // The end is widened by a hair because the range is half open; without it a key exactly at
        // the period would not fire.
        if (from < period) fire(from, std::min(to, period + 1e-9));
        return;
    }
    const double a = set->GetPeriodicPosition(from);
    // Counts the period boundaries crossed. In a 2 s loop, going from 1.5 to 2.5 crosses one, so
    // the keys from 1.5 to the end fire first and then those from 0 up to 0.5.
    const double wraps = std::floor(to / period) - std::floor(from / period);
    if (wraps <= 0) {
        fire(a, a + (to - from));
        return;
    }
    fire(a, period + 1e-9);
    fire(0, std::fmod(to, period));
}

// Blends the tracks that are enabled, have a set and a positive weight, and know the output's
// name.
void AnimationController::WriteOutputs() {
    for (auto& [name, matrix] : outputs_) {
        float total = 0;
        Vector3 scale, translation;
        Quaternion rotation = QuaternionIdentity();
        for (const Track& t : tracks_) {
            if (!t.desc.enable || !t.set || t.desc.weight <= 0) continue;
            const std::int32_t index = t.set->FindAnimation(name);
            if (index < 0) continue;
            Vector3 s, tr;
            Quaternion q;
            t.set->GetSRT(t.set->GetPeriodicPosition(t.desc.position), std::uint32_t(index), &s, &q,
                          &tr);
            total += t.desc.weight;
            // A running average: each track is mixed in by its part of the weight so far. Weights
            // 1, 1 and 2 give shares 1, 0.5 and 0.5, which leaves final parts of a quarter, a
            // quarter and a half.
            const float share = t.desc.weight / total;
            scale = Lerp(scale, s, share);
            translation = Lerp(translation, tr, share);
            // The first contributing track sets the rotation outright, as there is nothing yet to
            // turn from.
            rotation = total == t.desc.weight ? q : QuaternionSlerp(rotation, q, share);
        }
        // An output that no track drives keeps the matrix it had.
        if (total <= 0) continue;
        *matrix = MatrixMultiply(MatrixMultiply(MatrixScaling(scale.x, scale.y, scale.z),
                                                MatrixRotationQuaternion(rotation)),
                                 MatrixTranslation(translation.x, translation.y, translation.z));
    }
}

// Events come first, so a speed or enable change due now already counts in this step, and outputs
// come last, so they show the new positions and weights. A disabled track keeps its position. A dt
// of 0 moves no track but still writes the outputs.
Hresult AnimationController::AdvanceTime(double dt, AnimationCallbackHandler* handler) {
    time_ += dt;
    ApplyEvents();
    for (std::uint32_t i = 0; i < tracks_.size(); ++i) {
        TrackDesc& d = tracks_[i].desc;
        if (!d.enable) continue;
        const double from = d.position;
        d.position += dt * d.speed;
        FireCallbacks(i, from, d.position, handler);
    }
    WriteOutputs();
    return kOk;
}

// The clone shares the animation sets by reference and copies the track states and the clock. Its
// set limit must hold the sets already registered; with fewer tracks, those past its count are
// left out.
Hresult AnimationController::CloneAnimationController(std::uint32_t max_outputs,
                                                      std::uint32_t max_sets,
                                                      std::uint32_t max_tracks,
                                                      std::uint32_t max_events,
                                                      AnimationController** clone) const {
    if (!clone || max_sets < sets_.size()) return kErrInvalidCall;
    Ref<AnimationController> copy(
        new AnimationController(max_outputs, max_sets, max_tracks, max_events));
    copy->sets_ = sets_;
    for (std::size_t i = 0; i < std::min(tracks_.size(), copy->tracks_.size()); ++i)
        copy->tracks_[i] = tracks_[i];
    copy->time_ = time_;
    *clone = copy.Detach();
    return kOk;
}

}  // namespace gpu
