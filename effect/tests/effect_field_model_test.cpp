// Field-map models of the effects: loading and sharing by name, the bounds,
// and the alpha fades over the model's vertices.
#include "effect/effect_field_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "graphics/d3d_mesh.h"
#include "graphics/d3d_object.h"
#include "graphics/field_model.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/x_file_models.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Every vertex's height and colour alpha, from the model's meshes.
int CollectAlphas(void*, ObjectFrame*, D3DMesh* container, void* data) {
    auto& out = *static_cast<std::vector<std::pair<float, std::uint32_t>>*>(data);
    gpu::Mesh* mesh = container->mesh();
    // The offsets are looked up for each mesh, since its vertex layout is not fixed here. A mesh
    // without a colour element, or one whose buffer cannot be locked, adds no entries.
    const std::int32_t colour = FindVertexElementOffset(mesh, gpu::kDeclUsageColor, 0);
    const std::int32_t position = FindVertexElementOffset(mesh, gpu::kDeclUsagePosition, 0);
    std::uint8_t* vertices = nullptr;
    if (colour < 0 || gpu::Failed(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices))))
        return 1;
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        const std::uint8_t* vertex = vertices + std::size_t(v) * mesh->GetNumBytesPerVertex();
        float at[3];
        std::uint32_t argb;
        std::memcpy(at, vertex + position, sizeof at);
        std::memcpy(&argb, vertex + colour, 4);
        // Index 1 is the height y, and the top byte of the ARGB colour is the alpha.
        out.emplace_back(at[1], argb >> 24);
    }
    mesh->UnlockVertexBuffer();
    return 1;
}

// Fixture whose only model file is the crate, so any other name fails to load. The tests judge a
// fade by reading the vertices back from the meshes, not by the holder's fields alone.
class EffectFieldModelTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        // The crate stands from y = 0 to y = 1.
        AddFile("mesh\\obj\\crate.x", Bytes(tools::CrateModelX()));
    }
    // Walks the frame tree from its root and gathers (height, alpha) pairs. The holder must have a
    // loaded map, as its pointers are followed unchecked.
    static std::vector<std::pair<float, std::uint32_t>> Alphas(const SEffectFieldModel& holder) {
        std::vector<std::pair<float, std::uint32_t>> out;
        EnumMeshContainers(nullptr, holder.fieldMap->model->object->frame_root, CollectAlphas,
                           &out);
        return out;
    }
};

// The last argument of the load decides: false hands out the map already loaded under that name,
// true builds a separate one. The holders stay alive together, so a different address really means
// a different map. A failed load returns false and leaves the holder without a map.
TEST_F(EffectFieldModelTest, ALoadedMapIsSharedUnlessLoadedAnew) {
    SEffectFieldModel first, second, fresh;
    ASSERT_TRUE(CreateEffectFieldMap(first, "crate", path_category::kObjectMesh, false));
    EXPECT_FLOAT_EQ(first.boundsMin.y, 0);
    EXPECT_FLOAT_EQ(first.boundsMax.y, 1);
    ASSERT_TRUE(CreateEffectFieldMap(second, "crate", path_category::kObjectMesh, false));
    EXPECT_EQ(second.fieldMap.Get(), first.fieldMap.Get());
    ASSERT_TRUE(CreateEffectFieldMap(fresh, "crate", path_category::kObjectMesh, true));
    EXPECT_NE(fresh.fieldMap.Get(), first.fieldMap.Get());
    SEffectFieldModel missing;
    EXPECT_FALSE(CreateEffectFieldMap(missing, "no_such_model", path_category::kObjectMesh, false));
    EXPECT_EQ(missing.fieldMap, nullptr);
}

// The gradient runs from `from` at the bottom of the box to `to` at its top;
// a box without height gives every vertex the bottom's alpha.
TEST_F(EffectFieldModelTest, AlphaGradientAlongTheHeight) {
    struct Case {
        const char* name;
        bool flat;
        float from, to;
        std::uint32_t bottom, top;
    };
    // An alpha is clamped to 0 to 1, multiplied by 255 and cut to a whole number: -1 gives 0, 2
    // gives 255, and 0.5 gives 127.5 and so 127.
    const Case cases[] = {
        {"fade up", false, 0, 1, 0, 255},
        {"fade down", false, 1, 0, 255, 0},
        {"clamped", false, -1, 2, 0, 255},
        {"flat box", true, 0.5f, 1, 127, 127},
    };
    for (const Case& c : cases) {
        SEffectFieldModel holder;
        // Loaded anew for each case, because the gradient is written into the vertices and a
        // shared map would carry it into other holders.
        ASSERT_TRUE(CreateEffectFieldMap(holder, "crate", path_category::kObjectMesh, true));
        // Flattens only the box. The crate's vertices at y 1 remain, so the case shows that they
        // too get the bottom's alpha when there is no height to divide by.
        if (c.flat) holder.boundsMax.y = holder.boundsMin.y;
        SetModelAlphaGradient(holder, c.from, c.to);
        const auto alphas = Alphas(holder);
        // Without vertices the loop below would pass without checking anything.
        ASSERT_FALSE(alphas.empty()) << c.name;
        for (const auto& [y, alpha] : alphas)
            EXPECT_EQ(alpha, y == 0 ? c.bottom : c.top) << c.name << " at y " << y;
    }
}

TEST_F(EffectFieldModelTest, AWholeAlphaReachesEveryVertex) {
    SEffectFieldModel holder;
    ASSERT_TRUE(CreateEffectFieldMap(holder, "crate", path_category::kObjectMesh, true));
    // One alpha sets both ends of the gradient, so the height no longer matters: 0.5 is stored as
    // 127 at the bottom and at the top.
    SetModelAlpha(holder, 0.5f);
    EXPECT_EQ(holder.alphaFrom, 0.5f);
    EXPECT_EQ(holder.alphaTo, 0.5f);
    for (const auto& [y, alpha] : Alphas(holder)) EXPECT_EQ(alpha, 127u) << "at y " << y;
}

}  // namespace
