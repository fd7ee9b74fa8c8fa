// What a change of a unit's conditions means beyond the numbers: a changed
// form, a hug that begins or ends, a drained level that comes back, and the
// lines for conditions that ended. The turn logic compares the unit's sorted
// condition ids before and after a step and hands both lists here; every
// visible consequence is reported through a callback interface, which the
// order and sub-order emitters implement.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "battle/acts/act_orders.h"
#include "data/records/unit_record.h"
#include "interface/act_records.h"

namespace vessik::battle::unit {
class unit_t;
class npc_unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// Where a condition's end line goes: 0 the emitter's default; -4 to 4 a
// moment of the action's timeline (N = t + 4); 5 no line.
using CL_TIMING = std::int32_t;
// Condition ids, sorted; membership is looked up by binary search.
using condition_ids_t = std::vector<std::int32_t>;
// Condition ids whose end is not logged.
using quiet_set_t = std::set<std::int32_t>;

inline constexpr std::int32_t kStateSixCondition = 0x24000006;
inline constexpr std::int32_t kHugCondition = 0x24000007;
inline constexpr std::int32_t kTakeOverCondition = 0x24000028;
inline constexpr std::int32_t kDrainCondition = 0x2400002d;
// In an after list these make a form change of 0x24000011, of the form flag
// and of 0x24000035 silent.
inline constexpr std::int32_t kSilentFormA = 0x24800001;
inline constexpr std::int32_t kSilentFormB = 0x24800002;
inline constexpr std::int32_t kSilentFormC = 0x24800003;

// The reports of a condition change, in the order they may come.
class condition_callbacks_i {
public:
    virtual ~condition_callbacks_i() = default;
    // A condition ended and has an end line.
    virtual void end_line(const act::text_t& text, CL_TIMING timing, bool flag) = 0;
    // The unit's form changed. `size` and `shrink` are the actor's scales;
    // `not_visible` asks the actor to change without being shown.
    virtual void modify_actor(act::actor_shape_id shape, float size, float shrink, bool marker_flag,
                              bool not_visible, Interface::marker marker,
                              const act::footer_value_t& footer) = 0;
    // Condition 0x24000006 was set (true) or cleared.
    virtual void state6_changed(bool set_after) = 0;
    // A hug of the unit began (released false) or ended (true); `other` is
    // the unit it holds or held.
    virtual void hug_changed(unit::unit_t& other, bool released) = 0;
    // After a form change, the aura the floor under the unit decides.
    virtual void aura_decided(bool value) = 0;
    // Condition 0x24000028 ended; true when the unit was taken over (the
    // form, state and level steps are then skipped).
    virtual bool take_over() = 0;
    // Condition 0x2400002d ended and the level came back; `level_result` is
    // the level change's kind (2 a new best, 1 up, -1 down).
    virtual void level_restored(std::int32_t level_result, const act::text_t& text) = 0;
};

// Settles the change of `unit`'s conditions from `before` to `after`
// (both sorted): take-over, form, state 0x24000006, drained level, hug,
// then one end line per ended condition not in `quiet`. The low byte of
// `hug_variant` picks the line of an ended hug.
void apply_condition_change(unit::unit_t& unit, const condition_ids_t& before,
                            const condition_ids_t& after, const quiet_set_t& quiet,
                            std::int32_t hug_variant, condition_callbacks_i& callbacks);

// The line for the end of condition `id` on `unit` (empty for none), with
// where it goes (`timing`, 0 unless the condition routes it) and its flag.
act::text_t condition_end_text(const unit::unit_t& unit, std::int32_t id, std::int32_t hug_variant,
                               CL_TIMING& timing, bool& flag);

// The form a computer unit shows while disguised: the name of the btUnit
// record its disguise names, marker 3 and that record; an empty name,
// marker 0 and no record when the disguise names no record.
struct disguise_t {
    act::text_t name;
    std::int32_t marker = 0;
    info::unitinf_t record;
};
disguise_t disguise_name(unit::npc_unit_t& unit);

}  // namespace vessik::battle::logic
