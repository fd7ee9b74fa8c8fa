/*
 * Checks the texture patterns of a figure's material on a small crate model. The tests describe
 * entries with single and sequence, have build_patterns turn them into patterns for one material,
 * and then drive select and advance. material_texture reads back what the model's meshes show, and
 * image gives the texture a pattern holds, so the two pointers can be compared. The model and the
 * pictures must exist before building, which SetUp sees to.
 */
#include "figure/texture_patterns.h"

#include <gtest/gtest.h>

#include "figure/figure_table.h"
#include "figure/model_part.h"
#include "graphics/device/d3d_mesh.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_model.h"
#include "parts_fixture.h"
#include "tools/x_file_models.h"

namespace {

using vessik::puppet::pattern_defs_t;
using vessik::puppet::pattern_entry_def_t;
using vessik::puppet::texture_patterns_t;

class TexturePatternsTest : public figure_testing::PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        const std::string text = tools::CrateModelX();  // materials "wood", "stone", "glass"
        AddFile("mesh\\crate.x", std::vector<std::uint8_t>(text.begin(), text.end()));
        // The letter goes into the blue channel, 'A' giving 0xFF000041, so the three pictures
        // differ in content.
        for (const char* name : {"A", "B", "C"})
            AddFile(std::string("mesh\\figs\\") + name + ".png",
                    Png(std::vector<std::uint32_t>(4, 0xFF000000u | name[0]), 2, 2));
        model_ = vessik::puppet::load_figure_model("crate", 0);
        ASSERT_NE(model_, nullptr);
    }
    void TearDown() override {
        // googletest runs TearDown even after a failed assertion in SetUp, when model_ may still
        // be null. The model is released before the base fixture is taken down.
        if (model_ != nullptr) model_->Release();
        PartsTest::TearDown();
    }
    static pattern_entry_def_t single(const std::string& image) {
        pattern_entry_def_t entry;
        entry.kind = 1;
        entry.image = image;
        return entry;
    }
    static pattern_entry_def_t sequence(std::vector<std::pair<double, std::int32_t>> frames) {
        pattern_entry_def_t entry;
        entry.kind = 0;
        // The names cover an image without extension, one with it, and one that has no file.
        // Frames refer to them by position, each with its duration first.
        entry.images = {"A", "B.png", "missing"};
        entry.frames = std::move(frames);
        return entry;
    }
    std::unique_ptr<texture_patterns_t> build(std::vector<pattern_entry_def_t> entries,
                                              const std::string& material = "stone") {
        pattern_defs_t defs;
        defs.material = material;
        defs.entries = std::move(entries);
        return vessik::puppet::build_patterns("figs", defs, model_);
    }
    // The texture of the material on the model's meshes.
    D3DTexture* material_texture(std::int32_t material) {
        GetMaterialTextureData data;
        data.material = static_cast<std::uint32_t>(material);
        EnumMeshContainers(nullptr, model_->object->frame_root, &GetMaterialTexture, &data);
        // The lookup hands over a reference of its own, which is given back at once; the pointer
        // serves for comparison alone.
        if (data.texture != nullptr) data.texture->Release();
        return data.texture;
    }
    static D3DTexture* image(const texture_patterns_t& patterns, std::size_t index,
                             std::size_t frame) {
        const auto& p = patterns.patterns()[index];
        return p.sequence ? p.frames[frame].texture.get() : p.texture.get();
    }

    CModel* model_ = nullptr;
};

TEST_F(TexturePatternsTest, SequencesMergeEqualFramesAndSkipEmptyOnes) {
    auto patterns = build({
        sequence({{0.1, 0}, {0.2, 0}, {0.0, 1}, {0.3, 1}}),  // A 0.3, B 0.3
        sequence({{0.5, 1}}),                                // one frame: a single texture
        sequence({{0.2, 2}, {0.2, 9}, {0.4, 1}}),            // missing images keep the original
        single("C"),
        single("missing"),
    });
    ASSERT_GE(patterns->material(), 0);
    ASSERT_EQ(patterns->patterns().size(), 5u);
    // The 0.1 and 0.2 of A join to 0.3, and the frame of B with duration 0 falls out, so four
    // frames become two.
    const auto& merged = patterns->patterns()[0];
    ASSERT_TRUE(merged.sequence);
    ASSERT_EQ(merged.frames.size(), 2u);
    EXPECT_DOUBLE_EQ(merged.frames[0].duration, 0.3);
    EXPECT_DOUBLE_EQ(merged.frames[1].duration, 0.3);
    EXPECT_NE(merged.frames[0].texture, merged.frames[1].texture);
    EXPECT_FALSE(patterns->patterns()[1].sequence);
    // Both patterns name B, and loading it twice gives the same texture object.
    EXPECT_EQ(image(*patterns, 1, 0), merged.frames[1].texture.get());
    // Index 2 has no picture and 9 is out of range; both fall back to the original and join to
    // 0.4, followed by B.
    const auto& fallback = patterns->patterns()[2];
    ASSERT_EQ(fallback.frames.size(), 2u);
    EXPECT_EQ(fallback.frames[0].texture.get(), patterns->original());
    EXPECT_DOUBLE_EQ(fallback.frames[0].duration, 0.4);
    EXPECT_NE(image(*patterns, 3, 0), nullptr);
    EXPECT_EQ(image(*patterns, 4, 0), nullptr);
}

TEST_F(TexturePatternsTest, SelectingAPatternSwapsTheMaterialsTexture) {
    auto patterns =
        build({single("A"), single("B"), single("missing"), single("A"), single("A"), single("C")});
    const std::int32_t material = patterns->material();
    EXPECT_EQ(patterns->selected(), 5) << "pattern 5 at first";
    EXPECT_EQ(material_texture(material), image(*patterns, 5, 0));
    struct Case {
        std::int32_t index;
        D3DTexture* expected;
    } cases[] = {
        {0, image(*patterns, 0, 0)},  {-1, image(*patterns, 5, 0)},
        {-1, image(*patterns, 5, 0)},  // again: nothing changes
        {2, image(*patterns, 5, 0)},   // an empty pattern leaves the material alone
        {6, patterns->original()},     // past the last: the model's own texture
        {1, image(*patterns, 1, 0)},
    };
    // The order of the rows matters: pattern 2 has no picture and shows whatever the row before it
    // left, here the C of pattern 5.
    for (const Case& c : cases) {
        patterns->select(c.index);
        EXPECT_EQ(material_texture(material), c.expected) << c.index;
        EXPECT_EQ(patterns->applied(), c.expected) << c.index;
    }
}

TEST_F(TexturePatternsTest, ASequenceMovesAtMostOneFramePerStep) {
    auto patterns = build({sequence({{0.1, 0}, {0.1, 1}, {0.1, 0}, {0.1, 1}})});
    patterns->select(0);
    const std::int32_t material = patterns->material();
    D3DTexture* a = image(*patterns, 0, 0);
    D3DTexture* b = image(*patterns, 0, 1);
    EXPECT_EQ(material_texture(material), a);
    struct Step {
        double dt;
        std::int32_t frame;
        double remaining;
        D3DTexture* texture;
    } steps[] = {
        {0.05, 0, 0.05, a},
        {0.5, 1, 0.0, b},  // one frame on, the overdue time dropped
        {0.01, 2, 0.09, a},
        {0.0, 2, 0.09, a},
    };
    // In the second step 0.05 - 0.5 + 0.1 is -0.35, held at 0. The next 0.01 then overruns by 0.01
    // and leaves 0.1 - 0.01 = 0.09. A step of 0 changes nothing.
    for (const Step& s : steps) {
        patterns->advance(s.dt);
        EXPECT_EQ(patterns->frame(), s.frame) << s.dt;
        EXPECT_NEAR(patterns->remaining(), s.remaining, 1e-9) << s.dt;
        EXPECT_EQ(material_texture(material), s.texture) << s.dt;
    }
}

TEST_F(TexturePatternsTest, AnUnknownMaterialMakesNoPatterns) {
    auto patterns = build({single("A")}, "gold");
    EXPECT_EQ(patterns->material(), -1);
    EXPECT_TRUE(patterns->patterns().empty());
    // With no material found there is nothing to apply a texture to, so selecting does nothing and
    // there is no texture to keep.
    patterns->select(0);
    EXPECT_EQ(patterns->applied(), nullptr);
    std::vector<std::shared_ptr<void>> kept;
    patterns->keep_alive(kept);
    EXPECT_TRUE(kept.empty());
}

TEST_F(TexturePatternsTest, AnOverlongPicturePathLoadsNothingAndHarmsNothing) {
    pattern_defs_t defs;
    defs.material = "stone";
    defs.entries = {single(std::string(40000, 'x')), single("A")};
    auto patterns = vessik::puppet::build_patterns(std::string(40000, 'd'), defs, model_);
    // Entries that fail to load still take their place, so later indices do not shift.
    ASSERT_EQ(patterns->patterns().size(), 2u);
    EXPECT_EQ(image(*patterns, 0, 0), nullptr);
    EXPECT_EQ(image(*patterns, 1, 0), nullptr) << "the folder is just as unreachable";
}

}  // namespace
