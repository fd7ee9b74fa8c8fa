// A floor for the menus' item operations over a running battle: the
// player (character 10) at (3, 3) of a 7 x 5 room with a driver, items of
// the kinds the operations tell apart, the action and item skills of
// throws, passives the player can be given, and the texts the operations
// log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/system/lifecycle.h"
#include "battle/tests/driver/floor_handling_support.h"
#include "core/advance_info.h"
#include "core/input_info.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace battle_test {

// Items: a placeable herb (kind 6), a placeable sword (kind 7), a sword
// that locks itself when worn, a second plain sword, and a stone (kind 6)
// that cannot be placed; items of kind 10 showing the figures 0x21000060
// (with a skill of its own), 0x21000061 (without), 0x21000062, 0x21000063
// and another.
inline constexpr std::int32_t kThrowHerb = 0x21000100;
inline constexpr std::int32_t kPlainSword = 0x21000200;
inline constexpr std::int32_t kLockingSword = 0x21000201;
inline constexpr std::int32_t kOtherSword = 0x21000202;
inline constexpr std::int32_t kStone = 0x21000300;
inline constexpr std::int32_t kOwnSkillCharm = 0x21000400;
inline constexpr std::int32_t kCharmWithoutSkill = 0x21000401;
inline constexpr std::int32_t kFigure62Charm = 0x21000402;
inline constexpr std::int32_t kFigure63Charm = 0x21000403;
inline constexpr std::int32_t kOtherCharm = 0x21000404;
// Passives given through conditions of the same id.
inline constexpr std::int32_t kHardThrow = 0x24000A80;    // kind 128
inline constexpr std::int32_t kNoLock = 0x24000A6B;       // kind 107
inline constexpr std::int32_t kSwordSet = 0x24000A3A;     // kind 58: text 300 with the sword
inline constexpr std::int32_t kSealedHands = 0x24000A19;  // kind 25: actions sealed
// The trap under the player in the trap cases.
inline constexpr std::int32_t kStopTrap = 0x01000004;

class IoOpsTest : public FloorHandlingTest {
protected:
    void SetUp() override {
        FloorHandlingTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nequip_type 1\n"
            "record\nid 0x21000100\nkind 6\nsize 1\nflags68 0x80\n"
            "record\nid 0x21000200\nkind 7\nsize 1\nequip_type 1\nflags68 0x80\n"
            "record\nid 0x21000201\nkind 7\nsize 1\nequip_type 1\nflags68 0x84\n"
            "record\nid 0x21000202\nkind 7\nsize 1\nequip_type 1\nflags68 0x80\n"
            "record\nid 0x21000300\nkind 6\nsize 1\n"
            "record\nid 0x21000400\nkind 10\nsize 1\nmodel_id 0x21000060\n"
            "record\nid 0x21000401\nkind 10\nsize 1\nmodel_id 0x21000061\n"
            "record\nid 0x21000402\nkind 10\nsize 1\nmodel_id 0x21000062\n"
            "record\nid 0x21000403\nkind 10\nsize 1\nmodel_id 0x21000063\n"
            "record\nid 0x21000404\nkind 10\nsize 1\nmodel_id 0x21000099\n"
            "record\nid 0x01000004\nkind 3\nflags71 2\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x1000002B\nrecord\nid 0x10000020\nrecord\nid 0x10000029\n"
            "record\nid 0x1000002A\nrecord\nid 0x10000030\nrecord\nid 0x10000031\n"
            "record\nid 0x10000034\nrecord\nid 0x10000064\nrecord\nid 0x10000035\n"
            "record\nid 0x10000443\nrecord\nid 0x21000400\n");
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000A80\nrecord\nid 0x24000A6B\n"
            "record\nid 0x24000A3A\nrecord\nid 0x24000A19\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000A80\nkind 128\n"
            "record\nid 0x24000A6B\nkind 107\n"
            "record\nid 0x24000A3A\nkind 58\namount[0] 300\nparam[0] 0x21000200\n"
            "record\nid 0x24000A19\nkind 25\nparam[0] 2\n");
        Texts(R"({
          "1": {"553648384": "Herb", "553648640": "Sword", "553648641": "Cursed",
                "553648642": "Blade", "553648896": "Stone", "16777220": "Stop"},
          "2": {"8": "Dropped <item>", "9": "Got <item>", "110": "Here <trap>",
                "121": "Equipped <item>", "122": "Removed <item>",
                "126": "<unit> is bound", "130": "Gave <item> for <item2>",
                "300": "Set complete"}
        })");
        // The player's race, which worn equipment names as its owner.
        vessik::data::set_ivalue(0, 10);
    }

    // A fresh battle each call (a case table starts one per case).
    vessik::battle::system_t& Begin() {
        if (driver_) {
            driver_.reset();
            player_.reset();
            pushed_.clear();
            vessik::battle::_BTL_Release();
        }
        vessik::battle::system_t& system = Start();
        player_->clear_conditions();
        pushed_.clear();
        return system;
    }
    void Give(std::int32_t condition) {
        ASSERT_TRUE(player_->add_passive(info::conditioninf_by_id(condition), 99).exists);
    }

    // A belonging: a stack of `count`, or equipment worn by `owner`.
    static vessik::data::item_t Made(std::int32_t id, std::int32_t count_or_owner = 1) {
        vessik::data::item_t item;
        item.id = id;
        item.master = info::find_unitinf(id).bytes();
        item.flags = vessik::data::kItemIdentified;
        if (info::find_unitinf(id).kind() == 7) item.flags |= vessik::data::kItemEquipment;
        item.count_or_owner = count_or_owner;
        return item;
    }
    static std::vector<vessik::data::item_t>& Bag() {
        return vessik::data::sections().items.change().items;
    }
    std::shared_ptr<vessik::battle::unit::litem_t> Lay(vessik::battle::system_t& system,
                                                       const vessik::data::item_t& item, int x,
                                                       int y) {
        return vessik::battle::add_item(system, info::find_unitinf(item.id), {x, y},
                                        vessik::battle::kInitialItem, item, {})
            .object;
    }
    static std::vector<std::shared_ptr<vessik::battle::unit::litem_t>> FloorItems(
        vessik::battle::system_t& system) {
        std::vector<std::shared_ptr<vessik::battle::unit::litem_t>> items;
        for (const auto& [cell, object] : system.lowers)
            if (auto item = std::dynamic_pointer_cast<vessik::battle::unit::litem_t>(object))
                items.push_back(item);
        return items;
    }
    std::vector<std::string> Logged() const {
        std::vector<std::string> lines;
        for (const auto& p : pushed_)
            if (p.kind == vessik::Interface::command_kind_t::log) lines.push_back(p.text);
        return lines;
    }
    // How many logged lines hold every one of `parts` (the names inside
    // come with their colour marks).
    std::size_t LoggedWith(const std::vector<std::string>& parts) const {
        const auto lines = Logged();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
                return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                    return l.find(part) != std::string::npos;
                });
            }));
    }
    vessik::inputter::state_t State() {
        return vessik::inputter::state_t{&info_, &record_.cursor(), true, 1.0 / 60, &record_, {}};
    }

    vessik::advance_info_t info_;
    vessik::input_info::input_inf_t record_;
};

}  // namespace battle_test
