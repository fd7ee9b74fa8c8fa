// Field-map models of the effects: loading and sharing by name, the bounds,
// and the alpha fades over the model's vertices.
#include "effect/engine/effect_field_model.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "effect/tests/model_vertices.h"
#include "graphics/tests/graphics_fixture.h"
#include "tools/x_file_models.h"

namespace {

// The model is written as text, while the fixture's files are added as bytes; the characters are
// copied one for one.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

class EffectFieldModelTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        // The crate stands from y = 0 to y = 1.
        AddFile("mesh\\obj\\crate.x", Bytes(tools::CrateModelX()));
    }
    // Each pair is a vertex's height and its alpha, so a test can tell the bottom of the crate
    // from its top.
    static std::vector<std::pair<float, std::uint32_t>> Alphas(const SEffectFieldModel& holder) {
        return effect_testing::FieldModelAlphas(holder);
    }
};

TEST_F(EffectFieldModelTest, ALoadedMapIsSharedUnlessLoadedAnew) {
    SEffectFieldModel first, second, fresh;
    ASSERT_TRUE(CreateEffectFieldMap(first, "crate", path_category::kObjectMesh, false));
    EXPECT_FLOAT_EQ(first.boundsMin.y, 0);
    EXPECT_FLOAT_EQ(first.boundsMax.y, 1);
    ASSERT_TRUE(CreateEffectFieldMap(second, "crate", path_category::kObjectMesh, false));
    EXPECT_EQ(second.fieldMap.Get(), first.fieldMap.Get());
    // The last argument asks for a map of its own. Fades write into the vertices, so an effect
    // that fades a shared map would change it for every other holder as well.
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
    // The alpha is clamped and then cut to a whole byte: -1 gives 0, 2 gives 255, and 0.5 * 255 =
    // 127.5 gives 127.
    const Case cases[] = {
        {"fade up", false, 0, 1, 0, 255},
        {"fade down", false, 1, 0, 255, 0},
        {"clamped", false, -1, 2, 0, 255},
        {"flat box", true, 0.5f, 1, 127, 127},
    };
    for (const Case& c : cases) {
        SEffectFieldModel holder;
        // Each case loads the map anew, so none starts from the alphas that an earlier case wrote.
        ASSERT_TRUE(CreateEffectFieldMap(holder, "crate", path_category::kObjectMesh, true));
        // Only the holder's box is flattened; the vertices still stand at 0 and 1. The height to
        // divide by is then 0, and the top row must get the bottom's 127 although `to` is 1.
        if (c.flat) holder.boundsMax.y = holder.boundsMin.y;
        SetModelAlphaGradient(holder, c.from, c.to);
        const auto alphas = Alphas(holder);
        // Without this check a model without vertices would pass, as the loop below would compare
        // nothing.
        ASSERT_FALSE(alphas.empty()) << c.name;
        for (const auto& [y, alpha] : alphas)
            EXPECT_EQ(alpha, y == 0 ? c.bottom : c.top) << c.name << " at y " << y;
    }
}

TEST_F(EffectFieldModelTest, AWholeAlphaReachesEveryVertex) {
    SEffectFieldModel holder;
    ASSERT_TRUE(CreateEffectFieldMap(holder, "crate", path_category::kObjectMesh, true));
    SetModelAlpha(holder, 0.5f);
    // A whole alpha is kept as a gradient with equal ends, so both fields must hold it.
    EXPECT_EQ(holder.alphaFrom, 0.5f);
    EXPECT_EQ(holder.alphaTo, 0.5f);
    for (const auto& [y, alpha] : Alphas(holder)) EXPECT_EQ(alpha, 127u) << "at y " << y;
}

}  // namespace
