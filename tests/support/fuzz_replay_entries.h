// The fuzz entries built into the replay binary, by target name.
#pragma once

#include <cstddef>
#include <cstdint>

struct fuzz_replay_entry_t {
    const char* name;
    int (*one_input)(const std::uint8_t* data, std::size_t size);
};

extern const fuzz_replay_entry_t kFuzzReplayEntries[];
extern const std::size_t kFuzzReplayEntryCount;
