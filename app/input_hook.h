// The input object as the shell uses it. The input layer lives in a higher
// subsystem: it implements input_object_t and registers its one instance here.
// While none is registered the input object is absent: the input-changed flag
// reads as clear and the calls do nothing.
#pragma once

#include "platform/win/types.h"

namespace app {

class input_object_t {
public:
    virtual ~input_object_t() = default;
    // Tests and clears the flag that keyboard, mouse or pad input changed.
    virtual bool take_input_changed() = 0;
    // Re-reads the mouse buttons and keys into the input state, or clears it
    // when `flag` is non-zero (paused or in dialog-box mode).
    virtual void Refresh(int flag) = 0;
    // Acquires or releases the devices of `mask`; returns the result code.
    virtual win::Hresult SetAcquire(win::Dword mask, bool acquire) = 0;
};

// Registers the input object (not owned; null makes it absent again).
void set_input_object(input_object_t* object);

// The registered input object, or null.
input_object_t* input_object();

// The calls of the input object; without one: false, nothing, and kEFail.
bool take_input_changed();
void input_refresh(int flag);
win::Hresult input_set_acquire(win::Dword mask, bool acquire);

}  // namespace app
