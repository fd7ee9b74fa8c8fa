// The camp's option menus under test: the growth fixture's barn (a test
// menu first, a help balloon, recorded boxes) or the camp opened inside a
// battle over a fake interface, readers of a menu's rows and a decide as
// the widget makes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/core/system.h"
#include "camp/facilities/opening.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/growth/growth_fixture.h"
#include "core/pre_shared.h"
#include "data/tests/fake_io.h"

namespace camp_testing {

// A row as shown: its integer payload (0: none), left text and colour.
struct option_row_t {
    std::int64_t payload;
    std::string text;
    std::uint32_t colour;
    bool operator==(const option_row_t&) const = default;
};

class OptionsTest : public GrowthTest {
protected:
    // Opens a menu of type T (with its extra arguments) from the barn's
    // first menu, or inside a battle from the camp's command menu.
    template <class T, class... Args>
    std::shared_ptr<T> Open(bool in_battle, Args... args) {
        vessik::camp::path_t path;
        if (in_battle) {
            EXPECT_FALSE(vessik::camp::make_shortcut_facility(battle_io, 1, 0).expired());
            path = vessik::camp::newest_camp_menu()->path;
        } else {
            path = OpenBarn().path;
        }
        first_path = path;
        return vessik::pre_shared::make<T>(*System(), path, args...);
    }
    // Another menu of type T from the same first menu, in the camp opened.
    template <class T, class... Args>
    std::shared_ptr<T> OpenMore(Args... args) {
        return vessik::pre_shared::make<T>(*System(), first_path, args...);
    }
    // Ends the camp, so that the next Open opens a new one.
    static void CloseCamp() {
        vessik::camp::drop_camp_body();
        vessik::camp::current_system().reset();
    }
    static std::vector<option_row_t> Rows(vessik::camp::menu_node_t& menu) {
        std::vector<option_row_t> rows;
        menu.menu->for_each_row([&](const any::CAny* value, auto& item, auto*) {
            const bool integer = value != nullptr && value->kind() == any::CAny::kInt64;
            rows.push_back({integer ? value->AsInt64() : 0, item.text, item.colours[0]});
            return true;
        });
        return rows;
    }
    static std::vector<std::int64_t> Payloads(vessik::camp::menu_node_t& menu) {
        std::vector<std::int64_t> payloads;
        for (const option_row_t& row : Rows(menu)) payloads.push_back(row.payload);
        return payloads;
    }
    static void Decide(vessik::camp::menu_node_t& menu, std::int64_t payload,
                       bool pointer = false) {
        const any::CAny value = any::CAny::Int64(payload);
        menu.decide(nullptr, &value, vessik::inputter::state_t{}, pointer);
    }
    static std::shared_ptr<vessik::camp::menu_node_t> Newest() {
        return vessik::camp::newest_camp_menu();
    }

    vessik::camp::path_t first_path;
    std::shared_ptr<data_testing::fake_io_t> battle_io =
        std::make_shared<data_testing::fake_io_t>();
};

}  // namespace camp_testing
