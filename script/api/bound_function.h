// A wrapper of a game function made from its signature: the Lua name and
// the function give the argument checks (integers, reals, booleans and texts),
// the conversions and the pushed result that every wrapper follows. For the
// families whose game functions take and give plain values.
//
// Parameters: std::int32_t (int_arg), std::uint32_t (uint_arg), double
// (number_arg), float (float_arg), bool (boolean_arg), const char*
// (string_arg: null for nil) and std::string or const std::string& (text_arg:
// empty for nil).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace script_api_binding {

// A Lua name given as a template argument.
template <std::size_t N>
struct name_t {
    char text[N];
    constexpr name_t(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <typename T>
constexpr bool is_text_v = std::is_same_v<std::remove_cvref_t<T>, std::string>;

// What a parameter of type T is converted to: a text parameter gets its own
// copy, which a const std::string& parameter binds to for the call.
template <typename T>
using arg_value_t = std::conditional_t<is_text_v<T>, std::string, T>;

template <typename T>
constexpr script_binding::arg_t arg_type() {
    if constexpr (std::is_same_v<T, bool>)
        return script_binding::arg_t::boolean;
    else if constexpr (std::is_same_v<T, const char*> || is_text_v<T>)
        return script_binding::arg_t::string;
    else
        return script_binding::arg_t::number;
}

template <typename T>
arg_value_t<T> arg_value(lua_State* state, int index) {
    if constexpr (std::is_same_v<T, bool>)
        return script_binding::boolean_arg(state, index);
    else if constexpr (std::is_same_v<T, const char*>)
        return script_binding::string_arg(state, index);  // null for nil
    else if constexpr (is_text_v<T>)
        return script_binding::text_arg(state, index);  // empty for nil
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return script_binding::int_arg(state, index);
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return script_binding::uint_arg(state, index);
    else if constexpr (std::is_same_v<T, float>)
        return script_binding::float_arg(state, index);
    else {
        static_assert(std::is_same_v<T, double>, "no conversion for this parameter type");
        return script_binding::number_arg(state, index);
    }
}

template <typename R>
int push_result(lua_State* state, R value) {
    if constexpr (std::is_same_v<R, bool>)
        return script_binding::push_boolean(state, value);
    else if constexpr (std::is_same_v<R, std::int32_t>)
        return script_binding::push_int(state, value);
    else if constexpr (std::is_same_v<R, const char*>)
        return script_binding::push_string(state, value);
    else
        return script_binding::push_number(state, value);
}

// Every check runs before any conversion, and the converted texts are gone
// before the push: a raised Lua error unwinds with longjmp, past destructors.
template <name_t Name, typename R, typename... Args, std::size_t... I>
int call_bound(lua_State* state, R (*function)(Args...), std::index_sequence<I...>) {
    script_binding::check_args(state, Name.text, {arg_type<Args>()...});
    if constexpr (std::is_void_v<R>) {
        function(arg_value<Args>(state, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        const R result = function(arg_value<Args>(state, static_cast<int>(I) + 1)...);
        return push_result(state, result);
    }
}

template <name_t Name, auto Function>
int bound(lua_State* state) {
    return []<typename R, typename... Args>(lua_State* L, R (*function)(Args...)) {
        return call_bound<Name>(L, function, std::index_sequence_for<Args...>{});
    }(state, Function);
}

// The script function `Name` calling `Function`.
template <name_t Name, auto Function>
constexpr script_function_t bind() {
    return {Name.text, &bound<Name, Function>};
}

}  // namespace script_api_binding
