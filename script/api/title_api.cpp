// Script functions of the title screen: its data files and gallery flags, the
// title screen and its process, its items page by page, the gallery's part
// menus and calls, and the title modes and pages.
//
// The pass-throughs to the title's bodies in the scenario are bound from the
// body's signature (script/api/bound_function.h); the hand-written `_MeMenu`
// gathers its labels into a list.
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "scenario/player/scenario_host.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_gallery.h"
#include "scenario/title/title_item.h"
#include "scenario/title/title_menu.h"
#include "scenario/title/title_screen.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_api_binding::bind;
using script_binding::arg_t;

constexpr int kMeMenuLabels = 8;

void NextTitlePage() {
    StepTitlePage(1);
}

void BackTitlePage() {
    StepTitlePage(-1);
}

// Ends the silent re-run of a loaded or rewound position after its current
// step, as if it had met an interaction.
void InterruptSkip() {
    replay_state_t& replay = replay_state();
    if (replay.replaying) replay.interaction_reached = true;
}

// This program keeps no captured gallery visual.
void CaptureVisual(double) {}

// The three texts are accepted and not used.
void CallVisualOf(std::int32_t item, const char*, const char*, const char*) {
    CallVisual(item);
}

// Eight labels, nil and "" both none.
int l_MeMenu(lua_State* L) {
    script_binding::check_args(
        L, "_MeMenu",
        {arg_t::number, arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string,
         arg_t::string, arg_t::string, arg_t::string});
    std::vector<std::string> labels;
    for (int k = 0; k < kMeMenuLabels; ++k) labels.push_back(script_binding::text_arg(L, 2 + k));
    MeMenu(script_binding::int_arg(L, 1), labels);
    return 0;
}

// In the order of registration.
constexpr script_function_t kFunctions[] = {
    bind<"LoadTitleScranbleData", &LoadTitleScranbleData>(),
    bind<"LoadTitleNameData", &LoadTitleNameData>(),
    bind<"LoadTitleBalloonData", &LoadTitleBalloonData>(),
    bind<"LoadTitlePageData", &LoadTitlePageData>(),
    bind<"LoadTitleFlagData", &LoadTitleFlagData>(),
    bind<"InitTitle", &InitTitle>(),
    bind<"_ExecTitle", &ExecTitle>(),
    bind<"ExitTitle", &ExitTitle>(),
    bind<"CaptureTitle", &CaptureTitle>(),
    bind<"InitMouse", &InitMouse>(),
    bind<"ActiveMouse", &ActiveMouse>(),
    bind<"InterruptSkip", &InterruptSkip>(),
    bind<"BeginAddTitleItem", &BeginAddTitleItem>(),
    bind<"_AddTitleItem", &AddTitleItem>(),
    bind<"EndAddTitleItem", &EndAddTitleItem>(),
    bind<"CaptureVisual", &CaptureVisual>(),
    bind<"_CallVisual", &CallVisualOf>(),
    {"_MeMenu", l_MeMenu},
    bind<"_MeCall", &MeCall>(),
    bind<"GetSave99Flag", &GetSave99Flag>(),
    bind<"SetSave99Flag", &SetSave99Flag>(),
    bind<"CheckFlag", &CheckFlag>(),
    bind<"SetFullCompFlag", &SetFullCompFlag>(),
    bind<"CheckFullCompFlag", &CheckFullCompFlag>(),
    bind<"SetTitleMode", &SetTitleMode>(),
    bind<"GetTitleMode", &GetTitleMode>(),
    bind<"SetTitlePageMax", &SetTitlePageMax>(),
    bind<"SetTitlePage", &SetTitlePage>(),
    bind<"GetTitlePage", &GetTitlePage>(),
    bind<"NextTitlePage", &NextTitlePage>(),
    bind<"BackTitlePage", &BackTitlePage>(),
};

}  // namespace

std::span<const script_function_t> title_api_functions() {
    return kFunctions;
}

void open_title_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
