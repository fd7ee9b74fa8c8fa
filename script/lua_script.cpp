// The script host: state, loading, error reports and calls by name.
#include "script/lua_script.h"

#include <cstdlib>
#include <memory>

#include <lua.hpp>

#include "core/log.h"
#include "platform/win/format.h"
#include "platform/win/message_queue.h"
#include "script/bit32.h"
#include "script/lua_error_report.h"
#include "script/lua_library.h"
#include "script/script_value_list.h"
#include "script/script_variables.h"
#include "vlib/file_access.h"

int script_error_count = 0;

namespace {

std::unique_ptr<CLuaScript> g_host;
ScriptApiOpenProc g_api_open = nullptr;

// Report texts are kept within the host's fixed buffers.
constexpr std::size_t kReportLimit = 4095;
constexpr std::size_t kContextLimit = 299;

const char* ErrorKind(int status) {
    switch (status) {
        case LUA_ERRRUN:
            return "SCRIPT RUNTIME ERROR";
        case LUA_ERRSYNTAX:
            return "SCRIPT SYNTAX ERROR";
        case LUA_ERRMEM:
            return "SCRIPT MEMORY ERROR";
        case LUA_ERRFILE:
            return "SCRIPT FILE ERROR";
        default:
            return "";
    }
}

// Stops a running script once the program is to end (run time over, a
// signal, a quit request) or a window is being closed: the error unwinds to
// the protected call that started it, so the frame returns and the close or
// the shut-down runs.
void StopWhenEnding(lua_State* state, lua_Debug*) {
    if (win::QuitRequested() || win::CloseRequestWaiting())
        luaL_error(state, "the script was stopped: the program is ending");
}

std::string FunctionContext(const char* name) {
    std::string context = win::Format("calling function<%s>", name);
    if (context.size() > kContextLimit) context.resize(kContextLimit);
    return context;
}

}  // namespace

CLuaScript* GetScriptHost() {
    return g_host.get();
}

CLuaScript& CreateScriptHost() {
    if (!g_host) g_host = std::make_unique<CLuaScript>();
    return *g_host;
}

void DestroyScriptHost() {
    g_host.reset();
    script_variables().clear();
}

void SetScriptApiOpen(ScriptApiOpenProc open) {
    g_api_open = open;
}

CLuaScript::~CLuaScript() {
    Close();
}

// Floating point here is SSE, always in double precision, so the entries into
// Lua need no precision switch around them.
void CLuaScript::Open() {
    Close();
    script_error_count = 0;
    state_ = lua_newstate(&CLuaScript::Allocate, this);
    if (state_ == nullptr) {
        log_printf("%s : %s", kLuaScriptSource, "the script state cannot be created.");
        return;
    }
    lua_sethook(state_, StopWhenEnding, LUA_MASKCOUNT, kInstructionsPerEndCheck);
    luaL_openlibs(state_);
    handler_ = LuaErrorHandler;
    lua_register(state_, "print", LuaPrint);
    lua_atpanic(state_, LuaPrint);
    OpenBit32Libraries(state_);
    lua_register(state_, "coroutine_resume", LuaCoroutineResume);
    if (g_api_open != nullptr) {
        g_api_open(state_);
        lua_settop(state_, 0);
    }
    notify_ = nullptr;
    user_ = 0;
    notify_all_ = 1;
}

// Lua's allocator contract: a new size of 0 frees; otherwise the block is
// (re)allocated, and null refuses, which Lua turns into its memory error.
// Shrinking always succeeds.
void* CLuaScript::Allocate(void* host, void* block, std::size_t old_size, std::size_t new_size) {
    auto* self = static_cast<CLuaScript*>(host);
    if (new_size == 0) {
        std::free(block);
        self->memory_used_ -= old_size;
        return nullptr;
    }
    const std::size_t used = self->memory_used_ - old_size + new_size;
    if (new_size > old_size && used > self->memory_limit_) return nullptr;
    void* moved = std::realloc(block, new_size);
    if (moved == nullptr) return nullptr;
    self->memory_used_ = used;
    return moved;
}

void CLuaScript::Close() {
    if (state_ != nullptr) lua_close(state_);
    state_ = nullptr;
    handler_ = nullptr;
    frames_.clear();
    loaded_.clear();
}

void CLuaScript::SetNotify(ScriptNotifyProc notify, std::uintptr_t user) {
    notify_ = notify;
    user_ = user;
}

void CLuaScript::PushHandler() const {
    if (state_ != nullptr && handler_ != nullptr) lua_pushcfunction(state_, handler_);
}

bool CLuaScript::LoadScript(const std::string& path) {
    if (loaded_.count(path) != 0) return true;
    if (state_ == nullptr) {
        log_printf("error: LoadScript: the script host is not open. %s", path.c_str());
        return false;
    }
    const std::optional<std::vector<std::uint8_t>> block = LoadWholeFile(path.c_str());
    // The file layer has logged why a file could not be read.
    if (block && block->empty()) log_printf("LoadScript: the file is empty. %s", path.c_str());
    if (!block || block->empty()) {
        log_printf("error: LoadScript: script is not found. %s", path.c_str());
        return false;
    }
    return LoadScriptBuffer(path, reinterpret_cast<const char*>(block->data()), block->size());
}

bool CLuaScript::LoadScriptBuffer(const std::string& path, const char* data, std::size_t size) {
    if (loaded_.count(path) != 0) return true;
    if (state_ == nullptr) return false;
    script_error_count = 0;
    const int top = lua_gettop(state_);
    PushHandler();
    int status = luaL_loadbuffer(state_, data, size, path.c_str());
    if (status != 0) {
        ReportScriptError(state_, status, "loading buffer");
        lua_settop(state_, top);
        return false;
    }
    status = lua_pcall(state_, 0, 0, top + 1);
    if (status != 0) {
        ReportScriptError(state_, status, "executing buffer");
        lua_settop(state_, top);
        return false;
    }
    lua_settop(state_, top);
    if (script_error_count != 0) return false;
    loaded_.insert(path);
    return true;
}

void ReportScriptError(lua_State* state, int status, const char* context) {
    const char* message = lua_tostring(state, -1);
    std::string report =
        win::Format("%s : %s", ErrorKind(status), message != nullptr ? message : "(null)");
    if (report.size() > kReportLimit) report.resize(kReportLimit);
    log_printf("%s : %s : %s", kLuaScriptSource, context, report.c_str());
    ++script_error_count;
}

bool CLuaScript::CallGlobalFunction(const char* name, ScriptValueList* results, int count,
                                    const ScriptValueList* args) {
    script_error_count = 0;
    if (state_ == nullptr) return false;
    const int top = lua_gettop(state_);
    const int arg_count = args != nullptr ? static_cast<int>(args->size()) : 0;
    if (!lua_checkstack(state_, arg_count + count + 2)) {
        ++script_error_count;
        return false;
    }
    PushHandler();
    // Raw, so that no metamethod of the global table runs outside a protected call.
    lua_pushstring(state_, name);
    lua_rawget(state_, LUA_GLOBALSINDEX);
    if (!lua_isfunction(state_, -1)) {
        log_printf("%s : %s : %s", kLuaScriptSource, FunctionContext(name).c_str(),
                   "the function not found.");
        ++script_error_count;
        lua_settop(state_, top);
        return false;
    }
    if (args != nullptr) args->PushArguments(state_);
    const int status = lua_pcall(state_, arg_count, count, top + 1);
    if (status != 0) {
        ReportScriptError(state_, status, FunctionContext(name).c_str());
        lua_settop(state_, top);
        return false;
    }
    if (results != nullptr) results->CollectResults(state_, count);
    lua_settop(state_, top);
    return script_error_count == 0;
}
