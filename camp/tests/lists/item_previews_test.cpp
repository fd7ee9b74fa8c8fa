// What an item row shows while it has the cursor: the cells its use reaches,
// the status panel's previews and the balloon entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/lists/packed_plugin.h"
#include "camp/tests/viewers/viewer_fixture.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "data/tests/fake_io.h"

namespace camp_testing {
namespace {

using namespace vessik;

// The ids appear again in decimal in the tables of SetUp, for instance 0x02000100 as 33554688, so
// both places must change together.
constexpr std::int32_t kHero = 5;
constexpr std::int32_t kSword = 0x02000100;      // kind 7
constexpr std::int32_t kMail = 0x02000200;       // kind 8
constexpr std::int32_t kHerb = 0x02000300;       // kind 11, used on cells
constexpr std::int32_t kStone = 0x02000400;      // kind 6, thrown
constexpr std::int32_t kWhetstone = 0x02000500;  // raises the worn weapon by 3
constexpr std::int32_t kPolish = 0x02000600;     // raises the worn armour by 2
// Colour expected with a raised piece; the other previews pass 0.
constexpr std::uint32_t kGain = 0xff6ab5ffu;

// An interface that records each previewed item the status panel asks
// about and answers the equip check as the test says.
class preview_io_t final : public data_testing::fake_io_t {
public:
    struct shown_t {
        std::int32_t id;
        std::int32_t modifier;
        bool flag;
        std::uint32_t colour;
        // Tells a preview of the stored piece from one of a modified copy: a raise has to be shown
        // on a copy, or merely moving the cursor would change the belongings.
        bool the_entry;  // the belongings entry itself, not a copy
        bool operator==(const shown_t&) const = default;
    };
    stat_result_t stats_for(std::int32_t, const item_t* preview, bool flag,
                            std::uint32_t colour) override {
        // Calls without a preview ask for the plain stats and are not recorded, so shown lists
        // previews alone, in the order they were asked for.
        if (preview != nullptr) {
            const auto& items = data::sections().items.get().items;
            // Compares addresses, not contents, as a copy can equal the entry. The empty test
            // comes first because front() and back() need an element.
            const bool entry =
                !items.empty() && preview >= &items.front() && preview <= &items.back();
            shown.push_back({preview->id, preview->modifier(), flag, colour, entry});
        }
        return {};
    }
    // Keeps the index so a test can check that the question was asked, or that it was not. The
    // expectation inside fails any test whose row asks without allowing locked pieces.
    bool can_equip(std::int32_t index, bool allow_locked) override {
        equip_asked.push_back(index);
        EXPECT_TRUE(allow_locked);
        return equippable;
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }
    // Empties the records only; equippable and the preview's display keep what the test set.
    void Clear() {
        shown.clear();
        equip_asked.clear();
        calls.clear();
    }

    std::vector<shown_t> shown;
    std::vector<std::int32_t> equip_asked;
    bool equippable = true;
};

// Lets a failed comparison print its records readably. The colour is written in hex, and std::dec
// follows because the hex setting would otherwise stay on the stream.
std::ostream& operator<<(std::ostream& out, const preview_io_t::shown_t& s) {
    return out << "{" << s.id << ", " << s.modifier << ", " << s.flag << ", " << std::hex
               << s.colour << std::dec << ", " << s.the_entry << "}";
}

// A row of a list that decides nothing; a raise other than 0 is what its
// own preview mode asks for.
class test_row_t final : public camp::packed_items_item_data_t {
public:
    test_row_t(camp::system_t& system, const data::item_t& item, data::item_group_t group,
               std::int32_t index, std::int32_t raise = 0)
        : packed_items_item_data_t(system, item, group, index), raise(raise) {}
    // A negative mode asks for a raise of that size: with raise 2, mode 3 becomes -2. With raise 0
    // the caller's mode is left as it was.
    void preview_mode(std::int32_t* mode) const override {
        if (raise != 0) *mode = -raise;
    }
    std::int32_t decide(camp::itemlike_menu_t&, widget::menu::menu_t::item_t&,
                        const inputter::state_t&, bool) const override {
        return camp::result::kNothing;
    }
    // Copies the whole row, raise included, so a clone asks for the same preview.
    std::unique_ptr<camp::itemlike_data_t> clone() const override {
        return std::make_unique<test_row_t>(*this);
    }
    std::int32_t raise;
};

class ItemPreviewsTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        battle_config().unload();  // the limit of a modifier is 99
        WriteTable("btUnit",
                   "record\nid 5\nkind 1\nequip_type 1\n"
                   "record\nid 33554688\nkind 7\nequip_type 1\nflags68 1\n"
                   "record\nid 33554944\nkind 8\nflags68 1\n"
                   "record\nid 33555200\nkind 11\nflags68 1\n"
                   "record\nid 33555456\nkind 6\nflags68 1\n"
                   "record\nid 33555712\nkind 11\nflags68 1\n"
                   "record\nid 33555968\nkind 11\nflags68 1\n");
        // For effect kind 14, param[0] is the kind of piece raised and param[1] the amount: the
        // whetstone raises kind 7 by 3, the polish kind 8 by 2.
        WriteTable("btSkill",
                   "record\nid 33555200\neffect_kind 2\n"
                   "record\nid 33555456\neffect_kind 2\n"
                   "record\nid 33555712\neffect_kind 14\nparam[0] 7\nparam[1] 3\n"
                   "record\nid 33555968\neffect_kind 14\nparam[0] 8\nparam[1] 2\n");
        data::set_ivalue(0, kHero);
        io_->battle = false;
        // Started only after the tables and the player's id are in place. The assertion stops the
        // setup here if the process does not start.
        ASSERT_EQ(camp::start_camp_process(io_, std::make_shared<test_facility_t>(true, false)), 1);
        // Drops whatever the start itself called, so the counts begin at zero.
        io_->Clear();
    }
    void TearDown() override {
        ViewerTest::TearDown();
        battle_config().unload();
    }

    // Looks the master up at once, so it works only after SetUp has written the tables. The
    // modifier goes into extra and the owner into the field that ordinary items use as their
    // count.
    static data::item_t Item(std::int32_t id, std::uint32_t flags, std::int32_t modifier = 0,
                             std::int32_t owner = 0) {
        data::item_t item;
        item.id = id;
        item.master = info::find_unitinf(id).bytes();
        item.flags = flags;
        item.extra = static_cast<std::uint32_t>(modifier);
        item.count_or_owner = owner;
        return item;
    }
    static data::item_t Equipment(std::int32_t id, std::int32_t modifier = 0,
                                  std::int32_t owner = 0) {
        // 0x01 marks equipment and 0x10 an identified item; the unidentified herb below carries
        // 0x08 instead.
        return Item(id, 0x01 | 0x10, modifier, owner);
    }
    // Returns a reference to the stored vector, so a row's preview can be matched with the entry
    // by address.
    static std::vector<data::item_t>& Belongings() { return data::sections().items.get().items; }

    // The focus list of the belongings row at `index` with stat mode `mode`.
    camp::focus_list_t Focus(std::int32_t index, std::int32_t mode) {
        camp::focus_list_t focus;
        // The row is a temporary that ends with this statement, while the focus list filled by it
        // is returned to the caller.
        test_row_t(*System(), Belongings()[static_cast<std::size_t>(index)],
                   data::item_group_t::items, index)
            .show_info(focus, mode);
        return focus;
    }

    std::shared_ptr<preview_io_t> io_ = std::make_shared<preview_io_t>();
};

TEST_F(ItemPreviewsTest, AnOrdinaryItemsUseShowsTheCellsItReaches) {
    struct Case {
        const char* name;
        data::item_t item;
        int targets, targets_for;
        std::size_t focus;  // entries kept while focused
    };
    // The sizes count the balloon entry plus one for the marked cells or, for the mail, its stats
    // preview. The unidentified herb keeps the balloon entry alone, so its use is not given away.
    for (const Case& c : {
             Case{"a herb: the cells of its use", Item(kHerb, 0x10), 1, 0, 2},
             Case{"a stone: the cells it is thrown to", Item(kStone, 0x10), 0, 1, 2},
             Case{"equipment has no use of its own", Equipment(kMail), 0, 0, 2},
             Case{"an unidentified herb: its balloon entry alone", Item(kHerb, 0x08), 0, 0, 1},
         }) {
        SCOPED_TRACE(c.name);
        Belongings() = {c.item};
        io_->Clear();
        // A non-null display stands for cells that were marked, which gives the focus list
        // something to hold.
        io_->preview.display = std::make_shared<int>(0);  // the cells marked
        const camp::focus_list_t focus = Focus(0, c.item.is_equipment() ? /*worn as it is=*/2 : 1);
        EXPECT_EQ(io_->Count("targets"), c.targets);
        EXPECT_EQ(io_->Count("targets_for"), c.targets_for);
        EXPECT_EQ(focus.size(), c.focus);
    }
}

TEST_F(ItemPreviewsTest, AnItemThatRaisesTheWornPiecePreviewsItWithinTheLimit) {
    using shown_t = preview_io_t::shown_t;
    struct Case {
        const char* name;
        data::item_t worn;
        std::int32_t used;
        std::vector<shown_t> shown;
    };
    // Each expected record is a copy with the flag set and the gain colour. 98 + 3 = 101 is cut to
    // 99, and -99 + 3 = -96 shows that the lower end does not block a raise. With no change, a
    // piece worn by unit 6 or one of the wrong kind, no preview is asked for at all.
    for (const Case& c : {
             Case{"the worn sword 5 + 3",
                  Equipment(kSword, 5, kHero),
                  kWhetstone,
                  {{kSword, 8, true, kGain, false}}},
             Case{"98 + 3 stops at 99",
                  Equipment(kSword, 98, kHero),
                  kWhetstone,
                  {{kSword, 99, true, kGain, false}}},
             Case{"at 99 nothing changes", Equipment(kSword, 99, kHero), kWhetstone, {}},
             Case{"-99 rises",
                  Equipment(kSword, -99, kHero),
                  kWhetstone,
                  {{kSword, -96, true, kGain, false}}},
             Case{"a sword another unit wears", Equipment(kSword, 5, 6), kWhetstone, {}},
             Case{"the polish wants armour", Equipment(kSword, 5, kHero), kPolish, {}},
             Case{"the polish on worn mail",
                  Equipment(kMail, 1, kHero),
                  kPolish,
                  {{kMail, 3, true, kGain, false}}},
         }) {
        SCOPED_TRACE(c.name);
        // The worn piece is entry 0 and the used item entry 1, so the row under the cursor differs
        // from the piece it previews.
        Belongings() = {c.worn, Item(c.used, 0x10)};
        io_->Clear();
        Focus(1, 1);
        EXPECT_EQ(io_->shown, c.shown);
    }
}

TEST_F(ItemPreviewsTest, AnEquipmentRowPreviewsWearingItOrTheWornPieceByItsOwner) {
    using shown_t = preview_io_t::shown_t;
    struct Case {
        const char* name;
        data::item_t item;
        std::int32_t mode;
        bool equippable;
        std::vector<std::int32_t> equip_asked;
        std::vector<shown_t> shown;
    };
    // Putting a piece on is shown with a copy and the flag set, after can_equip agreed for its
    // index. The entry itself with the flag clear needs no such question, so equip_asked stays
    // empty there.
    for (const Case& c : {
             Case{"mode 3, not worn: put on when it can be",
                  Equipment(kSword, 2),
                  3,
                  true,
                  {0},
                  {{kSword, 2, true, 0, false}}},
             Case{"mode 3, not worn and refused", Equipment(kSword, 2), 3, false, {0}, {}},
             Case{"mode 3, worn by the player: the entry as it is",
                  Equipment(kSword, 2, kHero),
                  3,
                  true,
                  {},
                  {{kSword, 2, false, 0, true}}},
             Case{"mode 3, worn by another: put on",
                  Equipment(kSword, 2, 6),
                  3,
                  true,
                  {0},
                  {{kSword, 2, true, 0, false}}},
             Case{"mode 2 keeps the entry",
                  Equipment(kMail),
                  2,
                  true,
                  {},
                  {{kMail, 0, false, 0, true}}},
             Case{"an ordinary item has no stats to preview", Item(kHerb, 0x10), 3, true, {}, {}},
         }) {
        SCOPED_TRACE(c.name);
        Belongings() = {c.item};
        io_->Clear();
        // Set for each case, because Clear leaves the answer of the case before.
        io_->equippable = c.equippable;
        Focus(0, c.mode);
        EXPECT_EQ(io_->equip_asked, c.equip_asked);
        EXPECT_EQ(io_->shown, c.shown);
    }

    // A row of another list asks the item's own equip rule for the player.
    Belongings().clear();
    io_->Clear();
    camp::focus_list_t focus;
    // can_equip takes an index into the belongings, which would mean nothing for a row of this
    // group. The piece is still shown as put on, with the flag set.
    test_row_t(*System(), Equipment(kMail, 1), data::item_group_t::strage, 0).show_info(focus, 3);
    EXPECT_TRUE(io_->equip_asked.empty());
    EXPECT_EQ(io_->shown, (std::vector<shown_t>{{kMail, 1, true, 0, false}}));
}

TEST_F(ItemPreviewsTest, ARowAskingARaisePreviewsTheRaisedPieceAndKeepsItShown) {
    using shown_t = preview_io_t::shown_t;
    Belongings() = {Equipment(kSword, 4, kHero)};
    camp::focus_list_t focus;
    // The row turns mode 3 into -2, so the sword is previewed at 4 + 2 = 6 and can_equip is not
    // asked.
    test_row_t(*System(), Belongings()[0], data::item_group_t::items, 0, 2).show_info(focus, 3);
    EXPECT_EQ(io_->shown, (std::vector<shown_t>{{kSword, 6, true, kGain, false}}))
        << "no plain preview after the raise, which would hide it";
    EXPECT_TRUE(io_->equip_asked.empty());
    EXPECT_EQ(focus.size(), 3u) << "the raise, its balloon entry with the change, the plain entry";

    // A piece at the limit is not raised: the row falls back to putting it on.
    Belongings() = {Equipment(kSword, 99, kHero)};
    io_->Clear();
    // Empties the list so that it no longer holds the entries of the first row.
    focus.clear();
    test_row_t(*System(), Belongings()[0], data::item_group_t::items, 0, 2).show_info(focus, 3);
    // Although the player wears this sword, the fallback asks can_equip and shows a copy with the
    // flag set, unlike a plain mode 3 row on a worn piece, which shows the entry itself unasked.
    EXPECT_EQ(io_->equip_asked, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(io_->shown, (std::vector<shown_t>{{kSword, 99, true, 0, false}}));
}

}  // namespace
}  // namespace camp_testing
