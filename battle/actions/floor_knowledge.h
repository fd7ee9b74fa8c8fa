// The actions that change what the party knows about the floor or what lies
// on it: detection raises the floor's detection flags for good or for some
// turns and reveals hidden traps, jamming takes flags away again,
// forgetting wipes the map knowledge, the flags and the trap knowledge, and
// removal takes floor objects of chosen kinds away and hides hit units.
// With the computer units' evaluator of detection. Main thread only.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"
#include "core/basic_string.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Integer parameter 1 the flags to raise; parameter 2 the turns
// (0x7FFFFFFF or more: for good, into the effect base word; fewer: a timed
// entry); parameter 3 the floor's sight value (0x80000000 leaves it as it
// is). Flag bit 3 reveals the hidden traps.
class detector_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;

    // The names of the flags set in `flags`: bit 1 (text 290), bit 2 (291),
    // bit 4 (293), bit 3 (292), bit 5 (294), bit 6 (295); bit 4 is dropped
    // when bit 3 is set too. Each further name is joined to the names so
    // far by text 289: its first "%s" takes the names so far, its second the
    // next name, and every other character is copied as it stands (a
    // missing text joins to nothing). Empty when no named bit is set.
    static basic_string_t<char> flags_text(std::uint32_t flags);
};

// Integer parameter 1 the flags to take away from the effect base word and
// from every timed entry; an entry left without flags goes.
class jamming_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// Wipes the floor's map knowledge, the detection flags (the effect base
// word keeps bits 6 and 7) and hides the hideable traps again, except the
// trap that forced the use. False, with nothing forgotten, while the use is
// forced or the difficulty forbids forgetting.
class forget_map_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// Integer parameter 1 the kinds: bit 1 hides hit units, bit 3 removes
// floor objects of kind 4, bit 4 kind 5, bit 5 kinds 6 to 11 (other kinds
// but 3 and 12 always go); parameter 2 the text of the log line, 0 none.
// Objects on a zone's cell stay unless the user stands in that zone.
class remove_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
    // Hides a hit living unit of neither side flags nor boss rank.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// The evaluator of kind 16: useful while the effect would raise a flag the
// effect base word lacks, else neutral.
std::int32_t detector_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                               const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
