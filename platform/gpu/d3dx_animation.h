// Animation shaped after D3DX's: keyframed animation sets (scale, rotation
// and translation keys per frame name, with callback keys), "compressed" sets
// (which here keep their keyframes), and the controller that plays sets on
// tracks, keys track changes in time, calls back at callback keys and writes
// the blended pose into the registered frame matrices.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

namespace gpu {

enum PlaybackType : std::uint32_t { kPlaybackLoop = 0, kPlaybackOnce = 1, kPlaybackPingPong = 2 };
enum TransitionType : std::uint32_t { kTransitionLinear = 0, kTransitionEaseInEaseOut = 1 };

struct KeyVector3 {
    float time = 0;  // in source ticks
    Vector3 value;
};

struct KeyQuaternion {
    float time = 0;
    Quaternion value;
};

struct KeyCallback {
    float time = 0;  // in source ticks
    void* data = nullptr;
};

struct TrackDesc {
    std::uint32_t priority = 0;
    float weight = 1;
    float speed = 1;
    double position = 0;
    std::int32_t enable = 0;
};

class AnimationCallbackHandler {
public:
    virtual Hresult HandleCallback(std::uint32_t track, void* data) = 0;

protected:
    ~AnimationCallbackHandler() = default;
};

// The keys of one animated frame.
struct FrameAnimation {
    std::string name;
    std::vector<KeyVector3> scales;
    std::vector<KeyQuaternion> rotations;
    std::vector<KeyVector3> translations;
};

// What Compress gives and CreateCompressedAnimationSet takes: the keyframes.
using CompressedAnimationData = std::shared_ptr<const std::vector<FrameAnimation>>;

class AnimationSet : public Unknown {
public:
    AnimationSet(std::string name, double ticks_per_second, PlaybackType playback,
                 CompressedAnimationData animations, std::vector<KeyCallback> callbacks,
                 bool compressed);

    const char* GetName() const { return name_.c_str(); }
    // The time of the last key, in seconds.
    double GetPeriod() const { return period_; }
    // A track position mapped into the period by the playback type.
    double GetPeriodicPosition(double position) const;
    PlaybackType GetPlaybackType() const { return playback_; }
    double GetSourceTicksPerSecond() const { return ticks_; }
    std::uint32_t GetNumAnimations() const { return std::uint32_t(animations_->size()); }
    const FrameAnimation& animation(std::uint32_t index) const { return (*animations_)[index]; }
    // The index of the animation of frame `name`, or -1.
    std::int32_t FindAnimation(const std::string& name) const;
    // Interpolated keys at a periodic position (seconds).
    Hresult GetSRT(double periodic_position, std::uint32_t animation, Vector3* scale,
                   Quaternion* rotation, Vector3* translation) const;
    const std::vector<KeyCallback>& callbacks() const { return callbacks_; }
    bool compressed() const { return compressed_; }

    // Keyframed sets only: the data for CreateCompressedAnimationSet. The
    // flags, lossiness and hierarchy are accepted and not used: nothing is
    // lost.
    Hresult Compress(std::uint32_t flags, float lossiness, const void* hierarchy,
                     CompressedAnimationData* data) const;
    // Compressed sets only: their data.
    Hresult GetCompressedData(CompressedAnimationData* data) const;

private:
    std::string name_;
    double ticks_;
    PlaybackType playback_;
    CompressedAnimationData animations_;
    std::vector<KeyCallback> callbacks_;  // sorted by time
    bool compressed_;
    double period_ = 0;
};

Hresult CreateCompressedAnimationSet(const char* name, double ticks_per_second,
                                     PlaybackType playback, CompressedAnimationData data,
                                     std::uint32_t callback_count, const KeyCallback* callbacks,
                                     AnimationSet** set);

class AnimationController : public Unknown {
public:
    AnimationController(std::uint32_t max_outputs, std::uint32_t max_sets, std::uint32_t max_tracks,
                        std::uint32_t max_events);
    ~AnimationController() override;

    std::uint32_t GetMaxNumAnimationOutputs() const { return max_outputs_; }
    std::uint32_t GetMaxNumAnimationSets() const { return max_sets_; }
    std::uint32_t GetMaxNumTracks() const { return std::uint32_t(tracks_.size()); }
    std::uint32_t GetMaxNumEvents() const { return max_events_; }

    // The matrix is written by every AdvanceTime that animates the name.
    Hresult RegisterAnimationOutput(const char* name, Matrix* matrix);
    Hresult RegisterAnimationSet(AnimationSet* set);
    Hresult UnregisterAnimationSet(AnimationSet* set);
    std::uint32_t GetNumAnimationSets() const { return std::uint32_t(sets_.size()); }
    // Add a reference to the set returned.
    Hresult GetAnimationSet(std::uint32_t index, AnimationSet** set) const;
    Hresult GetAnimationSetByName(const char* name, AnimationSet** set) const;

    Hresult SetTrackAnimationSet(std::uint32_t track, AnimationSet* set);
    Hresult GetTrackAnimationSet(std::uint32_t track, AnimationSet** set) const;
    Hresult SetTrackEnable(std::uint32_t track, bool enable);
    Hresult SetTrackSpeed(std::uint32_t track, float speed);
    Hresult SetTrackWeight(std::uint32_t track, float weight);
    Hresult SetTrackPosition(std::uint32_t track, double position);
    Hresult SetTrackPriority(std::uint32_t track, std::uint32_t priority);
    Hresult GetTrackDesc(std::uint32_t track, TrackDesc* desc) const;

    // Keyed changes at a global time; each answers an event handle, 0 when
    // the track is out of range or the event table is full.
    std::uint32_t KeyTrackEnable(std::uint32_t track, bool enable, double start);
    std::uint32_t KeyTrackSpeed(std::uint32_t track, float speed, double start, double duration,
                                TransitionType transition);
    std::uint32_t KeyTrackWeight(std::uint32_t track, float weight, double start, double duration,
                                 TransitionType transition);
    Hresult UnkeyAllTrackEvents(std::uint32_t track);

    double GetTime() const { return time_; }
    Hresult ResetTime();
    // Moves the global time and every enabled track by `dt` seconds, applies
    // keyed events, calls the handler (may be null) for each callback key
    // passed and writes the outputs.
    Hresult AdvanceTime(double dt, AnimationCallbackHandler* handler);

    // A controller with the same sets (shared), tracks and no outputs.
    Hresult CloneAnimationController(std::uint32_t max_outputs, std::uint32_t max_sets,
                                     std::uint32_t max_tracks, std::uint32_t max_events,
                                     AnimationController** clone) const;

private:
    struct Track {
        Ref<AnimationSet> set;
        TrackDesc desc;
    };
    enum class EventKind { kEnable, kSpeed, kWeight };
    struct Event {
        std::uint32_t handle = 0;
        std::uint32_t track = 0;
        EventKind kind = EventKind::kEnable;
        double start = 0, duration = 0;
        float target = 0;
        float from = 0;
        bool begun = false;
        TransitionType transition = kTransitionLinear;
    };
    std::uint32_t AddEvent(Event event);
    void ApplyEvents();
    void FireCallbacks(std::uint32_t track, double from, double to,
                       AnimationCallbackHandler* handler);
    void WriteOutputs();

    std::uint32_t max_outputs_, max_sets_, max_events_;
    std::vector<Ref<AnimationSet>> sets_;
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    std::vector<std::pair<std::string, Matrix*>> outputs_;
    double time_ = 0;
    std::uint32_t next_handle_ = 1;
};

}  // namespace gpu
