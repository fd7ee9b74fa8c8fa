// End to end over the sample content, mounted as the program mounts its
// packs: the player's strike, blast and stone, used through the turn
// logic's skill use and the registered resolver on a drawn floor with the
// sample rats, each make one act order with a record per target, are
// announced and paid for in MP, and the stone is thrown out of the
// belongings onto the floor. The venom bite hurts and poisons and splits
// the cave jelly; the mending light heals; a rat's curse seals what the
// hero wears; the red wisp calls the blue one up beside it and then merges
// with it. A sample rat's strike at the hero, run by the turn logic as a
// queued reaction, makes its one order too, and repeats itself to the last
// hit point after the battle was saved with the game data and restored.
// Over several turns of the turn logic the rats strike back in the enemy
// phase with the strike they learnt, fall with their experience, DP and
// kill record, and the same turns repeat from the game data saved before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/range_table.h"
#include "battle/logic/player_upkeep.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/reaction.h"
#include "battle/resolver/use_context.h"
#include "battle/system/battle_restore.h"
#include "battle/system/battle_services.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/tests/act_test_support.h"
#include "battle/tests/sample/sample_room_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_object.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "tests/support/manual_clock.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace data = vessik::data;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kStrike = 0x10000004;     // MP 3, the cell in front
constexpr std::int32_t kBlast = 0x10000005;      // MP 6, every unit around the user
constexpr std::int32_t kStone = 0x02000102;      // the item and its skill
constexpr std::int32_t kVenomBite = 0x10000023;  // MP 2: a fixed 6 damage, then poison
constexpr std::int32_t kMending = 0x10000021;    // MP 4: 20 HP around the user
constexpr std::int32_t kBinding = 0x10000022;    // seals what the unit in front wears
constexpr std::int32_t kJelly = 0x01000120;      // splits below half its HP
constexpr std::int32_t kSmallJelly = 0x01000121;
constexpr std::int32_t kCaveLord = 0x01000130;  // a boss with the boss flag
constexpr std::int32_t kPoison = 0x24000001;
constexpr std::int32_t kWoodenSword = 0x02000001;
constexpr std::int32_t kRedWisp = 0x01000140;
constexpr std::int32_t kBlueWisp = 0x01000141;
constexpr std::int32_t kPurpleWisp = 0x01000142;
constexpr std::int32_t kGather = 0x10000036;  // the blue wisp comes up beside
constexpr std::int32_t kMerge = 0x10000037;   // both become the purple wisp
constexpr std::int32_t kWarp = 0x100000B0;    // the unit in front goes elsewhere

class SampleSkillUse : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        StartInRoom(battle_test::kSampleRoom);
    }

    // The hero's use through the turn logic's skill use, which hands it to
    // the registered resolver.
    std::int32_t Use(battle::use_context_t& use) {
        return logic::perform_skill_fresh(acts_, hero_, use, nullptr, false);
    }
    static bool Holds(const battle::unit::unit_t& unit, std::int32_t condition) {
        const auto* own = unit.conditions();
        if (own == nullptr) return false;
        for (const auto& entry : *own)
            if (entry.second.id == condition) return true;
        return false;
    }
    std::vector<std::shared_ptr<battle::unit::unit_t>> UnitsOf(std::int32_t record) const {
        std::vector<std::shared_ptr<battle::unit::unit_t>> found;
        for (const auto& [id, object] : system_->units) {
            auto unit = std::dynamic_pointer_cast<battle::unit::unit_t>(object);
            if (unit && unit->base_record().id() == record) found.push_back(std::move(unit));
        }
        return found;
    }
    // The skill orders the uses appended.
    std::vector<const act::action_t*> Orders() const {
        std::vector<const act::action_t*> orders;
        for (const auto& entry : acts_)
            if (const auto* order = dynamic_cast<const act::action_t*>(entry.get()))
                orders.push_back(order);
        return orders;
    }
    const act::action_t& LastOrder() const { return *Orders().back(); }
    static std::set<std::uint32_t> SubjectIds(const act::action_t& order) {
        std::set<std::uint32_t> ids;
        for (const auto& subject : order.subjects) ids.insert(subject.id);
        return ids;
    }
    static std::string FirstLine(const act::action_t& order) {
        for (const auto& sub : order.suborders)
            if (const auto* line = dynamic_cast<const act::show_log_t<0>*>(sub.get()))
                return line->text.c_str();
        return "<no line>";
    }

    // A computer unit of `record` on (x, y), entered into the unit map.
    std::shared_ptr<battle_test::act_unit_double_t> Wisp(std::int32_t record, int x, int y,
                                                         double hp) {
        auto args = Args(*system_, record, x, y, 0x100);
        args.controllers.ai = std::make_shared<logic::ai_t>();
        auto made = std::make_shared<battle_test::act_unit_double_t>(args);
        made->raw_hp = hp;
        system_->units[made->id()] = made;
        return made;
    }
    std::int32_t UseBy(const std::shared_ptr<battle::unit::unit_t>& user,
                       battle::use_context_t& use) {
        return logic::perform_skill_fresh(acts_, user, use, nullptr, false);
    }
};

// The sample attacks deal the second stat times their multiplier less half
// the target's third stat, times the easy difficulty's 0.8, truncated: the
// hero's 14 against a rat's 3 gives 12 for the strike (x 1.2) and 5 for the
// blast (x 0.6); the stone, an item's skill, ignores defence: 4 (x 0.4).
TEST_F(SampleSkillUse, TheStrikeHitsTheRatInFrontAndCostsThreeMp) {
    const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0);
    const auto other = AddEnemy(kCaveRat, 1, 1, kHostile, 20.0);
    battle::use_context_t use(info::skillinf_by_id(kStrike), 0, 0, {}, false);
    EXPECT_EQ(Use(use), 1);
    ASSERT_EQ(Orders().size(), 1u);
    EXPECT_EQ(SubjectIds(LastOrder()), (std::set<std::uint32_t>{rat->id()}));
    EXPECT_NE(FirstLine(LastOrder()).find("つき"), std::string::npos) << FirstLine(LastOrder());
    EXPECT_EQ(battle::unit::player_mp_stored(), 17);
    EXPECT_EQ(rat->hp(), 8.0) << "20 - 12";
    EXPECT_EQ(other->hp(), 20.0);
}

TEST_F(SampleSkillUse, TheBlastTakesEveryRatAroundTheHero) {
    const auto front = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0);
    const auto beside = AddEnemy(kCaveRat, 2, 4, kHostile, 20.0);
    const auto far = AddEnemy(kCaveRat, 5, 1, kHostile, 20.0);  // out of reach
    battle::use_context_t use(info::skillinf_by_id(kBlast), 0, 0, {}, false);
    EXPECT_EQ(Use(use), 1);
    ASSERT_EQ(Orders().size(), 1u);
    EXPECT_EQ(SubjectIds(LastOrder()), (std::set<std::uint32_t>{front->id(), beside->id()}));
    EXPECT_EQ(LastOrder().subjects.size(), 2u) << "one record per target";
    EXPECT_NE(FirstLine(LastOrder()).find("ばくはつ"), std::string::npos) << FirstLine(LastOrder());
    EXPECT_EQ(battle::unit::player_mp_stored(), 14);
    EXPECT_EQ(front->hp(), 15.0) << "20 - 5";
    EXPECT_EQ(beside->hp(), 15.0);
    EXPECT_EQ(far->hp(), 20.0);
}

TEST_F(SampleSkillUse, TheStoneLeavesTheBelongingsAndLandsBesideItsTarget) {
    const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0);
    data::item_t stone;
    stone.id = kStone;
    stone.count_or_owner = 1;
    data::sections().items.change().items = {stone};
    auto use = battle::use_context_t::for_entry(0, info::skillinf_by_id(kStone), 0);
    use.item = std::make_shared<data::item_t>(stone);
    EXPECT_EQ(Use(use), 1);
    ASSERT_EQ(Orders().size(), 1u);
    EXPECT_TRUE(data::sections().items.get().items.empty()) << "the stone left the belongings";
    std::size_t stones = 0;
    for (const auto& object : system_->lowers.objects_in_rect({0, 0, 10, 10})) {
        const auto item = std::dynamic_pointer_cast<battle::unit::litem_t>(object);
        if (!item || item->item.id != kStone) continue;
        ++stones;
        EXPECT_LE(std::abs(item->cell().x - 3), 1);
        EXPECT_LE(std::abs(item->cell().y - 3), 1);
    }
    EXPECT_EQ(stones, 1u) << "the stone lies on the floor";
    EXPECT_EQ(battle::unit::player_mp_stored(), 20) << "a stone costs no MP";
    EXPECT_EQ(rat->hp(), 16.0) << "20 - 4";
}

// A use with nothing in front is not carried out: no order, nothing paid.
TEST_F(SampleSkillUse, AStrikeAtNothingLeavesNoOrderAndCostsNothing) {
    battle::use_context_t use(info::skillinf_by_id(kStrike), 0, 0, {}, false);
    EXPECT_EQ(Use(use), 0);
    EXPECT_TRUE(Orders().empty());
    EXPECT_EQ(battle::unit::player_mp_stored(), 20);
}

TEST_F(SampleSkillUse, TheVenomBiteTakesSixHpAndPoisonsTheRat) {
    const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0);
    EXPECT_EQ(UseSkill(kVenomBite, hero_), 1);
    // A fixed 6 without defence, times the easy difficulty's 0.8, truncated.
    EXPECT_EQ(rat->hp(), 16.0);
    EXPECT_TRUE(Holds(*rat, kPoison));
    EXPECT_EQ(battle::unit::player_mp_stored(), 18);
}

TEST_F(SampleSkillUse, ARatTheBiteBringsDownLeavesTheFloor) {
    const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 4.0);
    const auto other = AddEnemy(kCaveRat, 5, 1, kHostile, 20.0);
    EXPECT_EQ(UseSkill(kVenomBite, hero_), 1);
    EXPECT_LT(rat->hp(), 1.0);
    EXPECT_EQ(system_->units.count(rat->id()), 0u) << "the fallen rat left the unit map";
    EXPECT_EQ(system_->units.count(other->id()), 1u) << "a rat the bite missed stays";
}

TEST_F(SampleSkillUse, TheCaveLordsFallClearsTheFloorOfEnemies) {
    const auto lord = AddEnemy(kCaveLord, 3, 3, kHostile | battle::unit::kBossFlag, /*hp=*/4.0);
    const auto rat = AddEnemy(kCaveRat, 5, 1, kHostile, 20.0);
    EXPECT_EQ(UseSkill(kVenomBite, hero_), 1);
    EXPECT_EQ(system_->units.count(lord->id()), 0u);
    EXPECT_EQ(system_->units.count(rat->id()), 0u) << "the boss took the other enemies along";
    EXPECT_EQ(system_->units.count(hero_->id()), 1u);
}

TEST_F(SampleSkillUse, TheMendingLightHealsTwentyHp) {
    hero_->set_hp(50.0, false, hero_->max_hp());
    EXPECT_EQ(UseSkill(kMending, hero_), 1);
    EXPECT_EQ(hero_->hp(), 70.0);
    EXPECT_EQ(battle::unit::player_mp_stored(), 16);
}

TEST_F(SampleSkillUse, BelowHalfItsHpTheJellySplitsIntoTwoSmallJellies) {
    const auto jelly = AddEnemy(kJelly, 3, 3, kHostile, 20.0);
    ASSERT_GT(jelly->max_hp(), 32.0) << "20 - 4 is below half of it";
    EXPECT_EQ(UseSkill(kVenomBite, hero_), 1);
    EXPECT_EQ(system_->units.count(jelly->id()), 0u) << "the jelly left the unit map";
    const auto small = UnitsOf(kSmallJelly);
    ASSERT_EQ(small.size(), 2u);
    // Each takes the jelly's share of HP over the half it split at, of its
    // own maximum: less than full, at least 1.
    for (const auto& unit : small) {
        EXPECT_GE(unit->hp(), 1.0);
        EXPECT_LT(unit->hp(), unit->max_hp());
    }
}

TEST_F(SampleSkillUse, ARatsCurseSealsTheSwordTheHeroWears) {
    data::item_t sword;
    sword.id = kWoodenSword;
    sword.master = info::find_unitinf(kWoodenSword).bytes();
    sword.flags = data::kItemEquipment;
    sword.count_or_owner = static_cast<std::int32_t>(hero_->base_record().id());
    data::sections().items.change().items = {sword};
    const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0, /*facing=*/4);
    EXPECT_EQ(UseSkill(kBinding, rat), 1);
    ASSERT_EQ(data::sections().items.get().items.size(), 1u);
    EXPECT_NE(data::sections().items.get().items[0].flags & data::kItemSealed, 0u);
}

// What one enemy strike left: the order's record ids, its first line and
// the hero's hit points.
struct strike_outcome_t {
    std::set<std::uint32_t> subjects;
    std::string line;
    double hero_hp = 0.0;
    std::size_t orders = 0;
};

class SampleEnemyTurn : public SampleSkillUse {
protected:
    // A battle on a fixed-size room, which a restore can build again, with
    // the hero on (3, 4) facing the rat's cell.
    void SetUp() override {
        SampleSkillUse::SetUp();
        hero_.reset();
        StartRunningBattle();
        hero_ = AddPlayer(*system_, kHero, 3, 4, /*facing=*/0);
    }

    // The sample rat on (3, 3), in front of the hero.
    std::shared_ptr<battle::unit::enemy_unit_t> AddRat() {
        auto rat = std::make_shared<battle::unit::enemy_unit_t>(
            Args(*system_, kCaveRat, 3, 3, 0x100), battle::unit::enemy_creation_t{true, 4, {}},
            system_->ritem);
        system_->units[rat->id()] = rat;
        return rat;
    }
    // Ends the battle and restores it from `saved` (the game data written by
    // data_save_writer); `system_` is the restored battle afterwards.
    void Restore(const std::vector<std::uint8_t>& saved) {
        hero_.reset();
        battle::_BTL_Release();
        ASSERT_TRUE(vessik::data::data_save_reader(saved.data(), saved.data() + saved.size()));
        ASSERT_TRUE(battle::BTL_HasRestore());
        ASSERT_TRUE(battle::BTL_RestoreData());
        system_ = battle::current_system();
    }
    // The unit of `record` in the battle (the last one in unit-map order).
    std::shared_ptr<battle::unit::unit_t> FindUnit(std::int32_t record) const {
        std::shared_ptr<battle::unit::unit_t> found;
        for (const auto& [id, object] : system_->units)
            if (auto unit = std::dynamic_pointer_cast<battle::unit::unit_t>(object);
                unit && unit->current_record().id() == record)
                found = unit;
        return found;
    }
    // The rat strikes the hero as the turn logic runs a queued reaction.
    strike_outcome_t Strike(const std::shared_ptr<battle::unit::unit_t>& rat,
                            const std::shared_ptr<battle::unit::unit_t>& hero) {
        acts_.clear();
        logic::reaction_t strike;
        strike.user = rat;
        strike.target = hero;
        strike.skill = info::skillinf_by_id(kStrike);
        logic::run_reaction(acts_, strike, /*after_command=*/true);
        strike_outcome_t outcome;
        outcome.orders = Orders().size();
        if (outcome.orders != 0) {
            outcome.subjects = SubjectIds(LastOrder());
            outcome.line = FirstLine(LastOrder());
        }
        outcome.hero_hp = hero->hp();
        return outcome;
    }
};

TEST_F(SampleEnemyTurn, TheRatsStrikeRepeatsAfterTheBattleWasSavedAndRestored) {
    // Standing at 0: the restored engines are not stirred by elapsed time.
    solvenk::testing::ManualClock clock;
    const std::uint32_t hero_id = hero_->id();
    AddRat();
    const double hero_hp = hero_->hp();
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(vessik::data::data_save_writer(saved));

    const auto rat =
        std::dynamic_pointer_cast<battle::unit::unit_t>(system_->units.rbegin()->second);
    const strike_outcome_t first = Strike(rat, hero_);
    ASSERT_EQ(first.orders, 1u) << "one order for the use";
    EXPECT_EQ(first.subjects, (std::set<std::uint32_t>{hero_id})) << "a record for the hero";
    EXPECT_NE(first.line.find("つき"), std::string::npos) << first.line;
    // The level-4 rat's second stat 5 + 3 x 0.3 = 5.9, x 1.2, less half the
    // hero's 10, x 0.8: 1.664, truncated to 1.
    EXPECT_EQ(first.hero_hp, 119.0) << "the strike hurt the hero, from his full 120";
    EXPECT_EQ(battle::unit::player_mp_stored(), 20) << "the party pays nothing for an enemy";

    Restore(saved);
    const auto hero = FindUnit(kHero);
    const auto restored_rat = FindUnit(kCaveRat);
    ASSERT_TRUE(hero && restored_rat);
    EXPECT_EQ(hero->hp(), hero_hp);
    const strike_outcome_t again = Strike(restored_rat, hero);
    ASSERT_EQ(again.orders, 1u);
    EXPECT_EQ(again.subjects, (std::set<std::uint32_t>{hero->id()}));
    EXPECT_EQ(again.line, first.line);
    EXPECT_EQ(again.hero_hp, first.hero_hp) << "the same hit";
}

TEST_F(SampleSkillUse, TheRedWispCallsTheBlueOneUpAndThenMergesWithIt) {
    const auto red = Wisp(kRedWisp, 1, 1, 20.5);
    const auto blue = Wisp(kBlueWisp, 5, 1, 9.5);
    battle::use_context_t gather(info::skillinf_by_id(kGather), 0, 0, {}, false);
    EXPECT_EQ(UseBy(red, gather), 1);
    EXPECT_EQ(blue->area().x0, 3) << "two cells east of the red wisp";
    EXPECT_EQ(blue->area().y0, 1);

    battle::use_context_t merge(info::skillinf_by_id(kMerge), 0, 0, {}, false);
    EXPECT_EQ(UseBy(red, merge), 1);
    EXPECT_EQ(system_->units.count(red->id()), 0u);
    EXPECT_EQ(system_->units.count(blue->id()), 0u);
    std::shared_ptr<battle::unit::unit_t> purple;
    for (const auto& [id, object] : system_->units)
        if (auto unit = std::dynamic_pointer_cast<battle::unit::unit_t>(object);
            unit && unit->base_record().id() == kPurpleWisp)
            purple = unit;
    ASSERT_NE(purple, nullptr);
    EXPECT_EQ(purple->hp(), 29.0) << "20 + 9";
    EXPECT_EQ(purple->area().x0, 1);
    EXPECT_NE(FirstLine(LastOrder()).find("ひとつになった"), std::string::npos)
        << FirstLine(LastOrder());
}

TEST_F(SampleSkillUse, TheWarpSendsTheRatInFrontToAFreeCellNearby) {
    // The sample room has no warp traps: the rat lands on a free cell
    // within three cells of where it stood.
    const auto rat = AddUnit(*system_, kCaveRat, 3, 3, 0x100);
    battle::use_context_t use(info::skillinf_by_id(kWarp), 0, 0, {}, false);
    EXPECT_EQ(Use(use), 1);
    const battle::unit::area_t& at = rat->area();
    EXPECT_NE(std::make_pair(at.x0, at.y0), std::make_pair(3, 3));
    EXPECT_LE(std::max(std::abs(at.x0 - 3), std::abs(at.y0 - 3)), 3);
    ASSERT_EQ(LastOrder().subjects.size(), 1u);
    EXPECT_EQ(LastOrder().subjects.front().home.x0, at.x0);
    bool told = false;
    for (const auto& sub : LastOrder().suborders)
        if (const auto* line = dynamic_cast<const act::show_log_t<0>*>(sub.get()))
            told = told || std::string(line->text.c_str()).find("ワープした") != std::string::npos;
    EXPECT_TRUE(told);
}

// Several turns of the hero against two sample rats, each turn run by the
// turn logic as the battle driver runs it: the hero's use, the enemies'
// phase, then the pass of the player's turn.
class SampleBattleTurns : public SampleEnemyTurn {
protected:
    // One turn of the hero's `skill`, summarised: every line of its orders
    // and of its actions' sub-orders, the records of each action, and every
    // unit's HP after the turn.
    std::string PlayTurn(const std::shared_ptr<battle::unit::unit_t>& hero, std::int32_t skill) {
        battle::advance_log_sequence();
        logic::begin_fresh_action(*system_);
        battle::use_context_t use(info::skillinf_by_id(skill), 0, 0, {}, false);
        std::ostringstream text;
        Summarise(text, logic::unit_turn_with_skill(hero, false, use));
        text << "pass\n";
        Summarise(text, logic::pass_player_turn(*system_));
        for (const auto& [id, object] : system_->units)
            if (const auto* unit = dynamic_cast<const battle::unit::unit_t*>(object.get()))
                text << "hp " << std::hex << id << std::dec << " " << unit->hp() << "\n";
        text << "party mp " << battle::unit::player_mp_stored() << " tp "
             << battle::unit::player_tp() << " dp " << battle::unit::player_dp_stored() << " exp "
             << vessik::data::pc_section().experience << "\n";
        return text.str();
    }
    // How many lines of a turn summary announce the strike.
    static std::size_t Strikes(const std::string& turn) {
        std::size_t count = 0;
        for (std::size_t at = turn.find("つき"); at != std::string::npos;
             at = turn.find("つき", at + 1))
            ++count;
        return count;
    }

private:
    static void Summarise(std::ostringstream& text, const act::act_list_t& acts) {
        for (const auto& order : acts) {
            if (const auto* line = dynamic_cast<const act::log_t*>(order.get()))
                text << "log " << (line->text.empty() ? "" : line->text.c_str()) << "\n";
            if (const auto* dp = dynamic_cast<const act::change_dp_t*>(order.get()))
                text << "dp " << dp->dp << "\n";
            const auto* action = dynamic_cast<const act::action_t*>(order.get());
            if (action == nullptr) continue;
            text << "action";
            for (const auto& subject : action->subjects) text << " " << std::hex << subject.id;
            text << std::dec << "\n";
            for (const auto& sub : action->suborders)
                if (const auto* line = dynamic_cast<const act::show_log_t<0>*>(sub.get()))
                    text << "  " << line->text.c_str() << "\n";
                else if (const auto* dp = dynamic_cast<const act::show_dp_t*>(sub.get()))
                    text << "  dp " << dp->dp << "\n";
        }
    }
};

// The rat's learning table makes the strike its basic attack, so the turn
// logic's own enemy phase strikes the hero with it: a level-1 rat's 5 x 1.2
// less half the hero's 10 is 1, x 0.8 stays at the least 1.
TEST_F(SampleBattleTurns, TheEnemyPhaseStrikesTheHeroWithTheRatsLearntStrike) {
    AddEnemy(kCaveRat, 3, 3, kHostile, 20.0, /*facing=*/4);
    const std::string turn = PlayTurn(hero_, kStrike);
    EXPECT_EQ(Strikes(turn), 2u) << "the hero's strike and the rat's\n" << turn;
    EXPECT_EQ(hero_->hp(), 119.0) << turn;
}

// Three turns: two blasts take 5 from each rat, so the one with 10 HP falls
// in the second; the third turn's strike (12) fells the other. The fallen
// rats' id goes into the kill record, each brings its experience and DP,
// and from the game data saved before the fight the same turns repeat.
TEST_F(SampleBattleTurns, ThreeTurnsAgainstTwoRatsRepeatAfterTheGameWasSavedAndRestored) {
    solvenk::testing::ManualClock clock;
    const auto front = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0, /*facing=*/4);
    const auto beside = AddEnemy(kCaveRat, 2, 3, kHostile, 10.0, /*facing=*/3);
    const std::int32_t exp_before = vessik::data::pc_section().experience;
    const float dp_before = battle::unit::player_dp_stored();
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(vessik::data::data_save_writer(saved));
    ASSERT_FALSE(vessik::data::sections().kill.get().contains(kCaveRat));

    const std::int32_t plan[] = {kBlast, kBlast, kStrike};
    std::vector<std::string> first;
    for (const std::int32_t skill : plan) first.push_back(PlayTurn(hero_, skill));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(Strikes(first[0]), 2u) << "each rat strikes back\n" << first[0];
    EXPECT_EQ(Strikes(first[1]), 1u) << "the rat left strikes\n" << first[1];
    EXPECT_EQ(system_->units.count(beside->id()), 0u) << first[1];
    EXPECT_EQ(system_->units.count(front->id()), 0u) << first[2];
    EXPECT_TRUE(vessik::data::sections().kill.get().contains(kCaveRat));
    // Each rat, level 1 within the floor's band, is worth its 11 + 1; at the
    // experience rate 1 the player takes half of it (btConfig 21), floored:
    // 6 each.
    const std::int32_t exp_gained = vessik::data::pc_section().experience - exp_before;
    EXPECT_EQ(exp_gained, 12) << first[1] << first[2];
    // Each fall gains 1 DP (btConfig 48 and 50, x the easy reward rate 1.2,
    // rounded) at the rate of the DP band: 5 from 0, then 2.5 from 5.
    ASSERT_EQ(dp_before, 0.0f);
    const float dp_gained = battle::unit::player_dp_stored() - dp_before;
    EXPECT_FLOAT_EQ(dp_gained, 7.5f) << first[1] << first[2];
    // Both rats strike 1 in the first turn, the one left in the second;
    // the blasts cost 6 MP each and the strike 3. The hero regenerates at
    // the configuration's rates (a whole HP each time the accrued share of
    // his maximum passes the base): 120 - 3 + 2.
    EXPECT_EQ(hero_->hp(), 119.0);
    EXPECT_EQ(battle::unit::player_mp_stored(), 5);
    const double hero_hp = hero_->hp();

    // The fight's outcome survives a save and a reload of the game data.
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(vessik::data::data_save_writer(after));
    vessik::data::sections().kill.change().clear();
    ASSERT_TRUE(vessik::data::data_save_reader(after.data(), after.data() + after.size()));
    EXPECT_TRUE(vessik::data::sections().kill.get().contains(kCaveRat));
    EXPECT_EQ(vessik::data::pc_section().experience, exp_before + exp_gained);

    Restore(saved);
    const auto hero = FindUnit(kHero);
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(vessik::data::sections().kill.get().contains(kCaveRat));
    EXPECT_EQ(vessik::data::pc_section().experience, exp_before);
    for (std::size_t turn = 0; turn < first.size(); ++turn)
        EXPECT_EQ(PlayTurn(hero, plan[turn]), first[turn]) << "turn " << turn + 1;
    EXPECT_EQ(hero->hp(), hero_hp);
    EXPECT_EQ(vessik::data::pc_section().experience, exp_before + exp_gained);
    EXPECT_EQ(battle::unit::player_dp_stored(), dp_before + dp_gained);
    EXPECT_TRUE(vessik::data::sections().kill.get().contains(kCaveRat));
}

}  // namespace
