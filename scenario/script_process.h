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
    // Gives the current message window its frame and page-wait mark once,
    // reads whether the player asks to skip, then runs one step of the
    // scenario script. The frame's waits, input and
    // message drawing are not built yet: every frame the script steps on.
    int Update(double dt) override;
    // Places the page-wait mark. The message windows' planes are not built
    // yet: the sprites' own pass draws the mark.
    int Draw() override;
};

// The newest process named "Script", or null.
CScriptProcess* NewestScriptProcess();

// Registers the script processes with the script host's notify callback.
void register_script_processes();
void unregister_script_processes();
