// The scenario layer list: lookups, removal patterns and sprite layers.
#include "scenario/layers/scenario_layers.h"

#include <gtest/gtest.h>

#include "scenario/tests/sprite_files.h"

namespace {

// Checks how sprite layers enter and leave the shared scenario layer list. Lookups ignore case, a
// new layer replaces the entry that has its name, and RemoveLayers takes a name, a pattern or null
// for the whole list. SetUp adds the "star" sprite first, because the layers are created from it.
class ScenarioLayersTest : public SpriteFolderTest {
protected:
    void SetUp() override {
        SpriteFolderTest::SetUp();
        app::base_screen_size() = {640, 360};
        AddSprite("star", {}, {"A"});
    }
    void TearDown() override {
        RemoveLayers(nullptr);
        SpriteFolderTest::TearDown();
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const scenario_layer_t& entry : scenario_layers()) names.push_back(entry.name);
        return names;
    }
};

using Texts = std::vector<std::string>;

TEST_F(ScenarioLayersTest, SpriteLayersAreUniqueByNameAndFoundWithoutCase) {
    CSprite* bg = CreateSpriteLayer("BG", "star");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->scale_x, 0.5f);
    EXPECT_EQ(FindSpriteLayer("bg"), bg);
    EXPECT_EQ(scenario_layers().back().priority, 110);
    EXPECT_EQ(scenario_layers().back().kind, 2);
    // The source is the very entry being replaced, so it must still be readable while the copy is
    // made.
    CSprite* copy = CreateSpriteLayer("bg", "#BG");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Names(), Texts{"bg"});
    EXPECT_EQ(CreateSpriteLayer("x", "#missing"), nullptr);
    EXPECT_EQ(CreateSpriteLayer("bg", "absent"), nullptr) << "the old entry is already gone";
    EXPECT_TRUE(scenario_layers().empty());
}

TEST_F(ScenarioLayersTest, RemovalPatternsAndPrefixes) {
    for (const char* name : {"stage", "BG", "stand01"})
        ASSERT_NE(CreateSpriteLayer(name, "star"), nullptr);
    // The first match in list order wins, so "ST" gives "stage" before "stand01".
    EXPECT_EQ(FindLayerEntryByPrefix("ST")->name, "stage");
    RemoveLayers("stage");
    EXPECT_EQ(FindLayerEntryByPrefix("st")->name, "stand01");
    EXPECT_EQ(FindLayerEntryByPrefix("x"), nullptr);
    // The leading star turns the name round: whatever is not BG goes.
    RemoveLayers("*BG");
    EXPECT_EQ(Names(), Texts{"BG"});
    RemoveLayers(nullptr);
    EXPECT_TRUE(scenario_layers().empty());
}

}  // namespace
