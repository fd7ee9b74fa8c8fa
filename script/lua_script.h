// The script host: the one Lua state of the program, the scripts loaded into
// it, the stack of script call frames and the error count that halts stepping.
// Used from the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "script/script_call_frame.h"

struct lua_State;
class ScriptValueList;
class CLuaScript;

// Events sent to the notify callback; `ok` is the result named per event.
enum ScriptNotifyEvent : int {
    EXEC_DONE = 0,       // ExecScript finished (outermost only)
    ENTER_DONE = 1,      // EnterScript finished (outermost only)
    JUMP_DONE = 2,       // JumpScript finished (outermost only)
    FRAME_RETURNED = 3,  // a return removed a frame; answering 0 stops the step
    FRAME_ENTERED = 4,   // a frame was pushed and its jump function called
    FRAME_DROPPED = 5,   // the top frame was removed
};

// The notify callback: (host, event, ok, user word) -> answer. Only the answer
// to FRAME_RETURNED is read.
using ScriptNotifyProc = int (*)(CLuaScript* host, int event, int ok, std::uintptr_t user);

// Reported script errors since the last reset. Open, a LoadScript that finds
// its file, and every CallGlobalFunction set it to 0; a non-zero count turns
// the success of those calls into a failure and halts RunScript.
extern int script_error_count;

// The host's name in its error lines.
inline constexpr const char* kLuaScriptSource = "script/LuaScript";

// The most memory one state may hold. A script that asks for more gets Lua's
// "not enough memory" error instead of taking the machine's memory.
inline constexpr std::size_t kScriptMemoryLimit = std::size_t{512} << 20;

// Virtual-machine instructions between two checks of whether the program is
// to end or a window is being closed; then a running script gets an error,
// so that a script that never returns cannot hold up the shut-down.
inline constexpr int kInstructionsPerEndCheck = 10000;

class CLuaScript {
public:
    CLuaScript() = default;
    ~CLuaScript();
    CLuaScript(const CLuaScript&) = delete;
    CLuaScript& operator=(const CLuaScript&) = delete;

    // (Re)creates the state with the standard libraries, print,
    // coroutine_resume, bit32, flag32 and the script API, within the memory
    // limit and with the end check. A state that cannot be created leaves
    // the host closed and is logged.
    void Open();
    // Closes the state and forgets every frame and loaded script.
    void Close();

    // Loads the script file at `path` (a path of the file layer) and runs it
    // once; true when it was loaded before or ran now without a reported error.
    bool LoadScript(const std::string& path);
    // The same for a chunk already in memory; `path` is the chunk name and the
    // key of the loaded set.
    bool LoadScriptBuffer(const std::string& path, const char* data, std::size_t size);

    // Calls the global function `name` with the arguments, under the message
    // handler; with `results`, appends `count` results to it. False when the
    // global is not a function, the call failed, or an error was reported
    // while it ran. The Lua stack is left as it was.
    bool CallGlobalFunction(const char* name, ScriptValueList* results, int count,
                            const ScriptValueList* args);

    // Call frames. `context` names the requester in the error log.
    bool EnterScript(const std::string& path, const std::string& label, const char* context);
    bool ExecScript(const std::string& path, const std::string& label);
    bool JumpScript(const std::string& label);
    // One step of the top frame: calls its loop function and follows its
    // codes until one answers nil or no frame is left.
    bool RunScript();
    // Whether the script (`path`, or the top frame's when null) has the label.
    bool HasScriptLabel(const char* path, const std::string& label);
    // Base name and label of the n-th frame from the top; null past the end.
    const char* GetCallFrameScript(int n) const;
    const char* GetCallFrameLabel(int n) const;

    void SetNotify(ScriptNotifyProc notify, std::uintptr_t user);

    lua_State* state() const { return state_; }
    bool has_handler() const { return handler_ != nullptr; }
    const std::vector<ScriptCallFrame>& frames() const { return frames_; }
    bool notify_all() const { return notify_all_ != 0; }

    // Pushes the message handler (nothing while closed).
    void PushHandler() const;

    // Bytes the state holds now.
    std::size_t memory_used() const { return memory_used_; }
    // Replaces kScriptMemoryLimit; the state's later growth is held to it.
    void set_memory_limit_for_testing(std::size_t bytes) { memory_limit_ = bytes; }

private:
    static void* Allocate(void* host, void* block, std::size_t old_size, std::size_t new_size);
    int Notify(int event, int ok);
    void DropTopFrame();
    void LogScriptCallStack() const;
    bool StepFrames();

    std::vector<ScriptCallFrame> frames_;
    std::set<std::string> loaded_;
    lua_State* state_ = nullptr;
    int (*handler_)(lua_State*) = nullptr;
    ScriptNotifyProc notify_ = nullptr;
    std::uintptr_t user_ = 0;
    std::uint8_t notify_all_ = 0;
    std::size_t memory_used_ = 0;
    std::size_t memory_limit_ = kScriptMemoryLimit;
};

// The one host; null until CreateScriptHost.
CLuaScript* GetScriptHost();
// Creates the host on first use and returns it.
CLuaScript& CreateScriptHost();
// Closes and destroys the host when it exists; always empties the script
// variables (scenario reset, shut-down, tests).
void DestroyScriptHost();

// Writes one error line "script/LuaScript : <context> : <kind> : <message>"
// for a failed load or call whose error text is on top of the stack, and
// counts the error.
void ReportScriptError(lua_State* state, int status, const char* context);

// The function that fills the script API into a fresh state; the API library
// sets it at start-up. Open calls it after bit32 and flag32.
using ScriptApiOpenProc = int (*)(lua_State* state);
void SetScriptApiOpen(ScriptApiOpenProc open);
