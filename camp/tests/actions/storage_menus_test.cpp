// The storage's entrust and withdraw lists, the delivery counter's list
// with its take-all row, and the floor-exchange list in the camp.
#include "camp/actions/storage_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "camp/facilities/facilitator.h"
#include "camp/facilities/opening.h"
#include "camp/tests/actions/item_actions_fixture.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::delivery_menu_t;
using item_test::Unit;

constexpr std::int32_t kPotion = 0x02000001;  // stacks of up to 10
constexpr std::int32_t kHerb = 0x02000002;    // stacks of up to 10
constexpr std::int32_t kSword = 0x02000101;   // equipment

class StorageMenusTest : public ItemActionsTest {
protected:
    void SetUp() override {
        ItemActionsTest::SetUp();
        // Potions and herbs stack up to 10 and the sword does not stack. The merges and refusals
        // below all follow from these limits.
        WriteUnits(Unit(kPotion, 6, 10, 0x01).bytes() + Unit(kHerb, 6, 10, 0x01).bytes() +
                   Unit(kSword, 7, 0, 0x01).bytes());
        WriteTexts(R"({"0": {"45": "Entrust", "46": "Withdraw", "47": "Delivery",
                             "50": "Take all", "140": "%s %u/%u", "141": "%s %u/%u",
                             "175": "All fit?", "176": "All taken", "177": "Some fit?",
                             "178": "Some taken", "179": "Nothing to take",
                             "180": "No room"}})");
        Belongings().limit = 20;
    }
    static void Open(std::shared_ptr<camp::command_facilitator_t> facility, std::int32_t code) {
        ASSERT_TRUE(camp::open_camp(std::move(facility)));
        // The facility decides which commands exist, so the code must belong to the one passed in.
        // The check after it confirms that the command really opened a list.
        Decide(code);
        ASSERT_NE(dynamic_cast<camp::itemlike_menu_t*>(Newest().get()), nullptr) << code;
    }
};

TEST_F(StorageMenusTest, WithdrawMovesOneItemOrWithControlTheStackAsFarAsTheBelongingsTakeIt) {
    struct case_t {
        const char* name;
        bool control;
        std::int32_t stored_after, held_after;
    };
    for (const case_t& c :
         {case_t{"one item", false, 4, 9},
          case_t{"Control: the stack until the bag's stack is full", true, 3, 10}}) {
        SCOPED_TRACE(c.name);
        // With a limit of one entry already taken by potions, the withdrawn ones can only join
        // that stack. A single item turns 5 stored and 8 held into 4 and 9. With Control the stack
        // has room for 10 - 8 = 2, which leaves 3 and 10.
        Belongings().limit = 1;
        Belongings().items = {Item(kPotion, 8)};
        Storage().items = {Item(kPotion, 5)};
        Key(0xA3, c.control);
        Open(std::make_shared<camp::storage_t>(), camp::withdraw_menu_t::kCommand);
        DecideItem(0);
        ASSERT_EQ(Storage().items.size(), 1u);
        EXPECT_EQ(Storage().items[0].count_or_owner, c.stored_after);
        ASSERT_EQ(Belongings().items.size(), 1u);
        EXPECT_EQ(Belongings().items[0].count_or_owner, c.held_after);
        EXPECT_EQ(Rows().size(), 1u) << "the list rebuilt from the storage";
        CloseCamp();
    }
    // The key is let go before the test ends, so that it does not stay held for what runs next.
    Key(0xA3, false);
}

TEST_F(StorageMenusTest, EntrustSendsTheBelongingToTheStorageAndARefusedMoveChangesNothing) {
    // One entry fills the storage and it is a sword, so the herbs have neither a free entry nor a
    // stack to join.
    Storage().limit = 1;
    Storage().items = {Item(kSword)};
    Belongings().items = {Item(kHerb, 2), Item(kSword)};
    Open(std::make_shared<camp::storage_t>(), camp::entrust_menu_t::kCommand);
    DecideItem(0);
    EXPECT_EQ(Belongings().items.size(), 2u) << "the storage is full: refused";
    EXPECT_EQ(Belongings().items[0].count_or_owner, 2);
    // The limit is raised while the list is open, so the second decision has to check the room
    // afresh. The sword does not merge with the stored one and becomes a second entry.
    Storage().limit = 3;
    DecideItem(1);
    EXPECT_EQ(Belongings().items.size(), 1u);
    EXPECT_EQ(Storage().items.size(), 2u);
}

TEST_F(StorageMenusTest, TakeAllMovesWhatFitsIntoTheStorageAndSaysHowItWent) {
    struct case_t {
        const char* name;
        std::uint32_t storage_limit;
        std::vector<data::item_t> stored, delivered;
        bool enabled;
        std::string box;     // the question, or the notice of a grey row
        std::string result;  // the notice after yes
        std::size_t left;    // delivery entries after yes
    };
    // An entry moves only if it fits whole, by joining a stack or taking a free entry. In the
    // second case 5 + 3 = 8 potions share a stack and the sword takes a new entry. With a limit of
    // 2 the potions merge, the sword takes the last entry and the herb stays. In the last case 9 +
    // 3 = 12 exceeds 10, so nothing moves, although one potion would have fitted.
    const std::vector<case_t> cases = {
        {"an empty box: grey", 5, {}, {}, false, "Nothing to take", "", 0},
        {"all fit",
         5,
         {Item(kPotion, 5)},
         {Item(kPotion, 3), Item(kSword)},
         true,
         "All fit?",
         "All taken",
         0},
        {"room for one of two new entries",
         2,
         {Item(kPotion, 5)},
         {Item(kPotion, 3), Item(kSword), Item(kHerb, 1)},
         true,
         "Some fit?",
         "Some taken",
         1},
        {"at the limit, a stack with room for the whole entry",
         1,
         {Item(kPotion, 5)},
         {Item(kPotion, 3), Item(kHerb, 1)},
         true,
         "Some fit?",
         "Some taken",
         1},
        {"at the limit, no entry fits whole: grey",
         1,
         {Item(kPotion, 9)},
         {Item(kPotion, 3)},
         false,
         "No room",
         "",
         1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the questions and notices of the case before, as the checks below compare the
        // whole lists.
        boxes_ = {};
        Storage().limit = c.storage_limit;
        Storage().items = c.stored;
        Delivery().items = c.delivered;
        Open(std::make_shared<camp::delivery_t>(), delivery_menu_t::kCommand);
        // A grey row carries its code negated. It can still be decided, but then it only gives a
        // notice with the reason.
        const std::int64_t take_all =
            c.enabled ? delivery_menu_t::kTakeAll : -delivery_menu_t::kTakeAll;
        const std::vector<std::int64_t> codes = Codes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), take_all), codes.end());
        EXPECT_EQ(Rows().size(), c.delivered.size());
        Decide(take_all);
        if (!c.enabled) {
            EXPECT_EQ(boxes_.notices, std::vector<std::string>{c.box});
            EXPECT_TRUE(boxes_.questions.empty());
            EXPECT_EQ(Delivery().items.size(), c.delivered.size()) << "nothing moved";
        } else {
            // Has to hold before Answer is called, since there must be a question to say yes to.
            // The entries move only after that yes.
            ASSERT_EQ(boxes_.questions, std::vector<std::string>{c.box});
            boxes_.Answer(true);
            EXPECT_EQ(boxes_.notices, std::vector<std::string>{c.result});
            EXPECT_EQ(Delivery().items.size(), c.left);
            EXPECT_TRUE(Belongings().items.empty()) << "take-all fills the storage";
            EXPECT_EQ(Rows().size(), c.left) << "the list shows what stays";
            boxes_.Close();
        }
        CloseCamp();
    }
}

TEST_F(StorageMenusTest, ADeliveredItemDecidedAloneGoesToTheBelongings) {
    Delivery().items = {Item(kHerb, 2)};
    Open(std::make_shared<camp::delivery_t>(), delivery_menu_t::kCommand);
    // Deciding a single row takes one item of the stack, so 2 becomes 1 in the box, and it goes to
    // the belongings, whereas take-all fills the storage.
    DecideItem(0);
    ASSERT_EQ(Belongings().items.size(), 1u);
    EXPECT_EQ(Belongings().items[0].id, kHerb);
    EXPECT_TRUE(Storage().items.empty());
    EXPECT_EQ(Delivery().items[0].count_or_owner, 1);
}

TEST_F(StorageMenusTest, TheExchangeListIsAllGreyInTheCamp) {
    Belongings().items = {Item(kHerb, 2), Item(kSword)};
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    auto floor = std::make_shared<const data::item_t>(Item(kPotion, 1));
    ASSERT_TRUE(camp::make_itemlike_menu(
        *Newest(), std::make_unique<camp::swap_menu_t::plugin_t>(*Newest()->system, floor)));
    // The values also include rows that are not items, for which row_of gives null. The second
    // member of the payload is the enabled flag.
    for (const any::CAny* value : Values())
        if (const camp::row_payload_t* row = camp::row_of(value)) {
            EXPECT_FALSE(row->second);
        }
    // Without this count the loop above would also pass on a list with no item rows.
    EXPECT_EQ(Rows().size(), 2u);
}

}  // namespace
}  // namespace camp_testing
