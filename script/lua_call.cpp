// Calls by stack, full userdata, once-per-state registration, text pool.
#include "script/lua_call.h"

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <map>
#include <mutex>
#include <typeindex>
#include <utility>

#include <lua.hpp>

#include "script/lua_error_report.h"
#include "script/lua_script.h"

namespace lua {
namespace {

using strong_ref_t = std::shared_ptr<full_userdata_t>;

// The marker of bind_once: one fixed address for every key.
const char g_bound_marker = 0;

// Readable class names, kept for the program's life so that no owning object
// is alive in a frame that may raise a Lua error.
const char* ReadableName(const std::type_info& type) {
    static std::mutex mutex;
    static std::map<std::type_index, std::string> names;
    std::lock_guard lock(mutex);
    auto found = names.find(type);
    if (found == names.end()) {
        int status = 0;
        // __cxa_demangle allocates its text with malloc, hence std::free as the deleter.
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
        found = names.emplace(type, status == 0 && demangled ? demangled.get() : type.name()).first;
    }
    // The pointer outlives the lock: map nodes don't move when others are added, and no name is
    // erased or changed.
    return found->second.c_str();
}

// The `__gc` method of pushed objects, and also the mark by which to_object knows them. It resets
// the reference instead of destroying it, so a later look at the block finds an empty pointer.
int Finalize(lua_State* state) {
    if (lua_type(state, 1) == LUA_TUSERDATA && lua_objlen(state, 1) == sizeof(strong_ref_t)) {
        static_cast<strong_ref_t*>(lua_touserdata(state, 1))->reset();
    }
    lua_settop(state, 0);
    return 0;
}

}  // namespace

stack_ref_t::stack_ref_t(lua_State* state_, int index_) : state(state_), index(index_) {
    // With five values on the stack, -1 becomes 5. An absolute index keeps naming the same slot
    // when more is pushed.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
}

void restore_top(const stack_ref_t& ref) {
    lua_settop(ref.state, ref.index);
}

call_result_t::call_result_t(lua_State* state_, int base_, int count_, bool ok_)
    : state(state_), base(base_), count(count_), ok(ok_) {}

// The source's base becomes -1, so that only the new owner sets the top back.
call_result_t::call_result_t(call_result_t&& other) noexcept
    : state(other.state), base(std::exchange(other.base, -1)), count(other.count), ok(other.ok) {}

call_result_t::~call_result_t() {
    if (state != nullptr && base >= 0) lua_settop(state, base);
}

const char* call_result_t::error_text() const {
    if (ok || base < 0 || count < 1) return nullptr;
    // The text belongs to the Lua value on the stack, so it must be used or copied before this
    // result goes away.
    return lua_tostring(state, base + 1);
}

call_t::call_t(lua_State* state_) : state(state_), base(lua_gettop(state_)) {}

call_t::~call_t() {
    // After a call the base is -1 and the result object owns the range; setting the top back here
    // would drop the results.
    if (base >= 0) lua_settop(state, base);
}

call_result_t call_t::call_optional(bool optional) {
    // The top is compared first, since with nothing pushed there is no function slot to look at.
    if (optional && lua_gettop(state) > base && lua_isnil(state, base + 1)) {
        lua_settop(state, base);
        return call_result_t(state, std::exchange(base, -1), 0, true);
    }
    return call();
}

call_result_t call_t::call() {
    // Gives lua_pcall something to call when nothing was pushed. Calling nil then fails as an
    // ordinary Lua error in the result.
    if (lua_gettop(state) == base) lua_pushnil(state);
    const CLuaScript* host = GetScriptHost();
    int handler = 0;
    if (host != nullptr && host->has_handler() && lua_checkstack(state, 1)) {
        lua_pushcfunction(state, LuaErrorHandler);
        // Puts the handler below the function, which moves up to base + 2. With base 3 and two
        // arguments the function is at 5 and the top at 7, so 7 - 5 = 2 arguments are passed.
        lua_insert(state, base + 1);
        handler = base + 1;
    }
    const int function = handler != 0 ? base + 2 : base + 1;
    const int status = lua_pcall(state, lua_gettop(state) - function, LUA_MULTRET, handler);
    // Taking the handler out moves the results down to base + 1, where call_result_t expects them.
    if (handler != 0) lua_remove(state, handler);
    const int called_base = std::exchange(base, -1);
    return call_result_t(state, called_base, lua_gettop(state) - called_base, status == 0);
}

full_userdata_t::~full_userdata_t() = default;

void full_userdata_t::push(lua_State* state) {
    void* block = lua_newuserdata(state, sizeof(strong_ref_t));
    // Builds the shared_ptr inside Lua's block. Lua frees only the raw memory, so the reference is
    // given up by Finalize.
    auto* ref = new (block) strong_ref_t(weak_from_this().lock());
    if (!*ref) {
        // An object no longer owned (or never owned) by a shared_ptr.
        lua_pop(state, 1);
        lua_pushnil(state);
        return;
    }
    // The metatable is registered under the dynamic class's name. It is created and filled on the
    // first push in a state; later pushes just fetch it.
    if (luaL_newmetatable(state, ReadableName(typeid(*this))) != 0) {
        lua_pushvalue(state, -1);
        lua_setfield(state, -2, "__index");
        lua_pushcfunction(state, Finalize);
        lua_setfield(state, -2, "__gc");
        // `__index` is the metatable itself, so the same table now lies in two slots, `index` and
        // `index - 1`, as fill_methods expects.
        lua_getfield(state, -1, "__index");
        const int index = lua_gettop(state);
        fill_methods(state, stack_ref_t(state, index), stack_ref_t(state, index - 1), index);
        // Drops the second copy and whatever fill_methods left above it, so that the metatable is
        // on top for lua_setmetatable.
        lua_settop(state, index - 1);
    }
    lua_setmetatable(state, -2);
}

full_userdata_t* full_userdata_t::to_object(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) != sizeof(strong_ref_t))
        return nullptr;
    if (!lua_getmetatable(state, index)) return nullptr;
    lua_getfield(state, -1, "__gc");
    // The size alone could match foreign userdata, so the finalizer decides. It is the same for
    // every class and doesn't tell which one the object is. The pointer returned holds no
    // reference.
    const bool ours = lua_tocfunction(state, -1) == Finalize;
    lua_pop(state, 2);
    return ours ? static_cast<strong_ref_t*>(lua_touserdata(state, index))->get() : nullptr;
}

void bind_once(lua_State* state, const char* key, void (*registration)(lua_State* state)) {
    if (state == nullptr) return;
    const int top = lua_gettop(state);
    lua_pushstring(state, key);
    lua_rawget(state, LUA_GLOBALSINDEX);
    if (lua_islightuserdata(state, -1) && lua_touserdata(state, -1) == &g_bound_marker) {
        lua_settop(state, top);
        return;
    }
    // The marker is set before the registration runs, so a nested bind_once with the same key
    // returns at once.
    lua_pushstring(state, key);
    lua_pushlightuserdata(state, const_cast<char*>(&g_bound_marker));
    lua_rawset(state, LUA_GLOBALSINDEX);
    lua_settop(state, top);
    registration(state);
    lua_settop(state, top);
}

}  // namespace lua

namespace {

constexpr std::size_t kPoolSize = 32;

struct TextPool {
    std::mutex mutex;
    std::array<std::string, kPoolSize> slots;
    std::size_t next = 0;
};

// Built on first use, so it is ready even for a call made during static initialization.
TextPool& Pool() {
    static TextPool pool;
    return pool;
}

}  // namespace

const char* to_temporary_c_str(std::string&& text) {
    if (text.empty()) return "";
    TextPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    // `next` may equal the pool size: after slot 31 it is 32, and the next text goes to slot 0,
    // ending the life of the text there.
    const std::size_t slot = pool.next >= kPoolSize ? 0 : pool.next;
    pool.next = slot + 1;
    pool.slots[slot] = std::move(text);
    // A moved-from string has unspecified content; clearing it leaves the caller a definite empty
    // one.
    text.clear();
    return pool.slots[slot].c_str();
}
