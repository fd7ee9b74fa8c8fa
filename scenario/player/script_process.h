// The scenario's script process: one per call frame of the script host, so
// that a sub-call's process sits above its caller's and the process list
// shows where each scenario frame lies among menus and scenes. All scenario
// state is global; the processes only carry the frame's cancel label.
#pragma once

#include "core/process.h"
#include "script/script_hooks.h"

class CScriptProcess final : public CProcess, public script_hooks::script_process_t {
public:
    CScriptProcess();
    // The scenario player's frame, whichever script process is on top.
    int Update(double dt) override;
    int Draw() override;
    // The links' window messages.
    int Input(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) override;
};

// The newest process named "Script", or null.
CScriptProcess* NewestScriptProcess();

// Registers the script processes with the script host's notify callback.
void register_script_processes();
void unregister_script_processes();
