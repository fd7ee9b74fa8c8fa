// Script functions of the music, the sound effects on named channels, the
// voices and background voices, the registry words, random numbers and the
// lot table.
//
// Each wrapper checks its arguments first, then calls the scenario's body
// (see script/script_binding.h).
#include <array>
#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "scenario/back_voices.h"
#include "scenario/channel_sounds.h"
#include "scenario/music_functions.h"
#include "scenario/random_lots.h"
#include "scenario/speaker_voices.h"
#include "scenario/voice_functions.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::float_arg;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_boolean;
using script_binding::push_int;
using script_binding::push_number;
using script_binding::string_arg;

constexpr int kBackVoicePairs = 10;

// An argument declared unsigned, read back as the signed word of its bits
// (-1 stays -1); beyond the 64-bit range and NaN give 0.
std::int32_t UnsignedArg(lua_State* L, int index) {
    const double value = std::trunc(number_arg(L, index));
    if (!(std::fabs(value) < 9.2e18)) return 0;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
}

int l_playmusic(lua_State* L) {
    check_args(L, "_playmusic", {arg_t::number, arg_t::number, arg_t::number});
    _playmusic(int_arg(L, 1), UnsignedArg(L, 2), int_arg(L, 3));
    return 0;
}

int l_stopmusic(lua_State* L) {
    check_args(L, "_stopmusic", {});
    _stopmusic();
    return 0;
}

int l_playsound(lua_State* L) {
    check_args(L, "_playsound", {arg_t::string, arg_t::string, arg_t::number, arg_t::number});
    _playsound(string_arg(L, 1), string_arg(L, 2), int_arg(L, 3), UnsignedArg(L, 4));
    return 0;
}

int l_stopsound(lua_State* L) {
    check_args(L, "_stopsound", {arg_t::string});
    _stopsound(string_arg(L, 1));
    return 0;
}

int l_fadesound(lua_State* L) {
    check_args(L, "_fadesound", {arg_t::string, arg_t::number, arg_t::number});
    _fadesound(string_arg(L, 1), int_arg(L, 2), number_arg(L, 3));
    return 0;
}

int l_volume(lua_State* L) {
    check_args(L, "_volume", {arg_t::number, arg_t::number});
    _volume(int_arg(L, 1), number_arg(L, 2));
    return 0;
}

int l_getregistry(lua_State* L) {
    check_args(L, "_getregistry", {arg_t::string});
    return push_int(L, _getregistry(string_arg(L, 1)));
}

int l_setregistry(lua_State* L) {
    check_args(L, "_setregistry", {arg_t::string, arg_t::number});
    _setregistry(string_arg(L, 1), int_arg(L, 2));
    return 0;
}

int l_random(lua_State* L) {
    check_args(L, "_random", {arg_t::number, arg_t::number});
    return push_int(L, _random(int_arg(L, 1), int_arg(L, 2)));
}

int l_frandom(lua_State* L) {
    check_args(L, "_frandom", {arg_t::number, arg_t::number});
    return push_number(L, _frandom(float_arg(L, 1), float_arg(L, 2)));
}

int l_clearlot(lua_State* L) {
    check_args(L, "_clearlot", {});
    _clearlot();
    return 0;
}

int l_setlot(lua_State* L) {
    check_args(L, "_setlot", {arg_t::number, arg_t::number});
    _setlot(int_arg(L, 1), int_arg(L, 2));
    return 0;
}

int l_totallot(lua_State* L) {
    check_args(L, "_totallot", {});
    return push_int(L, _totallot());
}

int l_getlot(lua_State* L) {
    check_args(L, "_getlot", {});
    return push_int(L, _getlot());
}

int l_playvoice(lua_State* L) {
    check_args(L, "_playvoice", {arg_t::string, arg_t::boolean});
    return push_boolean(L, PlayScriptVoice(string_arg(L, 1), boolean_arg(L, 2)));
}

int l_stopvoice(lua_State* L) {
    check_args(L, "_stopvoice", {});
    StopScriptVoices();
    return 0;
}

int l_getvoicetime(lua_State* L) {
    check_args(L, "_getvoicetime", {arg_t::string});
    return push_number(L, _getvoicetime(string_arg(L, 1)));
}

int l_is_onceplayvoice(lua_State* L) {
    check_args(L, "_is_onceplayvoice", {arg_t::string});
    return push_boolean(L, IsOncePlayVoice(string_arg(L, 1)));
}

int l_getvoicevolume(lua_State* L) {
    check_args(L, "_getvoicevolume", {arg_t::string});
    return push_int(L, GetVoiceVolume(string_arg(L, 1), /*remember=*/true));
}

int l_fadevoice(lua_State* L) {
    check_args(L, "_fadevoice", {arg_t::number, arg_t::number});
    FadeVoices(int_arg(L, 1), number_arg(L, 2));
    return 0;
}

int l_backvoice(lua_State* L) {
    check_args(L, "_backvoice",
               {arg_t::number, arg_t::boolean, arg_t::boolean,  //
                arg_t::string, arg_t::number,  arg_t::string,  arg_t::number, arg_t::string,
                arg_t::number, arg_t::string,  arg_t::number,  arg_t::string, arg_t::number,
                arg_t::string, arg_t::number,  arg_t::string,  arg_t::number, arg_t::string,
                arg_t::number, arg_t::string,  arg_t::number,  arg_t::string, arg_t::number});
    std::array<back_voice_candidate_t, kBackVoicePairs> pairs;
    for (int pair = 0; pair < kBackVoicePairs; ++pair) {
        const char* name = string_arg(L, 4 + 2 * pair);
        pairs[pair] = {name != nullptr ? name : "", int_arg(L, 5 + 2 * pair)};
    }
    _backvoice(int_arg(L, 1), boolean_arg(L, 2), boolean_arg(L, 3), pairs);
    return 0;
}

int l_stopbackvoice(lua_State* L) {
    check_args(L, "_stopbackvoice", {arg_t::number});
    _stopbackvoice(int_arg(L, 1));
    return 0;
}

constexpr script_function_t kFunctions[] = {
    {"_playmusic", l_playmusic},
    {"_stopmusic", l_stopmusic},
    {"_playsound", l_playsound},
    {"_stopsound", l_stopsound},
    {"_fadesound", l_fadesound},
    {"_volume", l_volume},
    {"_getregistry", l_getregistry},
    {"_setregistry", l_setregistry},
    {"_random", l_random},
    {"_frandom", l_frandom},
    {"_clearlot", l_clearlot},
    {"_setlot", l_setlot},
    {"_totallot", l_totallot},
    {"_getlot", l_getlot},
    {"_playvoice", l_playvoice},
    {"_stopvoice", l_stopvoice},
    {"_getvoicetime", l_getvoicetime},
    {"_is_onceplayvoice", l_is_onceplayvoice},
    {"_getvoicevolume", l_getvoicevolume},
    {"_fadevoice", l_fadevoice},
    {"_backvoice", l_backvoice},
    {"_stopbackvoice", l_stopbackvoice},
};

}  // namespace

void open_sound_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
