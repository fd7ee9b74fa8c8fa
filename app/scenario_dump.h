// The scenario state dump (Shift+Print Screen): the main save data's header,
// the process list with the script host's call frames, written to the log.
#pragma once

namespace app {

// Writes the dump through the formatted log, so it writes nothing while the
// log switch is off.
void DumpScenarioState();

}  // namespace app
