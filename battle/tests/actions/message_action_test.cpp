// The message action: its timing, the pending arguments it fills in by
// owner and key, and the arguments it drops once they are 30 seconds old.
#include "battle/actions/message_action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/tests/condition_test_support.h"
#include "core/elapsed_clock.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using row_t = battle_test::condition_row_t;

// Row() writes this into the first four bytes of the row, where the action reads the row's id to
// match it with an argument's key.
constexpr std::int32_t kRowId = 0x10800123;
constexpr std::int32_t kHerb = 0x21000020;
constexpr std::int32_t kUnitData = 300;  // the test units' record id

// Each test registers pending items, sets the clock with At(), and runs a message row whose text
// 700 has a place for an item. Whether <item> is still in the line tells if an argument was found.
class MessageActionTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        // The pending arguments and the elapsed clock are global, so both are reset before and
        // after each test; a leftover argument could fill another test's line.
        battle::clear_message_arguments();
        reset_elapsed_clock_for_testing();
        elapsed_clock();  // the clock's 0 is now
        WriteRecords(
            "table btUnit\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x21000020\nkind 6\nequip_type 99\nflags68 1\n");
        Texts(R"({"2": {"700": "<unit> sent <item>"},
                  "1": {"300": "Imp", "553648160": "Herb"}})");
        Open();
        user_ = Unit(0x01, 1, 1);
    }
    void TearDown() override {
        battle::clear_message_arguments();
        reset_elapsed_clock_for_testing();
        ConditionTest::TearDown();
    }

    // The tick counter is in milliseconds: At(31.0) sets 31000.
    void At(double seconds) { clock_.ticks = static_cast<win::Dword>(seconds * 1000.0); }
    static data::item_t Herb() {
        data::item_t item;
        item.id = kHerb;
        // Registration refuses an item without a master record, so the pointer is filled in here.
        // The lookup needs the herb's record, which SetUp has written by then.
        item.master = info::find_unitinf(kHerb).bytes();
        item.flags = data::kItemIdentified;
        item.count_or_owner = 1;
        return item;
    }
    static row_t Row(std::int32_t text, std::int32_t timing) {
        row_t row(69, text, battle_test::kNoChance, battle_test::kNoChance);
        std::memcpy(row.bytes.data(), &kRowId, 4);
        return row.param(2, timing);
    }
    // The message line of one use at `timing`, with the use's item id.
    std::string Run(std::int32_t item_id = 0, std::int32_t timing = 4) {
        battle_test::condition_use_t<logic::message_t> use(*system_, user_, user_,
                                                           Row(700, timing));
        // Has to be set before the action runs, since an argument's key may match the item id of
        // the use instead of the row id.
        use.use.item_id = item_id;
        logic::target_list_t targets;
        EXPECT_TRUE(use.action.global_before_compute(targets));
        // A marker string in place of a missing line lets the caller's comparison fail with
        // readable output instead of reading a suborder that isn't there.
        if (use.act.suborders.size() != 1) return "<no line>";
        const auto* line = dynamic_cast<const act::show_log_t<0>*>(use.act.suborders[0].get());
        return line != nullptr ? line->text.c_str() : "<no line>";
    }

    std::shared_ptr<battle_test::act_unit_double_t> user_;
};

TEST_F(MessageActionTest, AnArgumentOlderThanThirtySecondsIsDroppedUnused) {
    battle::register_item_message(kUnitData, kRowId, Herb());
    At(31.0);
    // With no argument to put in, the template's <item> stays in the line as it is.
    EXPECT_EQ(Run(), "[80ffff]Imp[] sent <item>");
    EXPECT_TRUE(battle::message_arguments().empty());

    battle::register_item_message(kUnitData, kRowId, Herb());
    // The second argument was stamped at 31, so it is 29 seconds old here and still within the
    // limit of 30.
    At(60.0);
    const std::string line = Run();
    EXPECT_TRUE(line.starts_with("[80ffff]Imp[] sent [ffff40]")) << line;
    EXPECT_NE(line.find("Herb"), std::string::npos) << line;
    EXPECT_TRUE(battle::message_arguments().empty()) << "a used argument goes";
}

TEST_F(MessageActionTest, AnArgumentWaitsForItsOwnerAndItsKey) {
    const auto object_id = static_cast<std::int32_t>(user_->id());
    // An argument is used when both halves fit: its owner is the unit's data id or object id, and
    // its key is the row id or the item id of the use. In the last case the key equals the item id
    // and is still refused, because its band is not one the action looks up.
    const struct {
        const char* name;
        std::int32_t owner, key, item_id;
        bool used;
    } cases[] = {
        {"by data id and row id", kUnitData, kRowId, 0, true},
        {"by object id and row id", object_id, kRowId, 0, true},
        {"by the use's item id", kUnitData, 0x02000005, 0x02000005, true},
        {"another unit", kUnitData + 1, kRowId, 0, false},
        {"another object", object_id + 1, kRowId, 0, false},
        {"another row", kUnitData, kRowId + 1, 0, false},
        {"another item", kUnitData, 0x02000005, 0x02000006, false},
        {"a key of no known band", kUnitData, 0x21000020, 0x21000020, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::clear_message_arguments();
        battle::register_item_message(c.owner, c.key, Herb());
        const std::string line = Run(c.item_id);
        EXPECT_EQ(line.find("<item>") == std::string::npos, c.used) << line;
        // A used argument is taken off the list; one that doesn't match stays for a later use, as
        // it is not yet too old.
        EXPECT_EQ(battle::message_arguments().size(), c.used ? 0u : 1u);
    }
}

TEST_F(MessageActionTest, ArgumentsStayInTimeOrder) {
    At(5.0);
    battle::register_item_message(1, kRowId, Herb());
    At(2.0);  // the clock never goes back: stamped 5 as well
    battle::register_item_message(2, kRowId, Herb());
    At(9.0);
    battle::register_item_message(3, kRowId, Herb());
    // A reference to the live list, so the size check after the fourth registration sees whether
    // that one was added.
    const auto& arguments = battle::message_arguments();
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0].owner, 1);
    EXPECT_EQ(arguments[1].owner, 2);
    EXPECT_EQ(arguments[2].stamp, 9.0);
    // A default item has no master record, so this call must leave the three entries as they are.
    data::item_t empty;
    battle::register_item_message(4, kRowId, empty);
    EXPECT_EQ(arguments.size(), 3u) << "an item without a master record is not registered";
}

TEST_F(MessageActionTest, TheTimingSelectsTheLineKind) {
    for (std::int32_t timing = -1; timing <= 9; ++timing) {
        SCOPED_TRACE(timing);
        battle_test::condition_use_t<logic::message_t> use(*system_, user_, user_,
                                                           Row(700, timing));
        logic::target_list_t targets;
        ASSERT_TRUE(use.action.global_before_compute(targets));
        ASSERT_EQ(use.act.suborders.size(), 1u);
        const auto* line = dynamic_cast<const act::show_log_t<0>*>(use.act.suborders[0].get());
        ASSERT_NE(line, nullptr);
        // Timings 0 to 8 pass through unchanged; the values just outside, -1 and 9, fall back to
        // 5.
        const std::int32_t expected = timing < 0 || timing == 9 ? 5 : timing;
        EXPECT_EQ(line->timing, expected);
    }
}

TEST_F(MessageActionTest, TextZeroWritesNothing) {
    battle::register_item_message(kUnitData, kRowId, Herb());
    battle_test::condition_use_t<logic::message_t> use(*system_, user_, user_, Row(0, 4));
    logic::target_list_t targets;
    EXPECT_FALSE(use.action.global_before_compute(targets));
    EXPECT_TRUE(use.act.suborders.empty());
    // A row that writes no line doesn't use up the argument either, though owner and key both
    // match.
    EXPECT_EQ(battle::message_arguments().size(), 1u);
}

}  // namespace
