// Fixtures of the DP, level and defeat logic tests: a floor with the
// player, computer units that keep their own HP, level and conditions, the
// deviltry bands 0, 5 and 10 over three skills, and the texts the lines
// are made from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/act_orders.h"
#include "battle/log_sequence.h"
#include "battle/logic_config.h"
#include "battle/tests/act_test_support.h"
#include "battle/tests/floor_contents_support.h"

namespace battle_test {

class LogicTest : public FloorContentsTest {
protected:
    static constexpr std::int32_t kPlayerKind = 10;
    static constexpr std::int32_t kEnemyKind = 300;
    // Skills of DP cost 0, 5 and 10, each with a deviltry record.
    static constexpr std::int32_t kSkill0 = 0x10000100;
    static constexpr std::int32_t kSkill5 = 0x10000105;
    static constexpr std::int32_t kSkill10 = 0x1000010A;
    // A condition whose passive makes a unit live on DP.
    static constexpr std::int32_t kDpBound = 0x24000100;

    void SetUp() override {
        FloorContentsTest::SetUp();
        vessik::battle::logic::release_logic_config();
        vessik::battle::set_log_sequence_for_testing(0);
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n");
        // Counts 1, 2 and 4 give the bands of ranks 0, 5 and 10 the rates
        // (almost) 0, 5 and 2.5.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000100\nrank 0\n"
            "record\nid 0x10000105\nrank 5\n"
            "record\nid 0x1000010A\nrank 10\n");
        WriteRecords(
            "table btDeviltry\n"
            "record\nid 0x10000100\nneed 1\ncount 1\n"
            "record\nid 0x10000105\nneed 1\ncount 2\n"
            "record\nid 0x1000010A\nneed 1\ncount 4\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000100\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000100\nkind 134\n");
        Texts(R"({"2": {"140": "<skill> awakens"},
                  "1": {"268435712": "Null", "268435717": "Five", "268435722": "Ten"}})");
    }
    void TearDown() override {
        vessik::battle::logic::release_logic_config();
        vessik::battle::set_log_sequence_for_testing(0);
        FloorContentsTest::TearDown();
    }

    // A computer unit of `kind` on (x, y) entered into the unit map.
    static std::shared_ptr<act_unit_double_t> Npc(vessik::battle::system_t& system,
                                                  std::int32_t kind, std::uint32_t flags, int x,
                                                  int y, double hp = 20.0) {
        vessik::battle::unit::unit_args_t args = Args(system, kind, x, y, flags);
        args.controllers.ai = std::make_shared<vessik::battle::logic::ai_t>();
        auto made = std::make_shared<act_unit_double_t>(args);
        made->raw_hp = hp;
        system.units[made->id()] = made;
        return made;
    }

    template <typename Order>
    static const Order* As(const vessik::battle::act::act_list_t& list, std::size_t index) {
        return index < list.size() ? dynamic_cast<const Order*>(list[index].get()) : nullptr;
    }
    static std::string TextOf(const vessik::battle::act::act_list_t& list, std::size_t index) {
        const auto* line = As<vessik::battle::act::log_t>(list, index);
        return line != nullptr ? std::string(line->text.c_str()) : std::string("<no line>");
    }
};

}  // namespace battle_test
