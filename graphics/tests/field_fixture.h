// The fixture of the field renderer's tests: the recording device with a
// frame device of shader model 3.0 (so that no field feature is dropped for
// the device), one field-map holder, and a camera looking along +z.
#pragma once

#include "app/frame_hooks.h"
#include "app/tests/screen_fixture.h"
#include "graphics/d3d_application.h"
#include "graphics/field_map.h"
#include "graphics/field_model.h"
#include "graphics_fixture.h"

namespace graphics_testing {

class FieldTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        frame_device_.vertex_shader = 0xFFFE0300u;
        frame_device_.pixel_shader = 0xFFFF0300u;
        app::set_frame_device(&frame_device_);
        map_ = new CFieldMap;
        D3D_SetPerspective(0.8f, 1.0f, 1.0f, 100.0f);
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    void TearDown() override {
        map_->Release();
        global_model_clock() = 0;
        app::set_frame_device(nullptr);
        GraphicsTest::TearDown();
    }

    FakeFrameDevice frame_device_;
    CFieldMap* map_ = nullptr;
};

}  // namespace graphics_testing
