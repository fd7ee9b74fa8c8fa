// The motion data of figures: the steps of a motion, the timing marks the
// figure data gives it, the events fired while it plays, and the motion
// record shared by every figure of the same data.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vessik {
class puppet_t;
}

namespace vessik::puppet {

class implement_t;

// Step flag bits.
inline constexpr std::uint32_t kStepWait = 0x1;               // lasts `duration`
inline constexpr std::uint32_t kStepCounted = 0x2;            // `count` passes
inline constexpr std::uint32_t kStepTimed = 0x4;              // starts at `start`
inline constexpr std::uint32_t kStepPlay = 0x8;               // plays `motion`; else stops the part
inline constexpr std::uint32_t kStepNoStopTime = 0xFFFF0000;  // a stop step takes no time
inline constexpr std::uint32_t kStepEnd = 0x80000000;         // the end marker

// One step of a motion.
struct anime_part_t {
    std::uint32_t flags = 0;
    double duration = 0.0;   // with kStepWait
    std::int32_t count = 0;  // with kStepCounted (shares the place of duration in the data)
    double start = 0.0;      // with kStepTimed
    std::string motion;      // the part animation, with kStepPlay
};

// Something a motion does at a time of its playing.
class event_t {
public:
    virtual ~event_t() = default;
    // `owner` may be null (the figure is detached from event delivery).
    virtual void fire(puppet_t* owner, implement_t& figure) const = 0;
};

using events_t = std::multimap<double, std::unique_ptr<event_t>>;

// What the figure data gives a motion before its timeline is built.
struct timing_t {
    std::shared_ptr<std::vector<anime_part_t>> parts;
    double l_time = 0.0, h_time = 0.0;
    double d_time = std::numeric_limits<double>::quiet_NaN();
    bool has_hd = false;
};

// A motion: its timeline (time to step, with an end marker whose flags are
// kStepEnd), its events and its timing values.
struct anime_inf_t {
    std::unique_ptr<timing_t> timing = std::make_unique<timing_t>();  // freed once built
    std::map<double, anime_part_t> parts;
    events_t events;
    // The five values play() returns, in this order.
    double l_time = 0.0, h_time = 0.0, d_time = 0.0, length = 0.0;
    bool has_hd = false;
    // Replaces the figure's default camera approach while the motion plays.
    float p_value = std::numeric_limits<float>::quiet_NaN();
};

}  // namespace vessik::puppet
