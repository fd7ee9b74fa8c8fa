// End to end over the sample content, mounted as the program mounts its
// packs: the trap imp lays its pits over the room, the hero's ward puts a
// zone under the hero (and refuses a second one), and the scattering
// trap's spring throws the hero's carried items onto the floor while the
// worn sword stays, each used through the turn logic's skill use and the
// registered resolver.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "battle/act_action.h"
#include "battle/act_suborders.h"
#include "battle/effect_resolution.h"
#include "battle/enemy_unit.h"
#include "battle/player_unit.h"
#include "battle/range_table.h"
#include "battle/skill_use.h"
#include "battle/system.h"
#include "battle/tests/party_test_support.h"
#include "battle/unit_controllers.h"
#include "battle/unit_object.h"
#include "battle/use_context.h"
#include "data/data_store.h"
#include "data/item_list.h"
#include "data/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace data = vessik::data;

constexpr std::int32_t kHero = 0x01000001;
constexpr std::int32_t kTrapImp = 0x01000190;
constexpr std::int32_t kWardZone = 0x01000191;
constexpr std::int32_t kPit = 0x01000003;
constexpr std::int32_t kLayPits = 0x10000090;  // a tenth of the room cells
constexpr std::int32_t kWard = 0x10000091;
constexpr std::int32_t kSpring = 0x10000092;  // the scattering trap's skill
constexpr std::int32_t kHerb = 0x02000101;
constexpr std::int32_t kWoodenSword = 0x02000001;
constexpr std::uint32_t kHostile = 0x0100;

// A room of 5 x 4: 20 floor cells.
const std::vector<std::string> kRoom = {"#######", "#11111#", "#11111#",
                                        "#11111#", "#11111#", "#######"};

// Runs each skill against a real floor built from the sample pack, then reads the outcome from two
// places: the objects left in `system_->lowers` and the log lines carried by `acts_`. A new
// fixture is built for each test, so floor, hero and acts start over; the item list is global and
// has to be put back by hand.
class SampleTrapUse : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        // Dropped before the pack is mounted, so a table left by an earlier test cannot stand in
        // for the one this pack gives.
        logic::release_range_table();
        // Without an overwrite option `copy_file` throws if the target exists, so `program_` must
        // not already hold a content.pak.
        std::filesystem::copy_file(SOLVENK_CONTENT_PAK, program_ / "content.pak");
        // A failure here ends SetUp at once; googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(MountAll());
        Unload();
        battle::set_skill_resolver(&resolver_);
        system_ = &Floor(kRoom);
        // Column 3 of row 4 is the middle of the bottom floor row, as the floor spans x 1 to 5 and
        // y 1 to 4.
        hero_ = AddPlayer(*system_, kHero, 3, 4, /*facing=*/0);
        saved_items_ = data::sections().items.get();
    }
    void TearDown() override {
        data::sections().items.change() = saved_items_;
        // The registered pointer leads into this fixture, so it is cleared before the fixture is
        // destroyed.
        battle::set_skill_resolver(nullptr);
        logic::release_range_table();
        PartyTest::TearDown();
    }

    std::shared_ptr<battle::unit::enemy_unit_t> AddImp(int x, int y, std::int32_t facing) {
        battle::unit::unit_args_t args = Args(*system_, kTrapImp, x, y, kHostile, facing);
        args.controllers.ai = std::make_shared<logic::ai_t>();
        auto made = std::make_shared<battle::unit::enemy_unit_t>(
            args, battle::unit::enemy_creation_t{true, 1, {}}, system_->ritem);
        // The map is keyed by the unit's id, so a second unit with the same id would replace the
        // first.
        system_->units[made->id()] = made;
        return made;
    }
    // `acts_` is not cleared between uses, so after two calls in one test a line found by `Lines`
    // may come from either.
    std::int32_t UseBy(std::int32_t skill, const std::shared_ptr<battle::unit::unit_t>& user) {
        battle::use_context_t use(info::skillinf_by_id(skill), 0, 0, {}, false);
        return logic::perform_skill_fresh(acts_, user, use, nullptr, false);
    }
    // Counts floor objects, not the quantity an item holds: a stack of two herbs lying as one
    // object adds 1.
    std::size_t CountOf(std::int32_t record) const {
        std::size_t count = 0;
        for (const auto& [cell, object] : system_->lowers)
            if (object->base_record().id() == record) ++count;
        return count;
    }
    // Keeps the order of the acts and passes over every order that is not an `action_t` and every
    // suborder that is not a `show_log_t<0>`.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& entry : acts_)
            if (const auto* order = dynamic_cast<const act::action_t*>(entry.get()))
                for (const auto& sub : order->suborders)
                    if (const auto* line = dynamic_cast<const act::show_log_t<0>*>(sub.get()))
                        lines.emplace_back(line->text.c_str());
        return lines;
    }
    // Matches a fragment, so a test can check the telling words without fixing the whole sentence.
    static bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    logic::effect_resolver_t resolver_;
    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle::unit::player_unit_t> hero_;
    act::act_list_t acts_;

private:
    data::item_list_value_t saved_items_;
};

// The room is 5 x 4 = 20 cells and a tenth of that is 2, so a change to `kRoom` changes the
// expected count.
TEST_F(SampleTrapUse, TheTrapImpLaysTwoPitsOverTheTwentyRoomCells) {
    const auto imp = AddImp(1, 1, 4);
    EXPECT_EQ(UseBy(kLayPits, imp), 1);
    EXPECT_EQ(CountOf(kPit), 2u);
    EXPECT_TRUE(HasLine(Lines(), "わなこおに")) << "the line names the imp";
}

TEST_F(SampleTrapUse, TheWardPutsAZoneUnderTheHeroOnce) {
    EXPECT_EQ(UseBy(kWard, hero_), 1);
    EXPECT_EQ(CountOf(kWardZone), 1u);
    // `at(0)` throws if the hero's cell holds nothing, so the zone must lie exactly at (3, 4).
    const auto& zone = *system_->lowers.objects_at(vessik::stratum::grid_index({3, 4})).at(0);
    EXPECT_EQ(zone.base_record().id(), kWardZone);
    // The result of the second use is left unchecked; the unchanged count and the log line show
    // the refusal.
    UseBy(kWard, hero_);
    EXPECT_EQ(CountOf(kWardZone), 1u) << "the hero already stands in the ward";
    EXPECT_TRUE(HasLine(Lines(), "結界をはれない")) << "the second ward names what is in the way";
}

TEST_F(SampleTrapUse, TheSpringScattersTheCarriedItemsAndLeavesTheWornSword) {
    data::item_t herb;
    herb.id = kHerb;
    herb.master = info::find_unitinf(kHerb).bytes();
    herb.count_or_owner = 2;
    data::item_t sword;
    sword.id = kWoodenSword;
    sword.master = info::find_unitinf(kWoodenSword).bytes();
    sword.flags = data::kItemEquipment;
    // Together with the equipment flag, the hero's record id as owner marks the sword as worn by
    // this hero; for the herbs the same field holds the quantity, 2.
    sword.count_or_owner = hero_->base_record().id();
    // Replaces the whole list, so the size checked below depends on these two entries alone.
    data::sections().items.change().items = {herb, sword};
    const auto imp = AddImp(3, 3, 4);  // in front of the hero, facing it
    EXPECT_EQ(UseBy(kSpring, imp), 1);
    const auto& items = data::sections().items.get().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, kWoodenSword);
    EXPECT_EQ(CountOf(kHerb), 1u) << "the herbs lie on the floor";
    EXPECT_TRUE(HasLine(Lines(), "持ち物をばらまいた"));
}

}  // namespace
