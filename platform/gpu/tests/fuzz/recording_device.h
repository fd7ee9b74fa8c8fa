// A device on the recording back end for fuzz targets that need one: made
// once and kept for the whole run.
#pragma once

#include <memory>

#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"

namespace fuzz_testing {

inline gpu::Device* RecordingDevice() {
    static gpu::Ref<gpu::Direct3D> d3d;
    static gpu::Ref<gpu::Device> device;
    if (!device) {
        gpu::Direct3D::Create(std::make_shared<gpu::RecordingBackend>(), d3d.Put());
        gpu::PresentParameters params;
        params.back_buffer_width = params.back_buffer_height = 8;
        d3d->CreateDeviceEx(0, gpu::kDevTypeHal, nullptr, 0, &params, nullptr, device.Put());
    }
    return device.Get();
}

}  // namespace fuzz_testing
