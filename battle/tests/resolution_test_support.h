// What the tests of a skill use's resolution share: the range of the eight
// neighbours, a use of a skill ready to resolve, and a floor zone.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "battle/acts/act_order.h"
#include "battle/ai/range_table.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/range_test_support.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"

namespace battle_test {

// The range 0x22000404: any of the eight neighbours of the user. Tests
// that install it release the range table when they end.
inline void UseNeighbourRanges() {
    vessik::battle::logic::set_range_table_for_testing(RangeTableOf(R"({
      "570426372": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]}
    })"));
}

// A use of `skill` by `user` that does not keep a miss, with the list
// modes of the kind-116 and kind-130 passives.
struct resolve_use_t {
    resolve_use_t(std::int32_t skill, std::shared_ptr<vessik::battle::unit::unit_t> user,
                  std::int32_t mode_116 = 1, std::int32_t mode_130 = 1)
        : context(info::skill_table().find(skill), 0, 0, {}, false),
          request(acts, slot, std::move(user), context, flags) {
        request.keep_miss = false;
        request.selector_116 = mode_116;
        request.selector_130 = mode_130;
    }
    vessik::battle::act::act_list_t acts;
    vessik::battle::logic::action_slot_t slot;
    std::uint8_t flags = vessik::battle::logic::kFirstUse | vessik::battle::logic::kNoChainFollows;
    vessik::battle::use_context_t context;
    vessik::battle::logic::resolve_request_t request;
};

// A floor zone of the unit record `record` on (x, y).
inline void AddZone(vessik::battle::system_t& system, std::int32_t record, int x, int y) {
    vessik::battle::unit::object_args_t args{
        &system,
        vessik::battle::unit::next_object_id(system.serial_counter),
        info::find_unitinf(record),
        nullptr,
        {x, y}};
    system.lowers.add(std::make_shared<vessik::battle::unit::ltrap_t>(args, 0, false, 1));
}

}  // namespace battle_test
