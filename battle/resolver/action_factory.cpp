// The kind table of the action factory.
#include "battle/resolver/action_factory.h"

#include <array>

#include "battle/actions/bomb_action.h"
#include "battle/actions/combine_actions.h"
#include "battle/actions/cremation_action.h"
#include "battle/actions/enemy_calls.h"
#include "battle/actions/floor_knowledge.h"
#include "battle/actions/floor_wide_actions.h"
#include "battle/actions/item_actions.h"
#include "battle/actions/item_loss_actions.h"
#include "battle/actions/knockback_action.h"
#include "battle/actions/message_action.h"
#include "battle/actions/move_actions.h"
#include "battle/actions/reservations.h"
#include "battle/actions/steal_action.h"
#include "battle/actions/summon_actions.h"
#include "battle/actions/sweets_action.h"
#include "battle/actions/take_action.h"
#include "battle/actions/trap_actions.h"
#include "battle/actions/unit_effect_actions.h"
#include "battle/actions/valet_reposition.h"
#include "battle/actions/valet_summons.h"
#include "battle/actions/vital_actions.h"
#include "battle/actions/warp_actions.h"
#include "battle/damage/attack_action.h"
#include "battle/damage/condition_actions.h"
#include "battle/damage/hit_tests.h"
#include "battle/damage/stat_actions.h"
#include "battle/resolver/action_classes.h"

namespace vessik::battle::logic {
namespace {

using creator_t = std::unique_ptr<action_t> (*)(act::action_t*, participant_t*, identified_items_t*,
                                                use_context_t*, info::skillinf_t, info::skillinf_t);

// Each instantiation is a plain function with the creator_t signature. A constructor has no
// address to store, so this wrapper is what lets classes of different types share one table of
// function pointers. A class that cannot be constructed from the six arguments, or does not
// convert to action_t, fails to compile at its row.
template <typename Action>
std::unique_ptr<action_t> create(act::action_t* act, participant_t* user,
                                 identified_items_t* identified_items, use_context_t* use,
                                 info::skillinf_t effect, info::skillinf_t skill) {
    // The unique_ptr to the concrete class converts to one to action_t, so the object is later
    // deleted through the base; this relies on action_t having a virtual destructor.
    return std::make_unique<Action>(act, user, identified_items, use, effect, skill);
}

// The kind is stored beside its creator instead of being implied by position, so gaps in the
// numbering need no filler rows and the order of the rows does not matter.
struct row_t {
    std::int32_t kind;
    creator_t create;
};

// One row per kind that has a built class. Kinds 10, 33, 39, 40, 43, 44,
// 46, 48, 50, 53, 54, 57, 60, 64, 74 and 85 have no class (60, 64 and 74
// serve only the resolution's own records). The classes of the other kinds
// missing here are not built yet: each comes with its action issue and adds
// its row, and until then its kind builds nothing.
// clang-format off
constexpr row_t kRows[] = {
    {2, create<attack_t>},
    {3, create<repair_t>},
    {4, create<condition_t>},
    {5, create<refresh_t>},
    {6, create<balloon_t>},
    {7, create<warp_t>},
    {8, create<level_t>},
    {9, create<curse_t>},
    {11, create<capture_t>},
    {12, create<summon_t>},
    {13, create<call_t>},
    {14, create<refine_t>},
    {15, create<append_t>},
    {16, create<detector_t>},
    {17, create<retreat_t>},
    {18, create<cremation_t>},
    {19, create<remove_t>},
    {20, create<dash_t>},
    {21, create<knockback_t>},
    {22, create<combine_t>},
    {23, create<oust_t>},
    {24, create<mutant_t>},
    {25, create<rev_log_t>},
    {26, create<down_mtg_t>},
    {27, create<forget_map_t>},
    {28, create<inflict_t>},
    {29, create<forget_item_t>},
    {30, create<hit_t>},
    {31, create<alert_t>},
    {32, create<drop_items_t>},
    {34, create<sacrifice_t>},
    {35, create<add_zone_t>},
    {36, create<appraise_t>},
    {37, create<steal_t>},
    {38, create<req_step_t>},
    {41, create<e_summon_t>},
    {42, create<absorb_t>},
    {45, create<take_bomb_t>},
    {47, create<greed_t>},
    {49, create<swap_t>},
    {51, create<walk_t>},
    {52, create<dealert_t>},
    {55, create<repos_valet_t>},
    {56, create<loss_t>},
    {58, create<add_tp_t>},
    {59, create<add_trap_t>},
    {61, create<copy_conditions_t>},
    {62, create<take_t>},
    {63, create<add_trap_fr_t>},
    {65, create<usage_rate_t>},
    {66, create<add_trap_ex_t>},
    {67, create<jamming_t>},
    {68, create<drop_equip_t>},
    {69, create<message_t>},
    {70, create<unequip_t>},
    {71, create<r_summon_t>},
    {72, create<dark_kfh_t>},
    {73, create<y_summon_t>},
    {75, create<s_summon_t>},
    {76, create<the_world_t>},
    {77, create<z_summon_t>},
    {78, create<sweets_t>},
    {79, create<decurse_t>},
    {80, create<append_vital_t>},
    {81, create<anacoustic_t>},
    {82, create<deanacoustic_t>},
    {83, create<reset_hunger_t>},
    {84, create<handover_t>},
    {86, create<ensuite_t>},
    {87, create<reserve_t<1>>},
    {88, create<reserve_t<2>>},
    {89, create<reserve_t<3>>},
    {90, create<add_trap_eff_t>},
    {91, create<nothing_t>},
};
// clang-format on

constexpr std::array<creator_t, kLastActionKind + 1> make_table() {
    // The braces set every slot to null, and a slot no row fills stays null, which make_action
    // reads as a kind that builds nothing. The array has 92 slots so that the kind itself is the
    // index; slots 0 and 1 stay unused.
    std::array<creator_t, kLastActionKind + 1> table{};
    // A row outside 2..91 is dropped without an error, so adding kind 92 also means raising
    // kLastActionKind. If two rows name the same kind, the later one wins.
    for (const row_t& row : kRows)
        if (row.kind >= kFirstActionKind && row.kind <= kLastActionKind)
            table[static_cast<std::size_t>(row.kind)] = row.create;
    return table;
}

// Being constexpr, the table is complete before any code runs, so make_action does not depend on
// the initialization order of other statics.
constexpr std::array<creator_t, kLastActionKind + 1> kTable = make_table();

}  // namespace

// The lookup has two ways to end in null. Kind 92 stops at the range check; kind 10 passes it but
// finds an empty slot. Kind 87 finds create<reserve_t<1>> and returns a new object of that class.
std::unique_ptr<action_t> make_action(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill) {
    // The kind comes from the effect row, not from the skill, which is merely handed on to the
    // action.
    const std::int32_t kind = effect.effect_kind();
    // This has to precede the cast below: a kind of -1 would turn into a huge unsigned index and
    // read past the table.
    if (kind < kFirstActionKind || kind > kLastActionKind) return nullptr;
    const creator_t creator = kTable[static_cast<std::size_t>(kind)];
    // Calling through a null function pointer is undefined behaviour, so the empty slot is caught
    // here.
    if (creator == nullptr) return nullptr;
    return creator(act, user, identified_items, use, effect, skill);
}

}  // namespace vessik::battle::logic
