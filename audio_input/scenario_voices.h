// The scenario's voice list: the voice sounds the scenario player started and
// still holds, with its three state flags. The scenario player fills it; the
// list here only carries what stopping every voice needs.
#pragma once

#include <vector>

class DSSound;

struct ScenarioVoiceList {
    std::vector<DSSound*> voices;   // one held reference each, in start order
    bool playing = false;           // a voice was played on this page
    bool stop_before_play = false;  // the next voice stops the others first
    bool tag_names = false;         // voices are named "@@" + name (backlog replays)
};

ScenarioVoiceList& scenario_voices();

// Drops every voice sound of the list (stopped, reference released), empties
// it and clears the played and stop-before-play flags.
void StopAllVoices();
