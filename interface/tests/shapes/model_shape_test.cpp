// A model record's figure at a screen point, on the recording device: the
// model stands where the point looks into the scene, leaning back by the
// point's height, and its meshes take a changed alpha.
#include "interface/shapes/model_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_model.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor_table.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/recording_backend.h"
#include "tools/x_file_models.h"

namespace {

namespace Interface = vessik::Interface;

class ModelShapeTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 4\nkind_letter 77\nmodel_name walker\nscale 2\n");
        WriteLoose("mesh/ENEMY/walker.x", tools::WalkerModelX());
        // The recording device the model's meshes load onto.
        auto backend = std::make_shared<gpu::RecordingBackend>();
        gpu::SetBackendFactory([backend](std::string*) { return backend; });
        ASSERT_TRUE(LoadDirect3D9Ex(false));
        d3d_present_parameters = {};
        d3d_present_parameters.back_buffer_width = 64;
        d3d_present_parameters.back_buffer_height = 32;
        ASSERT_EQ(D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal), gpu::kOk);
        saved_scale_ = app::screen_scale();
        saved_frame_ = app::content_rect();
        app::screen_scale() = 1.0;
        app::content_rect() = {0, 0, 1280, 720};
        // A camera above and behind the origin, looking at it.
        view_.view = gpu::MatrixLookAtLH({0, 30, -40}, {0, 0, 0}, {0, 1, 0});
        projection_ = gpu::MatrixPerspectiveFovLH(0.8f, 1280.0f / 720.0f, 1.0f, 500.0f);
        view_.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
        view_.view_projection = gpu::MatrixMultiply(view_.view, projection_);
    }
    void TearDown() override {
        app::screen_scale() = saved_scale_;
        app::content_rect() = saved_frame_;
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        ActorTableTest::TearDown();
    }
    // Where a model-space point lands on the screen.
    gpu::Vector3 Screen(const Interface::model_shape_t& shape, gpu::Vector3 point) const {
        return gpu::Vec3Project(point, view_.viewport, projection_, view_.view, shape.world());
    }

    vessik::core::scene_3d_t host_;
    vessik::render::view_record_t view_;
    gpu::Matrix projection_;
    double saved_scale_ = 1.0;
    app::content_rect_t saved_frame_;
};

TEST_F(ModelShapeTest, TheModelStandsAtTheScreenPointOnceTheSceneRendersIt) {
    const Interface::actorinf_t record = Interface::find_actorinf(4);
    ASSERT_TRUE(record);
    const auto shape = Interface::make_model_shape(host_, record);
    ASSERT_NE(shape->model(), nullptr);
    EXPECT_EQ(shape->model()->flags & kModelDrawn, 0u) << "not drawn before it is placed";
    shape->set_position(500.0f, 400.0f);
    host_.nodes().call_each_prepare(&view_);
    EXPECT_NE(shape->model()->flags & kModelDrawn, 0u);
    // The model's origin is the point, pushed into the scene.
    const gpu::Vector3 origin = Screen(*shape, {0, 0, 0});
    EXPECT_NEAR(origin.x, 500.0f, 0.05f);
    EXPECT_NEAR(origin.y, 400.0f, 0.05f);
    EXPECT_NEAR(origin.z, 0.9f, 1e-4f);
    // Its own up axis leans back from the camera's up: the pitch of a point
    // at 400 of 720 pixels is (400 / 720 x 30 - 35) degrees.
    const float pitch = (400.0f / 720.0f * 30.0f - 35.0f) * std::numbers::pi_v<float> / 180.0f;
    EXPECT_NEAR(shape->pitch(), pitch, 1e-6f);

    // Twice the scale, twice the size in the world, standing at the same
    // place.
    const auto size = [&] {
        return gpu::Vec3Length(gpu::Vec3TransformNormal({1, 0, 0}, shape->world()));
    };
    const float before = size();
    EXPECT_GT(before, 0.0f);
    shape->set_scale(2.0f);
    host_.nodes().call_each_prepare(&view_);
    EXPECT_NEAR(size(), 2.0f * before, before * 1e-5f);
    EXPECT_NEAR(Screen(*shape, {0, 0, 0}).x, 500.0f, 0.05f);
}

}  // namespace
