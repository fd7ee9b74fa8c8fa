// Field environment files and the device writes of the record, on the
// recording device.
#include "graphics/field/field_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/device.h"

namespace {

// Pi / 180: angles are in degrees in the files and in radians in the record.
constexpr float kDegree = 0.017453292f;

class FieldEnvironmentTest : public graphics_testing::GraphicsTest {
protected:
    // Reads the text as a file into a reset record.
    bool Read(const std::string& text, SFieldEnvironment& e) {
        AddFile("mesh\\map\\test_env.txt", {text.begin(), text.end()});
        // The reset keeps values of an earlier read out of the checks, since a file sets just what
        // it names.
        e.Reset();
        return LoadFieldEnvironment(&e, "mesh\\map\\test_env.txt");
    }
    std::uint32_t State(std::uint32_t state) const {
        std::uint32_t value = 0;
        d3d_app->device->GetRenderState(state, &value);
        return value;
    }
    float FloatState(std::uint32_t state) const {
        // Render states are 32-bit words, and the fog distances travel in them as the bits of a
        // float. They are copied bit for bit, as a numeric conversion would give a wrong value.
        const std::uint32_t bits = State(state);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

TEST_F(FieldEnvironmentTest, DirectivesFillTheRecord) {
    const struct {
        const char* text;
        std::function<void(const SFieldEnvironment&)> check;
    } cases[] = {
        {"// only a comment\n",
         [](const SFieldEnvironment& e) { EXPECT_EQ(e.background_colour, 0u); }},
        {"@perspective 45 2 500",
         [](const SFieldEnvironment& e) {
             EXPECT_FLOAT_EQ(e.projection[0], 45 * kDegree);
             // Without a fourth number the aspect ratio is that of 1280 by 720; the next case
             // gives 1.5, which is taken as it is.
             EXPECT_FLOAT_EQ(e.projection[1], 1280.0f / 720.0f);
             EXPECT_FLOAT_EQ(e.projection[3], 500);
         }},
        {"@perspective 45 2 500 1.5",
         [](const SFieldEnvironment& e) { EXPECT_FLOAT_EQ(e.projection[1], 1.5f); }},
        {"@camera_axis 300 30",
         [](const SFieldEnvironment& e) {
             // The range runs from 300 to 30 degrees, across 0, so its end is raised by a full
             // turn to 390 and stays above the start. At 1e30, the next case, adding a turn no
             // longer changes a float, so adding turns one by one would not end.
             EXPECT_FLOAT_EQ(e.camera_minimum[3], 300 * kDegree);
             EXPECT_NEAR(e.camera_maximum[3], 390 * kDegree, 1e-5);
         }},
        {"@camera_axis 1e30 0",  // a huge minimum ends at once
         [](const SFieldEnvironment& e) { EXPECT_GE(e.camera_maximum[3], e.camera_minimum[3]); }},
        {"@bg_color 1 2 3 @bg_image sky.png 2 3",
         [](const SFieldEnvironment& e) {
             // The colour is packed as opaque ARGB. A colour given before the image stays; in the
             // next case, with an image alone, it becomes white.
             EXPECT_EQ(e.background_colour, 0xFF010203u);
             EXPECT_EQ(e.background_image, "sky.png");
             EXPECT_FLOAT_EQ(e.background_values[1], 3);
         }},
        {"@bg_image sky.png 1 1",
         [](const SFieldEnvironment& e) { EXPECT_EQ(e.background_colour, 0xFFFFFFFFu); }},
        {"@bg_form landscape 12.5",
         [](const SFieldEnvironment& e) {
             EXPECT_EQ(e.background_form, 3);
             EXPECT_FLOAT_EQ(e.landscape_value, 12.5f);
         }},
        {"@glare",
         [](const SFieldEnvironment& e) {
             EXPECT_FLOAT_EQ(e.glare_reals[0], 0.06f);  // 3rd, 1st, 2nd
             EXPECT_FLOAT_EQ(e.glare_reals[1], 0.3f);
             EXPECT_FLOAT_EQ(e.glare_reals[2], 0.0f);
             EXPECT_EQ(e.glare_integers[0], 4);
             EXPECT_EQ(e.glare_integers[1], 2);
         }},
        {"@glare 0.5 @specular",
         [](const SFieldEnvironment& e) {
             // One number fills the first glare parameter, stored at index 1. The directive that
             // follows ends the list, and the other values keep their defaults.
             EXPECT_FLOAT_EQ(e.glare_reals[1], 0.5f);
             EXPECT_FLOAT_EQ(e.glare_reals[0], 0.06f);
             EXPECT_EQ(e.specular, 1);
         }},
        {"@shadowmap",
         [](const SFieldEnvironment& e) {
             EXPECT_FLOAT_EQ(e.shadow_map_values[0], 0.7f);
             EXPECT_FLOAT_EQ(e.shadow_map_values[1], 0.01f);
         }},
        {"@fog 10 100 0 0 0",
         [](const SFieldEnvironment& e) {
             EXPECT_EQ(e.fog, 1);
             EXPECT_EQ(e.fog_colour, 0xFF000000u);
         }},
        {"@light 255 0 51 0 90",
         [](const SFieldEnvironment& e) {
             EXPECT_EQ(e.light_enabled[0], 1);
             // Colour numbers are scaled from 255 to 1, so 51 gives 0.2. Ambient is a tenth of the
             // light's colour, alpha included: 255 gives 1 and then 0.1.
             EXPECT_FLOAT_EQ(e.lights[0].specular.b, 0.2f);
             EXPECT_FLOAT_EQ(e.lights[0].ambient.r, 0.1f);
             EXPECT_FLOAT_EQ(e.lights[0].ambient.a, 0.1f);
             EXPECT_NEAR(e.lights[0].direction[1], 1.0f, 1e-6);
         }},
        {"@camera 1 2 3 90 45 60",
         [](const SFieldEnvironment& e) {
             // The angles turn into radians while the distance at index 5 stays as written.
             EXPECT_FLOAT_EQ(e.camera[3], 90 * kDegree);
             EXPECT_FLOAT_EQ(e.camera[5], 60);
         }},
        {"@title \"A field\" 1 2 3 4 5 6 7 @ambient 16 32 48",
         [](const SFieldEnvironment& e) { EXPECT_EQ(e.ambient, 0xFF102030u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SFieldEnvironment e;
        EXPECT_TRUE(Read(c.text, e));
        c.check(e);
    }
}

// The reader stops at the token it cannot use and ends its message with it. @blend belongs to
// model extension files and is refused here, inf is no number, and @fog with four of its five
// numbers runs out of text, shown as null.
TEST_F(FieldEnvironmentTest, ErrorsReportTheirMessageAndFail) {
    const struct {
        const char* text;
        const char* token;  // the token the message ends with
    } cases[] = {
        {"flat", "flat"},
        {"@blend copy", "@blend"},
        {"@shadowmap 0.5 word", "word"},
        {"@fog 10 100 0 0", "null"},
        {"@camera_axis 0 inf", "inf"},
        {"@bg_form cube", "cube"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SFieldEnvironment e;
        // Emptied for each case, so that the last line below comes from this read.
        log_.clear();
        EXPECT_FALSE(Read(c.text, e));
        const std::vector<std::string> lines = LogLines();
        ASSERT_FALSE(lines.empty());
        const std::string& line = lines.back();
        EXPECT_NE(line.find("CFieldExtend"), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.token)), c.token) << line;
    }
}

TEST_F(FieldEnvironmentTest, MissingAndEmptyFilesGiveFalseWithoutALogLine) {
    SFieldEnvironment e;
    log_.clear();
    EXPECT_FALSE(LoadFieldEnvironment(&e, "mesh\\map\\none_env.txt"));
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
    EXPECT_FALSE(Read("", e));
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(FieldEnvironmentTest, LightIntensityScalesLightsAndAmbientOnTheDevice) {
    SFieldEnvironment e;
    e.light_enabled[2] = 1;
    e.lights[2].diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
    e.lights[2].ambient = {0.2f, 0.2f, 0.2f, 0.2f};
    e.ambient = 0xFF804020u;
    e.light_intensity = 0.5f;
    SetFieldLights(e);
    SetFieldAmbient(e);
    gpu::Device* d = d3d_app->device;
    gpu::Light light;
    d->GetLight(2, &light);
    EXPECT_FLOAT_EQ(light.diffuse.r, 0.4f);
    EXPECT_FLOAT_EQ(light.diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(light.ambient.g, 0.1f);
    EXPECT_FLOAT_EQ(e.lights[2].diffuse.r, 0.8f);  // the record keeps its values
    EXPECT_EQ(State(gpu::kRsLighting), 1u);
    // Each byte is halved, alpha included. In hexadecimal, 80, 40 and 20 give 40, 20 and 10, and
    // FF gives half of 255, rounded up to 80.
    EXPECT_EQ(State(gpu::kRsAmbient), 0x80402010u);
    std::int32_t on = 0;
    d->GetLightEnable(2, &on);
    EXPECT_NE(on, 0);

    SFieldEnvironment dark;
    SetFieldLights(dark);
    // Lighting as a whole goes off when no light in the record is enabled.
    EXPECT_EQ(State(gpu::kRsLighting), 0u);
}

// The fog moves by the camera distance minus the reference: 80 - 60 adds 20 to both ends. For 200
// the shift is -120, so 10 and 100 would become -110 and -20, and both stop at 0. A reference of 0
// switches the shift off rather than adding 80.
TEST_F(FieldEnvironmentTest, TheReferenceDistanceShiftsAndClampsTheFog) {
    const struct {
        float reference, distance, start, end;
    } cases[] = {
        {0, 80, 10, 100},   // no reference: as given
        {60, 80, 30, 120},  // 20 further away
        {200, 80, 0, 0},    // raised to 0
    };
    for (const auto& c : cases) {
        SFieldEnvironment e;
        e.fog = 1;
        e.fog_colour = 0xFF336699u;
        e.fog_start = 10;
        e.fog_end = 100;
        e.fog_reference = c.reference;
        e.camera[5] = c.distance;
        SetFieldFog(e);
        EXPECT_EQ(State(gpu::kRsFogEnable), 1u);
        EXPECT_EQ(State(gpu::kRsFogColor), 0xFF336699u);
        EXPECT_FLOAT_EQ(FloatState(gpu::kRsFogStart), c.start) << c.reference;
        EXPECT_FLOAT_EQ(FloatState(gpu::kRsFogEnd), c.end) << c.reference;
    }
}

TEST_F(FieldEnvironmentTest, ARefusedVertexFogModeGivesTableFog) {
    SFieldEnvironment e;
    e.fog = 1;
    // Refused, the vertex mode keeps what it had (none at start).
    for (const bool refused : {true, false}) {
        // The refused pass comes first, so the second one also shows that table fog is switched
        // off again once the vertex mode is accepted.
        backend_->refuse_render_state(gpu::kRsFogVertexMode, refused);
        SetFieldFog(e);
        EXPECT_EQ(State(gpu::kRsFogTableMode), refused ? gpu::kFogLinear : gpu::kFogNone);
        EXPECT_EQ(State(gpu::kRsFogVertexMode), refused ? gpu::kFogNone : gpu::kFogLinear);
    }
    backend_->refuse_render_state(gpu::kRsFogVertexMode, false);
}

TEST_F(FieldEnvironmentTest, BlendingEasesOnlyComponentsWithAFactorAboveOne) {
    SFieldEnvironment e;
    const FieldCameraPose target{10, 10, 10, 1, 1, 100};
    // A unit of 0 copies.
    EXPECT_FALSE(BlendFieldCamera(e, 1.0 / 60, 0, target));
    EXPECT_EQ(e.camera, target);

    e.Reset();
    e.camera_smoothing = {1, 1, 1, 1, 1, 3};  // only the distance eases
    EXPECT_TRUE(BlendFieldCamera(e, 1.0 / 60, 1.0 / 60, target));
    EXPECT_FLOAT_EQ(e.camera[0], 10);
    // After the reset the distance is 80; one step covers a quarter of the way to 100 and gives
    // 85. Components with a factor of 1 jump straight to the target.
    EXPECT_FLOAT_EQ(e.camera[5], 80 + (100 - 80) / 4.0f);
    for (int i = 0; i < 200; ++i) BlendFieldCamera(e, 1.0 / 60, 1.0 / 60, target);
    // Each call leaves about three quarters of the gap, so after 200 the rest is too small for a
    // float near 100, and false says that the camera has arrived.
    EXPECT_FALSE(BlendFieldCamera(e, 1.0 / 60, 1.0 / 60, target));
}

TEST_F(FieldEnvironmentTest, TheEyeCirclesTheTargetAtItsDistance) {
    const gpu::Vector3 eye = GetFieldCameraEye({1, 2, 3, 0, 0, 10});
    // With both angles 0 the eye lies 10 before the target along z: 3 - 10 = -7. The first angle
    // swings it round to negative x, the second lifts it along y.
    EXPECT_FLOAT_EQ(eye.x, 1);
    EXPECT_FLOAT_EQ(eye.z, -7);
    const gpu::Vector3 turned = GetFieldCameraEye({0, 0, 0, 90 * kDegree, 0, 10});
    EXPECT_NEAR(turned.x, -10, 1e-4);
    const gpu::Vector3 raised = GetFieldCameraEye({0, 0, 0, 0, 90 * kDegree, 10});
    EXPECT_NEAR(raised.y, 10, 1e-4);
}

}  // namespace
