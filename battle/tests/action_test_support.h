// Actions for the resolution's tests: effect rows built byte by byte, and
// recording actions that write every call into one journal and answer as
// the test tells them, with any of the three phase mixins.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_unit.h"
#include "battle/resolver/logic_action.h"
#include "battle/units/unit_object.h"
#include "data/records/skill_record.h"

namespace battle_test {

// An 88-byte effect row: its kind, condition mask (low byte of offset 72)
// and flag byte 85 (bit 4 asks for a hit test).
class effect_row_t {
public:
    explicit effect_row_t(std::int32_t kind, std::uint8_t mask = 0, std::uint8_t byte85 = 0) {
        std::memcpy(bytes_.data() + 28, &kind, sizeof kind);
        bytes_[72] = mask;
        bytes_[85] = byte85;
    }
    effect_row_t(const effect_row_t&) = delete;
    effect_row_t& operator=(const effect_row_t&) = delete;
    info::skillinf_t record() const { return info::skillinf_t(bytes_.data()); }

private:
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> bytes_{};
};

// Byte 85, bit 4 of an effect row: the row asks for a hit test.
inline constexpr std::uint8_t kTested = 0x10;
// A condition mask that admits only party units.
inline constexpr std::uint8_t kPartyOnly = 0x03;

// Every call of the recording actions, as "<name> <call> <unit id>".
using journal_t = std::vector<std::string>;

class recording_action_t : public vessik::battle::logic::action_t {
public:
    // An action of the use by `user` for the row `effect`, outside any act
    // order or use context.
    recording_action_t(std::string name, journal_t& journal, const info::skillinf_t& effect,
                       vessik::battle::logic::participant_t& user)
        : action_t(nullptr, &user, nullptr, nullptr, effect, info::skillinf_t{}),
          name(std::move(name)),
          journal(journal) {}

    bool apply_with_targets(vessik::battle::act::subject_t& subject,
                            vessik::battle::logic::participant_t& target,
                            vessik::battle::logic::target_list_t& /*targets*/) override {
        journal.push_back(name + " apply " + std::to_string(target.unit->id()) + " at " +
                          std::to_string(subject.hit_result));
        if (raise_to != 0) subject.hit_result = raise_to;
        if (request_step) user->step_request = true;
        return takes_effect;
    }

    std::string name;
    journal_t& journal;
    bool takes_effect = false;
    // The hit state the application leaves (0: unchanged).
    std::int32_t raise_to = 0;
    // Sets the user's step request when applied.
    bool request_step = false;
};

class recording_hit_action_t : public recording_action_t,
                               public vessik::battle::logic::has_is_hit_t {
public:
    using recording_action_t::recording_action_t;
    bool is_hit(vessik::battle::logic::participant_t& target) override {
        journal.push_back(name + " is_hit " + std::to_string(target.unit->id()));
        if (evasion_mark != 0) target.flags[evasion_mark] = 1;
        return hits;
    }
    bool hits = false;
    // The evasion mark the test sets on the target (3 the first, 4 the
    // second; 0 none), as a damage action's hit test does.
    std::size_t evasion_mark = 0;
};

class recording_before_action_t : public recording_action_t,
                                  public vessik::battle::logic::has_global_before_compute_t {
public:
    using recording_action_t::recording_action_t;
    bool global_before_compute(vessik::battle::logic::target_list_t& targets) override {
        journal.push_back(name + " before " + std::to_string(targets.size()));
        return counts;
    }
    bool affects_global_state() const override { return affects; }
    bool counts = false;
    bool affects = true;
};

class recording_after_action_t : public recording_action_t,
                                 public vessik::battle::logic::has_global_after_compute_t {
public:
    using recording_action_t::recording_action_t;
    bool global_after_compute(vessik::battle::logic::target_list_t& targets,
                              std::int32_t reach_state) override {
        journal.push_back(name + " after " + std::to_string(targets.size()) + " reach " +
                          std::to_string(reach_state));
        return true;
    }
};

}  // namespace battle_test
