// The scenario's voice list: the voice sounds the scenario player started and
// still holds, with its two state flags. The scenario player fills it; the
// list here only carries what stopping every voice needs.
#pragma once

#include <vector>

class DSSound;

struct ScenarioVoiceList {
    std::vector<DSSound*> voices;  // one held reference each
    bool playing = false;
    bool waiting = false;
};

ScenarioVoiceList& scenario_voices();

// Drops every voice sound of the list (stopped, reference released), empties
// it and clears its two flags.
void StopAllVoices();
