// Script processes following the script host's call frames.
#include "scenario/player/script_process.h"

#include "core/log.h"
#include "scenario/layers/links.h"
#include "scenario/player/scenario_frame.h"

namespace {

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

int CScriptProcess::Update(double dt) {
    AdvanceScenarioFrame(dt);
    return 1;
}

int CScriptProcess::Draw() {
    DrawScenarioFrame();
    return 1;
}

int CScriptProcess::Input(win::Hwnd window, win::Uint message, win::WParam wparam,
                          win::LParam lparam) {
    return LinkInput(window, message, wparam, lparam);
}

CScriptProcess* NewestScriptProcess() {
    const std::size_t position = FindProcess(kScriptProcessName);
    if (position == 0) return nullptr;
    return dynamic_cast<CScriptProcess*>(ProcessList()[position - 1]);
}

void register_script_processes() {
    script_hooks::set_script_processes(&g_script_processes);
}

void unregister_script_processes() {
    script_hooks::set_script_processes(nullptr);
}
