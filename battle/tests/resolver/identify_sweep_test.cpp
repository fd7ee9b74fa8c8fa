// The identification of items in bulk: which items the rule is asked
// about, what becomes identified, and the footers of the three forms for
// the identified floor items.
#include "battle/resolver/identify_sweep.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

// The btUnit record that each floor object is built from; the item lying in it has its own id,
// such as 501.
constexpr std::int32_t kItemObject = 500;
constexpr std::int32_t kHerb = 501;
constexpr std::int32_t kAlwaysKnown = 502;  // master byte 68 bit 0
constexpr std::int32_t kRefused = 503;      // the rule refuses it

// Puts the same mixed floor before each form of the sweep, so that one set of expected questions,
// reports and flags serves all three.
class IdentifySweepTest : public battle_test::LogicTest {
protected:
    // The base set-up runs first, then the tables and texts are replaced by ones that hold just
    // the items of this test.
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 500\nkind 6\n"
            "record\nid 501\nkind 6\n"
            "record\nid 502\nkind 6\nflags68 1\n"
            "record\nid 503\nkind 6\n");
        // Only 501 and 503 have a name, so the footer of the empty item (id 0) is expected to show
        // an empty label.
        Texts(R"({"1": {"501": "Herb", "503": "Stone"}})");
    }

    // Keeps shared ownership of what Fill puts in the system, so the flags can still be read
    // through it after the sweep.
    struct floor_t {
        std::vector<std::shared_ptr<battle::unit::litem_t>> items;
        std::shared_ptr<battle::unit::enemy_unit_t> enemy;
    };

    // Floor items, in floor-object order: an empty item marked unidentified, an unidentified
    // herb with another flag bit, an identified herb, a herb with both
    // state bits, an always-known item with neither bit, a herb with
    // neither bit and no master record, and a refused item; and an enemy
    // carrying an unidentified herb.
    floor_t Fill(battle::system_t& system) {
        // The master column says whether the item gets its master bytes. The sixth row has a valid
        // id but no bytes, which keeps it apart from the always-known item that also has neither
        // state bit.
        const struct {
            std::int32_t id;
            std::uint32_t flags;
            bool master;
        } rows[] = {{0, 0x08, false},      {kHerb, 0x08 | 0x40, true}, {kHerb, 0x10, true},
                    {kHerb, 0x18, true},   {kAlwaysKnown, 0, true},    {kHerb, 0, false},
                    {kRefused, 0x08, true}};
        floor_t floor;
        std::int32_t x = 1;
        for (const auto& row : rows) {
            data::item_t item;
            item.id = row.id;
            item.flags = row.flags;
            item.count_or_owner = 1;
            if (row.master) item.master = info::find_unitinf(row.id).bytes();
            // All objects share the record of kItemObject and differ by their serial id and cell:
            // x runs from 1 to 7 on row 2.
            const battle::unit::object_args_t args{
                &system,
                battle::unit::next_object_id(system.serial_counter),
                info::find_unitinf(kItemObject),
                nullptr,
                {x++, 2}};
            floor.items.push_back(std::make_shared<battle::unit::litem_t>(args, item));
            // The order of adding matters, since the test expects the rule to be asked in this
            // same order.
            system.lowers.add(floor.items.back());
        }
        // The enemy stands on a row of its own, and the herb it carries is never added to the
        // floor objects.
        floor.enemy = std::make_shared<battle::unit::enemy_unit_t>(
            Args(system, kEnemyKind, 4, 4, 0x0100), battle::unit::enemy_creation_t{}, system.ritem);
        system.units[floor.enemy->id()] = floor.enemy;
        data::item_t carried;
        carried.id = kHerb;
        carried.flags = 0x08;
        carried.count_or_owner = 1;
        carried.master = info::find_unitinf(kHerb).bytes();
        floor.enemy->carry(carried);
        return floor;
    }
};

// Each form, run on the same floor, reports the object ids of the
// identified floor items (for the footer forms, the footers' targets) and
// the labels they show.
TEST_F(IdentifySweepTest, EveryFormIdentifiesTheSameItems) {
    using reported_t = std::vector<std::pair<std::uint32_t, std::string>>;
    // Reduces a suborder list to its footers, in list order; suborders of other types are passed
    // over.
    const auto footers = [](const act::suborder_list_t& list) {
        reported_t out;
        for (const auto& sub : list) {
            const auto* footer = dynamic_cast<const act::footer_so*>(sub.get());
            if (footer != nullptr) out.emplace_back(footer->unit, footer->footer.name.c_str());
        }
        return out;
    };
    // Wraps the three entry points in one signature. The labels column is false for the callback,
    // which is handed an object and an item but no text, so its reports hold empty strings.
    const struct {
        const char* name;
        std::function<reported_t(battle::system_t&, const logic::identify_rule_i&)> run;
        bool labels;
    } forms[] = {
        {"callback",
         [](battle::system_t& system, const logic::identify_rule_i& rule) {
             struct noting_t final : logic::identified_floor_item_i {
                 void identified(const battle::unit::litem_t& object,
                                 const data::item_t& item) override {
                     // Compares addresses: the item handed over must be the floor object's own
                     // one, not a copy of it.
                     EXPECT_EQ(&item, &object.item);
                     out.emplace_back(object.id(), "");
                 }
                 reported_t out;
             } noting;
             logic::identify_matching_items(system, noting, rule);
             return noting.out;
         },
         false},
        {"action",
         [&](battle::system_t& system, const logic::identify_rule_i& rule) {
             // Only this form needs a user and an action around the sweep. The list of ids the
             // rule is asked about stays the same as for the other forms, so the extra unit must
             // add no question.
             const auto user = Npc(system, kEnemyKind, 0x0100, 6, 4);
             act::action_t action(&system, {}, 0, 0, act::user_t(*user, false, false), false);
             logic::identify_matching_items_so(system, action, rule);
             return footers(action.suborders);
         },
         true},
        {"list",
         [&](battle::system_t& system, const logic::identify_rule_i& rule) {
             act::suborder_list_t list;
             logic::identify_matching_items_into(system, list, rule);
             return footers(list);
         },
         true},
    };
    // The sweep changes the flags of the items, so each form gets a floor and items of its own.
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const floor_t floor = Fill(system);
        std::vector<std::int32_t> asked;
        // Notes each id it is asked about and refuses one.
        struct rule_t final : logic::identify_rule_i {
            explicit rule_t(std::vector<std::int32_t>& asked) : asked(asked) {}
            bool identifies(std::int32_t id) const override {
                asked.push_back(id);
                return id != kRefused;
            }
            std::vector<std::int32_t>& asked;
        } rule(asked);
        const reported_t reported = form.run(system, rule);
        // Of the seven floor items, three are never asked about: the herb with 0x10, the herb with
        // both bits and the always-known item. That leaves 0, 501, 501 and 503, and then the 501
        // the enemy carries.
        EXPECT_EQ(asked, (std::vector<std::int32_t>{0, kHerb, kHerb, kRefused, kHerb}))
            << "floor items in order, then the carried herb";
        const auto& items = floor.items;
        // Items 0, 1 and 5 are reported. The refused item 6 is missing, and so is the carried
        // herb, although the rule accepts it.
        EXPECT_EQ(reported, (reported_t{{items[0]->id(), ""},
                                        {items[1]->id(), form.labels ? "Herb" : ""},
                                        {items[5]->id(), form.labels ? "Herb" : ""}}));
        // Identifying clears 0x08, sets 0x10 and keeps the other bits: item 1 goes from 0x48 to
        // 0x50, and item 5 from 0 to 0x10. The empty item 0 is reported, yet its flags stay 0x08.
        const std::vector<std::uint32_t> flags_after = {0x08, 0x10 | 0x40, 0x10, 0x18,
                                                        0,    0x10,        0x08};
        for (std::size_t k = 0; k < items.size(); ++k)
            EXPECT_EQ(items[k]->item.flags, flags_after[k]) << "item " << k;
        // Takes the herb back from the enemy to read its flags; 0x10 alone means that 0x08 was
        // cleared here as well.
        const auto carried = floor.enemy->take_carried();
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(carried.front().flags, 0x10u) << "carried items are identified silently";
        // The lists are emptied through the reference before the battle is released; the next pass
        // gets a new reference from FloorAt.
        system.units.clear();
        system.lowers.clear();
        battle::_BTL_Release();
    }
}

}  // namespace
