// The scenario player's utility functions for scripts.
//
// Each Lua function does its C++ work in a helper that leaves its results in
// the unit's buffers, so that no object with a destructor is alive while Lua
// can raise (it unwinds with longjmp).
#include "scenario/player/script_utility_functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "app/dialog_box_mode.h"
#include "app/frame_hooks.h"
#include "app/loop_flags.h"
#include "core/input_device.h"
#include "platform/win/code_page.h"
#include "platform/win/file.h"
#include "platform/win/find.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"
#include "vlib/path_table.h"

namespace {

// The request of the last "_input_text" that "_inputed_text" has not taken.
std::shared_ptr<app::INPUTTEXTINFO> g_request;

// Results handed from the helpers to the Lua functions.
std::vector<std::string> g_names;
std::string g_text;

constexpr char kNothingInArguments[] = "There is nothing in the arguments.";
constexpr char kNoNonNilArguments[] = "There is no non-nil arguments.";

bool IsControl(wchar_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// ECMAScript's "." stops at line terminators; after the control characters
// are gone only these two remain.
bool IsAnyButLineEnd(wchar_t c) {
    return c != 0x2028 && c != 0x2029;
}

bool IsAsciiAlnum(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// The length of the leading run of text commands: "^([*@+!]|&[\+\-]?.)+",
// matched greedily without backtracking (the pattern has nothing after the
// run that could need it).
std::size_t LeadingCommands(std::wstring_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const wchar_t c = text[at];
        if (c == L'*' || c == L'@' || c == L'+' || c == L'!') {
            ++at;
        } else if (c == L'&' && at + 2 < text.size() &&
                   (text[at + 1] == L'+' || text[at + 1] == L'-') &&
                   IsAnyButLineEnd(text[at + 2])) {
            at += 3;
        } else if (c == L'&' && at + 1 < text.size() && IsAnyButLineEnd(text[at + 1])) {
            at += 2;
        } else {
            break;
        }
    }
    return at;
}

// The length of a "[alnum*]" or "{alnum*}" tag starting at `at`, 0 for none.
std::size_t TagAt(std::wstring_view text, std::size_t at) {
    const wchar_t open = text[at];
    if (open != L'[' && open != L'{') return 0;
    const wchar_t close = open == L'[' ? L']' : L'}';
    std::size_t end = at + 1;
    while (end < text.size() && IsAsciiAlnum(text[end])) ++end;
    return end < text.size() && text[end] == close ? end + 1 - at : 0;
}

// The name of every entry the pattern finds in resource category 0: hidden
// ones skipped, folders only or files only.
void FindEntries(const char* pattern, bool folders) {
    g_names.clear();
    const char* path = CPathTable::Get(path_category::kProgramFile, pattern);
    win::FindData found;
    const auto handle = win::FindFirstFile(
        win::ToWide(win::kCodePageThreadAnsi, path != nullptr ? path : ""), &found);
    if (!handle) return;
    do {
        if ((found.attributes & win::kFileAttributeHidden) != 0) continue;
        const bool folder = (found.attributes & win::kFileAttributeDirectory) != 0;
        if (folder != folders) continue;
        if (found.file_name == L"." || found.file_name == L"..") continue;
        // The disk keeps one name per entry: the long name is the short one.
        g_names.push_back(win::ToNarrow(win::kCodePageThreadAnsi, found.file_name));
    } while (win::FindNextFile(*handle, &found));
}

int FindTable(lua_State* L, bool folders) {
    const char* pattern = lua_gettop(L) > 0 ? luaL_checkstring(L, lua_gettop(L)) : "*";
    FindEntries(pattern, folders);
    lua_settop(L, 0);
    lua_createtable(L, static_cast<int>(g_names.size()), 0);
    for (std::size_t i = 0; i < g_names.size(); ++i) {
        lua_pushlstring(L, g_names[i].data(), g_names[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int l_find_file(lua_State* L) {
    return FindTable(L, /*folders=*/false);
}

int l_find_dir(lua_State* L) {
    return FindTable(L, /*folders=*/true);
}

void InputText(const char* prompt, const char* text) {
    // Keys pressed before the dialog must not reach it or the game after it.
    win::Msg msg{};
    while (win::PeekMessage(&msg, nullptr, win::kWmKeyFirst, win::kWmKeyLast, win::kPmRemove)) {
    }
    vessik::core::input_device().refresh(app::loop_flags().pause != 0);
    g_request = app::RequestInputText(prompt, text);
}

int l_input_text(lua_State* L) {
    const char* prompt = lua_tostring(L, 1);
    const char* text = lua_tostring(L, 2);
    // Both are copied before the stack goes.
    InputText(prompt != nullptr ? prompt : "", text != nullptr ? text : "");
    lua_settop(L, 0);
    return 0;
}

// Takes the current request: -1 without one, else its done flag with its
// text in g_text.
int TakeInputedText() {
    const std::shared_ptr<app::INPUTTEXTINFO> request = std::move(g_request);
    if (!request) return -1;
    g_text = request->second_text;
    return request->done != 0 ? 1 : 0;
}

int l_inputed_text(lua_State* L) {
    lua_settop(L, 0);
    const int done = TakeInputedText();
    if (done < 0) {
        lua_pushinteger(L, -2);
        return 1;
    }
    lua_pushinteger(L, done);
    lua_pushlstring(L, g_text.data(), g_text.size());
    return 2;
}

int l_argc(lua_State* L) {
    lua_pushinteger(L, lua_gettop(L));
    return 1;
}

int l_argv(lua_State* L) {
    const int count = lua_gettop(L);
    lua_Integer n = lua_tointeger(L, 1);
    if (n < 0) n += count;
    if (n <= 0 || n >= count) {
        lua_pushnil(L);
    } else {
        lua_pushvalue(L, static_cast<int>(n) + 1);
    }
    return 1;
}

int l_reduce(lua_State* L) {
    if (lua_gettop(L) == 0) {
        lua_pushstring(L, kNothingInArguments);
        return lua_error(L);
    }
    const lua_Integer n = lua_tointeger(L, 1);
    lua_remove(L, 1);
    const int count = lua_gettop(L);
    if (n < 0) {
        const int kept = static_cast<int>(std::max<lua_Integer>(n + count, 0));
        lua_settop(L, kept);
        return kept;
    }
    // The results are the values at the top of the stack.
    return count - static_cast<int>(std::min<lua_Integer>(n, count));
}

int l_nil_coalescing(lua_State* L) {
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (lua_isnil(L, i)) continue;
        lua_pushvalue(L, i);
        return 1;
    }
    lua_pushstring(L, kNoNonNilArguments);
    return lua_error(L);
}

void RemoveNoPrintCharNarrow(const char* text, std::size_t length, bool strip_commands) {
    const std::wstring wide = win::ToWide(win::kCodePageThreadAnsi,
                                          std::string_view(text != nullptr ? text : "", length));
    g_text = win::ToNarrow(win::kCodePageThreadAnsi, RemoveNoPrintChar(wide, strip_commands));
}

int l_remove_no_print_char(lua_State* L) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    RemoveNoPrintCharNarrow(text, length, lua_toboolean(L, 2) != 0);
    lua_settop(L, 0);
    lua_pushlstring(L, g_text.data(), g_text.size());
    return 1;
}

// The number of the first argument when it is one.
bool NumberArg(lua_State* L, double* value) {
    const bool number = lua_type(L, 1) == LUA_TNUMBER;
    if (number) *value = lua_tonumber(L, 1);
    lua_settop(L, 0);
    return number;
}

int l_IsFinite(lua_State* L) {
    double value = 0;
    lua_pushboolean(L, NumberArg(L, &value) && std::isfinite(value));
    return 1;
}

int l_IsInfinite(lua_State* L) {
    double value = 0;
    lua_pushboolean(L, NumberArg(L, &value) && std::isinf(value));
    return 1;
}

int l_IsNaN(lua_State* L) {
    double value = 0;
    lua_pushboolean(L, NumberArg(L, &value) && std::isnan(value));
    return 1;
}

constexpr luaL_Reg kFunctions[] = {
    {"_find_file", l_find_file},
    {"_find_dir", l_find_dir},
    {"_input_text", l_input_text},
    {"_inputed_text", l_inputed_text},
    {"_argc", l_argc},
    {"_argv", l_argv},
    {"_reduce", l_reduce},
    {"_nil_coalescing", l_nil_coalescing},
    {"_remove_no_print_char", l_remove_no_print_char},
    {"IsFinite", l_IsFinite},
    {"IsInfinite", l_IsInfinite},
    {"IsNaN", l_IsNaN},
};

}  // namespace

void RegisterScenarioLuaFunctions(lua_State* state) {
    for (const luaL_Reg& function : kFunctions) lua_register(state, function.name, function.func);
}

std::wstring RemoveNoPrintChar(std::wstring_view text, bool strip_commands) {
    std::wstring printable;
    printable.reserve(text.size());
    for (const wchar_t c : text)
        if (!IsControl(c)) printable += c;
    std::wstring_view rest = printable;
    if (strip_commands) rest.remove_prefix(LeadingCommands(rest));
    std::wstring result;
    result.reserve(rest.size());
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t tag = TagAt(rest, at);
        if (tag != 0) {
            at += tag;
        } else {
            result += rest[at++];
        }
    }
    return result;
}

void reset_script_utility_functions_for_testing() {
    g_request.reset();
    g_names.clear();
    g_text.clear();
}
