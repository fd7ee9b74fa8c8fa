// The fixture of the computer units' movement tests: a floor of two rooms
// joined by a corridor, with a second corridor running south, and the unit
// that moves on it (a passive given by id, its AI engine on a known seed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/records/master_tables.h"

namespace battle_test {

// Room 1 spans x 1-12, y 1-8 (centre (7, 5)); its exits are (13, 2) east
// and (4, 9) south. The east corridor (13..15, 2) leads to room 2; the
// south corridor runs down to (4, 12).
inline const std::vector<std::string> kTwoRoomFloor = {
    "######################",  //
    "#111111111111###22222#",  //
    "#111111111111+++22222#",  //
    "#111111111111###22222#",  //
    "#111111111111###22222#",  //
    "#111111111111###22222#",  //
    "#111111111111#########",  //
    "#111111111111#########",  //
    "#111111111111#########",  //
    "####+#################",  //
    "####+#################",  //
    "####+#################",  //
    "####+#################",  //
    "######################",  //
};
constexpr vessik::stratum::grid_no TwoRoomCell(std::int32_t x, std::int32_t y) {
    return x + y * 22;
}

class TwoRoomTest : public LogicTest {
protected:
    // A computer unit of the enemy kind on (x, y) with the passive of
    // condition `passive` (0 for none) and its AI engine on `seed`.
    static std::shared_ptr<act_unit_double_t> Mover(vessik::battle::system_t& system,
                                                    std::uint32_t flags, int x, int y,
                                                    std::int32_t passive = 0,
                                                    std::uint64_t seed = 1) {
        auto made = Npc(system, kEnemyKind, flags, x, y);
        if (passive != 0) made->add_passive(info::conditioninf_by_id(passive), 99);
        vessik::battle::unit_ai_get(*made).ai_engine = vessik::battle::logic::engine_of(seed);
        return made;
    }
};

}  // namespace battle_test
