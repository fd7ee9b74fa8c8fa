// The single-instance lock: an exclusive lock on a file beside the registry
// store, held for the life of the process. A second copy of the program finds
// it taken and ends.
#pragma once

namespace win {

// Takes the lock; false when another process holds it. Taking it again in the
// same process answers true. The lock file is never removed, and the system
// releases the lock when the process ends, even after a crash.
bool ClaimSingleInstance();

// Gives the lock up (tests).
void ReleaseSingleInstance();

}  // namespace win
