// The scenario state dump (Shift+Print Screen): the main save data's header,
// the set system flags, the process list with the script host's call frames,
// the backlog and the open choice, written to the log.
#pragma once

// Writes the dump through the formatted log, so it writes nothing while the
// log switch (system flag 26) is off.
void DumpScenarioState();
