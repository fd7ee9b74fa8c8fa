// The status mark an enemy holding an item carries: the footer its actor
// shows, with the danger flag set while the unit is in danger.
#include "battle/acts/footer_status_mark.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/tests/party_test_support.h"

namespace battle = vessik::battle;
namespace act = vessik::battle::act;

namespace {

class FooterStatusMarkTest : public battle_test::PartyTest {};

TEST_F(FooterStatusMarkTest, TheMarkIsTheUnitsFooterWithItsDangerFlag) {
    WriteRecords("table btUnit\nrecord\nid 10\nkind 1\nsize 1\n");
    battle::system_t& system = Floor({"#####", "#111#", "#111#", "#####"});
    struct case_t {
        double hp;
        std::int32_t flag;
    };
    // Below 1 HP a unit is in danger; with more HP than its maximum it is
    // at full strength.
    const case_t cases[] = {{0.5, 1}, {1.0e9, 0}};
    int x = 1;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.hp);
        const auto unit = AddUnit(system, 10, x++, 1, 0, c.hp);
        const auto mark = std::static_pointer_cast<const act::footer_value_t>(
            act::footer_status_mark().mark(*unit));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(std::string(mark->name.c_str()), unit->display_name());
        EXPECT_EQ(mark->hp, c.hp);
        EXPECT_EQ(mark->hp_max, unit->max_hp());
        EXPECT_EQ(mark->flag, c.flag);
    }
}

}  // namespace
