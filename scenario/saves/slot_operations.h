// Copying, swapping and deleting save slots. Copy and swap back up what they
// overwrite and relabel the thumbnails in work files first, so that a failure
// while overwriting is rolled back and no slot ends with one save's data and
// another's thumbnail. File calls retry on transient sharing errors.
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr int kWorkSlot = 112;  // names the work and rollback files

// Deletes a file, retrying sharing errors (32, 33, 1224) up to 10 times 50 ms
// apart; 0 when it is gone (or was never there), 3 for an empty path, else
// the last error.
std::uint32_t DeleteFileRetry(const wchar_t* path);
// Copies `source` over `destination` with the same retries; a missing source
// deletes the destination. False for an empty path or any other failure.
bool CopyFileRetry(const wchar_t* destination, const wchar_t* source);

// Copies a normal or automatic slot onto a normal slot; false (nothing
// changed, or rolled back) when a step fails or the slots do not qualify.
bool copy_save_slot(int destination, int source);
// Swaps two normal slots, at least one of them in use.
bool swap_save_slots(int x, int y);
// Deletes a normal slot's files and marks it not in use.
bool delete_save_slot(int slot);
