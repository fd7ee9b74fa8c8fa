// The facilities' shared operations and their reports.
#include "camp/facilities/facilitator.h"

#include "app/shell_sound.h"
#include "camp/actions/shortcuts_menu.h"
#include "camp/core/scenario_links.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/menus/command_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "script/script_variables.h"

namespace vessik::camp {
namespace {

// The scenario's system flags that allow loading and saving.
constexpr int kLoadAllowedFlag = 0;
constexpr int kSaveAllowedFlag = 1;

// Command codes listed here whose screens open elsewhere.
constexpr std::int32_t kBelongings = 33;
constexpr std::int32_t kOtherBelongings = 34;
constexpr std::int32_t kSkills = 36;
constexpr std::int32_t kDevils = 37;
constexpr std::int32_t kRefine = 42;
constexpr std::int32_t kSellWares = 43;
constexpr std::int32_t kBuyBelongings = 44;
constexpr std::int32_t kEntrust = 45;
constexpr std::int32_t kWithdraw = 46;
constexpr std::int32_t kReceive = 47;
constexpr std::int32_t kExchangeWares = 51;
constexpr std::int32_t kBuildUp = 52;
constexpr std::int32_t kYoukon = 54;
constexpr std::int32_t kRepositioning = 58;
constexpr std::int32_t kYouriki = 59;
// Taken from the command menu's own constant, so the two codes cannot drift apart.
constexpr std::int32_t kRecords = command_menu_t::kRecords;

}  // namespace

// Null means no viewer. shortcut_t derives straight from facilitator_t, so it keeps this default
// and the null money viewer below, while the command facilities override this one.
std::shared_ptr<status_viewer_t> facilitator_t::make_status_viewer(system_t&) {
    return nullptr;
}

std::shared_ptr<status_viewer_t> command_facilitator_t::make_status_viewer(system_t& system) {
    return pre_shared::make<status_viewer_t>(system);
}

std::shared_ptr<money_viewer_t> facilitator_t::make_money_viewer(system_t&) {
    return nullptr;
}

std::shared_ptr<money_viewer_t> static_money_facilitator_t::make_money_viewer(system_t& system) {
    return pre_shared::make<static_money_viewer_t>(system);
}

// The currency is read from money_kind at the time of the call: shop_t sets it to its shop kind in
// its constructor, and refinery_t leaves it at 0, money.
std::shared_ptr<money_viewer_t> dynamic_money_facilitator_t::make_money_viewer(system_t& system) {
    return pre_shared::make<dynamic_money_viewer_t>(system, money_kind, /*refresh_now=*/true);
}

std::shared_ptr<money_viewer_t> static_youkon_facilitator_t::make_money_viewer(system_t& system) {
    return pre_shared::make<static_youkon_viewer_t>(system);
}

std::shared_ptr<money_viewer_t> dynamic_youkon_facilitator_t::make_money_viewer(system_t& system) {
    return pre_shared::make<dynamic_youkon_viewer_t>(system, money_viewer_t::kMoney);
}

// Unlike the two defaults above this one makes a viewer, and camp_t inherits it too even though
// its shows_help_balloons() is false.
std::shared_ptr<balloon_viewer_t> facilitator_t::make_balloon_viewer(system_t& system) {
    return pre_shared::make<balloon_viewer_t>(system);
}

// The new menu is only tested for null and then dropped, so nothing here keeps it alive. A null
// result buzzes and leaves the facility without a first menu.
void command_facilitator_t::open_first_menu(system_t& system) {
    if (!pre_shared::make<command_menu_t>(system, path_t{}))
        app::shell_sound().play_system_sound("se003");
}

std::vector<command_facilitator_t::command_row_t> camp_t::list_commands(io_t& io) {
    using menu = command_menu_t;
    const std::uint32_t white = menu::kWhite;
    // Returns before the floor lists are touched, so between floors they keep whatever they held.
    if (!io.in_battle()) {
        return {{kBelongings, true, white},
                {menu::kConfiguration, true, white},
                {menu::kSave, scenario_links().system_flag(kSaveAllowedFlag), white},
                {menu::kLoad, scenario_links().system_flag(kLoadAllowedFlag), white},
                {menu::kClose, true, white}};
    }
    // The lists must be refilled before the rows are built, because the floor row below is enabled
    // by floor_lists(), which looks at these members. In the other order the row would reflect the
    // previous call.
    around_t around = io.around_player();
    floor.first = std::move(around.items);
    floor.second = std::move(around.objects);
    const bool devils = !io.battle_flag_a();
    // Save and leave share one row. The scenario's flag picks which of them appears, while
    // battle_flag_b() alone decides whether it is enabled.
    const std::int32_t save_or_leave =
        scenario_links().system_flag(kSaveAllowedFlag) ? menu::kSave : menu::kLeaveDungeon;
    return {{kBelongings, true, white},
            {menu::kFloorObjects, floor_lists() != nullptr, white},
            {kSkills, true, white},
            {kDevils, devils, white},
            {kRepositioning, devils, white},
            {menu::kConfiguration, true, white},
            {save_or_leave, io.battle_flag_b(), white},
            {menu::kClose, true, white}};
}

std::vector<command_facilitator_t::command_row_t> shop_t::list_commands(io_t&) {
    constexpr std::uint32_t yellow = command_menu_t::kYellow;
    constexpr std::uint32_t white = command_menu_t::kWhite;
    // Kind 0 yields four rows, kinds 1 and 2 yield three, and any other kind is left with just the
    // two common rows at the end.
    std::vector<command_row_t> rows;
    if (shop_kind == 0) {
        rows = {{kSellWares, true, yellow}, {kBuyBelongings, true, yellow}};
    } else if (shop_kind == 1 || shop_kind == 2) {
        rows = {{kExchangeWares, true, yellow}};
    }
    rows.push_back({kOtherBelongings, true, white});
    rows.push_back({command_menu_t::kClose, true, white});
    return rows;
}

std::vector<command_facilitator_t::command_row_t> refinery_t::list_commands(io_t&) {
    return {{kRefine, true, command_menu_t::kYellow},
            {kBuyBelongings, true, command_menu_t::kYellow},
            {kOtherBelongings, true, command_menu_t::kWhite},
            {command_menu_t::kClose, true, command_menu_t::kWhite}};
}

std::vector<command_facilitator_t::command_row_t> storage_t::list_commands(io_t&) {
    return {{kEntrust, true, command_menu_t::kYellow},
            {kWithdraw, true, command_menu_t::kYellow},
            {kOtherBelongings, true, command_menu_t::kWhite},
            {command_menu_t::kClose, true, command_menu_t::kWhite}};
}

std::vector<command_facilitator_t::command_row_t> delivery_t::list_commands(io_t&) {
    return {{kReceive, true, command_menu_t::kYellow},
            {kOtherBelongings, true, command_menu_t::kWhite},
            {command_menu_t::kClose, true, command_menu_t::kWhite}};
}

std::vector<command_facilitator_t::command_row_t> barn_t::list_commands(io_t&) {
    return {{kBuildUp, true, command_menu_t::kYellow},
            {kYoukon, true, command_menu_t::kYellow},
            {kYouriki, true, command_menu_t::kYellow},
            {kRecords, true, command_menu_t::kWhite},
            {command_menu_t::kClose, true, command_menu_t::kWhite}};
}

void shortcut_t::open_first_menu(system_t& system) {
    const auto made = pre_shared::make<itemlike_menu_t>(
        system, path_t{}, std::make_unique<shortcuts_menu_t::plugin_t>(system, initial_row));
    // Making the list can fail in two ways, with no object at all or with an object that has no
    // inner menu; both buzz. The null test must stay first, since the second test dereferences
    // made.
    if (!made || !made->menu) app::shell_sound().play_system_sound("se003");
}

// The report is written when the last owner lets go of the camp, so pending_request has to be set
// before then. A camp not opened by a script leaves "Result" untouched; one closed without a
// request writes kNone, 0.
camp_t::~camp_t() {
    if (opened_by_script) SetScriptVar("Result", pending_request);
}

// Null stands for nothing on the floor, so callers must test it. Otherwise the pointer leads into
// this camp: it is valid only while the camp lives, and the contents change with the next
// list_commands() in a battle or a reset.
command_facilitator_t::floor_lists_t* camp_t::floor_lists() {
    return floor.first.empty() && floor.second.empty() ? nullptr : &floor;
}

void camp_t::reset_floor_lists() {
    floor.first.clear();
    floor.second.clear();
}

// Each flag has its own bit, so a script can tell all four outcomes apart: both give 3, neither
// gives 0. No opened_by_script test is needed, as the constructor always passes true.
shop_t::~shop_t() {
    SetScriptVar("Result", (bought ? 2 : 0) + (sold ? 1 : 0));
}

// Writes 0 as well as 1, so a value left in "Result" by an earlier visit does not survive this
// one.
refinery_t::~refinery_t() {
    SetScriptVar("Result", used ? 1 : 0);
}

}  // namespace vessik::camp
