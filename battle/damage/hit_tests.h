// The actions whose hit test is their own rule: the curse (seals or
// unseals equipment), the appraisal (identifies the party's items), the
// capture (an enemy joins the party) and the unequip (takes equipment off).
// Each rule gives a decision code, 0 meaning hit; the code of a target that
// passes the rule's first rejections is kept per target unit in the
// action's hit-test answers for the rest of the action. The curse's
// application lives in seal_actions.cpp, the appraisal's in
// appraisal_action.cpp and the unequip's in item_loss_actions.cpp; the
// capture's in capture_actions.cpp. Main thread only.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"
#include "data/records/capture_record.h"
#include "data/records/unit_record.h"

namespace vessik::battle::logic {

// The chance roll of the curse, appraisal and unequip: an effect without a
// chance (NaN) hits and leaves the dungeon record alone; otherwise the
// record is marked changed and a chance of at least 1 hits, one of at most
// 0 misses, and any other is drawn from the hit stream the target record's
// selector names. 0 hit, 1 miss.
std::int32_t roll_hit(float chance, std::int32_t selector);

class curse_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    // 1 without keeping it for a target below 1 HP or of an object record,
    // for a target with a kind-107 passive when the effect's parameter is
    // not 0, and, for an effect with a chance, while the party has no
    // sealed piece on an owner; else the kept code or the chance roll.
    std::int32_t hit_code(participant_t& target);
    bool is_hit(participant_t& target) override { return hit_code(target) == 0; }
    // Without a chance (NaN), a hit target's worn pieces are all sealed (the
    // effect's parameter not 0) or unsealed, with text 82 or 84. With one,
    // a sealed piece the user wears, else any worn sealed piece, is chosen
    // on the turns stream and unsealed on a hit (text 83; a miss shows 146);
    // none at all shows 145. A forced use adds reaction cue 13.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

class appraise_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    // 1 without keeping it for a target below 1 HP or of an object record,
    // and, for an effect with a chance, while no item of the party needs
    // identifying; else the kept code or the chance roll.
    std::int32_t hit_code(participant_t& target);
    bool is_hit(participant_t& target) override { return hit_code(target) == 0; }
    // Without a chance (NaN) every item of the party that needs identifying
    // becomes identified on a hit, each with text 98. With one, an item is
    // drawn from them on the appraisal stream first (none: text 147), then
    // a miss shows text 148 and a hit identifies it (text 98). Defined in
    // appraisal_action.cpp.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// What capturing a unit would gain: the id whose attempts are counted,
// the unit's capture record and the unit record of what joins. All empty
// for an object; a party-side unit has no capture record.
struct capture_target_t {
    std::int32_t id = 0;
    info::captureinf_t record;
    info::unitinf_t gained;
};
// For a party-side unit its own current record; for another unit the
// capture record of the record it was made with and its valet's record.
capture_target_t capture_target_of(const unit::unit_t& unit);

class capture_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    // -1 for a party member. Unless the target is a companion: -1 for the
    // user itself, -4 before a game style was set, -1 for a boss or a unit
    // of enemy side bit 2, -1 without a capture record or a gained record.
    // None of these is kept. Then the kept code; else 0 for a companion;
    // else the gained id's attempt count (the "cvalet" section) rises by
    // one, and the attempt limit or the capture chance (drawn from the
    // capture stream) captures (0), or the miss is 1 for a weakened target
    // and -2 for another.
    std::int32_t hit_code(participant_t& target, const capture_target_t& gain);
    bool is_hit(participant_t& target) override {
        return hit_code(target, capture_target_of(*target.unit)) == 0;
    }
    // The capture itself (capture_actions.cpp): a refusal logs its line and
    // leaves the target; a capture makes or finds the party's record of the
    // valet, frees the target's hugs and conditions, queues a new valet for
    // entry and sets the target's departure code. True when captured.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

class unequip_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    // 1 without keeping it for a target outside the party, and while none
    // of the slot kinds 0 to 2 the effect's parameter selects (bit k for
    // kind k) holds a piece the target's owner id wears and may take off;
    // else the kept code or the chance roll.
    std::int32_t hit_code(participant_t& target);
    bool is_hit(participant_t& target) override { return hit_code(target) == 0; }
    // A hit party member's removable pieces in the selected slots come
    // off, each with text 228; false when none did. Defined in
    // item_loss_actions.cpp.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

}  // namespace vessik::battle::logic
