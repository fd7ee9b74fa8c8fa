// The sample moves end to end, mounted as the program mounts its packs, on
// a battle that the game data saves and restores: the hero's knock-back
// strike throws a cave rat two cells, his dash stops before it, his swap
// trades places with it and his walk leaves every unit where it stands
// (its plan is the driver's to carry out). After the battle was saved with
// the game data and restored, the same uses end the same way.
#include <gtest/gtest.h>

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
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/sample_content_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "tests/support/manual_clock.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace unit = vessik::battle::unit;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kWalk = 0x10000040;       // three cells along the facing
constexpr std::int32_t kDash = 0x10000041;       // three cells, to the first obstacle
constexpr std::int32_t kSwap = 0x10000042;       // places with the unit in front
constexpr std::int32_t kKnockback = 0x10000043;  // a strike, then two cells away
constexpr std::int32_t kEast = 2;
constexpr std::int32_t kWest = 6;

// Where a unit stands after a use: its kind, cell, facing and hit points.
struct place_t {
    std::int32_t record = 0;
    int x = 0;
    int y = 0;
    std::int32_t direction = 0;
    double hp = 0.0;
    bool operator==(const place_t&) const = default;
};
std::ostream& operator<<(std::ostream& out, const place_t& p) {
    return out << std::hex << p.record << std::dec << " (" << p.x << "," << p.y << ") dir "
               << p.direction << " hp " << p.hp;
}

class SampleMoves : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        StartRunningBattle();
    }

    std::shared_ptr<unit::enemy_unit_t> Enemy(std::int32_t record, int x, int y, double hp,
                                              std::int32_t facing = 4) {
        auto made = std::make_shared<unit::enemy_unit_t>(
            Args(*system_, record, x, y, 0x100, facing), unit::enemy_creation_t{true, 4, {}},
            system_->ritem);
        made->set_hp(hp, false, std::max(hp, made->max_hp()));
        system_->units[made->id()] = made;
        return made;
    }
    std::shared_ptr<unit::unit_t> Find(std::int32_t record) const {
        for (const auto& [id, object] : system_->units)
            if (auto unit = std::dynamic_pointer_cast<unit::unit_t>(object);
                unit && unit->current_record().id() == record)
                return unit;
        return nullptr;
    }
    place_t Place(std::int32_t record) const {
        const auto unit = Find(record);
        if (!unit) return {};
        return {record, unit->area().x0, unit->area().y0, unit->direction(), unit->hp()};
    }
    std::vector<place_t> Places() const { return {Place(kHero), Place(kCaveRat)}; }
    // The hero's use through the turn logic's skill use.
    void HeroUses(std::int32_t skill) {
        act::act_list_t acts;
        battle::use_context_t use(info::skillinf_by_id(skill), 0, 0, {}, false);
        logic::perform_skill_fresh(acts, Find(kHero), use, nullptr, false);
    }
    // Every use of the scene in turn, with the places after each.
    std::vector<std::vector<place_t>> Play() {
        std::vector<std::vector<place_t>> after;
        for (const std::int32_t skill : {kKnockback, kDash, kSwap, kWalk}) {
            HeroUses(skill);
            after.push_back(Places());
        }
        return after;
    }
};

TEST_F(SampleMoves, TheMovesEndWhereTheyShouldAndRepeatAfterARestore) {
    solvenk::testing::ManualClock clock;
    AddPlayer(*system_, kHero, 1, 2, kEast);
    Enemy(kCaveRat, 2, 2, 500.0, kWest);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(vessik::data::data_save_writer(saved));

    const std::vector<std::vector<place_t>> first = Play();
    ASSERT_EQ(first.size(), 4u);
    // The strike throws the rat two cells east of where it stood.
    EXPECT_EQ(first[0][0], (place_t{kHero, 1, 2, kEast, first[0][0].hp}));
    EXPECT_EQ(first[0][1].x, 4);
    EXPECT_EQ(first[0][1].y, 2);
    EXPECT_LT(first[0][1].hp, 500.0) << "the strike hurt it";
    // The dash ends on the cell before the rat, facing as before.
    EXPECT_EQ(first[1][0].x, 3);
    EXPECT_EQ(first[1][0].direction, kEast);
    // The swap: the hero on the rat's cell facing it, the rat turned about.
    EXPECT_EQ(first[2][0].x, 4);
    EXPECT_EQ(first[2][0].direction, kEast);
    EXPECT_EQ(first[2][1].x, 3);
    EXPECT_EQ(first[2][1].direction, kWest);
    // The walk only plans: nobody moved.
    EXPECT_EQ(first[3], first[2]);

    battle::_BTL_Release();
    ASSERT_TRUE(vessik::data::data_save_reader(saved.data(), saved.data() + saved.size()));
    ASSERT_TRUE(battle::BTL_HasRestore());
    ASSERT_TRUE(battle::BTL_RestoreData());
    system_ = battle::current_system();
    const std::vector<std::vector<place_t>> again = Play();
    EXPECT_EQ(again, first);
}

}  // namespace
