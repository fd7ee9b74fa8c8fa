// The start of the script host as the scenario player does it, and the notify
// callback that keeps one script process per entered call frame.
#pragma once

#include <cstdint>

class CLuaScript;

// Does nothing while the host exists. Otherwise creates and opens it with the
// notify callback, loads the script "_global", registers the scenario
// player's functions and (once per state) the battle and camp functions,
// calls the Lua function "reload" and, on the program's first preparation
// only, "init", and lists the system's memory variables. Returns true.
bool PrepareScript();

// The host's notify callback: FRAME_RETURNED answers whether the newest
// process is the script process; FRAME_ENTERED creates a script process;
// FRAME_DROPPED releases the newest script process. Answers 1 to all but
// FRAME_RETURNED.
int ScriptNotify(CLuaScript* host, int event, int ok, std::uintptr_t user);

// Makes the next PrepareScript count as the first (tests).
void reset_prepare_script_for_testing();
