// Motion playback: looking motions up and building their timelines, the
// player that fires a motion's steps and events on time, and the idle queue
// that plays the best live idle motion whenever no explicit motion plays.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "figure/figure.h"

namespace vessik::puppet {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double next_above(double x) {
    return std::nextafter(x, kInfinity);
}

// std::max would return a NaN length unchanged, and no elapsed time compares as >= NaN, so such a
// motion would never end.
double nan_as_zero(double x) {
    return std::isnan(x) ? 0.0 : x;
}

// Seconds of `count` passes of a play step's part animation, from its start
// time when it has one.
double counted_length(const anime_part_t& step, std::int32_t count, holder_t* part) {
    const double a = part != nullptr ? part->motion_length_any(step.motion) : 0.0;
    if (!(step.flags & kStepTimed)) return count * a;
    // s and n are copies for normalise_passes to adjust. The first pass runs from s to the end and
    // the others in full: with a = 2, s = 0.5 and n = 3 left as they are, that is 2 * 2 + 1.5 =
    // 5.5 seconds.
    double s = step.start;
    std::int32_t n = count;
    normalise_passes(a, s, n);
    if (n < 1) return 0.0;
    return static_cast<double>(n - 1) * a + (a - s);
}

// Inserts at t, or just after the last key when that is not below t, so
// keys strictly increase; the key used.
template <class Map, class Value>
double insert_after(Map& map, double t, Value&& value) {
    // Two steps can fall on one time, as after a step of zero length; nudging the second by the
    // smallest double step keeps both, in their order.
    if (!map.empty() && map.rbegin()->first >= t) t = next_above(map.rbegin()->first);
    map.emplace(t, std::forward<Value>(value));
    return t;
}

// Turns the steps into absolute start times and closes them with an end marker; motion.timing must
// not be null. A wait of 1 second followed by one counted pass of a 2-second animation gives keys
// 0 and 1, the end marker at 3 and a length of 3.
void build_timeline(anime_inf_t& motion, holder_t* part) {
    const timing_t& timing = *motion.timing;
    static const std::vector<anime_part_t> kNoSteps;
    const std::vector<anime_part_t>& steps = timing.parts ? *timing.parts : kNoSteps;
    double t = 0.0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const anime_part_t& step = steps[i];
        t = insert_after(motion.parts, t, step);
        const std::uint32_t f = step.flags;
        if (i + 1 < steps.size()) {
            if (f & kStepWait)
                t += step.duration;
            else if (f & kStepPlay)
                t += (f & kStepCounted)
                         ? counted_length(step, step.count, part)
                         : (part != nullptr ? part->motion_length_any(step.motion) : 0.0);
            else if (!(f & kStepNoStopTime))
                t += 0.5;
        } else if (!(f & (kStepWait | kStepCounted))) {
            t = kInfinity;  // a last plain play never ends
        } else if (f & kStepWait) {
            t += step.duration;
        } else if ((f & kStepCounted) && (f & kStepPlay)) {
            t += counted_length(step, step.count, part);
        }
    }
    anime_part_t end;
    end.flags = kStepEnd;
    insert_after(motion.parts, t, std::move(end));
    motion.length = motion.parts.empty() ? 0.0 : motion.parts.rbegin()->first;
    motion.l_time = timing.l_time;
    motion.h_time = timing.h_time;
    motion.has_hd = timing.has_hd;
    // A NaN d_time falls back to h_time. Any other is kept above h_time: 0.3 against an h_time of
    // 0.5 becomes the next double after 0.5.
    motion.d_time = std::isnan(timing.d_time)
                        ? timing.h_time
                        : std::max(timing.d_time, std::nextafter(timing.h_time, DBL_MAX));
}

bool equal_entries(const passive_t& a, const passive_t& b) {
    return a.restart == b.restart && a.pattern == b.pattern && a.priority == b.priority &&
           a.random_start == b.random_start && a.name == b.name && !a.callback && !b.callback;
}

}  // namespace

// The player.

player_t::player_t(std::shared_ptr<const anime_inf_t> played, bool explicit_motion,
                   bool random_start, bool restart_motion, std::shared_ptr<passive_t> idle_entry,
                   double least_length)
    : motion(std::move(played)),
      random_start_next(random_start),
      is_explicit(explicit_motion),
      entry(std::move(idle_entry)),
      restart(restart_motion) {
    // The player consumes its own queues and leaves the shared motion untouched. The step and
    // event pointers reach into that motion, so they are valid only while `motion` holds it. The
    // end marker becomes a null step.
    for (const auto& [time, step] : motion->parts)
        parts.emplace(time, (step.flags & kStepEnd) ? nullptr : &step);
    for (const auto& [time, event] : motion->events) events.emplace(time, event.get());
    end_time = std::max(nan_as_zero(motion->length), nan_as_zero(least_length));
    // Starting just past the first key lets the advance of 0 in begin_player fire the first step
    // at once, whatever its time.
    elapsed = parts.empty() ? 0.0 : next_above(std::max(0.0, parts.begin()->first));
}

motion_record_t& player_t::record() {
    if (!motion_record) motion_record = std::make_unique<motion_record_t>();
    return *motion_record;
}

// Fires what has come due, events before steps, and tells whether the part took a step. An event
// or a step may replace figure.player; this player then stops at once and leaves the rest of its
// queues unfired. replace_player keeps the object alive for that while advancing_players_ is above
// 0.
bool player_t::advance(double dt, implement_t& figure) {
    elapsed += dt;
    bool played = false;
    while (!events.empty() && events.begin()->first <= elapsed) {
        const event_t* event = events.begin()->second;
        events.erase(events.begin());
        event->fire(figure.puppet, figure);
        if (figure.player.get() != this) return played;
    }
    while (!parts.empty() && parts.begin()->first <= elapsed) {
        const anime_part_t* step = parts.begin()->second;
        parts.erase(parts.begin());
        if (step != nullptr && figure.play_step(step) == 1) played = true;
        if (figure.player.get() != this) return played;
        // An end marker at infinity counts as nothing left, since its turn cannot come; a finite
        // one must pass first.
        ending = parts.empty() || (parts.size() == 1 && parts.begin()->first >= DBL_MAX);
        random_start_next = false;
    }
    // least_length can hold a player here after its steps have run out. motion_ended may destroy
    // or replace this player, so only the local result is used afterwards.
    if (parts.empty() && elapsed >= end_time) figure.motion_ended();
    return played;
}

// The figure's motion operations.

std::shared_ptr<anime_inf_t> implement_t::find_anime(const std::string& motion_name, bool idle) {
    // The search goes from the figure's own record to the common one, filed under the same kind
    // and an empty name, then to motions made up earlier. It ends by making one, so the result is
    // not null.
    std::shared_ptr<anime_inf_t> motion;
    auto found = record->motions.find(motion_name);
    if (found != record->motions.end() && found->second) motion = found->second;
    if (!motion) {
        if (const figure_record_t* common = table->find(record_kind, std::string()))
            if (common != record) {
                auto shared = common->motions.find(motion_name);
                if (shared != common->motions.end() && shared->second) {
                    motion = shared->second;
                    record->motions[motion_name] = motion;
                }
            }
    }
    if (!motion) {
        motion_map_t& made = idle ? record->made_idle : record->made_explicit;
        auto entry = made.find(motion_name);
        if (entry != made.end()) {
            if (entry->second)
                motion = entry->second;
            else
                made.erase(entry);
        }
        if (!motion) {
            // An unknown name asks the part for an animation of that name.
            motion = std::make_shared<anime_inf_t>();
            anime_part_t step;
            // Idle, the lone step has no count and lasts for ever; explicit, it is one counted
            // pass and ends. Hence the two separate maps.
            step.flags = idle ? kStepPlay : (kStepPlay | kStepCounted);
            step.count = 1;
            step.motion = motion_name;
            motion->timing->parts = std::make_shared<std::vector<anime_part_t>>(1, step);
            made[motion_name] = motion;
        }
    }
    // timing doubles as the mark of a motion not built yet. The first figure to ask builds the
    // timeline from its own part's animation lengths, and later users of the same object get that
    // result.
    if (motion->timing) {
        build_timeline(*motion, holder.get());
        motion->timing.reset();
    }
    return motion;
}

double implement_t::anime_length(const std::string& motion_name) {
    return find_anime(motion_name, false)->length;
}

// A player must not be destroyed inside its own advance, so it is parked until the outermost
// advance in begin_player returns and the count is back at 0.
void implement_t::replace_player(std::unique_ptr<player_t> next) {
    if (advancing_players_ > 0 && player) retired_players_.push_back(std::move(player));
    player = std::move(next);
}

bool implement_t::begin_player(const anime_inf_t& motion, std::int32_t pattern) {
    if (patterns) patterns->select(pattern);
    approach_motion = motion.p_value;
    approach_base_follows();
    if (!player) return false;
    ++advancing_players_;
    const bool played = player->advance(0.0, *this);
    if (--advancing_players_ == 0) retired_players_.clear();
    return played;
}

play_result_t implement_t::play(const std::string& motion_name, std::int32_t pattern,
                                double least_length) {
    const std::shared_ptr<anime_inf_t> motion = find_anime(motion_name, false);
    replace_player(std::make_unique<player_t>(motion, true, false, false, nullptr, least_length));
    const player_t* started = player.get();
    if (begin_player(*motion, pattern)) {
        // A motion that ended inside its first advance has handed over to
        // the idle queue, whose entry stays current.
        if (player.get() == started) current_passive.reset();
        return {true, motion.get()};
    }
    start_passive(false);
    return {false, motion.get()};
}

// A step without kStepPlay stops the part and counts as taken. A play step counts only when the
// part accepts the motion, which is how play and start_passive learn of a failure.
int implement_t::play_step(const anime_part_t* step) {
    if (!holder) return 0;
    if (!(step->flags & kStepPlay)) {
        holder->stop();
        return 1;
    }
    bool taken = false;
    if (step->flags & kStepCounted)
        taken = holder->play_times(step->motion, (step->flags & kStepTimed) ? step->start : 0.0,
                                   step->count);
    else if (step->flags & kStepTimed)
        taken = holder->play_from(step->motion, step->start);
    else
        taken = holder->play(step->motion, player && player->random_start_next);
    return taken ? 1 : 0;
}

int implement_t::motion_ended() {
    if (player->is_explicit) {
        start_passive(false);
    } else if (player->restart) {
        // A motion that ends within its own first advance (one of no length)
        // would select itself again without end: one restart per advance,
        // the next in the following frame.
        if (restarting_) return 0;
        restarting_ = true;
        // Forced, because the ended entry is still the current one and an unforced call would
        // return without starting it.
        start_passive(true);
        restarting_ = false;
    } else {
        // current_passive stays set, so an unforced start_passive does not replay this entry while
        // it is still the best live one.
        replace_player(nullptr);
        if (holder) holder->stop();
    }
    return 0;
}

// The list holds only weak pointers, so the entry lives as long as somebody keeps the handle. An
// empty name gives a handle that is not null but queues nothing.
implement_t::handle_t implement_t::add_passive(const std::string& motion_name, std::int32_t pattern,
                                               std::unique_ptr<passive_callback_t> callback,
                                               std::int32_t priority, bool flag, bool force) {
    if (motion_name.empty()) return std::make_shared<std::int32_t>(0);
    if (!force) {
        for (const auto& weak : passives) {
            const std::shared_ptr<passive_t> entry = weak.lock();
            if (entry && entry->random_start == flag && entry->priority == priority &&
                entry->name == motion_name)
                return entry;
        }
    }
    auto entry = std::make_shared<passive_t>();
    entry->name = motion_name;
    entry->pattern = pattern;
    entry->callback = std::move(callback);
    entry->priority = priority;
    entry->random_start = flag;
    entry->restart = flag;
    passives.push_back(entry);
    passives_changed = true;
    if (!player || !player->is_explicit) start_passive(false);
    return entry;
}

implement_t::handle_t implement_t::hold_motion(const std::string& name, std::int32_t pattern,
                                               std::int32_t code, bool restart, bool fresh) {
    return add_passive(name, pattern, nullptr, code, restart, fresh);
}

void implement_t::start_passive(bool force) {
    if (player) player->is_explicit = false;
    if (passives_changed) {
        passives_changed = false;
        // Dead entries must go before the sort, whose comparison dereferences lock() unchecked.
        // The sort is stable, so of equal priorities the one added first stays in front.
        std::erase_if(passives,
                      [](const std::weak_ptr<passive_t>& weak) { return weak.expired(); });
        std::stable_sort(passives.begin(), passives.end(),
                         [](const std::weak_ptr<passive_t>& a, const std::weak_ptr<passive_t>& b) {
                             return a.lock()->priority > b.lock()->priority;
                         });
    }
    const std::shared_ptr<passive_t> current = current_passive.lock();
    // By index: an event fired while an entry starts may add entries.
    for (std::size_t i = 0; i < passives.size(); ++i) {
        const std::shared_ptr<passive_t> entry = passives[i].lock();
        if (!entry) continue;
        // The walk goes from high to low priority. With a current entry of priority 1, a new one
        // of 5 comes first and takes over, while a new one of 0 lies behind the current one, where
        // the walk stops.
        if (!force && current && (entry == current || equal_entries(*entry, *current))) return;
        const std::shared_ptr<anime_inf_t> motion = find_anime(entry->name, true);
        replace_player(std::make_unique<player_t>(motion, false, entry->random_start,
                                                  entry->restart, entry, 0.0));
        if (begin_player(*motion, entry->pattern)) {
            current_passive = entry;
            return;
        }
    }
    replace_player(nullptr);
    if (holder) holder->stop();
    current_passive.reset();
}

}  // namespace vessik::puppet
