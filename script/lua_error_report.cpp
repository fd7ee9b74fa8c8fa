// The error text with its Lua call stack.
//
// These functions run inside the message handler, between a Lua error and the
// protected call that catches it. They call only Lua functions that do not
// raise errors (the one call of a "__tostring" metamethod is protected).
#include "script/lua_error_report.h"

#include <cstdio>
#include <vector>

#include <lua.hpp>

#include "vlib/path_table.h"

namespace {

// Deeper tables are written unexpanded; this also bounds the C stack.
constexpr int kDumpDepthLimit = 16;

// The text form of "%p" is left to the C library, so addresses are useful for matching equal
// objects within a report, not for parsing.
std::string Address(const void* pointer) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", pointer);
    return buffer;
}

// "%g" keeps six significant digits: 0.1 gives "0.1", but 1234567 gives "1.23457e+06", so large
// integers lose digits in a report.
std::string Number(lua_Number value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// An empty path counts as relative. Any path with ":" as its second character does not, so "C:x"
// is left alone just like "C:\x".
bool IsRelativePath(const std::string& path) {
    if (path.empty()) return true;
    if (path[0] == '\\' || path[0] == '/') return false;
    return !(path.size() >= 2 && path[1] == ':');
}

// Lua names its internal locals with a leading "(", such as "(*temporary)", and gives the upvalues
// of C functions an empty name. Names starting with "_" are hidden as well. The null test must
// stay first, since the others read the name.
bool SkippedName(const char* name) {
    return name == nullptr || *name == '\0' || *name == '(' || *name == '_';
}

// open_tables holds just the path from the outermost table to the current one, not every table
// met. With t.self = t the inner t is written as an address, while a table stored twice side by
// side is expanded both times.
struct Dumper {
    lua_State* state;
    std::vector<const void*> open_tables;  // tables being expanded, outermost first

    void Dump(std::string& text, int index, bool expand, bool expand_nested);
    void DumpTable(std::string& text, int index, bool expand_nested);
    void DumpUserdata(std::string& text, int index, bool expand);
};

void Dumper::Dump(std::string& text, int index, bool expand, bool expand_nested) {
    // Nested dumps push values, which would shift a relative index, so it is made absolute first:
    // -1 with seven values on the stack becomes 7. Pseudo-indices, at or below LUA_REGISTRYINDEX,
    // stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
    switch (lua_type(state, index)) {
        case LUA_TNONE:
            text += "none";
            break;
        case LUA_TNIL:
            text += "nil";
            break;
        case LUA_TBOOLEAN:
            text += lua_toboolean(state, index) ? "true" : "false";
            break;
        case LUA_TLIGHTUSERDATA:
            text += "<" + Address(lua_touserdata(state, index)) + ">";
            break;
        case LUA_TNUMBER:
            text += Number(lua_tonumber(state, index));
            break;
        case LUA_TSTRING: {
            // Only real strings reach this call. On a number lua_tolstring would change the stack
            // value in place, and DumpTable's lua_next would then fail on a changed key.
            std::size_t length = 0;
            const char* value = lua_tolstring(state, index, &length);
            if (value == nullptr) {
                text += "(NULL)";
            } else {
                text += '"';
                text.append(value, length);
                text += '"';
            }
            break;
        }
        case LUA_TTABLE: {
            const void* table = lua_topointer(state, index);
            bool open = false;
            for (const void* seen : open_tables) open = open || seen == table;
            // The outermost table sees a size of 0, so sixteen nested levels are expanded and the
            // seventeenth is written as an address. The same short form is used when
            // lua_checkstack refuses more slots.
            if (!expand || open || static_cast<int>(open_tables.size()) >= kDumpDepthLimit ||
                !lua_checkstack(state, 4)) {
                text += "{" + Address(table) + "}";
            } else {
                open_tables.push_back(table);
                DumpTable(text, index, expand_nested);
                open_tables.pop_back();
            }
            break;
        }
        case LUA_TFUNCTION:
            text += "fun(" + Address(lua_topointer(state, index)) + ")";
            break;
        case LUA_TUSERDATA:
            DumpUserdata(text, index, expand);
            break;
        case LUA_TTHREAD:
            text += "co(" + Address(lua_topointer(state, index)) + ")";
            break;
        default:
            text += "unknown";
            break;
    }
}

// Writes elements 1 to length first, then the remaining pairs: {10, 20, x = 5} becomes {10,20,
// "x"=5}. Access is raw, so no metamethod of the table runs here, and a hole below length shows as
// nil. The index must be absolute, as Dump makes it.
void Dumper::DumpTable(std::string& text, int index, bool expand_nested) {
    const int top = lua_gettop(state);
    const int length = static_cast<int>(lua_objlen(state, index));
    text += "{";
    const char* separator = "";
    for (int i = 1; i <= length; ++i) {
        text += separator;
        lua_rawgeti(state, index, i);
        Dump(text, -1, expand_nested, expand_nested);
        lua_settop(state, top);
        separator = ",";
    }
    if (length > 0) separator = ", ";
    lua_pushnil(state);
    while (lua_next(state, index) != 0) {
        // Stack: key at top - 1, value at top.
        bool in_array = false;
        if (lua_type(state, -2) == LUA_TNUMBER) {
            const lua_Number key = lua_tonumber(state, -2);
            // The range is tested before the cast, which keeps the conversion to int defined. With
            // length 2, key 2 was already written above, while 2.5 and 3 are listed as pairs.
            in_array =
                key >= 1 && key <= length && key == static_cast<lua_Number>(static_cast<int>(key));
        }
        if (!in_array) {
            text += separator;
            Dump(text, -2, expand_nested, expand_nested);
            text += "=";
            Dump(text, -1, expand_nested, expand_nested);
            separator = ",";
        }
        // Only the value is removed; lua_next needs the key on top to find the following entry.
        lua_pop(state, 1);
    }
    lua_settop(state, top);
    text += "}";
}

// Writes the address and size, and when expanding also the result of "__tostring", as in
// <address,size,text>. If the metamethod fails, its error value is dropped by the final lua_settop
// and the short form remains.
void Dumper::DumpUserdata(std::string& text, int index, bool expand) {
    const int top = lua_gettop(state);
    text += "<" + Address(lua_touserdata(state, index)) + "," +
            std::to_string(lua_objlen(state, index));
    if (expand && lua_getmetatable(state, index)) {
        lua_pushstring(state, "__tostring");
        lua_rawget(state, -2);
        if (lua_isfunction(state, -1)) {
            lua_pushvalue(state, index);
            // The last argument 0 means no message handler, so an error in the metamethod does not
            // start another call stack report inside this one.
            if (lua_pcall(state, 1, 1, 0) == 0) {
                text += ",";
                if (lua_type(state, -1) == LUA_TSTRING || lua_type(state, -1) == LUA_TNUMBER) {
                    text += lua_tostring(state, -1);
                } else {
                    // Unexpanded, because a "__tostring" that returns its own userdata would
                    // otherwise recurse without end.
                    Dump(text, -1, false, false);
                }
            }
        }
    }
    lua_settop(state, top);
    text += ">";
}

// Expects the value on top of the thread's stack and leaves it there; AppendLevel removes it with
// lua_settop.
void AppendNamedValue(std::string& text, lua_State* thread, const char* name) {
    text += " ";
    text += name;
    text += "=";
    DumpLuaValue(text, DumpOptions{true, true, lua_gettop(thread), thread});
}

// Writes one level as place, line, function name, upvalues and then locals, for example:
// "chunk"(12): f() n=1. The caller must have filled info with lua_getinfo on this same thread, and
// takes the function off the stack afterwards.
void AppendLevel(std::string& text, lua_State* thread, lua_Debug& info) {
    if (info.source != nullptr && info.source[0] == '@') {
        std::string path = NormalizePathSeparators(info.short_src);
        if (IsRelativePath(path)) path = CPathTable::Get(path_category::kScript, path.c_str());
        text += path;
    } else {
        text += '"';
        text += info.short_src;
        text += '"';
    }
    // Lua reports -1 when no line is known, as for C functions.
    if (info.currentline != -1) text += "(" + std::to_string(info.currentline) + ")";
    text += ":";
    if (info.name != nullptr && *info.name != '\0') {
        text += " ";
        text += info.name;
        text += "()";
    }
    // "f" left the function on top of the thread's stack.
    const int function = lua_gettop(thread);
    if (info.nups > 0 && lua_isfunction(thread, function)) {
        for (int i = 1; i <= info.nups; ++i) {
            const char* name = lua_getupvalue(thread, function, i);
            if (name == nullptr) break;
            if (!SkippedName(name)) AppendNamedValue(text, thread, name);
            // Drops the upvalue just read but keeps the function, whose slot the next
            // lua_getupvalue needs.
            lua_settop(thread, function);
        }
    }
    for (int i = 1;; ++i) {
        const char* name = lua_getlocal(thread, &info, i);
        // Past the last local lua_getlocal returns null and pushes nothing, so there is nothing to
        // remove here.
        if (name == nullptr) break;
        if (!SkippedName(name)) AppendNamedValue(text, thread, name);
        lua_settop(thread, function);
    }
}

}  // namespace

int LuaErrorHandler(lua_State* state) {
    // Kept outside the frame: the push below may raise and skip destructors.
    static std::string text;
    // The text must be built before the stack is emptied, since the error message is read from its
    // top.
    text = BuildLuaCallStack(state, nullptr);
    lua_settop(state, 0);
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

std::string BuildLuaCallStack(lua_State* state, lua_State* thread) {
    std::string text;
    // lua_isstring also accepts numbers, so error(5) reports "5"; a table or nil as error value
    // gives "unknown error".
    if (lua_isstring(state, -1)) {
        std::size_t length = 0;
        const char* message = lua_tolstring(state, -1, &length);
        text += NormalizePathSeparators(std::string(message, length));
        text += "\r\n";
    } else {
        text += "unknown error\r\n";
    }
    text += "-- Lua call stack\r\n";
    AppendLuaStackLevels(text, thread != nullptr ? thread : state);
    text += "--\r\n";
    return text;
}

void AppendLuaStackLevels(std::string& text, lua_State* thread) {
    const int top = lua_gettop(thread);
    bool written = false;
    lua_Debug info;
    for (int level = 0; lua_getstack(thread, level, &info) != 0; ++level) {
        if (!lua_checkstack(thread, 8)) break;
        lua_getinfo(thread, "Slunf", &info);
        const std::string what = info.what != nullptr ? info.what : "";
        // Leading C levels, such as this handler and "error", are skipped so that the report
        // starts at script code; C functions further down are kept. "tail" marks a frame lost to a
        // tail call, which has nothing to show.
        if (what == "tail" || (!written && what == "C")) {
            // The "f" option pushed the function for this level too, so a skipped level also has
            // to restore the stack.
            lua_settop(thread, top);
            continue;
        }
        if (written) text += "\r\n";
        AppendLevel(text, thread, info);
        written = true;
        lua_settop(thread, top);
    }
    lua_settop(thread, top);
}

// A null state appends nothing. The caller must set index, as the default 0 is not a valid Lua
// stack index. Each call starts with no open tables, so the depth limit counts from this value.
void DumpLuaValue(std::string& text, const DumpOptions& options) {
    if (options.state == nullptr) return;
    Dumper dumper{options.state, {}};
    dumper.Dump(text, options.index, options.expand, options.expand_nested);
}

std::string NormalizePathSeparators(const std::string& text) {
    // Trail bytes of code page 932 are never "/", so bytes can be read alone.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/') {
            out += '\\';
            // Since "/" is never a trail byte, the byte after it starts a new character, and a "\"
            // there is a real separator. So "a/\b" gives "a\b", while "a//b" keeps two separators.
            if (i + 1 < text.size() && text[i + 1] == '\\') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
