// The registered input object and the calls that tolerate its absence.
#include "app/input_hook.h"

#include "platform/win/hresult.h"

namespace app {
namespace {
input_object_t* g_input = nullptr;
}

void set_input_object(input_object_t* object) {
    g_input = object;
}

input_object_t* input_object() {
    return g_input;
}

bool take_input_changed() {
    return g_input != nullptr && g_input->take_input_changed();
}

void input_refresh(int flag) {
    if (g_input != nullptr) g_input->Refresh(flag);
}

win::Hresult input_set_acquire(win::Dword mask, bool acquire) {
    return g_input != nullptr ? g_input->SetAcquire(mask, acquire) : win::kEFail;
}

}  // namespace app
