// Script functions of the music, the sound effects on named channels, the
// voices and background voices, the registry words, random numbers and the
// lot table.
//
// The pass-throughs are bound from the body's signature
// (script/api/bound_function.h); the hand-written wrappers read unsigned
// words, add a fixed argument, or gather pairs into a list.
#include <array>
#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "scenario/messages/back_voices.h"
#include "scenario/messages/channel_sounds.h"
#include "scenario/messages/music_functions.h"
#include "scenario/messages/speaker_voices.h"
#include "scenario/messages/voice_functions.h"
#include "scenario/player/random_lots.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_api_binding::bind;
using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_int;
using script_binding::string_arg;
using script_binding::text_arg;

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

int l_playsound(lua_State* L) {
    check_args(L, "_playsound", {arg_t::string, arg_t::string, arg_t::number, arg_t::number});
    _playsound(string_arg(L, 1), string_arg(L, 2), int_arg(L, 3), UnsignedArg(L, 4));
    return 0;
}

int l_getvoicevolume(lua_State* L) {
    check_args(L, "_getvoicevolume", {arg_t::string});
    return push_int(L, GetVoiceVolume(string_arg(L, 1), /*remember=*/true));
}

int l_backvoice(lua_State* L) {
    check_args(L, "_backvoice",
               {arg_t::number, arg_t::boolean, arg_t::boolean,  //
                arg_t::string, arg_t::number,  arg_t::string,  arg_t::number, arg_t::string,
                arg_t::number, arg_t::string,  arg_t::number,  arg_t::string, arg_t::number,
                arg_t::string, arg_t::number,  arg_t::string,  arg_t::number, arg_t::string,
                arg_t::number, arg_t::string,  arg_t::number,  arg_t::string, arg_t::number});
    std::array<back_voice_candidate_t, kBackVoicePairs> pairs;
    for (int pair = 0; pair < kBackVoicePairs; ++pair)
        pairs[pair] = {text_arg(L, 4 + 2 * pair), int_arg(L, 5 + 2 * pair)};
    _backvoice(int_arg(L, 1), boolean_arg(L, 2), boolean_arg(L, 3), pairs);
    return 0;
}

constexpr script_function_t kFunctions[] = {
    {"_playmusic", l_playmusic},
    bind<"_stopmusic", &_stopmusic>(),
    {"_playsound", l_playsound},
    bind<"_stopsound", &_stopsound>(),
    bind<"_fadesound", &_fadesound>(),
    bind<"_volume", &_volume>(),
    bind<"_getregistry", &_getregistry>(),
    bind<"_setregistry", &_setregistry>(),
    bind<"_random", &_random>(),
    bind<"_frandom", &_frandom>(),
    bind<"_clearlot", &_clearlot>(),
    bind<"_setlot", &_setlot>(),
    bind<"_totallot", &_totallot>(),
    bind<"_getlot", &_getlot>(),
    bind<"_playvoice", &PlayScriptVoice>(),
    bind<"_stopvoice", &StopScriptVoices>(),
    bind<"_getvoicetime", &_getvoicetime>(),
    bind<"_is_onceplayvoice", &IsOncePlayVoice>(),
    {"_getvoicevolume", l_getvoicevolume},
    bind<"_fadevoice", &FadeVoices>(),
    {"_backvoice", l_backvoice},
    bind<"_stopbackvoice", &_stopbackvoice>(),
};

}  // namespace

void open_sound_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
