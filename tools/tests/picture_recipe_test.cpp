// Picture recipes drawn, written as PNG and read back by the game's picture
// decoder; bad recipes name their line.
#include <gtest/gtest.h>

#include "platform/gpu/stb_codecs.h"
#include "tools/picture_recipe.h"
#include "tools/png_encoder.h"

namespace {

using tools::DrawPictureRecipe;
using tools::Rgba;

// Draws recipe texts and checks pixels picked to show drawing order, blending and the moved
// origin, then the bytes that come back from EncodePng through the stb decoder, and last the
// message for each bad recipe. Each test has its own canvas and error string, so the tests share
// no state and need no order.
TEST(PictureRecipe, CommandsDrawInOrderWithTheOrigin) {
    std::string error;
    const auto canvas = DrawPictureRecipe(
        "# a test picture\n"
        "size 8 4\n"
        "fill #102030\n"
        "origin 4 0\n"
        "box 0 0 2 2 #ff000080\n"
        "circle 2 2 1.5 #00ff00\n"
        "polygon #0000ff -4,0 -2,0 -4,2\n",
        error);
    ASSERT_TRUE(canvas) << error;
    EXPECT_EQ(canvas->width(), 8);
    EXPECT_EQ(canvas->height(), 4);
    EXPECT_EQ(canvas->At(7, 3), (Rgba{0x10, 0x20, 0x30, 255}));
    // The origin moves the box to columns 4 and 5. Its alpha 0x80 (128) blends over the fill: red
    // is (255*128 + 16*127)/255, about 136 or 0x88, while green 32 and blue 48 drop to 16 and 24.
    // The result stays opaque.
    EXPECT_EQ(canvas->At(4, 0), (Rgba{0x88, 0x10, 0x18, 255}));
    EXPECT_EQ(canvas->At(6, 2), (Rgba{0, 255, 0, 255}));
    // Coordinates may be negative: with the origin at 4, corner -4,0 lands on 0,0.
    EXPECT_EQ(canvas->At(0, 0), (Rgba{0, 0, 255, 255}));
}

TEST(PictureRecipe, PngReadsBackWithTheSamePixels) {
    std::string error;
    const auto canvas = DrawPictureRecipe(
        "size 5 3\n"
        "gradient 0 0 5 3 horizontal #000000 #ffffff80\n"
        "frame 0 0 5 3 1 #ff0000\n",
        error);
    ASSERT_TRUE(canvas) << error;
    const std::vector<std::uint8_t> png = tools::EncodePng(*canvas);
    ASSERT_FALSE(png.empty());
    int width = 0, height = 0;
    std::uint8_t* pixels = gpu::StbLoadRgba(gpu::StbFormat::kPng, png.data(),
                                            static_cast<int>(png.size()), &width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 3);
    // This form of std::equal takes its length from the canvas alone, 5*3*4 = 60 bytes, so the
    // size checks above must come first.
    EXPECT_TRUE(std::equal(canvas->pixels().begin(), canvas->pixels().end(), pixels));
    gpu::StbFree(pixels);
}

TEST(PictureRecipe, BadRecipesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "the recipe is empty"},
        {"box 0 0 1 1 #fff\n", "line 1: expected size first"},
        {"size 0 5\n", "line 1: size must be 1 to 4096 pixels a side"},
        {"size 4097 5\n", "line 1: size must be 1 to 4096 pixels a side"},
        {"size 4 4\nsize 4 4\n", "line 2: size given twice"},
        {"size 4 4\n\nbox 0 0 1 1 #fff\n", "line 3: expected a colour #rrggbb or #rrggbbaa"},
        {"size 4 4\nbox 0 0 1 #fff\n", "line 2: expected a whole number"},
        {"size 4 4\nbox 0 0 1 1 #ff00zz\n", "line 2: expected a colour #rrggbb or #rrggbbaa"},
        {"size 4 4\nbox 0 0 1 1 \"# f0000\"\n", "line 2: expected a colour #rrggbb or #rrggbbaa"},
        {"size 4 4\nbox 0 0 1 1 #-10000\n", "line 2: expected a colour #rrggbb or #rrggbbaa"},
        {"size 4 4\nbox 0 0 1 1 #ff0000 7\n", "line 2: too many words"},
        {"size 4 4\nbox 0 0.5 1 1 #ff0000\n", "line 2: expected a whole number"},
        {"size 4 4\ncircle 1 1 99999 #ff0000\n", "line 2: expected a position"},
        {"size 4 4\npolygon #ff0000 0,0 1,1\n", "line 2: a polygon needs at least 3 points"},
        {"size 4 4\npolygon #ff0000 0,0 1;1 2,2\n", "line 2: expected a point x,y"},
        {"size 4 4\noutline 1 #ff0000 0,0\n", "line 2: an outline needs at least 2 points"},
        {"size 4 4\ngradient 0 0 4 4 diagonal #000000 #ffffff\n",
         "line 2: expected horizontal or vertical"},
        {"size 4 4\nstar 1 1\n", "line 2: unknown command star"},
        {"size 4 4\nbox \"0 0 1 1 #fff\n", "line 2: unclosed quote"},
    };
    for (const auto& [recipe, expected] : cases) {
        std::string error;
        EXPECT_FALSE(DrawPictureRecipe(recipe, error)) << recipe;
        EXPECT_EQ(error, expected) << recipe;
    }
}

}  // namespace
