// End to end over the sample content, mounted as the program mounts its
// packs: the trap imp lays its pits over the room, the hero's ward puts a
// zone under the hero (and refuses a second one), and the scattering
// trap's spring throws the hero's carried items onto the floor while the
// worn sword stays, each used through the turn logic's skill use and the
// registered resolver. Saved with the game data and restored, the battle
// lays the same pits and scatters the same items onto the same cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/range_table.h"
#include "battle/logic/skill_use.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/system/battle_restore.h"
#include "battle/system/battle_services.h"
#include "battle/system/system.h"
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

constexpr std::int32_t kTrapImp = 0x01000190;
constexpr std::int32_t kWardZone = 0x01000191;
constexpr std::int32_t kPit = 0x01000003;
constexpr std::int32_t kLayPits = 0x10000090;  // a tenth of the room cells
constexpr std::int32_t kWard = 0x10000091;
constexpr std::int32_t kSpring = 0x10000092;  // the scattering trap's skill
constexpr std::int32_t kHerb = 0x02000101;
constexpr std::int32_t kWoodenSword = 0x02000001;
constexpr std::int32_t kStone = 0x02000102;
constexpr std::int32_t kCharm = 0x02000201;

class SampleTrapUse : public battle_test::SampleRoomTest {
protected:
    std::shared_ptr<battle::unit::enemy_unit_t> AddImp(int x, int y, std::int32_t facing) {
        battle::unit::unit_args_t args = Args(*system_, kTrapImp, x, y, kHostile, facing);
        args.controllers.ai = std::make_shared<logic::ai_t>();
        auto made = std::make_shared<battle::unit::enemy_unit_t>(
            args, battle::unit::enemy_creation_t{true, 1, {}}, system_->ritem);
        system_->units[made->id()] = made;
        return made;
    }
    static data::item_t Item(std::int32_t id, std::int32_t count_or_owner, bool equipment) {
        data::item_t item;
        item.id = id;
        item.master = info::find_unitinf(id).bytes();
        item.flags = equipment ? data::kItemEquipment : 0;
        item.count_or_owner = count_or_owner;
        return item;
    }
    std::size_t CountOf(std::int32_t record) const {
        std::size_t count = 0;
        for (const auto& [cell, object] : system_->lowers)
            if (object->base_record().id() == record) ++count;
        return count;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& entry : acts_)
            if (const auto* order = dynamic_cast<const act::action_t*>(entry.get()))
                for (const auto& sub : order->suborders)
                    if (const auto* line = dynamic_cast<const act::show_log_t<0>*>(sub.get()))
                        lines.emplace_back(line->text.c_str());
        return lines;
    }
    static bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(SampleTrapUse, TheTrapImpLaysTwoPitsOverTheTwentyRoomCells) {
    const auto imp = AddImp(1, 1, 4);
    EXPECT_EQ(UseSkill(kLayPits, imp), 1);
    EXPECT_EQ(CountOf(kPit), 2u);
    EXPECT_TRUE(HasLine(Lines(), "わなこおに")) << "the line names the imp";
}

TEST_F(SampleTrapUse, TheWardPutsAZoneUnderTheHeroOnce) {
    EXPECT_EQ(UseSkill(kWard, hero_), 1);
    EXPECT_EQ(CountOf(kWardZone), 1u);
    const auto& zone = *system_->lowers.objects_at(vessik::stratum::grid_index({3, 4})).at(0);
    EXPECT_EQ(zone.base_record().id(), kWardZone);
    UseSkill(kWard, hero_);
    EXPECT_EQ(CountOf(kWardZone), 1u) << "the hero already stands in the ward";
    EXPECT_TRUE(HasLine(Lines(), "結界をはれない")) << "the second ward names what is in the way";
}

TEST_F(SampleTrapUse, TheSpringScattersTheCarriedItemsAndLeavesTheWornSword) {
    data::sections().items.change().items = {Item(kHerb, 2, false),
                                             Item(kWoodenSword, hero_->base_record().id(), true)};
    const auto imp = AddImp(3, 3, 4);  // in front of the hero, facing it
    EXPECT_EQ(UseSkill(kSpring, imp), 1);
    const auto& items = data::sections().items.get().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, kWoodenSword);
    EXPECT_EQ(CountOf(kHerb), 1u) << "the herbs lie on the floor";
    EXPECT_TRUE(HasLine(Lines(), "持ち物をばらまいた"));
}

// What the floor holds: each floor object's record id and cell, sorted.
using floor_objects_t = std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>>;

class SampleTrapRestore : public SampleTrapUse {
protected:
    // A battle on a fixed-size room, which a restore can build again.
    void SetUp() override {
        SampleTrapUse::SetUp();
        data::set_running_battle(&battle::running_battle_service());
        hero_.reset();
        battle::_BTL_Release();
        ASSERT_TRUE(battle::_BTL_Initialize(false, false));
        system_ = battle::current_system();
        ASSERT_TRUE(system_->load_stratum_by_size(8, 6, basic_string_t<char>("room", 4), 3, false));
        hero_ = AddPlayer(*system_, kHero, 3, 4, /*facing=*/0);
    }
    void TearDown() override {
        data::set_running_battle(nullptr);
        SampleTrapUse::TearDown();
    }
    // The imp lays its pits, then springs the trap on the hero in front.
    floor_objects_t Play(const std::shared_ptr<battle::unit::unit_t>& imp) {
        acts_.clear();
        EXPECT_EQ(UseSkill(kLayPits, imp), 1);
        EXPECT_EQ(UseSkill(kSpring, imp), 1);
        floor_objects_t objects;
        for (const auto& [cell, object] : system_->lowers)
            objects.emplace_back(object->base_record().id(), object->cell().x, object->cell().y);
        std::sort(objects.begin(), objects.end());
        return objects;
    }
};

TEST_F(SampleTrapRestore, TheSamePitsAndScatteredItemsAfterTheBattleWasSavedAndRestored) {
    // Standing at 0: the restored engines are not stirred by elapsed time.
    solvenk::testing::ManualClock clock;
    data::sections().items.change().items = {Item(kHerb, 1, false), Item(kStone, 1, false),
                                             Item(kCharm, 1, false), Item(kWoodenSword, 0, true)};
    AddImp(3, 3, 4);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(data::data_save_writer(saved));
    const auto imp =
        std::dynamic_pointer_cast<battle::unit::unit_t>(system_->units.rbegin()->second);
    const floor_objects_t first = Play(imp);
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [](const auto& o) { return std::get<0>(o) == kPit; }),
              5)
        << "a tenth of the 48 room cells, 4.8 rounded";
    EXPECT_TRUE(data::sections().items.get().items.empty()) << "all four items scattered";

    hero_.reset();
    battle::_BTL_Release();
    ASSERT_TRUE(data::data_save_reader(saved.data(), saved.data() + saved.size()));
    ASSERT_TRUE(battle::BTL_HasRestore());
    ASSERT_TRUE(battle::BTL_RestoreData());
    system_ = battle::current_system();
    std::shared_ptr<battle::unit::unit_t> restored_imp;
    for (const auto& [id, object] : system_->units) {
        auto unit = std::dynamic_pointer_cast<battle::unit::unit_t>(object);
        if (unit && unit->current_record().id() == kTrapImp) restored_imp = unit;
    }
    ASSERT_TRUE(restored_imp);
    ASSERT_EQ(data::sections().items.get().items.size(), 4u) << "the belongings came back";
    EXPECT_EQ(Play(restored_imp), first);
}

}  // namespace
