// The skill resolver's small records: follow-ups of a unit pair, hit
// records, the copies of target records and act views, and the entries of
// an item-drop list.
#include "battle/resolver/resolver_records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/tests/act_test_support.h"

namespace {

namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using vessik::stratum::point_t;

class ResolverRecordsTest : public battle_test::ActTest {};

TEST_F(ResolverRecordsTest, FollowUpsNameTheirUnitsWithValueAndKind) {
    const auto a = Unit();
    const auto b = Unit();
    // This second handle on the same unit leads to the call that takes a shared pointer. It also
    // adds an owner to a, which is why the use count is checked on b below.
    std::shared_ptr<unit::unit_t> shared_a = a;
    const struct {
        const char* name;
        std::unique_ptr<logic::follow_up_t> made;
        const unit::unit_t* first;
        const unit::unit_t* second;
        std::int32_t value, kind;
    } cases[] = {
        {"a pair", logic::make_follow_up(*a, *b), a.get(), b.get(), 0, 0},
        {"a pair with value and kind", logic::make_follow_up(*a, *b, 7, 3), a.get(), b.get(), 7, 3},
        {"one unit twice", logic::make_follow_up(*b, 5, 2), b.get(), b.get(), 5, 2},
        {"one shared unit twice", logic::make_follow_up(shared_a, -1, 9), a.get(), a.get(), -1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.made);
        // The records keep weak pointers, so each has to be locked to compare addresses. An
        // expired one would give null and fail against the expected unit.
        EXPECT_EQ(c.made->first.lock().get(), c.first);
        EXPECT_EQ(c.made->second.lock().get(), c.second);
        EXPECT_EQ(c.made->state, 0);
        EXPECT_EQ(c.made->value, c.value);
        EXPECT_EQ(c.made->kind, c.kind);
    }
    // b has a single owner although three of the records name it. An owning record would raise the
    // count and keep a unit alive after the floor had let it go.
    const std::weak_ptr<unit::unit_t> watched = cases[0].made->second;
    EXPECT_EQ(b.use_count(), 1) << "the records hold their units weakly";
    EXPECT_FALSE(watched.expired());
}

TEST_F(ResolverRecordsTest, TheShortHitRecordRepeatsItsSecondPointAndSharesItsReference) {
    const auto held = std::make_shared<int>(4);
    // 0x100000000 is 2 to the power of 32, one more than 32 bits can hold. Were the wide value
    // narrowed on its way into the record, it would come out as 0.
    const auto full =
        logic::make_hit_record(1, 2, {3, 4}, {5, 6}, {7, 8}, held, 9, 10, 0x100000000LL, 1);
    // The short form takes two points instead of three. Its point_c is filled from point_b, so
    // {15, 16} turns up twice below. The count of 3 is the local handle plus one for each record.
    const auto short_form = logic::make_hit_record(11, 12, {13, 14}, {15, 16}, held, 17, 18, -5, 0);
    EXPECT_EQ(held.use_count(), 3) << "each record raised the count";
    EXPECT_EQ(full->point_c, (point_t{7, 8}));
    EXPECT_EQ(full->wide, 0x100000000LL);
    EXPECT_EQ(full->flag, 1);
    EXPECT_EQ(short_form->value_a, 11);
    EXPECT_EQ(short_form->value_b, 12);
    EXPECT_EQ(short_form->point_a, (point_t{13, 14}));
    EXPECT_EQ(short_form->point_b, (point_t{15, 16}));
    EXPECT_EQ(short_form->point_c, (point_t{15, 16}));
    EXPECT_EQ(short_form->held, held);
    EXPECT_EQ(short_form->value_c, 17);
    EXPECT_EQ(short_form->value_d, 18);
    EXPECT_EQ(short_form->wide, -5);
}

TEST_F(ResolverRecordsTest, ACopiedTargetRecordOwnsCopiesOfItsParts) {
    const auto target = Unit();
    logic::target_record_t record(target);
    record.damage_taken = 12.5;
    // This is the one flag byte the test raises, and the copy must still answer is_marked() with
    // true.
    record.flags[3] = 1;
    record.conditions_changed = 1;
    record.attached = std::make_unique<logic::target_record_t::attached_t>();
    record.attached->values[4] = 40;
    record.extra_b = std::make_unique<logic::target_record_t::extra_t>();
    record.extra_b->values = {1, 2};
    record.spawn_records = std::make_unique<std::vector<info::unitinf_t>>(2);
    record.split_records = std::make_unique<logic::target_record_t::split_request_t>();
    record.split_records->ratio = 0.5;
    record.keep_a = std::make_shared<int>(1);
    record.messages.emplace_back("hit", 3);

    const auto copy = logic::clone_target_record(record);
    // The owned parts of the source are changed after the copy was made. A copy that shared them
    // would now show 0 for the value 40, an empty extra_b, no spawn records and a ratio of 0.0.
    record.attached->values[4] = 0;
    record.extra_b->values.clear();
    record.spawn_records->clear();
    record.split_records->ratio = 0.0;

    // The unit itself is not cloned: the plain pointer and the shared reference of the copy both
    // name the original target.
    EXPECT_EQ(copy->unit, target.get());
    EXPECT_EQ(copy->unit_ref, target);
    EXPECT_EQ(copy->keep_a, record.keep_a) << "kept references are shared";
    EXPECT_EQ(copy->damage_taken, 12.5);
    EXPECT_TRUE(copy->is_marked());
    EXPECT_EQ(copy->conditions_changed, 1);
    EXPECT_EQ(copy->base_stats, record.base_stats);
    ASSERT_EQ(copy->messages.size(), 1u);
    EXPECT_STREQ(copy->messages[0].c_str(), "hit");
    ASSERT_TRUE(copy->attached);
    EXPECT_EQ(copy->attached->values.at(4), 40);
    EXPECT_FALSE(copy->extra_a) << "an empty part stays empty";
    ASSERT_TRUE(copy->extra_b);
    EXPECT_EQ(copy->extra_b->values, (std::vector<std::int32_t>{1, 2}));
    ASSERT_TRUE(copy->spawn_records);
    EXPECT_EQ(copy->spawn_records->size(), 2u);
    ASSERT_TRUE(copy->split_records);
    EXPECT_EQ(copy->split_records->ratio, 0.5);
}

TEST_F(ResolverRecordsTest, CopiesOfARangeGoAfterTheEntriesAlreadyThere) {
    logic::target_record_list_t records;
    records.push_back(std::make_unique<logic::target_record_t>(Unit()));
    // The null entry checks that a gap is copied as a gap. Entry i of the source lands at the old
    // size plus i, here 1 + i, so the null must appear at out[2] and the damage of 3.0 at out[3].
    records.push_back(nullptr);
    records.push_back(std::make_unique<logic::target_record_t>(Unit()));
    records[2]->damage_taken = 3.0;
    logic::target_record_list_t out;
    out.push_back(std::make_unique<logic::target_record_t>(Unit()));
    // The entry already in the list is remembered by its unit, since appending may move the list's
    // storage but must not replace what it held.
    const unit::unit_t* already = out[0]->unit;

    logic::clone_target_records(records, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]->unit, already);
    EXPECT_EQ(out[1]->unit, records[0]->unit);
    // The copy names the same unit through a record of its own, so changing one record leaves the
    // other as it was.
    EXPECT_NE(out[1].get(), records[0].get());
    EXPECT_FALSE(out[2]);
    EXPECT_EQ(out[3]->damage_taken, 3.0);
}

TEST_F(ResolverRecordsTest, ACopiedViewKeepsItsPlacesAndVoicesApart) {
    // The unit stands at (3, 4), and the view's cell becomes {3, 4, 4, 5}: the right and bottom
    // edges lie one past the last cell, so a unit of one cell has a width and height of 1.
    act::pre_unit_t view(*Unit(kPlainKind, 0x0100, false, 3, 4));
    // The home is set away from the cell, so a copy that filled both rectangles from one source
    // would fail.
    view.home = {5, 6, 6, 7};
    view.voices = {12, 13};
    view.voice_state[1] = 2;
    const auto copy = logic::clone_pre_unit(view);
    // The source is emptied after cloning, so the two voices found in the copy must be stored in
    // the copy itself.
    view.voices.clear();
    EXPECT_EQ(copy->id, view.id);
    EXPECT_EQ(copy->flags, view.flags);
    EXPECT_EQ(copy->cell, (act::rect_t{3, 4, 4, 5}));
    EXPECT_EQ(copy->home, (act::rect_t{5, 6, 6, 7}));
    EXPECT_EQ(copy->voices, (std::vector<std::uint32_t>{12, 13}));
    EXPECT_EQ(copy->voice_state.at(1), 2u);
}

TEST_F(ResolverRecordsTest, ADropEntryIsBuiltAtTheEndAndSharesItsLine) {
    const auto object = Unit();
    const basic_string_t<char> line("broke", 5);
    // The list starts with one entry, so the new one has to be the second and the returned
    // reference must be to list.back(), not to the front.
    logic::drop_list_t list(1);
    point_t cell{2, 3};
    logic::drop_entry_t& made =
        logic::emplace_drop_entry(list, 0x21000061, object, std::move(cell), {4, 5}, 2, line);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(&made, &list.back());
    EXPECT_EQ(made.item_id, 0x21000061);
    EXPECT_EQ(made.object.lock(), object);
    EXPECT_EQ(object.use_count(), 1) << "the entry holds its object weakly";
    EXPECT_EQ(made.place_a, (point_t{2, 3}));
    EXPECT_EQ(made.place_b, (point_t{4, 5}));
    EXPECT_EQ(made.value, 2);
    // Both sides are character pointers, and EXPECT_EQ compares their addresses, not their
    // letters. Equal addresses mean that the entry shares the text's storage, where a deep copy
    // with the same letters would fail.
    EXPECT_EQ(made.line.c_str(), line.c_str()) << "one shared text";
}

}  // namespace
