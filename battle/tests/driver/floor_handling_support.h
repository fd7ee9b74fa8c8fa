// A small floor for the driver's handling of floor objects: a 7 x 5 room,
// the player (character 10) at (3, 3) with a driver, floor-object records of
// every effect the driver handles, and the texts they show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/driver/battle_main.h"
#include "battle/driver/floor_interaction.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/floor_items.h"
#include "battle/units/floor_objects.h"
#include "battle/units/player_unit.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace battle_test {

// Items.
inline constexpr std::int32_t kHerb = 0x21000100;
inline constexpr std::int32_t kSword = 0x21000200;
// Floor objects: record kind, effect kind (subtype) and flag byte 71.
inline constexpr std::int32_t kPit = 0x01000001;         // kind 4, removed after
inline constexpr std::int32_t kRevealed = 0x01000002;    // kind 4, revealed after
inline constexpr std::int32_t kZone = 0x01000003;        // kind 5, removed after
inline constexpr std::int32_t kStop = 0x01000004;        // kind 3, removed after
inline constexpr std::int32_t kExit = 0x01000005;        // kind 3, exit
inline constexpr std::int32_t kFall = 0x01000006;        // kind 3, fall-through with a skill
// The flag byte 0x0A is 8 + 2. Its record differs from kStop's only in the id and the 8, so that
// bit is what sets the two apart.
inline constexpr std::int32_t kIgnored = 0x01000007;     // kind 3, ignored by walkers
inline constexpr std::int32_t kUnhandled5 = 0x01000008;  // effect 5, removed after
inline constexpr std::int32_t kUnhandled7 = 0x01000009;  // effect 7, removed after
inline constexpr std::int32_t kShowOnly = 0x0100000A;    // effect 6, removed after
// The only floor object here whose id also has a btSkill record; SetUp() writes both, and the two
// ids must stay equal.
inline constexpr std::int32_t kSkillTrap = 0x0100000B;   // kind 3, its own skill, removed after

// Shared fixture: SetUp() writes the records and texts, then a test calls Start() and places
// objects with Trap() or Item(). Until Start() has run, player_ and driver_ are null. The checks
// read what the handling leaves behind: the floor's objects, the bag, the logged lines and the
// pushed commands.
class FloorHandlingTest : public FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        // Each record spells out the id of a constant above as text, so changing a constant means
        // changing its record too. Id 10 is the player that Start() adds.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\n"
            "record\nid 0x21000100\nkind 6\nsize 1\nquantity 9\n"
            "record\nid 0x21000200\nkind 7\nsize 1\n"
            "record\nid 0x01000001\nkind 4\nflags71 2\n"
            "record\nid 0x01000002\nkind 4\nflags71 1\n"
            "record\nid 0x01000003\nkind 5\nflags71 2\n"
            "record\nid 0x01000004\nkind 3\nflags71 2\n"
            "record\nid 0x01000005\nkind 3\nsubtype 2\n"
            "record\nid 0x01000006\nkind 3\nsubtype 4\n"
            "record\nid 0x01000007\nkind 3\nflags71 0x0A\n"
            "record\nid 0x01000008\nkind 3\nsubtype 5\nflags71 2\n"
            "record\nid 0x01000009\nkind 3\nsubtype 7\nflags71 2\n"
            "record\nid 0x0100000A\nkind 3\nsubtype 6\nflags71 2\n"
            "record\nid 0x0100000B\nkind 3\nsubtype 1\nflags71 2\n");
        WriteRecords("table btSkill\nrecord\nid 0x0100000B\n");
        // Keys are decimal, so a name is found by converting its id: 553648384 is 0x21000100
        // (kHerb) and 16777221 is 0x01000005 (kExit). Names stop at kFall; a test that expects the
        // name of a later floor object needs a new entry in group 1.
        Texts(R"({
          "0": {"1": "Fallback", "20": "Leave?", "21": "Onward", "24": "Deeper?",
                "25": "Deep body", "28": "Fall into %s? 100%% %d", "29": "Fall body"},
          "1": {"553648384": "Herb", "553648640": "Sword", "16777217": "Pit",
                "16777218": "Mark", "16777219": "Zone", "16777220": "Stop",
                "16777221": "Stairs", "16777222": "Hole"},
          "2": {"9": ["Got <item>", "Now own <item>", "Bag: <item>"],
                "109": "Item <item>", "110": "Here <trap>", "111": "Trap <trap>",
                "114": "Saved by <item>", "115": "Avoided", "123": "Passed <trap>",
                "134": "An exit", "166": "A deep exit", "242": "Frozen <trap>"}
        })");
        // The bag belongs to the save sections, not to the fixture, so it is emptied here to make
        // BagCount() start at 0 in each test.
        auto& bag = vessik::data::sections().items.change();
        bag.items.clear();
        bag.limit = 10;
    }
    void TearDown() override {
        // Driver and player go in the reverse order of Start(), before the base fixture is torn
        // down. A test may already have reset driver_; resetting it again does nothing.
        driver_.reset();
        player_.reset();
        FloorContentsTest::TearDown();
    }

    vessik::battle::system_t& Start() {
        vessik::battle::system_t& system = Floor(kRoom);
        player_ = AddPlayer(system, 10, 3, 3);
        driver_ = vessik::battle::make_battle_main(system);
        return system;
    }
    // `no` is the object's own number. For an exit it comes back as the result's value: a kFall
    // made with 0x123 leaves 0x123 in the result section. The cast gives null when the record does
    // not produce an ltrap_t, so use only floor-object ids here.
    std::shared_ptr<vessik::battle::unit::ltrap_t> Trap(vessik::battle::system_t& system,
                                                        std::int32_t id, int x, int y,
                                                        std::int32_t no = 0) {
        return std::dynamic_pointer_cast<vessik::battle::unit::ltrap_t>(
            vessik::battle::add_lower_object(system, info::find_unitinf(id), {x, y}, no, 0, nullptr,
                                             false));
    }
    // An identified herb (a stack of one), or the sword worn by `owner` (0:
    // nobody).
    std::shared_ptr<vessik::battle::unit::litem_t> Item(vessik::battle::system_t& system,
                                                        std::int32_t id, int x, int y,
                                                        std::int32_t owner = 0) {
        vessik::data::item_t item;
        item.id = id;
        item.master = info::find_unitinf(id).bytes();
        item.flags = vessik::data::kItemIdentified;
        // count_or_owner has two meanings, and the equipment flag must agree with the one stored:
        // a wearer's id for the sword, a stack size otherwise. `owner` is ignored for every id but
        // kSword.
        if (id == kSword) {
            item.flags |= vessik::data::kItemEquipment;
            item.count_or_owner = owner;
        } else {
            item.count_or_owner = 1;
        }
        return vessik::battle::add_item(system, info::find_unitinf(id), {x, y},
                                        vessik::battle::kInitialItem, item, {})
            .object;
    }
    // Compares with the object's own id(), so pass trap->id() and not a record id such as kPit.
    static bool OnFloor(vessik::battle::system_t& system, std::uint32_t id) {
        for (const auto& [cell, object] : system.lowers)
            if (object->id() == id) return true;
        return false;
    }
    // Counts entries, not pieces: a stack takes one entry whatever its size.
    static std::size_t BagCount() { return vessik::data::sections().items.get().items.size(); }
    static std::vector<std::string> Lines(const vessik::battle::step_context_t& context) {
        std::vector<std::string> lines;
        // The characters are copied, in logging order, so the result stays valid after the context
        // is gone.
        for (const auto& line : context.lines())
            lines.emplace_back(line.text->begin(), line.text->end());
        return lines;
    }
    std::size_t Sounds(const std::string& name, const std::string& container) const {
        std::size_t count = 0;
        // Each match adds true as 1. Name and container must both agree, so the same sound name
        // from another container is not counted.
        for (const auto& p : pushed_)
            count += p.kind == vessik::Interface::command_kind_t::sound && p.text == name &&
                     p.container == container;
        return count;
    }

    // Cells count from 0 with the wall ring included, so the open floor is x 1 to 7 and y 1 to 5,
    // and (3, 3) lies in its middle row.
    inline static const std::vector<std::string> kRoom = {
        "#########", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#########",
    };
    std::shared_ptr<vessik::battle::unit::player_unit_t> player_;
    // A strong reference. A test that expects the driver to remove itself must reset this first
    // and watch through a weak_ptr, or the driver would stay alive.
    std::shared_ptr<vessik::battle::main_t> driver_;
};

}  // namespace battle_test
