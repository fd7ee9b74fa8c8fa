/*
 * Exercises the two lists that the record menu opens, races and archive, by reading their rows
 * back from the menu widget. The fixture first writes texts and two master tables, then a test
 * adds valets or archived races, and last the list is opened by a decide on the record menu. Which
 * rows appear, their names, colours and right-hand columns are then compared with what those
 * tables and valets imply. The last test decides a row and follows control back to the record
 * menu.
 */
#include "camp/menus/record_menu.h"

#include <gtest/gtest.h>

#include "camp/lists/itemlike_menu.h"
#include "camp/tests/menus/options_fixture.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "vlib/fld_table.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::record_menu_t;

// In the races list grey marks a valet not held and white one that is held. In the archive list
// yellow marks a race met through a current valet, white an archived one and grey an unmet one.
constexpr std::uint32_t kGrey = 0xFF808080u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
// "unmet" centred in 24 columns and moved 3 to the right.
const std::string kUnmet = std::string(12, ' ') + "unmet" + std::string(7, ' ');

// Valets 0x01000010 to 0x01000013; races 7 (two valets), 8 and 9.
class RecordMenuTest : public OptionsTest {
protected:
    // The decimal keys are the valet ids: 16777232 is 0x01000010. Key 1 names valets and key 9
    // names races, so the archive shows "Eight" for race 8 but "Alpha" for race 7, which is met
    // through a valet. 0x01000013 (Delta) has texts but no race record and stays out of both
    // lists.
    void SetUp() override {
        OptionsTest::SetUp();
        // Readings (variant 2) order the archive list: Ba, Bb, Bc, Bd.
        WriteTexts(R"({"0": {"41": "Back", "73": "Records", "74": "Races", "75": "Archive",
                             "187": "unmet"},
                       "1": {"16777232": ["Alpha", "", "Bd"], "16777233": ["Beta", "", "Bb"],
                             "16777234": ["Gamma", "", "Ba"], "16777235": "Delta"},
                       "9": {"8": ["Eight", "", "Bc"], "9": ["Nine", "", "Be"],
                             "16777235": ["Delta's page", "", "Bf"]}})");
        // The three 0x10020 records make up the races list. The others name races for the archive
        // only, and 0x01000022 repeats race 7 to show that a race is not listed twice.
        WriteTable("btRaceNo",
                   "record\nkey_lo 0x10020\nkey_hi 0x01000010\nvalue 7\n"
                   "record\nkey_lo 0x10020\nkey_hi 0x01000011\nvalue 7\n"
                   "record\nkey_lo 0x10020\nkey_hi 0x01000012\nvalue 0\n"
                   "record\nkey_lo 0x10001\nkey_hi 0x01000020\nvalue 8\n"
                   "record\nkey_lo 0x10008\nkey_hi 0x01000021\nvalue 9\n"
                   "record\nkey_lo 0x10002\nkey_hi 0x01000022\nvalue 7\n");
        // The index of a record is the level it starts: experience 60 reaches index 3 but not
        // index 4 (130), so it reads as level 3.
        WriteTable("btLevel",
                   "record\nexp 0\nrecord\nexp 0\nrecord\nexp 20\nrecord\nexp 60\n"
                   "record\nexp 130\n");
        // Drops a race table loaded earlier, so that the records just written are the ones read.
        fld_unload(info::raceno_table());
    }
    // Unloads this test's races before the base fixture goes, so that they don't stay loaded for a
    // later test.
    void TearDown() override {
        fld_unload(info::raceno_table());
        OptionsTest::TearDown();
    }
    // Opens list 74 or 75 from the record menu.
    camp::itemlike_menu_t& OpenList(std::int64_t list) {
        // This pointer ends with the function, and the reference returned owns nothing either: it
        // holds only while the camp keeps the list open.
        auto menu = Open<record_menu_t>(false);
        Decide(*menu, list);
        auto* opened = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
        EXPECT_NE(opened, nullptr);
        return *opened;
    }
    // (label, right text, colour) of every record row.
    static std::vector<option_row_t> Records(camp::itemlike_menu_t& list) {
        std::vector<option_row_t> rows;
        list.menu->for_each_row([&](const any::CAny* value, auto& item, auto* second) {
            // Rows without a record behind their value are skipped. The others lose the menu's
            // text prefix, and both columns are joined by "|" for comparison, which leaves the
            // payload at 0.
            if (camp::row_of(value) != nullptr)
                rows.push_back({0,
                                item.text.substr(list.menu->text_prefix.size()) + "|" +
                                    (second != nullptr ? second->text : ""),
                                item.colours[0]});
            return true;
        });
        return rows;
    }
};

TEST_F(RecordMenuTest, TheRacesListFollowsTheTableAndGreysTheValetsNotHeld) {
    // The row's three columns are eight characters wide: level 5, then 0, then 6, which is 0 + 1 +
    // 2 + 3.
    Valet(0x01000011, 5, {0, 1, 2, 3});
    camp::itemlike_menu_t& list = OpenList(record_menu_t::kRaces);
    EXPECT_EQ(Records(list), (std::vector<option_row_t>{
                                 {0, "Alpha|" + kUnmet, kGrey},
                                 {0, "Beta|       5       0       6", kWhite},
                                 {0, "Gamma|" + kUnmet, kGrey},
                             }))
        << "only kind 0x20 with flag 1, in table order; unmet text centred in 24 columns";
    EXPECT_EQ(list.plugin().menu_width(), 400) << "short names: (16 + 24) x 10";
}

TEST_F(RecordMenuTest, TheArchiveListsCurrentArchivedAndUnmetByReading) {
    Valet(0x01000010, 2);
    Valet(0x01000011, 3);  // the same race as 0x01000010: left out
    Valet(0x01000012, 4);  // race number 0: always listed
    // The index is the race number. 60 becomes level 3, 11 is shown as it is, and the last column
    // is 0 + 0 + 1 + 1 + 1 = 3.
    data::build_section()[8] = {{60, 11, 0, 0, 1, 1, 1}};
    camp::itemlike_menu_t& list = OpenList(record_menu_t::kArchive);
    // The order is that of the readings: Gamma Ba, Eight Bc, Alpha Bd, Nine Be.
    EXPECT_EQ(Records(list), (std::vector<option_row_t>{
                                 {0, "Gamma|       4       0       0", kYellow},
                                 {0, "Eight|       3      11       3", kWhite},
                                 {0, "Alpha|       2       0       0", kYellow},
                                 {0, "Nine|" + kUnmet, kGrey},
                             }))
        << "race 7 met through 0x01000010, race 8 archived (level from experience 60), "
           "race 9 unmet";
}

TEST_F(RecordMenuTest, WithoutValetsTheArchiveHoldsOnlyUnmetRaces) {
    camp::itemlike_menu_t& list = OpenList(record_menu_t::kArchive);
    const std::vector<option_row_t> rows = Records(list);
    // Three records name race 7 and make one row, and the record with race number 0 makes none as
    // long as its valet is not held.
    ASSERT_EQ(rows.size(), 3u) << "races 8, 9 and 7";
    for (const option_row_t& row : rows) EXPECT_EQ(row.colour, kGrey);
}

TEST_F(RecordMenuTest, DecidingAnyRowClosesTheListBackToTheRecordMenu) {
    auto menu = Open<record_menu_t>(false);
    Decide(*menu, record_menu_t::kRaces);
    auto list = std::dynamic_pointer_cast<camp::itemlike_menu_t>(Newest());
    ASSERT_NE(list, nullptr);
    const any::CAny* grey = nullptr;
    widget::menu::menu_t::item_t* item = nullptr;
    // Returning false stops at the first record row. No valet is held, so it is a grey one: even
    // an unmet row closes the list.
    list->menu->for_each_row([&](const any::CAny* value, auto& row, auto*) {
        if (camp::row_of(value) == nullptr) return true;
        grey = value;
        item = &row;
        return false;
    });
    ASSERT_NE(grey, nullptr);
    list->decide(item, grey, inputter::state_t{}, false);
    Frame();
    EXPECT_EQ(list->menu, nullptr) << "the list closed";
    // The test's own reference keeps the closed list alive, so it goes before the newest menu is
    // asked for.
    list.reset();
    EXPECT_EQ(Newest(), menu);
    EXPECT_EQ(menu->closing, 0);
}

}  // namespace
}  // namespace camp_testing
