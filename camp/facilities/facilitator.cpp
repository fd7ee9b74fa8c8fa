// The facilities' shared operations and their reports.
#include "camp/facilities/facilitator.h"

#include "audio_input/sound_by_name.h"
#include "camp/core/scenario_links.h"
#include "camp/menus/command_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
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
constexpr std::int32_t kRecords = command_menu_t::kRecords;

}  // namespace

// The status viewer is not built yet: every facility supplies none.
std::shared_ptr<const void> facilitator_t::make_status_viewer(system_t&) {
    return nullptr;
}

std::shared_ptr<money_viewer_t> facilitator_t::make_money_viewer(system_t&) {
    return nullptr;
}

std::shared_ptr<money_viewer_t> static_money_facilitator_t::make_money_viewer(system_t& system) {
    return pre_shared::make<static_money_viewer_t>(system);
}

std::shared_ptr<money_viewer_t> dynamic_money_facilitator_t::make_money_viewer(system_t& system) {
    return pre_shared::make<dynamic_money_viewer_t>(system, money_kind, /*refresh_now=*/true);
}

std::shared_ptr<money_viewer_t> static_youkon_facilitator_t::make_money_viewer(system_t& system) {
    return pre_shared::make<static_youkon_viewer_t>(system);
}

std::shared_ptr<balloon_viewer_t> facilitator_t::make_balloon_viewer(system_t& system) {
    return pre_shared::make<balloon_viewer_t>(system);
}

void command_facilitator_t::open_first_menu(system_t& system) {
    if (!pre_shared::make<command_menu_t>(system, path_t{})) PlaySoundByName("se003");
}

void camp_t::list_commands(io_t& io, const row_callback_t& row) {
    using menu = command_menu_t;
    const std::uint32_t white = menu::kWhite;
    if (!io.in_battle()) {
        row(kBelongings, true, white);
        row(menu::kConfiguration, true, white);
        row(menu::kSave, scenario_links().system_flag(kSaveAllowedFlag), white);
        row(menu::kLoad, scenario_links().system_flag(kLoadAllowedFlag), white);
        row(menu::kClose, true, white);
        return;
    }
    around_t around = io.around_player();
    floor.first = std::move(around.items);
    floor.second = std::move(around.objects);
    row(kBelongings, true, white);
    row(menu::kFloorObjects, floor_lists() != nullptr, white);
    row(kSkills, true, white);
    const bool devils = !io.battle_flag_a();
    row(kDevils, devils, white);
    row(kRepositioning, devils, white);
    row(menu::kConfiguration, true, white);
    if (scenario_links().system_flag(kSaveAllowedFlag))
        row(menu::kSave, io.battle_flag_b(), white);
    else
        row(menu::kLeaveDungeon, io.battle_flag_b(), white);
    row(menu::kClose, true, white);
}

void shop_t::list_commands(io_t&, const row_callback_t& row) {
    if (shop_kind == 0) {
        row(kSellWares, true, command_menu_t::kYellow);
        row(kBuyBelongings, true, command_menu_t::kYellow);
    } else if (shop_kind == 1 || shop_kind == 2) {
        row(kExchangeWares, true, command_menu_t::kYellow);
    }
    row(kOtherBelongings, true, command_menu_t::kWhite);
    row(command_menu_t::kClose, true, command_menu_t::kWhite);
}

void refinery_t::list_commands(io_t&, const row_callback_t& row) {
    row(kRefine, true, command_menu_t::kYellow);
    row(kBuyBelongings, true, command_menu_t::kYellow);
    row(kOtherBelongings, true, command_menu_t::kWhite);
    row(command_menu_t::kClose, true, command_menu_t::kWhite);
}

void storage_t::list_commands(io_t&, const row_callback_t& row) {
    row(kEntrust, true, command_menu_t::kYellow);
    row(kWithdraw, true, command_menu_t::kYellow);
    row(kOtherBelongings, true, command_menu_t::kWhite);
    row(command_menu_t::kClose, true, command_menu_t::kWhite);
}

void delivery_t::list_commands(io_t&, const row_callback_t& row) {
    row(kReceive, true, command_menu_t::kYellow);
    row(kOtherBelongings, true, command_menu_t::kWhite);
    row(command_menu_t::kClose, true, command_menu_t::kWhite);
}

void barn_t::list_commands(io_t&, const row_callback_t& row) {
    for (const std::int32_t code : {kBuildUp, kYoukon, kYouriki})
        row(code, true, command_menu_t::kYellow);
    row(kRecords, true, command_menu_t::kWhite);
    row(command_menu_t::kClose, true, command_menu_t::kWhite);
}

// The shortcut list is not built yet: the same as a menu that cannot be
// made.
void shortcut_t::open_first_menu(system_t&) {
    PlaySoundByName("se003");
}

camp_t::~camp_t() {
    if (opened_by_script) SetScriptVar("Result", pending_request);
}

command_facilitator_t::floor_lists_t* camp_t::floor_lists() {
    return floor.first.empty() && floor.second.empty() ? nullptr : &floor;
}

void camp_t::reset_floor_lists() {
    floor.first.clear();
    floor.second.clear();
}

shop_t::~shop_t() {
    SetScriptVar("Result", (bought ? 2 : 0) + (sold ? 1 : 0));
}

refinery_t::~refinery_t() {
    SetScriptVar("Result", used ? 1 : 0);
}

}  // namespace vessik::camp
