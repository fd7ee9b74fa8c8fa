// The hero's growth on the sample records, through the turn logic: he knows
// his three skills beside the basic attack from the start, the mending light
// mends his side, a rat's venom poisons him and the remedy cures it while it
// mends, and the sleep trap's spring puts him to sleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "battle/ai/unit_skill_list.h"
#include "battle/resolver/use_context.h"
#include "battle/tests/sample/sample_room_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kAttack = 0x10000001;
constexpr std::int32_t kStrike = 0x10000004;
constexpr std::int32_t kBlast = 0x10000005;
constexpr std::int32_t kMendingLight = 0x10000021;
constexpr std::int32_t kCapture = 0x10000062;
constexpr std::int32_t kVenomBite = 0x10000023;
constexpr std::int32_t kRemedy = 0x02000103;
constexpr std::int32_t kSleepTrap = 0x01000193;
constexpr std::int32_t kPoison = 0x24000001;
constexpr std::int32_t kSleep = 0x24000002;

class SamplePartyGrowth : public battle_test::SampleRoomTest {
protected:
    // A rat straight north of the hero, facing him.
    std::shared_ptr<battle::unit::enemy_unit_t> RatInFront() {
        return AddEnemy(kCaveRat, 3, 3, kHostile, 20.0, /*facing=*/4);
    }
};

TEST_F(SamplePartyGrowth, TheHeroKnowsHisThreeSkillsAndTheCaptureBesideTheBasicAttackFromTheStart) {
    std::vector<std::uint32_t> skills;
    for (const auto& entry : battle::logic::unit_skill_list(*hero_).entries)
        skills.push_back(entry.skill.id);
    ASSERT_FALSE(skills.empty());
    EXPECT_EQ(skills.front(), static_cast<std::uint32_t>(kAttack)) << "the basic attack first";
    for (const std::int32_t skill : {kStrike, kBlast, kMendingLight, kCapture})
        EXPECT_NE(std::find(skills.begin(), skills.end(), static_cast<std::uint32_t>(skill)),
                  skills.end())
            << std::hex << skill;
}

TEST_F(SamplePartyGrowth, TheMendingLightMendsTheHeroByTwenty) {
    hero_->set_hp_direct(hero_->max_hp() - 50.0, false);
    const double hurt = hero_->hp();
    UseSkill(kMendingLight, hero_);
    EXPECT_DOUBLE_EQ(hero_->hp(), hurt + 20.0);
}

// Poison from the rat's bite; the remedy used from the belongings mends 30
// HP and cures it.
TEST_F(SamplePartyGrowth, TheRatsVenomPoisonsAndTheRemedyCuresWhileItMends) {
    const auto rat = RatInFront();
    UseSkill(kVenomBite, rat);
    ASSERT_TRUE(hero_->has_passive_id(kPoison));

    data::item_t remedy = data::item_t::make(::info::find_unitinf(kRemedy).bytes(), 0);
    remedy.flags |= data::kItemIdentified;
    remedy.count_or_owner = 1;
    auto& items = data::sections().items.change().items;
    items.push_back(remedy);
    hero_->set_hp_direct(hero_->max_hp() - 50.0, false);
    const double hurt = hero_->hp();
    auto use = battle::use_context_t::for_entry(static_cast<std::int32_t>(items.size() - 1),
                                                ::info::skillinf_by_id(kRemedy), 0);
    use.item = std::make_shared<data::item_t>(remedy);
    vessik::battle::logic::perform_skill_fresh(acts_, hero_, use, nullptr, false);
    EXPECT_FALSE(hero_->has_passive_id(kPoison)) << "cured";
    EXPECT_DOUBLE_EQ(hero_->hp(), hurt + 30.0) << "and mended";
}

// The sleep trap's own skill on whoever springs it: sleep for sure.
TEST_F(SamplePartyGrowth, TheSleepTrapsSpringPutsTheHeroToSleep) {
    ASSERT_TRUE(::info::find_unitinf(kSleepTrap));
    ASSERT_FALSE(hero_->has_passive_id(kSleep));
    UseSkill(kSleepTrap, hero_);
    EXPECT_TRUE(hero_->has_passive_id(kSleep));
}

}  // namespace
