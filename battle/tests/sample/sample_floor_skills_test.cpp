// End to end over the sample content, mounted as the program mounts its
// packs: the floor-wide skills used through the turn logic's skill use and
// the registered resolver. The hero's detector shows the hidden spike traps
// for five turns and its forgetting hides them again, on the normal
// setting only (the easy one keeps the map); a cave rat's alert
// and darkness lie over the whole floor and show on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/range_table.h"
#include "battle/logic/skill_use.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/system/battle_services.h"
#include "battle/system/system.h"
#include "battle/tests/act_test_support.h"
#include "battle/tests/sample/sample_room_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/floor_objects.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/rules/game_mode.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kSpikeTrap = 0x03000001;  // hidden at first, hides again
constexpr std::int32_t kDetector = 0x10000080;   // the traps, for 5 turns
constexpr std::int32_t kForgetting = 0x10000081;
constexpr std::int32_t kAlert = 0x10000082;     // 5 turns, rate 1.5, value 2
constexpr std::int32_t kDarkness = 0x10000083;  // level 0.6

class SampleFloorSkills : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        StartInRoom(battle_test::kSampleRoom);
    }

    // One use through the turn logic's skill use; the use's act order.
    const act::action_t* UseOnce(std::int32_t skill,
                                 const std::shared_ptr<battle::unit::unit_t>& user) {
        acts_.clear();
        UseSkill(skill, user);
        for (const auto& entry : acts_)
            if (const auto* order = dynamic_cast<const act::action_t*>(entry.get())) return order;
        return nullptr;
    }
    std::shared_ptr<battle::unit::ltrap_t> Spikes(int x, int y) {
        return std::dynamic_pointer_cast<battle::unit::ltrap_t>(battle::add_lower_object(
            *system_, info::find_unitinf(kSpikeTrap), {x, y}, 0, /*hidden=*/-1, nullptr, false));
    }
    template <typename Suborder>
    static std::vector<const Suborder*> Suborders(const act::action_t& order) {
        std::vector<const Suborder*> found;
        for (const auto& suborder : order.suborders)
            if (const auto* typed = dynamic_cast<const Suborder*>(suborder.get()))
                found.push_back(typed);
        return found;
    }
};

TEST_F(SampleFloorSkills, TheDetectorShowsTheTrapsForFiveTurnsAndForgettingHidesThemAgain) {
    const auto near = Spikes(1, 1);
    const auto far = Spikes(5, 2);
    ASSERT_TRUE(near && far);
    ASSERT_TRUE(near->ext && far->ext);

    const act::action_t* detected = UseOnce(kDetector, hero_);
    ASSERT_NE(detected, nullptr);
    EXPECT_FALSE(near->ext || far->ext);
    EXPECT_EQ(Suborders<act::ignite_actor_t>(*detected).size(), 2u);
    ASSERT_EQ(system_->floor_state.entries.size(), 1u);
    EXPECT_EQ(system_->floor_state.entries[0].first, 5);
    EXPECT_NE(system_->floor_state.words[0] & 0x08u, 0u);
    ASSERT_EQ(Suborders<act::show_log_t<4>>(*detected).size(), 1u);
    EXPECT_STREQ(Suborders<act::show_log_t<4>>(*detected)[0]->text.c_str(),
                 "罠がわかるようになった。");

    // The easy setting (flag bit 0) keeps the map: nothing is forgotten.
    system_->difficulty = info::difficultyinf_for(0);
    ASSERT_NE(UseOnce(kForgetting, hero_), nullptr);
    EXPECT_EQ(system_->floor_state.entries.size(), 1u);
    EXPECT_FALSE(near->ext || far->ext);

    system_->difficulty = info::difficultyinf_for(1);
    const act::action_t* forgotten = UseOnce(kForgetting, hero_);
    ASSERT_NE(forgotten, nullptr);
    EXPECT_TRUE(system_->floor_state.entries.empty());
    EXPECT_TRUE(near->ext && far->ext);
    EXPECT_EQ(Suborders<act::ignite_actor_t>(*forgotten).size(), 2u);
}

TEST_F(SampleFloorSkills, ARatsAlertAndDarknessLieOverTheWholeFloor) {
    auto rat = AddUnit(*system_, kCaveRat, 3, 2, kHostile);
    const act::action_t* alerted = UseOnce(kAlert, rat);
    ASSERT_NE(alerted, nullptr);
    ASSERT_TRUE(system_->floor_state.alert);
    EXPECT_EQ(system_->floor_state.alert->level, 5);
    EXPECT_EQ(system_->floor_state.alert->factor, 1.5f);
    EXPECT_EQ(system_->floor_state.alert->extra, 2);
    EXPECT_EQ(Suborders<act::show_alert_so>(*alerted).size(), 1u);

    const act::action_t* darkened = UseOnce(kDarkness, rat);
    ASSERT_NE(darkened, nullptr);
    ASSERT_TRUE(system_->floor_state.darkness);
    EXPECT_EQ(system_->floor_state.darkness->darkness, 0.6f);
    ASSERT_EQ(Suborders<act::show_dark_so>(*darkened).size(), 1u);
}

}  // namespace
