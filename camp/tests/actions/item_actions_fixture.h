// The camp's item actions under test: the camp (or a battle's camp over a
// fake interface) with items and texts of the test's own, and helpers that
// read and decide the rows of the newest menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/viewers/viewer_fixture.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"
#include "data/tests/data_test_support.h"
#include "data/tests/item_test_support.h"

namespace camp_testing {

class ItemActionsTest : public ViewerTest {
protected:
    // The skills an item's throw, placing and use on a target act by; their
    // previews carry the item's own use.
    static constexpr std::int32_t kThrowSkill = 0x10000020;
    static constexpr std::int32_t kPlaceSkill = 0x10000029;
    static constexpr std::int32_t kUseOnSkill = 0x1000002A;

    void WriteUnits(const std::string& records) {
        const std::string file = data_test::Fld1(76, records);
        AddFile("data\\btUnit.dat", std::vector<std::uint8_t>(file.begin(), file.end()));
        info::unload_master_tables();
    }
    void WriteSkills(const std::string& records) {
        const std::string file = data_test::Fld1(88, records);
        AddFile("data\\btSkill.dat", std::vector<std::uint8_t>(file.begin(), file.end()));
        info::unload_master_tables();
    }
    // "btSkill" with the item's own use `item` and the throw, place and
    // use-on skills, each a record of its id alone.
    void WriteActionSkills(std::int32_t item) {
        std::string skills;
        for (const std::int32_t id : {item, kThrowSkill, kPlaceSkill, kUseOnSkill})
            skills += data_test::Record(88).I32(0, id).bytes();
        WriteSkills(skills);
    }
    static vessik::data::item_list_value_t& Belongings() {
        return vessik::data::sections().items.get();
    }
    static vessik::data::item_list_value_t& Storage() {
        return vessik::data::sections().strage.get();
    }
    static vessik::data::item_list_value_t& Delivery() {
        return vessik::data::sections().delivery.get();
    }
    // An identified item of `id` (a stack of `count` unless equipment).
    static vessik::data::item_t Item(std::int32_t id, std::int32_t count = 1) {
        vessik::data::item_t item = vessik::data::item_t::make(info::find_unitinf(id).bytes(), 2);
        if (!item.is_equipment()) item.count_or_owner = count;
        return item;
    }
    static std::shared_ptr<vessik::camp::menu_node_t> Newest() {
        return vessik::camp::newest_camp_menu();
    }
    static void Decide(std::int64_t value) {
        const any::CAny payload = any::CAny::Int64(value);
        Newest()->decide(nullptr, &payload, vessik::inputter::state_t{}, false);
    }
    // The values of the newest menu's rows.
    static std::vector<const any::CAny*> Values() {
        std::vector<const any::CAny*> values;
        Newest()->menu->for_each_row([&](const any::CAny* value, auto&, auto*) {
            values.push_back(value);
            return true;
        });
        return values;
    }
    // The integer values of the newest menu's rows, in order.
    static std::vector<std::int64_t> Codes() {
        std::vector<std::int64_t> codes;
        for (const any::CAny* value : Values())
            if (value != nullptr && value->kind() == any::CAny::kInt64)
                codes.push_back(value->AsInt64());
        return codes;
    }
    // The item rows of the newest menu.
    static std::vector<const vessik::camp::itemlike_data_t*> Rows() {
        std::vector<const vessik::camp::itemlike_data_t*> rows;
        for (const any::CAny* value : Values())
            if (const vessik::camp::row_payload_t* row = vessik::camp::row_of(value))
                rows.push_back(row->first.get());
        return rows;
    }
    // The `n`-th item row's own decide, as if the row could be chosen.
    static std::int32_t RowDecide(std::size_t n) {
        std::size_t k = 0;
        auto menu = std::dynamic_pointer_cast<vessik::camp::itemlike_menu_t>(Newest());
        std::int32_t result = -2;
        menu->menu->for_each_row([&](const any::CAny* v, auto& item, auto*) {
            const vessik::camp::row_payload_t* row = vessik::camp::row_of(v);
            if (row == nullptr || k++ != n) return true;
            result = row->first->decide(*menu, item, vessik::inputter::state_t{}, false);
            return false;
        });
        return result;
    }
    // Decides the newest menu's `n`-th item row as the widget would.
    static void DecideItem(std::size_t n) {
        std::size_t k = 0;
        auto menu = Newest();
        vessik::widget::menu::menu_t::item_t* chosen = nullptr;
        const any::CAny* value = nullptr;
        menu->menu->for_each_row([&](const any::CAny* v, auto& item, auto*) {
            if (vessik::camp::row_of(v) == nullptr) return true;
            if (k++ == n) {
                chosen = &item;
                value = v;
                return false;
            }
            return true;
        });
        ASSERT_NE(value, nullptr) << "no item row " << n;
        menu->decide(chosen, value, vessik::inputter::state_t{}, false);
    }
    // Closes the newest menu alone, as its cancel does.
    void CloseNewest() {
        Newest()->cancel(vessik::inputter::state_t{}, false);
        Frame();
    }
    // Closes every camp menu; the camp ends with the last.
    void CloseCamp() {
        for (int guard = 0; guard < 10 && Newest(); ++guard) {
            Newest()->close();
            Frame();
        }
        ASSERT_EQ(Newest(), nullptr);
    }
    static std::string Text(std::int32_t id) {
        return vessik::data::text_table().get(0, id).c_str();
    }
};

}  // namespace camp_testing
