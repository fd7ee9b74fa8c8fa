// Models and field-map holders on the recording device: sharing objects,
// the clocks, drawing by group and level, mirroring, visibility, the
// render-item sorts and the water values of loaded field maps.
#include "graphics/field/field_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/device.h"
#include "tools/x_file_models.h"

namespace {

// Copies the characters alone, with no terminating zero, so the file ends where the text does.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// One triangle of one material, placed at z = `z` (the camera looks along +z
// from the origin).
std::string TriangleX(float z) {
    const std::string d = std::to_string(z);
    return "xof 0303txt 0032\nFrame F { Mesh M { 3; 0;0;" + d + ";, 1;0;" + d + ";, 0;1;" + d +
           ";; 1; 3; 0, 1, 2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; "
           "0;0;0;; 0;0;0;; } } } }\n";
}

// What the material setup gives every subset, and the water it reports.
struct MaterialSetup {
    // Counts the subsets set up. It shows whether a second load ran the setup again or shared the
    // first result.
    int calls = 0;
    // Tests that draw ask for group 3, and for mask 1 to match the flags below. Changing these
    // defaults changes what those calls find.
    std::int32_t group = 3, level = 1;
    std::uint32_t flags = 1;
    std::uint32_t options = 0x4;
    gpu::Vector3 water_sum, water_normal;
    std::uint32_t water_count = 0;
};
// The setup hook is a plain function pointer and can hold no state, so it reaches the running
// test's values through this. It is set in SetUp and is null between tests.
MaterialSetup* g_setup = nullptr;

// Stands in for the real material setup and is called once for each subset. The values are copied
// at load time, so a test must change setup_ before it loads the model.
gpu::Hresult FillRecord(CModel*, ObjectFrame*, D3DMesh*, SMeshMaterial* record, void* user) {
    ++g_setup->calls;
    record->flags = g_setup->flags;
    record->render_group = g_setup->group;
    record->level = g_setup->level;
    // The cast of a null pointer stays null, so a load that passes no record fills in the subset
    // alone and reports no water.
    if (auto* load = static_cast<FieldLoadRecord*>(user)) {
        load->options = g_setup->options;
        load->water_sum = g_setup->water_sum;
        load->water_normal = g_setup->water_normal;
        load->water_count = g_setup->water_count;
    }
    return gpu::kOk;
}

// Collects what the draw hook sees. It must outlive the draws of the model it is attached to,
// because the model holds only a pointer to it.
struct HookLog {
    std::vector<int> before;
    std::uint32_t cull_inside = 0;
    // Static so that it fits the model's hook pointer; the log itself comes back through the last
    // argument.
    static int Record(CModel*, int before, std::int32_t, std::int32_t, std::uint32_t, void*,
                      void* user) {
        auto* log = static_cast<HookLog*>(user);
        log->before.push_back(before);
        // The call with 0 comes after the subsets but before the model puts the cull mode back, so
        // the mode read here is the one the model drew with.
        if (before == 0) d3d_app->device->GetRenderState(gpu::kRsCullMode, &log->cull_inside);
        return 0;
    }
};

class FieldModelTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        g_setup = &setup_;
        // The hook is global, so the old one is kept and put back in TearDown. Otherwise later
        // tests would call FillRecord with a null g_setup.
        kept_hook_ = std::exchange(material_setup_hook(), &FillRecord);
        // The tables of visible and hidden placements below depend on these numbers: field of view
        // 0.8, square picture, near plane 1 and far plane 100.
        D3D_SetPerspective(0.8f, 1.0f, 1.0f, 100.0f);
        D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }
    void TearDown() override {
        for (CModel* model : models_) model->Release();
        material_setup_hook() = kept_hook_;
        g_setup = nullptr;
        // The clock is shared by all models and would otherwise carry its time into the next test,
        // where the clock test counts from 0.
        global_model_clock() = 0;
        GraphicsTest::TearDown();
    }

    CModel* Load(const std::string& path, float z = 10.0f, bool force_duplicate = false) {
        AddFile(path, Bytes(TriangleX(z)));
        auto* model = new CModel;
        // Listed before loading, so a model whose load fails is released as well.
        models_.push_back(model);
        EXPECT_EQ(model->Load(path.c_str(), nullptr, nullptr, force_duplicate, 0), gpu::kOk);
        return model;
    }
    // Gives null if the object has no mesh. The callback is a lambda without captures, so the
    // result travels through the data pointer.
    static D3DMesh* FirstMesh(CModel* model) {
        D3DMesh* found = nullptr;
        EnumMeshContainers(
            nullptr, model->object->frame_root,
            [](void*, ObjectFrame*, D3DMesh* c, void* data) {
                *static_cast<D3DMesh**>(data) = c;
                return 0;
            },
            &found);
        return found;
    }
    std::size_t DrawCount() const { return backend_->draws().size(); }

    MaterialSetup setup_;
    std::vector<CModel*> models_;
    MaterialSetupHook kept_hook_ = nullptr;
};

TEST_F(FieldModelTest, ModelsOfAStaticObjectShareItAndItsOneMaterialSetup) {
    CModel* first = Load("mesh\\map\\rock.x");
    CModel* second = Load("mesh\\map\\rock.x");
    EXPECT_EQ(first->object, second->object);
    // One reference for each model. Both are given up in TearDown, when the two models are
    // released.
    EXPECT_EQ(first->object->references.load(), 2);
    EXPECT_EQ(setup_.calls, 1);
    // The array is indexed by render group: group 3 holds the level the setup gave, 1, and a group
    // without subsets holds -1.
    EXPECT_EQ(first->object->bounds->group_levels[3], 1);
    EXPECT_EQ(first->object->bounds->group_levels[0], -1);

    // A forced duplicate is an object of its own.
    CModel* copy = Load("mesh\\map\\rock.x", 10.0f, true);
    EXPECT_NE(copy->object, first->object);
}

TEST_F(FieldModelTest, AnimatedObjectsAreDuplicatedWithoutTheirEventCallback) {
    AddFile("mesh\\enemy\\walker.x", Bytes(tools::WalkerModelX()));
    auto load = [&] {
        auto* model = new CModel;
        models_.push_back(model);
        EXPECT_EQ(model->Load("mesh\\enemy\\walker.x", nullptr, nullptr, false, 0), gpu::kOk);
        return model;
    };
    CModel* first = load();
    // Set before the second load, so a duplicate that copied every field of the first object would
    // carry the callback along and fail below.
    first->object->event_callback = [](D3DObject*, const char*, void*, void*) {};
    CModel* second = load();
    EXPECT_NE(first->object, second->object);
    EXPECT_EQ(second->object->event_callback, nullptr);
}

TEST_F(FieldModelTest, TheGlobalClockNeverAdvancesAModelBackwards) {
    CModel* model = Load("mesh\\map\\rock.x");
    model->flags |= kModelGlobalClock;
    model->clock = 5.0;  // ahead of the global clock
    // Starts at a value no allowed step can have, so an update that is never called cannot pass
    // for a step of 0.
    double seen = -1;
    D3DMesh* mesh = FirstMesh(model);
    ASSERT_NE(mesh, nullptr);
    // The update callback is a plain function pointer, so its lambda cannot capture. It finds the
    // local variable through this static pointer.
    static double* s_seen = nullptr;
    s_seen = &seen;
    mesh->subset_materials[0].update = [](CModel*, ObjectFrame*, D3DMesh*, SMeshMaterial*, void*,
                                          double dt) { *s_seen = dt; };
    // The global clock goes from 0 to 1 while the model stands at 5. The step would be -4, so the
    // callback gets 0 and the model's clock is set to 1.
    EXPECT_EQ(UpdateAllModels(nullptr, 1.0), gpu::kOk);
    EXPECT_EQ(seen, 0.0);
    EXPECT_EQ(model->clock, 1.0);
    // Both clocks now agree, so the next advance passes through whole: from 1 to 1.5 is a step of
    // 0.5.
    UpdateAllModels(nullptr, 0.5);
    EXPECT_EQ(seen, 0.5);
    // The variable it points to ends with this test, while the static pointer does not.
    s_seen = nullptr;
}

TEST_F(FieldModelTest, DrawGroupDrawsItsLevelsAndCallsTheHookAroundThem) {
    CModel* model = Load("mesh\\map\\rock.x");
    HookLog log;
    model->draw_hook = &HookLog::Record;
    model->draw_hook_user = &log;

    d3d_app->device->BeginScene();
    const std::size_t before = DrawCount();
    EXPECT_EQ(model->DrawGroup(7, INT_MAX, 1, nullptr), gpu::kOk);  // an unused group
    EXPECT_EQ(DrawCount(), before);
    // The hook runs before and after the group, with 1 and then 0, even when the model has no
    // subset in that group.
    EXPECT_EQ(log.before, (std::vector<int>{1, 0}));

    EXPECT_EQ(model->DrawGroup(3, INT_MAX, 1, nullptr), gpu::kOk);
    EXPECT_EQ(DrawCount(), before + 1);
    EXPECT_EQ(model->DrawGroup(3, 0, 1, nullptr), gpu::kOk);  // no subset at level 0
    // The mask 2 has no bit in common with the subset's flags, 1, so the subset is passed over
    // although group and level fit.
    EXPECT_EQ(model->DrawGroup(3, 1, 2, nullptr), gpu::kOk);  // no shared pass bit
    EXPECT_EQ(DrawCount(), before + 1);
    d3d_app->device->EndScene();
}

TEST_F(FieldModelTest, AMirroredModelSwapsClockwiseCullingWhileItDraws) {
    CModel* model = Load("mesh\\map\\rock.x");
    HookLog log;
    model->draw_hook = &HookLog::Record;
    model->draw_hook_user = &log;
    // Clockwise and counter-clockwise change places under mirroring. No culling stays as it is,
    // and a model that is not mirrored changes nothing.
    const struct {
        std::uint32_t flags, cull, inside;
    } cases[] = {
        {kModelMirrored, gpu::kCullCw, gpu::kCullCcw},
        {kModelMirrored, gpu::kCullCcw, gpu::kCullCw},
        {kModelMirrored, gpu::kCullNone, gpu::kCullNone},
        {0, gpu::kCullCw, gpu::kCullCw},
    };
    gpu::Device* d = d3d_app->device;
    for (const auto& c : cases) {
        // The flags are replaced as a whole, so the drawn flag has to be given again or the model
        // would drop out of drawing.
        model->flags = kModelDrawn | c.flags;
        d->SetRenderState(gpu::kRsCullMode, c.cull);
        d->BeginScene();
        model->DrawGroup(3, INT_MAX, 1, nullptr);
        d->EndScene();
        std::uint32_t after = 0;
        d->GetRenderState(gpu::kRsCullMode, &after);
        EXPECT_EQ(log.cull_inside, c.inside) << c.cull;
        // The swap must not leak: the next model relies on the mode that was set before this one.
        EXPECT_EQ(after, c.cull);
    }
}

TEST_F(FieldModelTest, VisibilityFollowsTheViewVolumeAndTheFogEnd) {
    const struct {
        const char* what;
        float z, x;
        float fog_end;  // 0: no fog
        bool visible;
    } cases[] = {
        {"in front", 10, 0, 0, true},
        {"behind the eye", -10, 0, 0, false},
        {"beyond the far plane", 150, 0, 0, false},
        {"beyond the fog end", 50, 0, 20, false},
        {"inside the fog", 10, 0, 20, true},
        {"far to the side", 10, 60, 0, false},
    };
    gpu::Device* d = d3d_app->device;
    int n = 0;
    for (const auto& c : cases) {
        // Every case needs a path of its own. Under one path the static object would be shared,
        // and all cases would keep the z of the first.
        CModel* model = Load("mesh\\map\\v" + std::to_string(n++) + ".x", c.z);
        // The distance is in the vertices and the sideways shift in the world matrix, so the test
        // covers both parts of a model's placement.
        model->SetWorldMatrix(gpu::MatrixTranslation(c.x, 0, 0));
        float fog_end = c.fog_end;
        std::uint32_t bits = 0;
        // Render states are 32-bit integers, so the fog end is handed over as the bit pattern of
        // the float. A conversion would give the device a different value.
        std::memcpy(&bits, &fog_end, sizeof bits);
        d->SetRenderState(gpu::kRsFogEnable, c.fog_end > 0 ? 1 : 0);
        d->SetRenderState(gpu::kRsFogEnd, bits);
        EXPECT_EQ(model->IsVisible(), c.visible) << c.what;
    }
    d->SetRenderState(gpu::kRsFogEnable, 0);
}

// The view is 4.23 wide on each side at z = 10; the triangle spans one unit
// right and up of its placement. Every placement here lies within the
// half-screen margin round the view.
TEST_F(FieldModelTest, ARigidModelOutsideTheViewVolumeIsNotDrawn) {
    // At 3.9 the triangle reaches from 3.9 to 4.9 across the edge at 4.23, so its left side is
    // still in view. At 8 it lies wholly outside, and the last three rows show what makes it draw
    // all the same.
    const struct {
        const char* what;
        float x;
        bool hooked;
        std::uint32_t subset_flags, pass_flags;
        bool drawn;
    } cases[] = {
        {"inside the view", 0, false, 1, 0, true},
        {"its centre outside, a corner inside", 3.9f, false, 1, 0, true},
        {"beside the view", 8, false, 1, 0, false},
        {"beside the view with a draw hook", 8, true, 1, 0, true},
        {"beside the view, turning to the camera", 8, false, 1 | kExtendTrace1, 0, true},
        {"beside the view in the shadow map", 8, false, 1, kFieldPassShadowMap, true},
    };
    gpu::Device* d = d3d_app->device;
    HookLog log;
    int n = 0;
    for (const auto& c : cases) {
        // Has to come before the load, which copies the flags into the subset. The new path on the
        // next line matters too, since a shared object would not run the setup again.
        setup_.flags = c.subset_flags;
        CModel* model = Load("mesh\\map\\r" + std::to_string(n++) + ".x");
        model->SetWorldMatrix(gpu::MatrixTranslation(c.x, 0, 0));
        if (c.hooked) {
            model->draw_hook = &HookLog::Record;
            model->draw_hook_user = &log;
        }
        field_render_state().pass_flags = c.pass_flags;
        const std::size_t before = DrawCount();
        d->BeginScene();
        model->DrawGroup(3, INT_MAX, 1, nullptr);
        d->EndScene();
        EXPECT_EQ(DrawCount() > before, c.drawn) << c.what;
        // Asked while the pass flags are still set, because the answer must agree with the draw
        // for the same pass.
        EXPECT_EQ(model->IsVisible(), c.drawn) << c.what;
    }
    // The last case leaves the shadow map flag in the global state, where it would change what
    // later tests draw.
    field_render_state().pass_flags = 0;
}

TEST_F(FieldModelTest, RenderItemSortsAreStable) {
    SMeshMaterial low, high;
    low.level = 0;
    high.level = 2;
    RenderList list;
    // Tagged by x: the order each sort must give.
    list.items = {{{1, 0, 5}, nullptr, nullptr, nullptr, &high},
                  {{2, 0, 9}, nullptr, nullptr, nullptr, &low},
                  {{3, 0, 5}, nullptr, nullptr, nullptr, &low},
                  {{4, 0, 9}, nullptr, nullptr, nullptr, &high}};
    const auto order = [&] {
        std::vector<float> out;
        for (const RenderItem& item : list.items) out.push_back(item.centre.x);
        return out;
    };
    // Remembers the address of the item tagged 1, for the check at the end that sorting moved no
    // contents.
    const RenderItem* first = &list.items.front();
    // The farthest come first: 2 and 4 at depth 9, then 1 and 3 at depth 5. Equal depths keep the
    // order they had.
    SortRenderItemsByDepth(list);
    EXPECT_EQ(order(), (std::vector<float>{2, 4, 1, 3}));
    // Level 0 gives 2, 3 and level 2 gives 4, 1. Each level is still ordered from far to near,
    // which holds only because this sort is stable and runs after the one by depth.
    SortRenderItemsByLevel(list);
    EXPECT_EQ(order(), (std::vector<float>{2, 3, 4, 1}));
    // Nodes are spliced, never copied.
    EXPECT_EQ(&list.items.back(), first);
}

TEST_F(FieldModelTest, CollectedItemsCarryTheirViewSpaceCentre) {
    CModel* model = Load("mesh\\map\\rock.x");
    // CollectRenderItems takes its group, level and mask from these shared values and not from
    // arguments, so they must be set before the call.
    model_walk_values().group = 3;
    model_walk_values().level = INT_MAX;
    model_walk_values().mask = 1;
    RenderList list;
    // The centre is worked out with this matrix, so the list needs its view before items are
    // collected.
    list.view = d3d_app->view;
    EXPECT_EQ(model->CollectRenderItems(list), gpu::kOk);
    ASSERT_EQ(list.items.size(), 1u);
    // The eye is at the origin and looks along +z, so depth in the view equals the z written in
    // the file.
    EXPECT_NEAR(list.items.front().centre.z, 10.0f, 1e-4f);
    EXPECT_EQ(list.items.front().model, model);
}

// Adds field-map holders to the model tests; what a map reports about options and water comes from
// setup_ at the time it is loaded.
class FieldMapTest : public FieldModelTest {
protected:
    CFieldMap* LoadMap(const std::string& path) {
        AddFile(path, Bytes(TriangleX(10)));
        auto* holder = new CFieldMap;
        holders_.push_back(holder);
        holder->Load(path.c_str(), nullptr, nullptr, nullptr, false, 0);
        return holder;
    }
    void TearDown() override {
        // Holders go before the check below: with the last of them released, the options they had
        // set must be gone from the shared state.
        for (CFieldMap* holder : holders_) holder->Release();
        EXPECT_EQ(field_render_state().options, 0u);
        FieldModelTest::TearDown();
    }
    std::vector<CFieldMap*> holders_;
};

TEST_F(FieldMapTest, APathLoadedTwiceSetsOptionsAndWaterOnce) {
    // With a count of 2 the sum gives x = 4 / 2 = 2, while y is taken as it stands. The normal (0,
    // 2, 0) comes out with length 1, and the plane's d is -(1 x 2) = -2.
    setup_.water_sum = {4, 2, 6};
    setup_.water_normal = {0, 2, 0};
    setup_.water_count = 2;
    CFieldMap* first = LoadMap("mesh\\map\\lake.x");
    ASSERT_NE(first->model, nullptr);
    // The path is looked up without regard to case, so differently written names find the same
    // holder.
    EXPECT_EQ(FindFieldMapByModelPath("MESH\\MAP\\LAKE.X"), first);
    const FieldRenderState& state = field_render_state();
    EXPECT_EQ(state.options, 0x3B000004u);
    EXPECT_FLOAT_EQ(state.water_point.x, 2);
    EXPECT_FLOAT_EQ(state.water_point.y, 2);  // a height, never divided
    EXPECT_FLOAT_EQ(state.water_normal.y, 1);
    EXPECT_FLOAT_EQ(state.water_plane.d, -2);

    // Values unlike the first ones, so that a second load which applied them again would show in
    // the options or in the water point.
    setup_.options = 0x8;
    setup_.water_sum = {100, 100, 100};
    LoadMap("mesh\\map\\lake.x");
    EXPECT_EQ(state.options, 0x3B000004u);
    EXPECT_FLOAT_EQ(state.water_point.x, 2);
}

TEST_F(FieldMapTest, ASecondWaterMapAveragesWithTheFirst) {
    setup_.water_sum = {2, 4, 2};
    setup_.water_normal = {0, 1, 0};
    setup_.water_count = 1;
    LoadMap("mesh\\map\\a.x");
    // The count stays 1, so each map weighs the same: x = (2 + 4) / 2 = 3, y = (4 + 0) / 2 = 2 and
    // z = (2 + 6) / 2 = 4.
    setup_.water_sum = {4, 0, 6};
    setup_.water_normal = {1, 0, 0};
    LoadMap("mesh\\map\\b.x");
    const FieldRenderState& state = field_render_state();
    EXPECT_FLOAT_EQ(state.water_point.x, 3);
    EXPECT_FLOAT_EQ(state.water_point.y, 2);
    EXPECT_FLOAT_EQ(state.water_point.z, 4);
    // The two normals are averaged and not brought back to length 1, so both parts are 0.5.
    EXPECT_FLOAT_EQ(state.water_normal.x, 0.5f);
    EXPECT_FLOAT_EQ(state.water_normal.y, 0.5f);
}

TEST_F(FieldMapTest, AFailedLoadLeavesTheHolderWithoutAModel) {
    auto* holder = new CFieldMap;
    // The holder outlives its failed load and still has to be released, so it is listed before
    // Load is called.
    holders_.push_back(holder);
    EXPECT_EQ(holder->Load("mesh\\map\\missing.x", nullptr, nullptr, nullptr, false, 0), nullptr);
    EXPECT_EQ(holder->model, nullptr);
    // A failed load must leave no option bits behind, since there is no model to which they could
    // belong.
    EXPECT_EQ(field_render_state().options, 0u);
}

}  // namespace
