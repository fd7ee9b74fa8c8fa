// Script functions of the user icon sheet: the picture that icon tags of a
// text without its own icon sheet draw their cells from.
//
// Each wrapper calls the graphics layer's sheet, which keeps it under the font
// lock. The pass-throughs are bound from the body's signature
// (script/api/bound_function.h); the hand-written wrappers push user types.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <tolua++.h>
#include <lua.hpp>

#include "graphics/text/d3d_font.h"
#include "platform/win/path.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/lua_call.h"
#include "script/script_binding.h"
#include "vlib/path_table.h"

namespace {

using script_binding::arg_t;
using script_binding::check_args;
using script_binding::int_arg;
using script_binding::string_arg;

// A relative name is a picture of the pack ("bmp\<name>", .png, else .jpg);
// an absolute one is used as it stands. True when the sheet is held.
bool LoadUserIcon(const char* file, std::int32_t div_x, std::int32_t div_y, std::int32_t size) {
    if (file == nullptr || file[0] == '\0') {
        ReleaseFontIconTexture();
        return false;
    }
    const std::string path = win::PathIsRelative(std::string_view(file))
                                 ? CPathTable::Get(path_category::kPicture, file)
                                 : file;
    return SetFontIconTexture(path.c_str(), div_x, div_y, size);
}

// The result is a BOOL user-type value that Lua owns, truthy even for 0.
// The type has no collector of its own: the binding runtime frees it with
// free(), so it is allocated with malloc.
void PushBool(lua_State* L, bool value) {
    auto* object = static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t)));
    if (object == nullptr) luaL_error(L, "not enough memory");
    *object = value ? 1 : 0;
    tolua_pushusertype_and_takeownership(L, object, "BOOL");
}

int l_LoadUserIcon(lua_State* L) {
    check_args(L, "_LoadUserIcon", {arg_t::string, arg_t::number, arg_t::number, arg_t::number});
    const bool held = LoadUserIcon(string_arg(L, 1), int_arg(L, 2), int_arg(L, 3), int_arg(L, 4));
    PushBool(L, held);
    return 1;
}

const char* UserIconPath() {
    return to_temporary_c_str(FontIconPath());
}

int l_GetUserIconInfo(lua_State* L) {
    check_args(L, "_GetUserIconInfo", {});
    const FontIconSet numbers = FontIconNumbers();
    push_usericoninf(L, USERICONINF{numbers.columns, numbers.rows, numbers.cell_size});
    return 1;
}

// In the order of registration.
constexpr script_function_t kFunctions[] = {
    {"_LoadUserIcon", l_LoadUserIcon},
    script_api_binding::bind<"_ReleaseUserIcon", &ReleaseFontIconTexture>(),
    script_api_binding::bind<"_GetUserIconPath", &UserIconPath>(),
    {"_GetUserIconInfo", l_GetUserIconInfo},
};

}  // namespace

std::span<const script_function_t> user_icon_api_functions() {
    return kFunctions;
}

void open_user_icon_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
