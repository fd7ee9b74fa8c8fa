// The field pass renderer on the recording device: the phase order, the
// pass cull modes, a callback that stops the pass, the group level table
// and the far-to-near order of sorted groups.
#include "graphics/field/field_pass_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/device.h"

namespace {

// Runs the pass renderer and the sorted group drawing against a recording backend, then compares
// the phases, flags, device states and draw records left behind. The fixture installs a phase
// callback that writes through a global pointer into the running test's log, so the pointer must
// be set before a pass starts. Models are one-triangle meshes whose subset is moved into a chosen
// group after loading, followed by a refresh of the level table. Tests that release a model
// themselves must also take it out of the fixture's list.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// One triangle facing the camera at z (the camera looks along +z).
std::string TriangleX(float z) {
    // The same z goes into all three corners, so any vertex tells which model it came from. The
    // single material gives the mesh the one subset that Load moves between groups.
    const std::string d = std::to_string(z);
    return "xof 0303txt 0032\nFrame F { Mesh M { 3; 0;0;" + d + ";, 0;1;" + d + ";, 1;0;" + d +
           ";; 1; 3; 0, 1, 2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; "
           "0;0;0;; 0;0;0;; } } } }\n";
}

// The two vectors grow together, one entry per callback. A stop_at of -1 matches none of the
// phases, so the pass runs to its end.
struct PhaseLog {
    std::vector<int> phases;
    std::vector<std::uint32_t> flags;
    std::uint32_t start_cull = 0;
    int stop_at = -1;
};
// The callback is a plain function with no context argument, so it finds the log here; it
// dereferences the pointer unchecked.
PhaseLog* g_log = nullptr;

int RecordPhase(int phase, std::uint32_t flags, CFieldMap*) {
    g_log->phases.push_back(phase);
    g_log->flags.push_back(flags);
    // Sampled at the start because sorted groups change the cull mode later for their back faces.
    if (phase == kPhaseStart) d3d_app->device->GetRenderState(gpu::kRsCullMode, &g_log->start_cull);
    // The phase is logged before the stop is decided, so the stopping phase is the last one in the
    // log.
    return phase == g_log->stop_at ? 0 : 1;
}

class FieldPassTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        g_log = &log_;
        map_ = new CFieldMap;
        field_render_state().phase_callback = RecordPhase;
        D3D_SetPerspective(0.8f, 1.0f, 1.0f, 100.0f);
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    void TearDown() override {
        // Models go first, then the map, while the base fixture is still up.
        for (CModel* model : models_) model->Release();
        map_->Release();
        g_log = nullptr;
        GraphicsTest::TearDown();
    }
    // A model whose one subset is in `group`.
    CModel* Load(const std::string& path, float z, std::int32_t group) {
        AddFile(path, Bytes(TriangleX(z)));
        auto* model = new CModel;
        // Listed before loading, so TearDown releases the model even when Load fails.
        models_.push_back(model);
        EXPECT_EQ(model->Load(path.c_str(), nullptr, nullptr, false, 0), gpu::kOk);
        auto* container = static_cast<D3DMesh*>(model->object->frame_root->mesh_container);
        // Written straight into the loaded subset, which the level table cannot notice; hence the
        // refresh that follows.
        container->subset_materials.at(0).render_group = group;
        UpdateGroupMaxLevels();
        return model;
    }

    PhaseLog log_;
    CFieldMap* map_ = nullptr;
    std::vector<CModel*> models_;
};

TEST_F(FieldPassTest, PhasesRunInDrawingOrderAndTheMirroredPassCullsClockwise) {
    // Drawing order is not numeric order: 12 comes before 6, and 14 before 9.
    const std::vector<int> order{32, 1, 5, 8, 12, 6, 14, 9, 10, 13, 11};
    struct Case {
        std::uint32_t pass;
        std::uint32_t cull;
    };
    // Mirroring reverses the winding of triangles, so only that pass swaps the cull mode.
    for (const Case c : {Case{0, gpu::kCullCcw}, Case{kFieldPassMirrored, gpu::kCullCw},
                         Case{kFieldPassUnder, gpu::kCullCcw}}) {
        // The callback appends, so each case needs an empty log.
        log_ = {};
        field_render_state().pass_flags = c.pass;
        EXPECT_EQ(FieldPassRenderer(map_), 1);
        EXPECT_EQ(log_.phases, order) << c.pass;
        EXPECT_EQ(log_.start_cull, c.cull) << c.pass;
        for (const std::uint32_t flags : log_.flags) EXPECT_EQ(flags, c.pass);
    }
}

TEST_F(FieldPassTest, ACallbackReturningZeroStopsThePassThere) {
    log_.stop_at = kPhaseSorted8;
    EXPECT_EQ(FieldPassRenderer(map_), 0);
    EXPECT_EQ(log_.phases, (std::vector<int>{32, 1, 5, 8}));
    // Stopped with the states of that moment: depth writes are off from 8 on.
    std::uint32_t z_write = 1;
    d3d_app->device->GetRenderState(gpu::kRsZWriteEnable, &z_write);
    EXPECT_EQ(z_write, 0u);
}

TEST_F(FieldPassTest, TheLevelTableFollowsTheLoadedModelsUnlessFrozen) {
    EXPECT_EQ(GroupMaxLevel(3), -1);
    CModel* model = Load("mesh\\a.x", 10, 3);
    EXPECT_EQ(GroupMaxLevel(3), 0);
    EXPECT_EQ(GroupMaxLevel(5), -1);
    EXPECT_EQ(GroupMaxLevel(32), -1);
    // While frozen, the table keeps level 0 for group 3 although its only model is gone.
    group_max_levels_frozen() = true;
    model->Release();
    // Keeps TearDown from releasing the model a second time.
    models_.clear();
    EXPECT_EQ(GroupMaxLevel(3), 0);
    group_max_levels_frozen() = false;
    UpdateGroupMaxLevels();
    EXPECT_EQ(GroupMaxLevel(3), -1);
}

TEST_F(FieldPassTest, TheLevelTableFollowsModelsAddedRemovedAndLevelsChanged) {
    CModel* low = Load("mesh\\low.x", 10, 3);
    EXPECT_EQ(GroupMaxLevel(3), 0);
    CModel* high = Load("mesh\\high.x", 12, 3);
    auto* container = static_cast<D3DMesh*>(high->object->frame_root->mesh_container);
    // The table holds the highest level in the group: 0 from one model and 2 from the other give
    // 2.
    container->subset_materials.at(0).level = 2;
    UpdateGroupMaxLevels();
    EXPECT_EQ(GroupMaxLevel(3), 2);
    EXPECT_EQ(GroupMaxLevel(4), -1);
    // Read twice with no change between: the same answers.
    EXPECT_EQ(GroupMaxLevel(3), 2);
    // A model that goes takes its levels with it, with nothing else called.
    high->Release();
    std::erase(models_, high);
    EXPECT_EQ(GroupMaxLevel(3), 0);
    low->Release();
    std::erase(models_, low);
    EXPECT_EQ(GroupMaxLevel(3), -1);
}

TEST_F(FieldPassTest, EmptyGroupsDrawNothingAndOnlyGroupOneDrawsInTheOpaquePhase) {
    Load("mesh\\a.x", 10, 1);
    d3d_app->device->BeginScene();
    // Cleared just before the pass, so that only its own draws are counted.
    backend_->ClearRecords();
    FieldPassRenderer(map_);
    ASSERT_EQ(backend_->draws().size(), 1u);
    // The opaque group is drawn without blending and with depth writes.
    const gpu::DeviceState& s = backend_->draws()[0].state;
    EXPECT_EQ(s.render[gpu::kRsAlphaBlendEnable], 0u);
    EXPECT_EQ(s.render[gpu::kRsZWriteEnable], 1u);
    EXPECT_EQ(s.render[gpu::kRsCullMode], gpu::kCullCcw);
    d3d_app->device->EndScene();
}

TEST_F(FieldPassTest, SortedGroupsDrawFarToNearWithBackFacesFirst) {
    // The near model is loaded first, so plain load order would fail the checks below.
    Load("mesh\\near.x", 5, 8);
    Load("mesh\\far.x", 20, 8);
    d3d_app->device->BeginScene();
    backend_->ClearRecords();
    DrawModelGroupSorted(8, kAllLevels, kPassOrdinaryAndFading, map_);
    const auto& draws = backend_->draws();
    // Groups 8 to 11 draw back faces, then front faces.
    ASSERT_EQ(draws.size(), 4u);
    // Each recorded vertex begins with x, y and z as floats, which puts z at byte 8.
    const auto z_of = [&](std::size_t i) {
        float z;
        std::memcpy(&z, draws[i].vertices.data() + 8, sizeof z);
        return z;
    };
    EXPECT_FLOAT_EQ(z_of(0), 20.0f);
    EXPECT_FLOAT_EQ(z_of(1), 20.0f);
    EXPECT_FLOAT_EQ(z_of(2), 5.0f);
    EXPECT_EQ(draws[0].state.render[gpu::kRsCullMode], gpu::kCullCw);
    EXPECT_EQ(draws[1].state.render[gpu::kRsCullMode], gpu::kCullCcw);
    d3d_app->device->EndScene();
}

}  // namespace
