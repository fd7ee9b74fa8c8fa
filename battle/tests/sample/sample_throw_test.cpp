// The hero throws a stone with the sample's throw (five cells), carried as
// the menus carry it: the stone flies to the end of its reach on an open
// floor, stops before a wall, strikes a unit in its way and comes down on
// its cell (an item may lie under a unit), and falls beside an item
// already lying where it lands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/resolver/use_context.h"
#include "battle/tests/sample_content_test_support.h"
#include "battle/units/floor_items.h"
#include "data/records/master_tables.h"
#include "tests/support/manual_clock.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace data = vessik::data;
using vessik::stratum::point_t;

constexpr std::int32_t kThrow = 0x10000020;  // carries the item five cells
constexpr std::int32_t kStone = 0x02000102;  // the item and its skill
constexpr std::int32_t kHerb = 0x02000101;
constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kEast = 2;

struct throw_case_t {
    const char* name;
    std::vector<std::string> rows;  // the hero stands at (1, 2) facing east
    std::optional<point_t> rat;
    std::optional<point_t> herb;  // an item already on the floor
    point_t lands_near;           // the landing cell, or the one it lies around
    bool beside;                  // the stone lies next to `lands_near`
};

const std::vector<std::string> kOpen = {"############", "#1111111111#", "#1111111111#",
                                        "#1111111111#", "############"};
const std::vector<std::string> kWalled = {"############", "#1111111111#", "#111#111111#",
                                          "#1111111111#", "############"};

const throw_case_t kCases[] = {
    {"OpenFloorLandsAtTheEndOfItsReach", kOpen, {}, {}, {6, 2}, false},
    {"AWallStopsItOnTheCellBefore", kWalled, {}, {}, {3, 2}, false},
    {"AUnitInItsWayIsStruckAndItFallsUnderIt", kOpen, point_t{2, 2}, {}, {2, 2}, false},
    {"AnItemWhereItLandsSendsItBesideIt", kOpen, {}, point_t{6, 2}, {6, 2}, true},
};

class SampleThrow : public battle_test::SampleContentTest,
                    public ::testing::WithParamInterface<throw_case_t> {
protected:
    std::vector<std::shared_ptr<unit::litem_t>> StonesOnFloor() const {
        std::vector<std::shared_ptr<unit::litem_t>> stones;
        for (const auto& object : system_->lowers.objects_in_rect({0, 0, 12, 5}))
            if (auto item = std::dynamic_pointer_cast<unit::litem_t>(object);
                item && item->item.id == kStone)
                stones.push_back(item);
        return stones;
    }
};

TEST_P(SampleThrow, TheStoneFliesAndLands) {
    solvenk::testing::ManualClock clock;
    const throw_case_t& c = GetParam();
    system_ = &Floor(c.rows);
    hero_ = AddPlayer(*system_, kHero, 1, 2, kEast);
    std::shared_ptr<unit::enemy_unit_t> rat;
    if (c.rat) rat = AddEnemy(kCaveRat, c.rat->x, c.rat->y, kHostile, 50.0, /*facing=*/6);
    data::item_t herb;
    herb.id = kHerb;
    herb.count_or_owner = 1;
    if (c.herb) {
        const auto laid =
            battle::add_item(*system_, info::find_unitinf(kHerb), {c.herb->x, c.herb->y},
                             battle::kSkillItem, herb, nullptr);
        ASSERT_NE(laid.object, nullptr);
    }
    data::item_t stone;
    stone.id = kStone;
    stone.count_or_owner = 1;
    auto use = battle::use_context_t::from_item(nullptr, stone, info::skillinf_by_id(kThrow),
                                                info::skillinf_by_id(kStone), nullptr);
    ASSERT_EQ(logic::perform_skill_fresh(acts_, hero_, use, nullptr, false), 1);

    const auto stones = StonesOnFloor();
    ASSERT_EQ(stones.size(), 1u) << "one stone lies on the floor";
    const point_t at{stones[0]->cell().x, stones[0]->cell().y};
    if (c.beside) {
        EXPECT_FALSE(at == c.lands_near);
        EXPECT_LE(std::abs(at.x - c.lands_near.x), 1);
        EXPECT_LE(std::abs(at.y - c.lands_near.y), 1);
    } else {
        EXPECT_EQ(at, c.lands_near);
    }
    if (rat) {
        EXPECT_LT(rat->hp(), 50.0) << "the stone struck the rat";
    }
    // The throw shows its arc to the cell the stone lies on.
    const battle::act::throw_record_t* thrown = nullptr;
    for (const auto& order : acts_)
        if (const auto* action = dynamic_cast<const battle::act::action_t*>(order.get());
            action != nullptr && action->throw_rec)
            thrown = action->throw_rec.get();
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->to, at);
    EXPECT_EQ(thrown->rest_cell, at);
    EXPECT_GT(thrown->arc, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Throws, SampleThrow, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
