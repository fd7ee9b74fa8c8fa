// The host's call frames: entering, replacing and stepping scripts through
// their label functions, and the notify events of every frame change.
#include <utility>

#include "core/log.h"
#include "script/lua_script.h"
#include "script/script_value_list.h"
#include "vlib/path_table.h"

namespace {

// Drives scripts as a stack of frames: entering pushes a frame and calls its jump function, and
// stepping calls the top frame's loop function repeatedly, turning its three results into a call,
// a replacement, a jump or a return. ExecScript is a drop followed by an enter, and JumpScript is
// ExecScript on the top frame's own path. They share notify_all_, which the outer operation clears
// while it runs inner ones, so that just its own completion event goes out. Failures travel up as
// false, and RunScript counts them in script_error_count.
std::string ScriptPath(const std::string& name) {
    return CPathTable::Get(path_category::kScript, name.c_str());
}

// A loop result read as a name or label: nil, and any value that is not a
// string, count as missing.
const char* TextResult(const ScriptValueList& results, std::size_t i) {
    return results.GetString(i);
}

}  // namespace

// With no callback the answer is 1, which means go on. Only the return step of StepFrames looks at
// the answer; there 0 stops the stepping.
int CLuaScript::Notify(int event, int ok) {
    if (notify_ == nullptr) return 1;
    return notify_(this, event, ok, user_);
}

// The frame is gone before the event goes out, so a callback sees the frame below as the top, or
// an empty stack. There must be a frame to drop: pop_back on an empty container is undefined.
void CLuaScript::DropTopFrame() {
    frames_.pop_back();
    Notify(FRAME_DROPPED, 0);
}

void CLuaScript::LogScriptCallStack() const {
    log_printf("-- Script call stack");
    for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
        log_printf("%s[%s]:", ScriptPath(frame->base_name).c_str(), frame->label.c_str());
    }
    log_printf("--");
}

bool CLuaScript::EnterScript(const std::string& path, const std::string& label,
                             const char* context) {
    // Loading comes before the push, so a script that cannot be loaded adds no frame. When
    // ExecScript is the caller, the old top frame is already gone by then.
    if (!LoadScript(path)) {
        log_printf("error%s script is not found. %s[%s]", context != nullptr ? context : "",
                   path.c_str(), label.c_str());
        LogScriptCallStack();
        return false;
    }
    // The frame is pushed before the jump function runs, so code reached from that function finds
    // the new frame on top. If the call fails, the frame stays, the events carry 0 and the caller
    // gets false.
    frames_.emplace_back(path, label);
    ScriptValueList args;
    args.AddString(frames_.back().label);
    const std::string jump = ScriptLabelFunction("_%s_jump_", frames_.back().symbol);
    const bool ok = CallGlobalFunction(jump.c_str(), nullptr, 0, &args);
    Notify(FRAME_ENTERED, ok ? 1 : 0);
    if (notify_all_ != 0) Notify(ENTER_DONE, ok ? 1 : 0);
    return ok;
}

bool CLuaScript::ExecScript(const std::string& path_, const std::string& label_) {
    // The arguments may name a frame that is dropped below.
    const std::string path = path_;
    const std::string label = label_;
    if (!frames_.empty()) DropTopFrame();
    if (notify_all_ == 0) return EnterScript(path, label, ": ExecScript:");
    // While this is 0, EnterScript leaves out ENTER_DONE, but FRAME_DROPPED and FRAME_ENTERED
    // still go out. An operation that finds it already 0 leaves it alone, so the outer one
    // restores it.
    notify_all_ = 0;
    const bool ok = EnterScript(path, label, ": ExecScript:");
    notify_all_ = 1;
    Notify(EXEC_DONE, ok ? 1 : 0);
    return ok;
}

bool CLuaScript::JumpScript(const std::string& label_) {
    if (frames_.empty()) {
        log_printf("error: JumpScript: script is not found. [%s]", label_.c_str());
        return false;
    }
    const std::string label = label_;
    // Copied because ExecScript drops the frame that owns the string. It is the path as first
    // entered, so it needs no new lookup in the path table.
    const std::string path = frames_.back().path;
    if (notify_all_ == 0) return ExecScript(path, label);
    // A jump that starts with the flag set sends FRAME_DROPPED, FRAME_ENTERED and JUMP_DONE,
    // without the EXEC_DONE of the ExecScript inside it.
    notify_all_ = 0;
    const bool ok = ExecScript(path, label);
    notify_all_ = 1;
    Notify(JUMP_DONE, ok ? 1 : 0);
    return ok;
}

bool CLuaScript::RunScript() {
    // Errors stick: while the count is not 0, no frame is stepped and the answer is false.
    if (script_error_count != 0) return false;
    if (StepFrames()) return true;
    ++script_error_count;
    return false;
}

// Follows the loop results of the top frame until one is nil or no frame is
// left; false on any failure.
bool CLuaScript::StepFrames() {
    ScriptValueList results;
    ScriptValueList args;
    for (;;) {
        if (frames_.empty()) return true;
        // Copies: the loop function may reach game code that changes the frames.
        const std::string top_base_name = frames_.back().base_name;
        const std::string top_label = frames_.back().label;
        const std::string loop = ScriptLabelFunction("_%s_loop_", frames_.back().symbol);
        results.clear();
        args.clear();
        args.AddString(top_label);
        // The count is tested as well as the call's result, so an error counted during a call that
        // itself succeeded also stops the stepping.
        if (!CallGlobalFunction(loop.c_str(), &results, 3, &args) || script_error_count != 0)
            return false;
        if (results.size() < 3) {
            log_printf("error: RunScript: result size error. %d", static_cast<int>(results.size()));
            return false;
        }
        const ScriptValueList::Entry& code = results.entries()[0];
        // A nil code ends this run with success and keeps the frames, so the next RunScript calls
        // the loop function of the same top frame again.
        if (code.type == ScriptValueList::kNil) return true;

        const char* name = TextResult(results, 1);
        const char* label_result = TextResult(results, 2);
        // Nil gives an empty name, "" stands for the current frame's own value, and other text is
        // taken as it is. In frame town[start] the results "c", "", "shop" enter script "town" at
        // label "shop".
        const std::string script_name = name == nullptr ? std::string()
                                        : *name == '\0' ? top_base_name
                                                        : name;
        const std::string label = label_result == nullptr ? std::string()
                                  : *label_result == '\0' ? top_label
                                                          : label_result;

        // Only the first letter counts, so "c" and "call" are the same code.
        const char letter =
            code.type == ScriptValueList::kString && !code.text.empty() ? code.text[0] : '\0';
        bool ok = false;
        switch (letter) {
            case 'c':
                ok = EnterScript(name == nullptr ? std::string() : ScriptPath(script_name), label,
                                 ": CallScript:");
                break;
            case 'e':
                ok = ExecScript(name == nullptr ? std::string() : ScriptPath(script_name), label);
                break;
            case 'j':
                // The name result plays no part here: a jump stays in the script of the top frame.
                ok = JumpScript(label);
                break;
            case 'r':
                if (frames_.empty()) return true;  // game code removed them meanwhile
                DropTopFrame();
                // A callback can answer 0 to end the run here with success, before the frame below
                // is entered again.
                if (notify_ != nullptr && Notify(FRAME_RETURNED, 0) == 0) return true;
                if (frames_.empty()) {
                    ok = true;
                } else {
                    // The frame below does not go on where it stopped: it is dropped and entered
                    // afresh at its stored label. With town[start] under shop[in], a return from
                    // shop sends FRAME_DROPPED and FRAME_RETURNED, then FRAME_DROPPED and
                    // FRAME_ENTERED for town. The cleared flag keeps JUMP_DONE silent.
                    const std::string back_label = frames_.back().label;
                    notify_all_ = 0;
                    ok = JumpScript(back_label);
                    notify_all_ = 1;
                }
                break;
            default: {
                // Codes outside the table, and first results that are not strings.
                const std::string text = code.type == ScriptValueList::kString
                                             ? code.text
                                             : std::string("(not a string)");
                log_printf("error: RunScript: result code error. %c",
                           letter != '\0' ? letter : '?');
                log_printf("%s", text.c_str());
                LogScriptCallStack();
                return false;
            }
        }
        if (!ok) return false;
    }
}

bool CLuaScript::HasScriptLabel(const char* path, const std::string& label) {
    // Without a frame the answer is false even when a path is given.
    if (frames_.empty()) return false;
    std::string symbol;
    if (path != nullptr) {
        for (const ScriptCallFrame& frame : frames_) {
            if (frame.path == path) {
                symbol = frame.symbol;
                break;
            }
        }
        if (symbol.empty()) {
            // No frame was entered with exactly this path, so the script is loaded before its
            // "_%s_exist_" function is called. No frame is pushed for it.
            if (!LoadScript(path)) return false;
            symbol = ScriptSymbol(ScriptBaseName(path));
        }
    } else {
        symbol = frames_.back().symbol;
    }
    ScriptValueList results;
    ScriptValueList args;
    args.AddString(label);
    const std::string exist = ScriptLabelFunction("_%s_exist_", symbol);
    if (!CallGlobalFunction(exist.c_str(), &results, 1, &args)) return false;
    // Only a real boolean true counts; a number or string, though true in a Lua condition, gives
    // false.
    return results.size() >= 1 && results.entries()[0].type == ScriptValueList::kBoolean &&
           results.entries()[0].boolean;
}

const char* CLuaScript::GetCallFrameScript(int n) const {
    if (n < 0 || static_cast<std::size_t>(n) >= frames_.size()) return nullptr;
    // Counts from the top: with three frames, n = 0 reads index 2 and n = 2 reads index 0. The
    // pointer leads into the frame's own string, so it must not be kept across a change of the
    // frames.
    return frames_[frames_.size() - 1 - static_cast<std::size_t>(n)].base_name.c_str();
}

const char* CLuaScript::GetCallFrameLabel(int n) const {
    if (n < 0 || static_cast<std::size_t>(n) >= frames_.size()) return nullptr;
    return frames_[frames_.size() - 1 - static_cast<std::size_t>(n)].label.c_str();
}
