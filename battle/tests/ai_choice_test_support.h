// Fixture of the computer units' skill-choice tests: a two-room floor, a
// skill table whose skills each carry one trait the choice reads, learning
// tables written per test, and passives given to units through conditions
// of their own.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/ai/ai_restrictions.h"
#include "battle/ai/range_table.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/range_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/records/condition_record.h"
#include "data/records/master_tables.h"
#include "data/rules/unit_passives.h"

namespace battle_test {

class AiChoiceTest : public LogicTest {
protected:
    static constexpr std::uint32_t kEnemySide = 0x100;
    static constexpr std::uint32_t kBossSide = 0x300;
    static constexpr std::uint32_t kPlayerSide = 0x01;
    static constexpr std::uint32_t kCompanionSide = 0x02;

    // Unit records: an enemy, one that expands its first skill set, and
    // the player's kind (LogicTest's kPlayerKind).
    static constexpr std::int32_t kFoe = 300;
    static constexpr std::int32_t kSetFoe = 301;

    // Skills, each with the trait its name says. Flag bytes are indexed
    // from record offset 0x4C.
    static constexpr std::int32_t kBasic = 0x10000300;     // basic attack, hostile
    static constexpr std::int32_t kSupport = 0x10000301;   // support, used without a hit
    static constexpr std::int32_t kHostileA = 0x10000302;  // hostile
    static constexpr std::int32_t kHostileB = 0x10000303;  // hostile
    static constexpr std::int32_t kPriority = 0x10000304;  // boss priority, hostile
    static constexpr std::int32_t kSetA = 0x10000305;      // set of kHostileA (x0.5), kHostileB
    static constexpr std::int32_t kSetB = 0x10000306;      // set of kSupport
    static constexpr std::int32_t kHandOver = 0x10000307;  // gives way to the basic attack
    static constexpr std::int32_t kChaining = 0x10000308;  // hostile, chains kHostileB
    static constexpr std::int32_t kWideArea = 0x10000309;  // hostile, area other than plain
    static constexpr std::int32_t kUnknown = 0x100003FF;   // no record

    // A passive effect given through a condition of the same id.
    struct passive_row_t {
        std::int32_t id = 0;
        std::int32_t kind = 0;
        std::array<std::int32_t, 4> p{};
        std::array<float, 3> f{};
    };

    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 301\nkind 1\nsize 1\nbase_stat[0] 20\nflags69 0x80\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000300\narea_range_id 0x22000001\nflag_bytes[8] 0xA0\n"
            "record\nid 0x10000301\narea_range_id 0x22000001\nflag_bytes[8] 0x10\n"
            "flag_bytes[11] 0x40\n"
            "flag_bytes[11] 0x40\n"
            "record\nid 0x10000302\narea_range_id 0x22000001\nflag_bytes[8] 0x20\n"
            "record\nid 0x10000303\narea_range_id 0x22000001\nflag_bytes[8] 0x20\n"
            "record\nid 0x10000304\narea_range_id 0x22000001\nflag_bytes[2] 0x01\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10000305\neffect_kind 40\nparam[0] 0x10000302\nparam[1] 0x10000303\n"
            "param[2] 0x80000000\nweight[0] 0.5\nweight[1] nan\n"
            "record\nid 0x10000306\neffect_kind 40\nparam[0] 0x10000301\nweight[0] nan\n"
            "record\nid 0x10000307\narea_range_id 0x22000001\nflag_bytes[4] 0x10\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10000308\narea_range_id 0x22000001\nflag_bytes[4] 0x02\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10800308\neffect_kind 50\nparam[0] 0x10000303\n"
            "record\nid 0x10000309\narea_range_id 0x22000002\nflag_bytes[8] 0x20\n");
        Passives({});
        Learn(kFoe, {});
        // 0x22000001 and 0x22000002: the eight neighbours.
        vessik::battle::logic::set_range_table_for_testing(RangeTableOf(R"({
          "570425345": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]},
          "570425346": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]}
        })"));
    }
    void TearDown() override {
        vessik::battle::logic::release_range_table();
        LogicTest::TearDown();
    }

    // The learning table of `unit_id`: the skills in order, learnt from
    // level 0, with their rates. Earlier tables of other units stay.
    void Learn(std::int32_t unit_id, const std::vector<std::pair<std::int32_t, float>>& skills) {
        masters_[unit_id] = skills;
        std::ostringstream recipe;
        recipe << "table btMaster\n";
        for (const auto& [id, list] : masters_) {
            recipe << "record\nid " << id << "\n";
            for (std::size_t k = 0; k < list.size(); ++k)
                recipe << "learn_skill[" << k << "] " << list[k].first << "\nlearn_from[" << k
                       << "] 0\nlearn_to[" << k << "] 99\nlearn_rate[" << k << "] "
                       << list[k].second << "\n";
        }
        WriteRecords(recipe.str());
        Reload();
    }

    // The passive effects tests give (each with a condition of its id).
    void Passives(const std::vector<passive_row_t>& rows) {
        std::ostringstream conditions, passives;
        conditions << "table btCondition\n";
        passives << "table btPassive\n";
        std::vector<std::int32_t> ids;
        for (const passive_row_t& row : rows) {
            if (std::find(ids.begin(), ids.end(), row.id) == ids.end()) {
                ids.push_back(row.id);
                conditions << "record\nid " << row.id << "\n";
            }
            passives << "record\nid " << row.id << "\nkind " << row.kind << "\n";
            for (int i = 0; i < 4; ++i) passives << "param[" << i << "] " << row.p[i] << "\n";
            for (int i = 0; i < 3; ++i) passives << "amount[" << i << "] " << row.f[i] << "\n";
        }
        if (ids.empty()) conditions << "record\nid 0x24000001\n";
        if (rows.empty()) passives << "record\nid 0x24000001\nkind 1\n";
        WriteRecords(conditions.str());
        WriteRecords(passives.str());
        Reload();
    }

    static void Give(vessik::battle::unit::unit_t& unit, std::int32_t condition) {
        unit.add_passive(info::conditioninf_by_id(condition), 99);
    }

    // An enemy of `record` at (x, y) with its controller's four engines at
    // `state` (by default one whose high word keeps the listed order).
    static std::shared_ptr<act_unit_double_t> Foe(vessik::battle::system_t& system, int x, int y,
                                                  std::uint32_t flags = kEnemySide,
                                                  std::int32_t record = kFoe,
                                                  std::uint64_t state = 0x400000001u) {
        auto made = Npc(system, record, flags, x, y);
        auto& ai = vessik::battle::unit_ai_get(*made);
        ai.ai_engine = ai.second_engine = ai.third_engine = ai.fourth_engine =
            vessik::battle::logic::engine_of(state);
        return made;
    }
    // The player's unit at (x, y) with 50 HP, in the party registry.
    std::shared_ptr<vessik::battle::unit::unit_t> Player(vessik::battle::system_t& system, int x,
                                                         int y) {
        auto made = AddPlayer(system, kPlayerKind, x, y);
        made->set_hp_direct(50.0, false);
        system.listeners.entries[{0, false}] = made;
        return made;
    }

    static std::vector<std::int32_t> Ids(const vessik::battle::logic::candidate_list_t& list) {
        std::vector<std::int32_t> ids;
        for (const auto& entry : list) ids.push_back(static_cast<std::int32_t>(entry.skill.id));
        return ids;
    }
    static vessik::battle::logic::candidate_list_t List(const std::vector<std::int32_t>& ids) {
        vessik::battle::logic::candidate_list_t list;
        for (const std::int32_t id : ids)
            list.push_back({{static_cast<std::uint32_t>(id), 0, 99, 50.0f}, 0, 0});
        return list;
    }

private:
    // Ends the battle of an earlier row first: its units view the records.
    void Reload() {
        pushed_.clear();
        vessik::battle::_BTL_Release();
        vessik::data::release_passive_caches();
        info::unload_master_tables();
        vessik::battle::unit::append_conditions_reset();
    }

    std::map<std::int32_t, std::vector<std::pair<std::int32_t, float>>> masters_;
};

}  // namespace battle_test
