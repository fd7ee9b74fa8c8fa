// Script processes following the script host's call frames.
#include "scenario/script_process.h"

#include "core/log.h"
#include "scenario/message_window.h"
#include "scenario/page_wait_mark.h"
#include "scenario/scenario_host.h"
#include "scenario/text_modes.h"
#include "script/lua_script.h"

namespace {

// Keeps the process list in step with the script host's call frames: the hooks object pushes,
// finds and releases processes, and each process's Update runs one script step. Processes are
// looked up by name alone, so this string is the link between construction and search.
constexpr const char* kScriptProcessName = "Script";

class script_processes_t final : public script_hooks::script_processes_i {
public:
    void push_script_process() override { new CScriptProcess(); }
    // The frame that ended belongs to the newest script process; a menu or
    // scene pushed above it since must stay.
    void release_newest_process() override {
        if (CScriptProcess* process = NewestScriptProcess()) {
            ReleaseProcess(process);
        } else {
            log_printf("ScriptProcess: no script process to release.");
        }
    }
    script_hooks::script_process_t* find_script_process() override { return NewestScriptProcess(); }
};

script_processes_t g_script_processes;

}  // namespace

CScriptProcess::CScriptProcess() : CProcess(kScriptProcessName) {}

int CScriptProcess::Update(double) {
    if (page_wait_sprite() == nullptr && (page_wait_flags() & 1) == 0) {
        if (message_window(current_message_window()).mark.y == 0) EnsureMessageFrame();
        CreatePageWaitSprite();
    }
    // Stored before RunScript, so the step below already runs under this frame's answer.
    scenario_frame_state().skipping = IsSkipRequested(CurrentSkipInputs());
    if (CLuaScript* host = GetScriptHost()) host->RunScript();
    return 1;
}

int CScriptProcess::Draw() {
    DrawPageWaitMark();
    return 1;
}

CScriptProcess* NewestScriptProcess() {
    const std::size_t position = FindProcess(kScriptProcessName);
    // FindProcess counts positions from one and gives 0 for none, so position 1 reads element 0 of
    // the list. The cast yields null if the process found is of another type.
    if (position == 0) return nullptr;
    return dynamic_cast<CScriptProcess*>(ProcessList()[position - 1]);
}

void register_script_processes() {
    script_hooks::set_script_processes(&g_script_processes);
}

void unregister_script_processes() {
    script_hooks::set_script_processes(nullptr);
}
