/*
 * Checks which object sub-passes CFieldObj::RenderPhase draws in each phase, under which alpha
 * states, and what it leaves in the device's world transform. A recording object in the global
 * object list reads the states back from the device during its own Draw, so the tests see what a
 * drawn object would see. The list, the device and d3d_app->world are shared with the code under
 * test. Failed model loading is checked as well.
 */
#include "field/field_objects.h"

#include <cstring>

#include <gtest/gtest.h>

#include "field/tests/field_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

using namespace ombrel;

// Records the sub-passes it is asked to draw and the alpha states then.
class PassRecorder : public CObject {
public:
    // The states are read inside the call because they change between sub-passes: in phase 9 the
    // two calls see different comparison functions.
    void Draw(int sub_pass, int group) override {
        std::uint32_t reference = 0, function = 0;
        gpu::Device* d = vessik::graphic::device();
        d->GetRenderState(gpu::kRsAlphaRef, &reference);
        d->GetRenderState(gpu::kRsAlphaFunc, &function);
        calls.push_back({sub_pass, group, reference, function});
    }
    struct call_t {
        int sub_pass, group;
        std::uint32_t alpha_ref, alpha_func;
        bool operator==(const call_t&) const = default;
    };
    std::vector<call_t> calls;
};

class SkippingField : public CFieldObj {
public:
    bool OnPhase(int, std::uint32_t, CFieldMap*) override { return false; }
};

class RenderPhaseTest : public graphics_testing::GraphicsTest {
protected:
    void TearDown() override {
        // The list is global, so an object left in it would be drawn by the phases of a later
        // test.
        ObjectList().clear();
        graphics_testing::GraphicsTest::TearDown();
    }
    static gpu::Matrix World() {
        gpu::Matrix m;
        vessik::graphic::device()->GetTransform(gpu::kTsWorld, &m);
        return m;
    }
    static void SetWorld(const gpu::Matrix& m) {
        vessik::graphic::device()->SetTransform(gpu::kTsWorld, &m);
    }
};

TEST_F(RenderPhaseTest, PhasesDrawTheirObjectSubPasses) {
    auto recorder = std::make_shared<PassRecorder>();
    ObjectList().push_back(recorder);
    CFieldObj field;
    struct case_t {
        int phase;
        std::vector<int> sub_passes;
    };
    // Phase 9 draws sub-passes 0 and 1 in that order, 13 draws 2 and 14 draws 3. The other phases
    // here reach no object and still return 1.
    for (const case_t& c : {case_t{8, {}}, case_t{9, {0, 1}}, case_t{12, {}}, case_t{13, {2}},
                            case_t{14, {3}}, case_t{15, {}}, case_t{5, {}}}) {
        SCOPED_TRACE(c.phase);
        recorder->calls.clear();
        EXPECT_EQ(field.RenderPhase(c.phase, 0, nullptr), 1);
        std::vector<int> drawn;
        for (const auto& call : recorder->calls) {
            drawn.push_back(call.sub_pass);
            EXPECT_EQ(call.group, 1);
        }
        EXPECT_EQ(drawn, c.sub_passes);
    }
    recorder->calls.clear();
    field.RenderPhase(9, 0, nullptr);
    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_EQ(recorder->calls[0].alpha_ref, 96u);
    EXPECT_EQ(recorder->calls[0].alpha_func, std::uint32_t(gpu::kCmpGreaterEqual));
    EXPECT_EQ(recorder->calls[1].alpha_func, std::uint32_t(gpu::kCmpLess));
}

TEST_F(RenderPhaseTest, WorldTransformIsLeftOrRestored) {
    const gpu::Matrix on_device = gpu::MatrixTranslation(1, 2, 3);
    const gpu::Matrix stored = gpu::MatrixTranslation(4, 5, 6);
    d3d_app->world = stored;
    CFieldObj field;
    SkippingField skipping;
    struct case_t {
        CFieldObj* field;
        std::uint32_t flags;
        gpu::Matrix world;
    };
    // Either high flag leaves the device's translation (1, 2, 3) alone. With flags 0 the phase
    // ends on the stored (4, 5, 6), even when OnPhase returned false.
    for (const case_t& c :
         {case_t{&field, 0x10000000u, on_device}, case_t{&field, 0x20000000u, on_device},
          case_t{&skipping, 0, stored}, case_t{&field, 0, stored}}) {
        SCOPED_TRACE(c.flags);
        SetWorld(on_device);
        c.field->RenderPhase(9, c.flags, nullptr);
        const gpu::Matrix world = World();
        EXPECT_EQ(std::memcmp(&world, &c.world, sizeof(gpu::Matrix)), 0);
    }
}

TEST_F(RenderPhaseTest, AddModelOfAMissingFileGivesAnEmptyHandle) {
    CFieldObj field;
    // A failed load must not leave an entry behind in the field's model list either.
    EXPECT_TRUE(field.AddModel("missing_model", nullptr).expired());
    EXPECT_TRUE(field.models.empty());
    EXPECT_FALSE(field.Load("missing_model"));
}

}  // namespace
