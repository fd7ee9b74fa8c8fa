// The camp's menus over the sample battle as a player uses them: Escape on
// the floor opens the camp's menu with the floor's name in the header; from the belongings the herb
// is used (the menus close, the battle plays it, the hero's HP rises, one herb fewer); a stone's
// throw shows its arc, flies at the rat in front and lands on the floor;
// the floor row picks up the item lying under the hero.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/main/tests/battle_menu_program_fixture.h"
#include "battle/driver/battle_main.h"
#include "battle/io/battle_io.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/floor_items.h"
#include "battle/units/player_unit.h"
#include "camp/actions/belongings_menu.h"
#include "camp/actions/lower_menu.h"
#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/menus/command_menu.h"
#include "camp/nodes/menu_stack.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "interface/commands/implement.h"
#include "interface/hud/caption_drawer.h"
#include "interface/hud/cockpit.h"
#include "interface/shapes/field_arrow.h"
#include "ui/font_text.h"

namespace {

namespace battle = vessik::battle;
namespace camp = vessik::camp;
namespace data = vessik::data;

constexpr std::int32_t kHero = 0x01000001;
constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kHerb = 0x02000101;
constexpr std::int32_t kStone = 0x02000102;
// The item rows: use, throw, pick up.
constexpr std::int64_t kUse = 81;
constexpr std::int64_t kThrow = 84;
constexpr std::int64_t kPickUp = 88;

class BattleBelongingsPlayTest : public solvenk::testing::BattleMenuProgramTest {
protected:
    static vessik::Interface::cockpit_t& Cockpit() { return System().ui().implement().cockpit(); }
    std::shared_ptr<battle::unit::unit_t> Unit(std::int32_t record) {
        for (const auto& [id, object] : System().units)
            if (object->base_record().id() == record)
                return std::dynamic_pointer_cast<battle::unit::unit_t>(object);
        return nullptr;
    }
    static std::int32_t Held(std::int32_t id) {
        std::int32_t units = 0;
        for (const data::item_t& item : data::sections().items.get().items)
            if (item.id == id) units += item.count();
        return units;
    }
    // The floor items of `id` in the rectangle.
    static std::size_t Lying(std::int32_t id, const battle::unit::area_t& area) {
        std::size_t count = 0;
        const vessik::stratum::rect_t rect{area.x0, area.y0, area.x1, area.y1};
        for (const auto& object : System().lowers.objects_in_rect(rect)) {
            const auto item = std::dynamic_pointer_cast<battle::unit::litem_t>(object);
            if (item && item->item.id == id) ++count;
        }
        return count;
    }
    static bool ArcShown() {
        bool shown = false;
        System().scene_3d().nodes().walk([&](vessik::render::node_t& node) {
            shown |= dynamic_cast<vessik::Interface::arrow_t*>(&node) != nullptr;
        });
        return shown;
    }
    // The item of the row under the newest list's cursor, or 0.
    static std::int32_t CursorItem() {
        const auto* entry = CursorEntry<camp::item_data_t>();
        return entry != nullptr ? entry->item.id : 0;
    }
    // Escape, then the belongings from the camp's menu, then `item`'s row.
    void OpenItem(std::int32_t item) {
        OpenFromCampMenu(camp::command_menu_t::kBelongings);
        ASSERT_TRUE(RunUntil(at_,
                             [] {
                                 return dynamic_cast<camp::itemlike_menu_t*>(
                                            camp::newest_camp_menu().get()) != nullptr;
                             }))
            << "the belongings open\n"
            << LogText();
        ASSERT_TRUE(ChooseWithKeys([item] { return CursorItem() == item; }));
        ASSERT_TRUE(RunUntil(at_,
                             [] {
                                 return std::dynamic_pointer_cast<camp::belongings_menu_t>(
                                            camp::newest_camp_menu()) != nullptr;
                             }))
            << "the item's actions open\n"
            << LogText();
    }
};

TEST_F(BattleBelongingsPlayTest, TheBelongingsOverTheBattleUseAHerbThrowAStoneAndPickUp) {
    RunProgram([&] {
        EnterSampleCave(at_);
        const auto hero = Unit(kHero);
        const auto rat = Unit(kCaveRat);
        ASSERT_TRUE(hero && rat);

        // The menus over the battle: the battle's interface and the floor's
        // name in the header.
        hero->set_hp_direct(hero->max_hp() - 30.0, false);
        const double hurt = hero->hp();
        const std::int32_t herbs = Held(kHerb);
        ASSERT_GE(herbs, 1);
        OpenItem(kHerb);
        EXPECT_NE(dynamic_cast<battle::io_t*>(camp::running_system()->io_raw), nullptr);
        const std::string floor = battle::menu_floor_name();
        ASSERT_FALSE(floor.empty());
        const vessik::Interface::caption_drawer_t* header = Cockpit().caption_drawer(1);
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(RunUntil(at_, [&] {
            return header->line(0) != nullptr && header->line(0)->text() == floor;
        })) << "the header names the floor";

        // The herb: the menus close and the battle plays its use.
        ASSERT_TRUE(ChooseWithKeys([] { return CursorCode() == kUse; }));
        ASSERT_TRUE(RunUntil(at_, [] { return PlayerPhase(); })) << LogText();
        EXPECT_EQ(Held(kHerb), herbs - 1);
        EXPECT_GT(hero->hp(), hurt) << "the herb mends the hero";

        // The stone at the rat placed straight in front of the hero.
        std::int32_t facing = -1;
        for (const std::int32_t d : {0, 2, 4, 6})
            if (facing < 0 && battle::logic::can_step(*hero, d, battle::logic::kBlockUnits))
                facing = d;
        ASSERT_GE(facing, 0) << "the hero is walled in";
        const vessik::stratum::point_t step = vessik::stratum::dir_offset(facing);
        const battle::unit::area_t at = hero->area();
        const battle::unit::area_t front{at.x0 + step.x, at.y0 + step.y, at.x1 + step.x,
                                         at.y1 + step.y};
        rat->place(front, (facing + 4) % 8);
        hero->place(at, facing);
        System().ui().driver_a().push(System().ui().place_actor(rat->id(), {front.x0, front.y0}));
        System().ui().driver_a().push(System().ui().orient_actor(hero->id(), facing, false, false));
        Frames(at_, 30);
        const std::int32_t stones = Held(kStone);
        const double rat_hp = rat->hp();
        const battle::unit::area_t around{at.x0 - 8, at.y0 - 8, at.x1 + 8, at.y1 + 8};
        const std::size_t stones_lying = Lying(kStone, around);
        OpenItem(kStone);
        EXPECT_FALSE(ArcShown());
        for (int guard = 0; guard < 12 && CursorCode() != kThrow; ++guard) PressDown();
        ASSERT_TRUE(RunUntil(at_, [] { return ArcShown(); })) << "the throw's arc shows";
        PressEnter();
        ASSERT_TRUE(RunUntil(at_, [] { return PlayerPhase(); })) << LogText();
        EXPECT_EQ(Held(kStone), stones - 1);
        EXPECT_LT(rat->hp(), rat_hp) << "the stone hits the rat";
        EXPECT_EQ(Lying(kStone, around), stones_lying + 1) << "the stone lands on the floor";
        EXPECT_FALSE(ArcShown()) << "the arc goes with the menus";

        // An item under the hero, picked up from the floor row.
        data::item_t herb = data::item_t::make(::info::find_unitinf(kHerb).bytes(), 0);
        herb.flags |= data::kItemIdentified;
        herb.count_or_owner = 1;
        const battle::unit::area_t under = hero->area();
        ASSERT_TRUE(battle::add_item(System(), ::info::find_unitinf(kHerb), {under.x0, under.y0},
                                     battle::kItemInterface, herb, nullptr)
                        .object);
        ASSERT_EQ(Lying(kHerb, under), 1u);
        const std::int32_t herbs_before_pick_up = Held(kHerb);
        OpenFromCampMenu(camp::command_menu_t::kFloorObjects);
        ASSERT_TRUE(RunUntil(at_,
                             [] {
                                 return std::dynamic_pointer_cast<camp::lower_menu_t>(
                                            camp::newest_camp_menu()) != nullptr;
                             }))
            << "the floor row opens\n"
            << LogText();
        ASSERT_TRUE(ChooseWithKeys([] { return CursorCode() == kPickUp; }));
        ASSERT_TRUE(RunUntil(at_, [&] { return Held(kHerb) == herbs_before_pick_up + 1; }))
            << LogText();
        EXPECT_EQ(Lying(kHerb, under), 0u);
        for (int guard = 0; guard < 5 && camp::newest_camp_menu(); ++guard) {
            PressEscape();
            Frames(at_, 10);
        }
        EXPECT_TRUE(RunUntil(at_, [] { return !camp::camp_body_running(); }));
        data::reset_game_data();
    });
}

}  // namespace
