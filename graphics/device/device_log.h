// Log lines of the device layer: "<operation>: <result text>", optionally
// followed by a space and the object's name in double quotes.
#pragma once

#include "platform/gpu/types.h"

// The text of a result code for log lines (from the runtime's pool of
// result texts; use it at once).
const char* DeviceResultText(gpu::Hresult hr);

// "%s: %s".
void LogDeviceResult(const char* operation, gpu::Hresult hr);
// "%s: %s" and ` "name"`; a null name prints `no_name` instead.
void LogDeviceResultNamed(const char* operation, gpu::Hresult hr, const char* name,
                          const char* no_name);
