/*
 * Checks the texts that the help balloon composes for captions, items, commands and skills. The
 * fixture writes a small set of texts and item records and then opens the camp, whose system holds
 * the viewer. Each test builds an entry from an item's id, flags and modifier and compares its
 * text parts by row, column and wording. Texts and master records both feed a line, so a change to
 * either in the fixture shifts the expected strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/tests/viewers/viewer_fixture.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/items/item_labels.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::balloon_viewer_t;

// The texts and the item table use these ids in decimal: 33554688 is 0x02000100, and each further
// item adds 256.
constexpr std::int32_t kSword = 0x02000100;
constexpr std::int32_t kCharm = 0x02000200;
constexpr std::int32_t kHerb = 0x02000300;
constexpr std::int32_t kKeepsake = 0x02000400;   // no price shown
constexpr std::int32_t kExpansion = 0x02000500;  // sub-kind 7: described with its value
constexpr std::int32_t kTicket = 0x02000600;     // sub-kind 5: no description of its own

class BalloonEntriesTest : public ViewerTest {
protected:
    // In an item's text entry, index 0 is the name and 1 the plain description. For the sword, 4
    // and 5 are the descriptions chosen by an append or a mark; for the shelf and the ticket, 2
    // and 3 are the names for the second label. 268435457 and 318767105 are the skills 0x10000001
    // and 0x13000001.
    void SetUp() override {
        ViewerTest::SetUp();
        WriteTexts(R"json({"0": {"-5": ["neg", "neg help"], "85": ["Use", "Use it"],
                             "134": " (%s)", "135": " <%s>", "203": "%d(%d)%s%d",
                             "204": "%s%d[](%d%+d)%s%+d[]", "205": "Atk ", "208": " up",
                             "214": "* ", "215": ", ", "285": "S0", "90": "footer", "216": "Price"},
                      "1": {"33554688": ["Sword", "A blade", "", "", "Keen blade",
                                         "Marked blade"], "33554944": "Charm",
                            "33555200": ["Herb", "Heals"], "268435457": "Slash",
                            "318767105": "Gift",
                            "33555712": ["Shelf", "Sets bit %s", "shelf", "big shelf"],
                            "33555968": ["Ticket", "Once", "ticket", "one ticket"]},
                      "3": {"0": "Y0", "1": "Y1", "2": "Y2"}})json");
        // A sword that writes +3 to stat 0 (slot 0: present, flat, stat 0,
        // amount 3), a charm and a herb of kind 11.
        WriteTable("btUnit",
                   "record\nid 33554688\nkind 7\ngrow_id 8\nbase_stat[1] 3\nflags68 1\n"
                   "record\nid 33554944\nkind 7\nflags68 1\n"
                   "record\nid 33555200\nkind 11\nflags68 1\nprice_word 12\n"
                   "record\nid 33555456\nkind 11\nflags68 3\nprice_word 12\n"
                   "record\nid 33555712\nkind 11\nsubtype 7\nware_mask 4096\nflags68 1\n"
                   "record\nid 33555968\nkind 11\nsubtype 5\nware_mask 2\nflags68 1\n");
        // Comes last because Viewer() reads the system of an open camp; the records are then in
        // place before an entry is built.
        ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    }
    balloon_viewer_t& Viewer() { return *System()->balloon_viewer; }

    // Each text part as "row,x:text".
    static std::vector<std::string> Parts(const balloon_viewer_t::handle_t& handle) {
        // Parts of another type are skipped, so the sizes checked below count texts alone, and x
        // is cut to a whole number.
        std::vector<std::string> parts;
        for (const auto& part : handle.content->parts)
            if (auto* text = dynamic_cast<const balloon_viewer_t::text_part_t*>(part.get()))
                parts.push_back(std::to_string(text->row) + "," + std::to_string(int(text->x)) +
                                ":" + text->text.c_str());
        return parts;
    }
    static data::item_t Item(std::int32_t id, std::uint32_t flags, std::int32_t modifier = 0) {
        data::item_t item;
        item.id = id;
        // Points the item at its master record, so the item table must be written before this is
        // called.
        item.master = info::find_unitinf(id).bytes();
        item.flags = flags;
        // A negative modifier is kept as its unsigned bit pattern: -2 becomes 0xFFFFFFFE.
        item.extra = static_cast<std::uint32_t>(modifier);
        return item;
    }
};

TEST_F(BalloonEntriesTest, ACaptionShowsTheTextsOfItsCodeEvenANegativeOne) {
    // The name takes rows 1 to 4, which puts the help text in row 5.
    EXPECT_EQ(Parts(Viewer().make_caption(-5)),
              (std::vector<std::string>{"1,0:neg", "5,0:neg help"}));
}

TEST_F(BalloonEntriesTest, AnUnidentifiedItemShowsItsLabelAndTheFooterAlone) {
    // With 0x08 where the other tests set 0x10, the description, the price and the ability line
    // are all left out.
    const data::item_t sword = Item(kSword, 0x01 | 0x08);
    const auto entry = Viewer().make_item_entry(sword, 0, 90);
    const auto parts = Parts(entry);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].substr(0, 4), "1,0:");
    EXPECT_EQ(parts[0].find(" <"), std::string::npos) << "no second label";
    EXPECT_EQ(parts[1], "17,2:footer");
    // Footer code 0 adds no footer part, which leaves the label alone.
    EXPECT_EQ(Parts(Viewer().make_item_entry(sword, 0, 0)).size(), 1u);
}

TEST_F(BalloonEntriesTest, AWeaponShowsItsModifierAndAPreviewedChangeInBlue) {
    const data::item_t sword = Item(kSword, 0x01 | 0x10, -2);
    const auto plain = Parts(Viewer().make_item_entry(sword, 0, 0));
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[1], "5,2:A blade");
    EXPECT_EQ(plain[4].substr(0, 9), "13,2:Atk ");
    // ")-2" ends the attack figures with the item's modifier, and "S0+3" is the name of stat 0
    // (text 285) with the amount from base_stat[1].
    EXPECT_NE(plain[4].find(")-2S0+3 "), std::string::npos) << plain[4];

    // The second argument is the previewed change. It switches to the pattern of text 204, where
    // "[3f7fff]" starts the blue and "[]" ends it. The +1 is the change itself and not the sum -2
    // + 1.
    const auto raised = Parts(Viewer().make_item_entry(sword, 1, 0));
    ASSERT_EQ(raised.size(), 5u);
    EXPECT_NE(raised[4].find("[3f7fff]"), std::string::npos) << raised[4];
    EXPECT_NE(raised[4].find("[3f7fff]+1[]"), std::string::npos) << raised[4];
}

TEST_F(BalloonEntriesTest, ThePriceLineShowsWhatAShopPaysOrDashes) {
    // Price word 12: 120 in money, which a shop pays at the default rate.
    const auto herb = Parts(Viewer().make_item_entry(Item(kHerb, 0x10), 0, 0));
    // The label and description come first, so the price's caption and amount are parts 2 and 3.
    ASSERT_GE(herb.size(), 4u);
    EXPECT_EQ(herb[2], "17,81:[3f7f3f]Price");
    EXPECT_EQ(herb[3], "17,89:120");
    // Apart from its id, the keepsake's record differs from the herb's only in flags68 (3 instead
    // of 1). The dashes therefore come from that field and not from a missing price.
    const auto keepsake = Parts(Viewer().make_item_entry(Item(kKeepsake, 0x10), 0, 0));
    ASSERT_GE(keepsake.size(), 4u);
    EXPECT_EQ(keepsake[3], "17,89:----");
}

TEST_F(BalloonEntriesTest, AnEquipmentPiecesOwnDescriptionComesFromItsMarkOrFirstAppend) {
    data::item_t marked = Item(kSword, 0x01 | 0x10 | 0x200);
    // Both swords carry the same append, so the first check also shows that the mark 0x200 wins:
    // it picks text 5, while append 1 alone picks text 4.
    marked.append = {1, 0};
    EXPECT_EQ(Parts(Viewer().make_item_entry(marked, 0, 0))[1], "5,2:Marked blade");
    data::item_t keen = Item(kSword, 0x01 | 0x10);
    keen.append = {1, 0};
    EXPECT_EQ(Parts(Viewer().make_item_entry(keen, 0, 0))[1], "5,2:Keen blade");
}

TEST_F(BalloonEntriesTest, AnOrdinaryItemOfSubKindSevenIsDescribedWithItsValue) {
    // Its own description carries the master's value and makes the second
    // label the one for described items; another sub-kind has none and
    // falls back to the name entry's first alternative.
    const auto shelf = Parts(Viewer().make_item_entry(Item(kExpansion, 0x10), 0, 0));
    ASSERT_GE(shelf.size(), 2u);
    EXPECT_NE(shelf[0].find(" <{00}big shelf>"), std::string::npos) << shelf[0];
    // The "%s" of the description is filled from ware_mask, 4096.
    EXPECT_EQ(shelf[1], "5,2:Sets bit 4096");
    const auto ticket = Parts(Viewer().make_item_entry(Item(kTicket, 0x10), 0, 0));
    ASSERT_GE(ticket.size(), 2u);
    EXPECT_NE(ticket[0].find(" <{00}ticket>"), std::string::npos) << ticket[0];
    EXPECT_EQ(ticket[1], "5,2:Once");
    // The ticket has no description of its own, yet its value is still read from ware_mask; the
    // sword, being equipment, has none.
    EXPECT_EQ(data::use_value(Item(kTicket, 0x10)), 2);
    EXPECT_EQ(data::use_value(Item(kSword, 0x01 | 0x10)), data::kNoUseValue);
}

TEST_F(BalloonEntriesTest, EqualRaisesOfTheThreeYoukonTargetsReadAsOne) {
    // The three records differ only in param[0], which picks the names Y0, Y1 and Y2. As the
    // amounts are equal, the names are joined before a single " up", and 0.1 reads as +10%.
    WriteTable("btPassive",
               "record\nid 33554688\nkind 5\nparam[0] 0\nparam[1] 1\namount[1] 0.1\n"
               "record\nid 33554688\nkind 5\nparam[0] 1\nparam[1] 1\namount[1] 0.1\n"
               "record\nid 33554688\nkind 5\nparam[0] 2\nparam[1] 1\namount[1] 0.1\n");
    const auto parts = Parts(Viewer().make_item_entry(Item(kSword, 0x01 | 0x10), 0, 0));
    ASSERT_GE(parts.size(), 5u);
    EXPECT_NE(parts[4].find("S0+3 Y0Y1Y2 up+10% "), std::string::npos) << parts[4];
}

TEST_F(BalloonEntriesTest, ACommandEntryAddsNothingForAKindWithoutEffects) {
    // The herb is of kind 11, so the entry is just the caption of text 85.
    EXPECT_EQ(Parts(Viewer().make_command_entry(85, Item(kHerb, 0x10))),
              (std::vector<std::string>{"1,0:Use", "5,0:Use it"}));
}

TEST_F(BalloonEntriesTest, ShortcutNotesNameTheSlotsButNotForGiftSkills) {
    data::set_ivalue(0, 10);
    // A slot is shown as its index plus one, with ten written as 0: index 1 gives 2 and index 9
    // gives 0. Index 2 holds the gift skill, whose entry must still come out without a note.
    data::shortcut_section()[1] = {0x10000001, 0};
    data::shortcut_section()[9] = {0x10000001, 0};
    data::shortcut_section()[2] = {0x13000001, 0};
    EXPECT_EQ(Parts(Viewer().make_skill_entry(0x10000001, {0x10000001, 0}, {}))[0],
              "1,0:Slash (2, 0)");
    EXPECT_EQ(Parts(Viewer().make_skill_entry(0x13000001, {0x13000001, 0}, {}))[0], "1,0:Gift");
    // The slots still hold the skill; only variable 0 changed, from 10 to 11, and that alone
    // removes the note.
    data::set_ivalue(0, 11);
    EXPECT_EQ(Parts(Viewer().make_skill_entry(0x10000001, {0x10000001, 0}, {}))[0], "1,0:Slash")
        << "only the player who keeps the shortcuts has notes";
}

}  // namespace
}  // namespace camp_testing
