// The sample's items for the menus over a battle, from the packed content:
// the binding ring locks itself on the hero with its line and completes its
// set of one with the set's line; the stone can be put down and dropped;
// every placing action has its skill, and the sample's consumables fly with
// their own skills.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/driver/battle_main.h"
#include "battle/io/floor_items.h"
#include "battle/io/item_placing.h"
#include "battle/tests/sample/sample_room_test_support.h"
#include "core/advance_info.h"
#include "core/input_info.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace io_ops = vessik::battle::io_ops;
namespace data = vessik::data;

constexpr std::int32_t kHerb = 0x02000101;
constexpr std::int32_t kStone = 0x02000102;
constexpr std::int32_t kBindingRing = 0x02000031;
constexpr std::int32_t kLockedText = 126;
constexpr std::int32_t kRingSetText = 300;

class SampleItemMenus : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        StartInRoom(battle_test::kSampleRoom);
        data::set_ivalue(0, kHero);
        driver_ = battle::make_battle_main(*system_);
        pushed_.clear();
    }
    void TearDown() override {
        driver_.reset();
        hero_.reset();
        SampleContentTest::TearDown();
    }
    static data::item_t Made(std::int32_t id, std::int32_t count_or_owner) {
        data::item_t item = data::item_t::make(info::find_unitinf(id).bytes(), 0);
        item.flags |= data::kItemIdentified;
        item.count_or_owner = count_or_owner;
        return item;
    }
    static std::string Plain(std::int32_t id) {
        return data::text_table().plain(id).to_text().c_str();
    }
    std::vector<std::string> Logged() const {
        std::vector<std::string> lines;
        for (const auto& p : pushed_)
            if (p.kind == vessik::Interface::command_kind_t::log) lines.push_back(p.text);
        return lines;
    }
    vessik::inputter::state_t State() {
        return vessik::inputter::state_t{&info_, &record_.cursor(), true, 1.0 / 60, &record_, {}};
    }

    std::shared_ptr<battle::main_t> driver_;
    vessik::advance_info_t info_;
    vessik::input_info::input_inf_t record_;
};

TEST_F(SampleItemMenus, TheBindingRingLocksOnTheHeroAndShowsItsSetLine) {
    data::sections().items.change().items = {Made(kBindingRing, 0)};
    ASSERT_TRUE(data::sections().items.get().items[0].is_equipment());
    EXPECT_EQ(io_ops::equip_entry(*system_, *driver_, 0, State()), 6);
    const data::item_t& ring = data::sections().items.get().items[0];
    EXPECT_EQ(ring.count_or_owner, kHero);
    EXPECT_NE(ring.flags & data::kItemSealed, 0u);
    const std::vector<std::string> lines = Logged();
    const std::string set_line = Plain(kRingSetText);
    ASSERT_FALSE(set_line.empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), set_line), 1);
    const bool locked_line = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("装備をはずせなくなった") != std::string::npos;
    });
    EXPECT_TRUE(locked_line) << "line " << kLockedText;
}

TEST_F(SampleItemMenus, TheStoneCanBePutDownAndDropped) {
    data::sections().items.change().items = {Made(kStone, 3)};
    EXPECT_TRUE(io_ops::can_put_entry(*system_, 0, false));
    EXPECT_TRUE(io_ops::can_drop_entry(*system_, *driver_, 0));
    bool sound = true;
    EXPECT_EQ(io_ops::drop_entry(*system_, *driver_, 0, sound), 2);
    EXPECT_TRUE(data::sections().items.get().items.empty());
}

TEST_F(SampleItemMenus, EveryPlacingActionHasItsSkillAndTheConsumablesFlyWithTheirOwn) {
    // The action skills of the modes -1 (forced), 0 (throw), 1 (far throw)
    // and 2 (put down).
    const struct {
        std::int32_t mode;
        std::int32_t skill;
    } actions[] = {{-1, 0x1000002B}, {0, 0x10000020}, {1, 0x10000029}, {2, 0x1000002A}};
    for (const auto& action : actions)
        EXPECT_EQ(io_ops::placing_action_skill(action.mode).id(), action.skill) << action.mode;
    for (const std::int32_t item : {kStone, kHerb})
        EXPECT_EQ(io_ops::throw_skill_for(*system_, item).id(), item) << std::hex << item;
    // The ring (kind 9) would fly with a skill the sample lacks: the plain
    // throw stands in.
    EXPECT_EQ(io_ops::throw_skill_for(*system_, kBindingRing).id(), 0x10000030);
}

}  // namespace
