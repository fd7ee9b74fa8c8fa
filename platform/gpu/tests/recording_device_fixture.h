// A device of 64 x 32 pixels over the recording back end, for tests that read
// back the draws and states a caller leaves.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"

namespace gpu {

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = std::make_shared<RecordingBackend>();
        ASSERT_EQ(Direct3D::Create(backend_, d3d_.Put()), kOk);
        params_.back_buffer_width = 64;
        params_.back_buffer_height = 32;
        params_.back_buffer_format = kFmtX8R8G8B8;
        ASSERT_EQ(d3d_->CreateDeviceEx(0, kDevTypeHal, nullptr, kCreateHardwareVertexProcessing,
                                       &params_, nullptr, device_.Put()),
                  kOk);
    }

    std::shared_ptr<RecordingBackend> backend_;
    Ref<Direct3D> d3d_;
    PresentParameters params_;
    Ref<Device> device_;
};

}  // namespace gpu
