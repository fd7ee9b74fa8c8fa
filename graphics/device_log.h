// Log lines of the device layer: "<operation>: <result text>", optionally
// followed by a space and the object's name in double quotes.
#pragma once

#include <functional>
#include <string>

#include "platform/gpu/types.h"

// The text of a result code for log lines. Until the runtime's result-text
// pool is linked in, the code's constant name or "0x%08x".
const char* DeviceResultText(gpu::Hresult hr);
// Replaces the result-text source (the runtime registers its pool here).
void SetDeviceResultTextSource(std::function<const char*(gpu::Hresult)> source);

// "%s: %s".
void LogDeviceResult(const char* operation, gpu::Hresult hr);
// "%s: %s" and ` "name"`; a null name prints `no_name` instead.
void LogDeviceResultNamed(const char* operation, gpu::Hresult hr, const char* name,
                          const char* no_name);
