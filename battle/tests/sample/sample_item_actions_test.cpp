// End to end over the sample content, mounted as the program mounts its
// packs: the hero tempers the sword it wears, and a cave rat's embers burn
// the hero's scrolls, each used through the turn logic's skill use and the
// registered resolver; the same dungeon record burns the same pieces again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/actions/cremation_action.h"
#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/range_table.h"
#include "battle/logic/skill_use.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/item_test_support.h"
#include "battle/tests/sample/sample_room_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/save_packer.h"
#include "tests/support/manual_clock.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
namespace data = vessik::data;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kWoodenSword = 0x02000001;
constexpr std::int32_t kHerb = 0x02000101;
constexpr std::int32_t kScroll = 0x020000A0;  // burns
constexpr std::int32_t kTemper = 0x100000A0;  // MP 2: +3 on the worn weapon
constexpr std::int32_t kEmbers = 0x100000A1;  // burns one or two pieces in front

class SampleItemActions : public battle_test::SampleContentTest {
protected:
    void SetUp() override {
        SampleContentTest::SetUp();
        StartInRoom(battle_test::kSampleRoom);
        streams_ = data::dungeon_instance().get().streams;
    }
    void TearDown() override {
        data::dungeon_instance().change().streams = streams_;
        SampleContentTest::TearDown();
    }
    static const std::vector<data::item_t>& Belongings() {
        return data::sections().items.get().items;
    }
    const act::action_t& LastOrder() const {
        const act::action_t* last = nullptr;
        for (const auto& entry : acts_)
            if (const auto* order = dynamic_cast<const act::action_t*>(entry.get())) last = order;
        return *last;
    }
    template <typename Line>
    static std::vector<std::string> Lines(const act::action_t& order) {
        std::vector<std::string> lines;
        for (const auto& sub : order.suborders)
            if (const auto* line = dynamic_cast<const Line*>(sub.get()))
                lines.emplace_back(line->text.c_str());
        return lines;
    }

private:
    std::array<data::dungeon_t::stream_t, data::kDungeonStreams> streams_{};
};

TEST_F(SampleItemActions, TheHeroTempersTheSwordItWears) {
    const auto owner = static_cast<std::int32_t>(hero_->base_record().id());
    data::sections().items.change().items = {
        battle_test::ItemOf(kHerb, data::kItemIdentified, 2),
        battle_test::ItemOf(kWoodenSword, data::kItemEquipment, owner)};
    EXPECT_EQ(UseSkill(kTemper, hero_), 1);
    EXPECT_EQ(Belongings()[1].modifier(), 3);
    EXPECT_EQ(battle::unit::player_mp_stored(), 18);
    const auto lines = Lines<act::show_log_t<4>>(LastOrder());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("3"), std::string::npos) << lines[0];
}

// The embers burn one scroll for sure and a second at even odds; the herb
// never burns. Run again from the same saved streams, they burn the same.
TEST_F(SampleItemActions, ARatsEmbersBurnTheSameScrollsFromTheSameSave) {
    const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0);
    const auto run = [&](std::uint32_t state) {
        data::dungeon_instance().change().stream(logic::kCremationStream).x = state;
        data::sections().items.change().items = {
            battle_test::ItemOf(kScroll, data::kItemIdentified, 3),
            battle_test::ItemOf(kHerb, data::kItemIdentified, 2)};
        acts_.clear();
        EXPECT_EQ(UseSkill(kEmbers, rat), 1);
        EXPECT_EQ(Belongings()[1].count(), 2) << "the herb does not burn";
        EXPECT_EQ(Lines<act::show_log_t<6>>(LastOrder()).size(), 1u);
        std::size_t popups = 0;
        for (const auto& sub : LastOrder().suborders)
            popups += dynamic_cast<const act::burn_item_t<6>*>(sub.get()) != nullptr ? 1 : 0;
        EXPECT_EQ(popups, 1u);
        return Belongings()[0].count();
    };
    std::vector<std::int32_t> left;
    for (std::uint32_t k = 1; k <= 12; ++k) {
        const std::uint32_t state = 0x9E3779B9u * k;
        const std::int32_t first = run(state);
        EXPECT_TRUE(first == 1 || first == 2) << first;
        EXPECT_EQ(run(state), first) << "the same save burns the same pieces";
        left.push_back(first);
    }
    EXPECT_NE(std::count(left.begin(), left.end(), 1), 0) << "two pieces burn at times";
    EXPECT_NE(std::count(left.begin(), left.end(), 2), 0) << "and one at others";
}

// The dungeon record saved before the embers and read back: the cremation
// stream comes back with it, and the same scrolls burn.
TEST_F(SampleItemActions, TheEmbersBurnTheSameAfterTheDungeonRecordWasSavedAndRead) {
    solvenk::testing::ManualClock clock;  // standing at 0: no load steps
    const auto rat = AddEnemy(kCaveRat, 3, 3, kHostile, 20.0);
    std::vector<std::int32_t> firsts;
    for (std::uint32_t k = 1; k <= 6; ++k) {
        data::dungeon_instance().change().stream(logic::kCremationStream).x = 0x9E3779B9u * k;
        const std::vector<data::item_t> items = {
            battle_test::ItemOf(kScroll, data::kItemIdentified, 5),
            battle_test::ItemOf(kHerb, data::kItemIdentified, 2)};
        data::sections().items.change().items = items;
        data::packer_t out;
        data::encode_section(data::dungeon_instance().change(), out);
        const std::vector<std::uint8_t> saved = out.finish();
        EXPECT_EQ(UseSkill(kEmbers, rat), 1);
        const std::int32_t first = Belongings()[0].count();
        EXPECT_TRUE(first == 3 || first == 4) << first;

        data::dungeon_t read;
        data::decode_section(data::open_section_document(saved), read);
        data::dungeon_instance().change() = std::move(read);
        data::sections().items.change().items = items;
        EXPECT_EQ(UseSkill(kEmbers, rat), 1);
        EXPECT_EQ(Belongings()[0].count(), first) << k;
        firsts.push_back(first);
    }
    EXPECT_NE(std::count(firsts.begin(), firsts.end(), 3), 0);
    EXPECT_NE(std::count(firsts.begin(), firsts.end(), 4), 0);
}

}  // namespace
