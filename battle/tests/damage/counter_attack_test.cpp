// A victim's counter skill (passive 46) answering a hit: its condition rows
// put their conditions on the attacker as well as its damage rows hurting
// it, and the two announce lines' flags follow what the counter did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/damage/attack_action.h"
#include "battle/logic/logic_services.h"
#include "battle/system/system.h"
#include "battle/tests/attack_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
using battle_test::AttackTest;

constexpr std::int32_t kCounterBoth = 0x24000720;    // passive 46: kBothSkill, text 300
constexpr std::int32_t kCounterCurse = 0x24000721;   // passive 46: kCurseSkill, text 300
constexpr std::int32_t kCurse = 0x24000722;          // the condition the counters give
constexpr std::int32_t kCurseImmunity = 0x24000723;  // passive 3 on kCurse: 1.0
constexpr std::int32_t kBothSkill = 0x10000720;      // a damage row, a curse row
constexpr std::int32_t kCurseSkill = 0x10000721;     // a curse row alone
constexpr std::int32_t kAnnounceText = 300;

class CounterAttackTest : public AttackTest {
protected:
    void SetUp() override {
        AttackTest::SetUp();
        Passives({{kCounterBoth, 46, {kBothSkill, 0, kAnnounceText, 0}},
                  {kCounterCurse, 46, {kCurseSkill, 0, kAnnounceText, 0}},
                  {kCurse, 1},
                  {kCurseImmunity, 3, {kCurse, 0, 0, 0}, {1.0f, 1.0f, 1.0f}}});
        // The curse rows last 3 turns at every rank level and are certain
        // (a chance of 100).
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000720\n"
            "record\nid 0x10000721\n"
            "record\nid 0x10800720\neffect_kind 2\nweight[0] 1\nweight[1] 4\nweight[2] 1\n"
            "record\nid 0x10800720\neffect_kind 4\nparam[0] 0x24000722\nparam[1] 3\n"
            "param[2] 3\nparam[3] 3\nweight[0] 100\n"
            "record\nid 0x10800721\neffect_kind 4\nparam[0] 0x24000722\nparam[1] 3\n"
            "param[2] 3\nparam[3] 3\nweight[0] 100\n");
        Texts(R"({"2": {"14": "<unit> takes <num><col>", "300": "<unit> strikes back"},
                  "1": {"310": "Brute", "10": "Hero"}})");
        system_ = &Room();
    }

    // The flags of the act order's announce lines, in order.
    std::vector<bool> AnnounceFlags() const {
        std::vector<bool> flags;
        for (const auto& order : act_->suborders) {
            const auto* line = dynamic_cast<const act::show_log_t<0>*>(order.get());
            if (line != nullptr && line->payload && !line->text.empty() &&
                std::string(line->text.c_str()).find("strikes back") != std::string::npos)
                flags.push_back(*std::static_pointer_cast<bool>(line->payload));
        }
        return flags;
    }

    battle::system_t* system_ = nullptr;
};

TEST_F(CounterAttackTest, ACountersConditionRowsCurseTheAttacker) {
    const struct {
        const char* name;
        std::int32_t counter;
        bool immune;
        bool cursed;
        bool hurt;
        std::vector<bool> flags;  // the attacker's line, then the victim's
    } cases[] = {
        // A damage row ran, so the first line's flag is cleared either way;
        // the added curse clears it too (no no-effect line was reported).
        {"damage and curse", kCounterBoth, false, true, true, {false, true}},
        {"curse alone", kCounterCurse, false, true, false, {false, true}},
        {"curse alone on an immune attacker", kCounterCurse, true, false, false, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto user_unit = Player(*system_, 2, 2);
        if (c.immune) Give(*user_unit, kCurseImmunity);
        auto& user = Target(user_unit);
        auto& victim = Enemy(*system_, 3, 2, 50.0, kTough, {c.counter});
        Act(user);
        auto& attack = Attack(user, AttackRow({{32, 0x01}}));
        act::subject_t subject(*victim.unit);
        Deal(attack, subject, victim, user, 5.0);

        const std::vector<std::int32_t> held = logic::condition_ids(*user_unit);
        EXPECT_EQ(std::count(held.begin(), held.end(), kCurse) == 1, c.cursed);
        EXPECT_EQ(user_unit->hp() < 50.0, c.hurt);
        EXPECT_EQ(AnnounceFlags(), c.flags);
        EXPECT_TRUE(logic::condition_ids(*victim.unit) == std::vector<std::int32_t>{c.counter})
            << "the counter's user gains nothing";
        system_->units.clear();
    }
}

}  // namespace
