// Effect files and the current effect.
#include "graphics/device/d3d_effect.h"

#include <strings.h>

#include <unordered_set>
#include <vector>

#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "vlib/file_access.h"

namespace {

// In creation order, so that lookups are repeatable.
std::vector<D3DEffect*>& Effects() {
    static std::vector<D3DEffect*> list;
    return list;
}

D3DEffect* current = nullptr;

}  // namespace

D3DEffect* current_effect() {
    return current;
}

D3DEffect::D3DEffect() {
    // Registering in the constructor puts an effect in the list even before Load, which is why the
    // loops below test for a loaded effect first.
    std::lock_guard lock(D3DLock);
    Effects().push_back(this);
}

D3DEffect::~D3DEffect() {
    std::lock_guard lock(D3DLock);
    // An effect destroyed between Begin and End is ended here, so that `current` never points at a
    // freed object.
    if (current == this) {
        log_printf("%s: %s", "D3DEffect::destructor", LogName() ? LogName() : "(no name)");
        current = nullptr;
        if (effect) effect->End();
    }
    effect.Reset();
    std::erase(Effects(), this);
}

void D3DEffect::Release() {
    if (--references <= 0) delete this;
}

gpu::Hresult D3DEffect::Load(const char* name) {
    // The old effect goes first, so a failed load leaves this object without one, and Begin and
    // End then return kErrInvalidCall.
    effect.Reset();
    if (!name) {
        LogDeviceResultNamed("D3DEffect::Load", gpu::kErrOutOfMemory, nullptr, "(NULL)");
        return gpu::kErrOutOfMemory;
    }
    const auto bytes = LoadWholeFile(name);
    if (!bytes) return gpu::kErrOutOfMemory;
    // Stays a failure when there is no device, so that case reaches the log line at the end too.
    gpu::Hresult hr = gpu::kErrFail;
    if (d3d_app && d3d_app->device) {
        std::string messages;
        const std::string source = FileNamePart(name);
        hr = gpu::Effect::Create(d3d_app->device, bytes->data(), std::uint32_t(bytes->size()),
                                 source.c_str(), 0x802, effect.Put(), &messages);
        if (gpu::Failed(hr) && !messages.empty()) {
            if (messages.back() == '\n') messages.pop_back();
            log_printf("%s", messages.c_str());
        }
    }
    if (gpu::Succeeded(hr)) {
        file_name = name;
        if (display_name.empty()) display_name = FileNamePart(name);
        return gpu::kOk;
    }
    LogDeviceResultNamed("D3DEffect::Load", hr, name, "(NULL)");
    return hr;
}

gpu::Hresult D3DEffect::Begin() {
    std::lock_guard lock(D3DLock);
    // Only one effect can be current. One still open is ended first, even when it is this same
    // object.
    if (current) {
        log_printf("%s: %s", "D3DEffect::Begin",
                   current->LogName() ? current->LogName() : "(no name)");
        current->End();
    }
    current = this;
    return effect ? effect->Begin(nullptr, 0) : gpu::kErrInvalidCall;
}

gpu::Hresult D3DEffect::End() {
    std::lock_guard lock(D3DLock);
    // Ending an effect that is not current leaves the current one in place.
    if (current == this) current = nullptr;
    return effect ? effect->End() : gpu::kErrInvalidCall;
}

gpu::Hresult LoadEffectByName(D3DEffect** out, const char* file_name) {
    *out = nullptr;
    auto* effect = new D3DEffect();
    const gpu::Hresult hr = effect->Load(file_name);
    if (gpu::Failed(hr)) {
        // The constructor's single reference is dropped, which deletes the object; on success that
        // reference passes to the caller.
        effect->Release();
        return hr;
    }
    *out = effect;
    return hr;
}

// Matches the whole name given to Load, ignoring case; the oldest effect wins. No reference is
// added for the caller.
D3DEffect* FindEffectByName(const char* file_name) {
    std::lock_guard lock(D3DLock);
    if (!file_name) return nullptr;
    for (D3DEffect* e : Effects())
        if (!e->file_name.empty() && strcasecmp(e->file_name.c_str(), file_name) == 0) return e;
    return nullptr;
}

void LoseAllEffects() {
    std::lock_guard lock(D3DLock);
    for (D3DEffect* e : Effects())
        if (e->effect) e->effect->OnLostDevice();
}

// Stops at the first failure, so effects later in the list have then not been told of the reset.
gpu::Hresult ResetAllEffects() {
    std::lock_guard lock(D3DLock);
    for (D3DEffect* e : Effects())
        if (e->effect)
            if (gpu::Hresult hr = e->effect->OnResetDevice(); gpu::Failed(hr)) return hr;
    return gpu::kOk;
}

// Drops references on the front effect until its destructor takes it off the list: a count of 3
// needs three passes. The lock is re-entrant, so the destructor can take it again.
void ReleaseAllEffects() {
    std::lock_guard lock(D3DLock);
    while (!Effects().empty()) Effects().front()->Release();
}

std::size_t effect_list_size() {
    std::lock_guard lock(D3DLock);
    return Effects().size();
}
