// The sample units that join, leave and rob, end to end on a battle that
// the game data saves and restores, each use run as the turn logic runs a
// queued reaction (the hero's own through its skill use): the magpie
// steals the hero's trinket and then money, the rat queen calls cave rats
// around the party, the shaman summons more and lays bombs, the hero's
// sweets turn into a treat and his first capture attempt at the imp (the
// sample imp's attempt limit) makes it the party's imp valet, listed for the driver's capture
// event. After a restore the same uses end the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <tuple>
#include <vector>

#include "battle/ai/range_table.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/reaction.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/system/battle_restore.h"
#include "battle/system/battle_services.h"
#include "battle/system/driver_requests.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/sample_content_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/records/valet_records.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "dungeon/grid.h"
#include "tests/support/manual_clock.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kImp = 0x01000160;
constexpr std::int32_t kImpValet = 0x01000161;
constexpr std::int32_t kRatQueen = 0x01000163;
constexpr std::int32_t kShaman = 0x01000164;
constexpr std::int32_t kMagpie = 0x01000165;
constexpr std::int32_t kBomb = 0x01000166;
constexpr std::int32_t kTrinket = 0x21000060;
constexpr std::int32_t kSweets = 0x02000160;
constexpr std::int32_t kCapture = 0x10000062;
constexpr std::int32_t kCall = 0x10000063;
constexpr std::int32_t kSummon = 0x10000064;
constexpr std::int32_t kSteal = 0x10000065;
constexpr std::int32_t kTakeMoney = 0x10000066;
constexpr std::int32_t kLayBombs = 0x10000067;
// The script variable that Scene() reads as the party's money. The test sets it before saving, so
// the restored play starts from the same sum.
constexpr std::uint32_t kMoneyVar = 3;

// What the battle holds after a use: every unit's kind and cell, the
// party's belongings and money, the magpie's loot.
struct scene_t {
    // Record, then the x0 and y0 of the unit's area. Unit ids are left out, so two scenes match by
    // kind and place whatever ids the units got.
    std::vector<std::tuple<std::int32_t, int, int>> units;
    std::vector<std::int32_t> belongings;
    std::int32_t money = 0;
    std::vector<std::int32_t> loot;
    std::int32_t purse = 0;
    // Compares the vectors element by element, so order counts. The test relies on this to compare
    // two whole plays with one EXPECT_EQ.
    bool operator==(const scene_t&) const = default;
};

// The helpers keep no unit pointers between uses: they look units up by record in system_ each
// time. That lets the same Play() run on the first battle and again on the restored one, once
// system_ points to it.
class SampleJoining : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        data::reset_game_style();
        StartRunningBattle();
    }

    // Puts the unit into the battle under its own id and returns nothing; later steps reach it
    // through Find() by its record.
    void Enemy(std::int32_t record, int x, int y, std::int32_t facing) {
        auto made = std::make_shared<unit::enemy_unit_t>(
            Args(*system_, record, x, y, 0x100, facing), unit::enemy_creation_t{true, 3, {}},
            system_->ritem);
        system_->units[made->id()] = made;
    }
    // Returns the first match in the order of the unit map, or null when there is none. It suits
    // the hero, magpie, queen and shaman, of which the test places one each; for rats or bombs use
    // CountOf().
    std::shared_ptr<unit::unit_t> Find(std::int32_t record) const {
        for (const auto& [id, object] : system_->units)
            if (auto unit = std::dynamic_pointer_cast<unit::unit_t>(object);
                unit && unit->current_record().id() == record)
                return unit;
        return nullptr;
    }
    std::size_t CountOf(std::int32_t record) const {
        std::size_t n = 0;
        for (const auto& [id, object] : system_->units)
            if (auto unit = std::dynamic_pointer_cast<unit::unit_t>(object);
                unit && unit->current_record().id() == record)
                ++n;
        return n;
    }
    scene_t Scene() const {
        scene_t scene;
        for (const auto& [id, object] : system_->units)
            if (auto unit = std::dynamic_pointer_cast<unit::unit_t>(object))
                scene.units.emplace_back(unit->current_record().id(), unit->area().x0,
                                         unit->area().y0);
        // Sorting takes the order of the unit map out of the comparison. Belongings and loot are
        // not sorted, so their order is part of the result.
        std::sort(scene.units.begin(), scene.units.end());
        for (const data::item_t& item : data::sections().items.get().items)
            scene.belongings.push_back(item.id);
        scene.money = data::ivalue_at(kMoneyVar);
        // The cast of a null pointer is null, so a battle without a magpie leaves loot empty and
        // purse at 0.
        if (const auto magpie = std::dynamic_pointer_cast<unit::enemy_unit_t>(Find(kMagpie))) {
            for (const data::item_t& item : magpie->status().carried) scene.loot.push_back(item.id);
            scene.purse = magpie->status().stock;
        }
        return scene;
    }
    // A computer unit's use at the hero, run as a queued reaction.
    void EnemyUses(std::int32_t user, std::int32_t skill) {
        // The acts are collected and dropped: only the battle state the use leaves behind is
        // checked, not its presentation.
        act::act_list_t acts;
        logic::reaction_t reaction;
        reaction.user = Find(user);
        reaction.target = Find(kHero);
        reaction.forced = 1;
        reaction.skill = info::skillinf_by_id(skill);
        logic::run_reaction(acts, reaction, /*after_command=*/true);
    }
    void HeroUses(battle::use_context_t& use) {
        act::act_list_t acts;
        logic::perform_skill_fresh(acts, Find(kHero), use, nullptr, false);
    }
    // Runs the seven uses in a fixed order and records a scene after each, so index 0 is the
    // theft, 2 the call, 4 the bombs and 6 the capture. Each use starts from what the earlier ones
    // left, so moving one shifts the indices and can change later results.
    std::vector<scene_t> Play() {
        std::vector<scene_t> after;
        EnemyUses(kMagpie, kSteal);
        after.push_back(Scene());
        EnemyUses(kMagpie, kTakeMoney);
        after.push_back(Scene());
        EnemyUses(kRatQueen, kCall);
        after.push_back(Scene());
        EnemyUses(kShaman, kSummon);
        after.push_back(Scene());
        EnemyUses(kShaman, kLayBombs);
        after.push_back(Scene());
        // A copy, not a reference: the iterator and the item taken from it stay valid while the
        // use changes the real list.
        const auto items = data::sections().items.get().items;
        const auto sweets = std::find_if(items.begin(), items.end(),
                                         [](const data::item_t& i) { return i.id == kSweets; });
        // The entry is the position in the current list. The sweets start at index 1 behind the
        // trinket; once the magpie has taken that, they are at 0. The search must find them, since
        // the iterator is dereferenced below.
        auto eat = battle::use_context_t::for_entry(
            static_cast<std::int32_t>(sweets - items.begin()), info::skillinf_by_id(kSweets), 0);
        eat.item = std::make_shared<data::item_t>(*sweets);
        HeroUses(eat);
        after.push_back(Scene());
        battle::use_context_t capture(info::skillinf_by_id(kCapture), 0, 0, {}, false);
        HeroUses(capture);
        after.push_back(Scene());
        return after;
    }
};

TEST_F(SampleJoining, CapturesCallsSummonsTheftsAndBombsRepeatAfterARestore) {
    solvenk::testing::ManualClock clock;
    // All four enemies stand next to the hero and face him. Facing 0 looks toward smaller y and
    // the values go round in eighths: the hero at (3,4) looks at the imp at (3,3), which looks
    // back with 4, the magpie at (2,4) looks east with 2, and the shaman at (4,3) looks diagonally
    // with 5.
    AddPlayer(*system_, kHero, 3, 4, /*facing=*/0);
    Enemy(kImp, 3, 3, 4);
    Enemy(kMagpie, 2, 4, 2);
    Enemy(kRatQueen, 4, 4, 6);
    Enemy(kShaman, 4, 3, 5);
    data::item_t trinket;
    trinket.id = kTrinket;
    trinket.master = info::find_unitinf(kTrinket).bytes();
    trinket.count_or_owner = 1;
    data::item_t sweets = trinket;
    sweets.id = kSweets;
    sweets.master = info::find_unitinf(kSweets).bytes();
    sweets.count_or_owner = 2;  // one is eaten
    data::sections().items.change().items = {trinket, sweets};
    data::set_ivalue(kMoneyVar, 100);
    std::vector<std::uint8_t> saved;
    // Taken after the units, items and money are set and before any use, so both plays begin from
    // this state.
    ASSERT_TRUE(data::data_save_writer(saved));

    const std::vector<scene_t> first = Play();
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[0].loot, std::vector<std::int32_t>{kTrinket}) << "the trinket was stolen";
    EXPECT_EQ(first[0].belongings, std::vector<std::int32_t>{kSweets});
    // The money moves rather than vanishes: 100 becomes 70, and the missing 30 is in the magpie's
    // purse.
    EXPECT_EQ(first[1].money, 70);
    EXPECT_EQ(first[1].purse, 30);
    const auto rats = [](const scene_t& s) {
        return std::count_if(s.units.begin(), s.units.end(),
                             [](const auto& u) { return std::get<0>(u) == kCaveRat; });
    };
    EXPECT_EQ(rats(first[2]), 2) << "the queen called two rats";
    EXPECT_GT(rats(first[3]), rats(first[2])) << "the shaman summoned more";
    const auto bombs = std::count_if(first[4].units.begin(), first[4].units.end(),
                                     [](const auto& u) { return std::get<0>(u) == kBomb; });
    // One or two bombs are accepted here, as either treat is below; the comparison at the end
    // demands that the second play gives the same outcome.
    EXPECT_GE(bombs, 1);
    EXPECT_LE(bombs, 2);
    ASSERT_EQ(first[5].belongings.size(), 1u);
    EXPECT_TRUE(first[5].belongings.back() == 0x02000161 ||
                first[5].belongings.back() == 0x02000162)
        << "the sweets turned into a treat: " << std::hex << first[5].belongings.back();
    // Reads the live battle, not a recorded scene, so it has to come before the release.
    EXPECT_EQ(CountOf(kImp), 0u) << "the first attempt captured the imp";
    EXPECT_TRUE(data::valet_exists(kImpValet));
    // The new valet waits for the driver's "capture" event at the hero's cell.
    EXPECT_EQ(battle::driver_requests(*system_).captures,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{
                  {kImpValet, vessik::stratum::grid_index({3, 4})}}));

    battle::_BTL_Release();
    ASSERT_TRUE(data::data_save_reader(saved.data(), saved.data() + saved.size()));
    ASSERT_TRUE(battle::BTL_HasRestore());
    ASSERT_TRUE(battle::BTL_RestoreData());
    // The helpers work through system_, so it must point to the restored battle before Play() runs
    // again.
    system_ = battle::current_system();
    EXPECT_FALSE(data::valet_exists(kImpValet)) << "the save was made before the capture";
    const std::vector<scene_t> again = Play();
    EXPECT_EQ(again, first);
}

}  // namespace
