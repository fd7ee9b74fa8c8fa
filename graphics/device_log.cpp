// Device-layer log lines.
#include "graphics/device_log.h"

#include <cstdio>
#include <mutex>

#include "core/log.h"

namespace {

// Turns device result codes into text and writes the log lines. A registered source answers first;
// without one, the code's constant name is used, and failing that a hex number. One mutex guards
// the source both while it is replaced and while it is called.
std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}

std::function<const char*(gpu::Hresult)>& Source() {
    static std::function<const char*(gpu::Hresult)> source;
    return source;
}

}  // namespace

const char* DeviceResultText(gpu::Hresult hr) {
    {
        std::lock_guard lock(SourceLock());
        // Runs with the lock held, so a source must not call back into DeviceResultText or
        // SetDeviceResultTextSource.
        if (Source()) return Source()(hr);
    }
    if (const char* name = gpu::ResultName(hr)) return name;
    // Sixteen rotating slots, so a text outlives the log call it is made for.
    static thread_local char slots[16][16];
    static thread_local int next = 0;
    // The mask wraps the index, so a thread's 17th text overwrites its first.
    char* slot = slots[next++ & 15];
    std::snprintf(slot, sizeof slots[0], "0x%08x", static_cast<unsigned>(hr));
    return slot;
}

void SetDeviceResultTextSource(std::function<const char*(gpu::Hresult)> source) {
    std::lock_guard lock(SourceLock());
    Source() = std::move(source);
}

void LogDeviceResult(const char* operation, gpu::Hresult hr) {
    log_printf("%s: %s", operation, DeviceResultText(hr));
}

void LogDeviceResultNamed(const char* operation, gpu::Hresult hr, const char* name,
                          const char* no_name) {
    log_printf("%s: %s \"%s\"", operation, DeviceResultText(hr), name ? name : no_name);
}
