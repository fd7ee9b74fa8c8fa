// Device-layer log lines.
#include "graphics/device/device_log.h"

#include "core/log.h"
#include "core/result_text.h"

const char* DeviceResultText(gpu::Hresult hr) {
    return temp_string_pool(hr);
}

void LogDeviceResult(const char* operation, gpu::Hresult hr) {
    log_printf("%s: %s", operation, DeviceResultText(hr));
}

void LogDeviceResultNamed(const char* operation, gpu::Hresult hr, const char* name,
                          const char* no_name) {
    // The result text comes from a pool and is used up within this one call. Pass a non-null
    // no_name wherever name may be null, because it then feeds %s.
    log_printf("%s: %s \"%s\"", operation, DeviceResultText(hr), name ? name : no_name);
}
