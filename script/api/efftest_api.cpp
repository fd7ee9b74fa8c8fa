// Script functions of the effect test: create, fill, start, capture and
// release the walk-around scene "EffTest", and start any effect by number
// in it (`_EFFTEST_StartEffect`), relative to the player.
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "core/process.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"
#include "field/effect_test_scene.h"
#include "platform/gpu/math.h"
#include "scenario/layers/scenario_layers.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"
#include "vlib/path_table.h"

namespace {

using ombrel::CEffTest;
using ombrel::CEffTestProc;
using ombrel::EffTestProcess;
using script_binding::arg_t;

// Empties the holder through the reference before the process itself goes, so whoever asks
// EffTestProcess() during the release already finds null. An empty holder is accepted and nothing
// happens, so the release may be repeated.
void ReleaseProcess(CEffTestProc*& holder) {
    CEffTestProc* process = holder;
    holder = nullptr;
    // The leading :: reaches the global function of the same name. Without it the call would find
    // this helper again and recurse without end on the local pointer.
    if (process != nullptr) ::ReleaseProcess(process);
}

// A nil argument is no name.
const char* OptionalText(lua_State* L, int index) {
    // The text belongs to Lua and lasts only while the value stays on the stack, so a caller that
    // keeps it needs a copy.
    return lua_isnil(L, index) ? nullptr : lua_tostring(L, index);
}

int l_SetEnable(lua_State* L) {
    script_binding::check_args(L, "EFFTEST_SetEnable", {arg_t::boolean});
    const bool enable = script_binding::boolean_arg(L, 1);
    // Without a process the call does nothing and raises no error.
    if (CEffTestProc* process = EffTestProcess()) {
        process->active = enable;
        process->visible = enable;
    }
    return 0;
}

int l_Release(lua_State* L) {
    script_binding::check_args(L, "EFFTEST_Release", {});
    // EffTestProcess() yields a reference to the holder, so the helper clears the shared pointer
    // and not a copy of it.
    ReleaseProcess(EffTestProcess());
    return 0;
}

// Replaces a running test with a new one. The script gets true only if the new process has a scene
// and that scene's Create succeeds. Only a missing scene releases the process here; a false from
// Create leaves it in the holder.
int l_Create(lua_State* L) {
    script_binding::check_args(L, "EFFTEST_Create", {arg_t::string, arg_t::string});
    const std::string map = OptionalText(L, 1) != nullptr ? OptionalText(L, 1) : "";
    // The pointer is kept beside the copied text to tell nil from an empty name: nil reaches the
    // scene as a null pointer, "" as an empty string. For the map both become "".
    const char* player_arg = OptionalText(L, 2);
    const std::string player = player_arg != nullptr ? player_arg : "";
    bool result = false;
    {
        CEffTestProc*& holder = EffTestProcess();
        // The old process has to go first: the next line overwrites the holder, and the pointer to
        // it would be lost.
        ReleaseProcess(holder);
        holder = new CEffTestProc("EffTest", &holder);
        // The script keeps running on top until the scene begins.
        if (const std::size_t at = FindProcess("Script"); at != 0) MoveProcessToTop(at - 1);
        if (!holder->scene) {
            ReleaseProcess(holder);
        } else {
            result = holder->scene->Create(map.c_str(),
                                           player_arg != nullptr ? player.c_str() : nullptr);
        }
    }
    return script_binding::push_boolean(L, result);
}

int l_AddObject(lua_State* L) {
    script_binding::check_args(
        L, "_EFFTEST_AddObject",
        {arg_t::string, arg_t::number, arg_t::number, arg_t::number, arg_t::number, arg_t::number,
         arg_t::number, arg_t::number, arg_t::number, arg_t::number});
    // Script arguments 2 to 10 land in v[0] to v[8]: position in 0 to 2, scale in 3 to 5, angles
    // in 6 to 8.
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = script_binding::float_arg(L, 2 + i);
    bool added = false;
    {
        const std::string name = script_binding::text_arg(L, 1);
        CEffTest* scene = ombrel::EffTestScene();
        // The lock keeps the field alive while the model is added. A missing scene or an expired
        // field gives false to the script.
        const ombrel::ObjectPtr field = scene != nullptr ? scene->field.lock() : nullptr;
        if (field) {
            // Matrix products do not commute, so the order scale, rotation, translation has to
            // stay. The rotation takes yaw first: argument 9 (v[7]) is the yaw, argument 8 (v[6])
            // the pitch and argument 10 (v[8]) the roll.
            const gpu::Matrix placement = gpu::MatrixMultiply(
                gpu::MatrixMultiply(gpu::MatrixScaling(v[3], v[4], v[5]),
                                    gpu::MatrixRotationYawPitchRoll(v[7], v[6], v[8])),
                gpu::MatrixTranslation(v[0], v[1], v[2]));
            // AddModel hands back a weak reference; one that is already expired means no model was
            // added. The cast is unchecked and relies on the scene's field being a CFieldObj.
            added = !static_cast<ombrel::CFieldObj*>(field.get())
                         ->AddModel(name.c_str(), &placement)
                         .expired();
        }
    }
    return script_binding::push_boolean(L, added);
}

int l_Capture(lua_State* L) {
    script_binding::check_args(L, "EFFTEST_Capture", {});
    if (CEffTestProc* process = EffTestProcess()) {
        // Update and draw come before the capture, so that the layer is captured with the scene's
        // present state drawn into it.
        process->Update(0.0);
        process->Draw();
        CaptureLayer("EffTest", nullptr, 0, 1.0);
    }
    return 0;
}

int l_Begin(lua_State* L) {
    script_binding::check_args(L, "EFFTEST_Begin", {});
    CEffTestProc* process = EffTestProcess();
    // EFFTEST_Create has to come first; without its process and scene the script gets false and no
    // flag changes.
    if (process == nullptr || !process->scene) return script_binding::push_boolean(L, false);
    process->scene->Begin();
    process->active = true;
    process->visible = true;
    // MoveProcessToTop takes an index into this list counted from zero, while FindProcess, used in
    // l_Create, counts from one and keeps 0 for "none".
    const auto& list = ProcessList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == process) {
            MoveProcessToTop(i);
            // The move can change the order of the list being walked, so the loop ends at once.
            break;
        }
    }
    return script_binding::push_boolean(L, true);
}

// Whether the effect reads the request's value as an int32 (a picture or a
// pop-up number) rather than as a float's bits.
bool IntegerValue(std::int32_t id) {
    constexpr std::int32_t kNumberedCutIn = 559;
    // Both ends of the range count: 702 and 708 give true, 701 and 709 give false.
    return id == kNumberedCutIn || (id >= 702 && id <= 708);
}

// (number, dx, dy, dz, scale, follow [, qx, qy, qz, yaw, variant, value,
// height]): points relative to the player; each trailing argument may be
// left out (read as 0). False without a scene.
int l_StartEffect(lua_State* L) {
    script_binding::check_args(
        L, "_EFFTEST_StartEffect",
        {arg_t::number, arg_t::number, arg_t::number, arg_t::number, arg_t::number, arg_t::boolean,
         arg_t::optional_number, arg_t::optional_number, arg_t::optional_number,
         arg_t::optional_number, arg_t::optional_number, arg_t::optional_number,
         arg_t::optional_number});
    const int count = lua_gettop(L);
    CEffTest* scene = ombrel::EffTestScene();
    if (scene == nullptr) return script_binding::push_boolean(L, false);
    // Guards the optional arguments: an index past the last one passed reads as 0 and never
    // touches the Lua stack.
    const auto number = [&](int index) {
        return index <= count ? script_binding::float_arg(L, index) : 0.0f;
    };
    const ombrel::ObjectPtr player = scene->player.lock();
    // Stays at zero when the player is gone, so the offsets then act as plain scene coordinates.
    std::array<float, 3> at{};
    if (player) {
        const float* p = player->GetPosition();
        at = {p[0], p[1], p[2]};
    }
    EffectRequest request;
    request.id = script_binding::int_arg(L, 1);
    // With the player at (10, 0, 5), offsets of 1, 2, 0 give the point (11, 2, 5).
    request.position = {at[0] + number(2), at[1] + number(3), at[2] + number(4)};
    request.scale = number(5);
    const bool follow = script_binding::boolean_arg(L, 6);
    // With six arguments the request keeps its own defaults for these fields. A seventh sets them
    // all, with 0 for what is left out: qx = 2 alone, with the player at (10, 0, 5), gives the
    // second point (12, 0, 5).
    if (count > 6) {
        request.secondPoint = {at[0] + number(7), at[1] + number(8), at[2] + number(9)};
        // The rows read the yaw from the first angle.
        request.angles = {number(10), 0.0f, 0.0f};
        request.variant = count >= 11 ? script_binding::int_arg(L, 11) : 0;
        const std::int32_t integer = count >= 12 ? script_binding::int_arg(L, 12) : 0;
        // The field holds raw 32 bits, and the effect's number decides how they are made. A 3 is
        // stored as 0x00000003 for effect 559, but as 0x40400000, the bits of 3.0f, for an effect
        // outside the integer set.
        request.value = IntegerValue(request.id) ? std::bit_cast<std::uint32_t>(integer)
                                                 : std::bit_cast<std::uint32_t>(number(12));
        request.height = number(13);
    }
    // A number that yields no effect is passed over and the script still gets true, so the result
    // tells only that a scene was there.
    if (CEffect* effect = CreateEffectById(request)) scene->AddEffect(effect, follow);
    return script_binding::push_boolean(L, true);
}

// In the order of registration.
constexpr script_function_t kFunctions[] = {
    {"EFFTEST_SetEnable", l_SetEnable},
    {"EFFTEST_Release", l_Release},
    {"EFFTEST_Create", l_Create},
    {"_EFFTEST_AddObject", l_AddObject},
    {"EFFTEST_Capture", l_Capture},
    {"EFFTEST_Begin", l_Begin},
    {"_EFFTEST_StartEffect", l_StartEffect},
};

}  // namespace

// script_api_open calls this while the global module is open, so the names become globals.
void open_efftest_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
