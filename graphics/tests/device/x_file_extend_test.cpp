// Model extension files: entries, directives and their error messages.
#include "graphics/device/x_file_extend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/tests/graphics_fixture.h"

namespace {

class ExtendReader final : public CXFileExtend {
public:
    void Report(const char* text) override { reports.push_back(text); }
    std::vector<std::string> reports;
};

struct Read {
    bool ok;
    std::vector<SMaterialExtendEntry> entries;
    std::string report;  // code page 932 bytes
};

// Returns the first report, or an empty one if there was none. The entries are copied, as the
// reader ends with this call.
Read ReadText(const std::string& text) {
    ExtendReader reader;
    const bool ok =
        reader.ParseBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return {ok, reader.entries, reader.reports.empty() ? "" : reader.reports[0]};
}

// The prefix a report carries for text parsed from memory, where a star takes the place of the
// file name.
std::string Header(int line) {
    return "CXFileExtend: error: file(*): line(" + std::to_string(line) + "): ";
}

// A directive applies to the entry opened last by @texture or @material. The quoted "@blend" after
// @material is that entry's name, not a directive.
TEST(XFileExtendTest, DirectivesSetTheirEntry) {
    const Read read = ReadText(
        "// the crate\n"
        "@TEXTURE wall.png @blend ADD @layer 15 @zenable usew @zwrite only @cull ccw_cw\n"
        "  @trans 2.5 51 7 @scroll 2 0.5 @zbias 20 @water 0.1 0 @reflect_caster 1\n"
        "  @reflect_caster 0 @caster 0 @trace 1 0 1 @anime 3 0.25 @multi \"second layer.png\" 2\n"
        "@material \"@blend\" @poket @clip @zbias -1 @water @bump b.png @light_disable\n");
    ASSERT_TRUE(read.ok) << read.report;
    ASSERT_EQ(read.entries.size(), 2u);
    const SMaterialExtendEntry& t = read.entries[0];
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.name, "wall.png");
    EXPECT_EQ(t.blend, 13);
    EXPECT_EQ(t.layer, 15);
    EXPECT_EQ(t.depth_test, 2);
    EXPECT_EQ(t.depth_write, 2);
    EXPECT_EQ(t.cull_mode, 13);
    EXPECT_EQ(t.trans_value1, 2.5f);
    // The second number is scaled from a byte range to 1: 51 / 255 is 0.2.
    EXPECT_FLOAT_EQ(t.trans_value2, 0.2f);
    EXPECT_EQ(t.trans_value3, 7);
    EXPECT_EQ(t.scroll_mode, 2);
    EXPECT_EQ(t.scroll[0], 0.5f);
    // The second scroll number was left out and becomes 0.
    EXPECT_EQ(t.scroll[1], 0.0f);
    EXPECT_EQ(t.depth_bias, 16.0f);
    EXPECT_FLOAT_EQ(t.water_value1, 0.1f);
    EXPECT_EQ(t.water_value2, 0.0f);
    EXPECT_EQ(t.animation_frames.size(), 3u);
    EXPECT_EQ(t.animation_value, 0.25f);
    EXPECT_EQ(t.second_texture, "second layer.png");
    EXPECT_EQ(t.second_u_scale, 2.0f);
    // One scale was given, for u; v falls back to 1.
    EXPECT_EQ(t.second_v_scale, 1.0f);
    // New entries start as caster and receiver, so @caster 0 takes away the one bit and leaves the
    // other. The two @reflect_caster directives set separate bits, and the later one does not
    // clear the earlier. @trace 1 0 1 sets the first and third trace bits, and @water with a
    // second value of 0 gives no moving water.
    EXPECT_EQ(t.flags, kExtendTrans | kExtendWater | kExtendReflectTargetOn |
                           kExtendReflectTargetOff | kExtendReceiver | kExtendTrace1 |
                           kExtendTrace3 | kExtendMulti);
    const SMaterialExtendEntry& m = read.entries[1];
    EXPECT_EQ(m.kind, 2);
    EXPECT_EQ(m.name, "@blend");
    EXPECT_EQ(m.depth_bias, 0.0f);
    // @water without numbers takes 0.06 and 0.02; as the second is not 0, the entry also counts as
    // moving water.
    EXPECT_FLOAT_EQ(m.water_value1, 0.06f);
    EXPECT_FLOAT_EQ(m.water_value2, 0.02f);
    EXPECT_EQ(m.bump_map, "b.png");
    EXPECT_EQ(m.bump_value, 255);
    EXPECT_EQ(m.flags, kExtendPoket | kExtendClip | kExtendWater | kExtendMovingWater |
                           kExtendBump | kExtendCaster | kExtendReceiver | kExtendLightDisable);
}

// The depth bias keeps to 0 ... 16 whatever the number: beyond the float
// range, and "nan" forms, which read as a lone sign.
TEST(XFileExtendTest, TheDepthBiasStaysInsideItsRange) {
    // The bounds also hold for numbers beyond a float: 1e39 reads as infinity and ends at 16,
    // -1e39 ends at 0.
    const struct {
        const char* value;
        float bias;
    } cases[] = {{"20", 16.0f},  {"-1", 0.0f},   {"1e39", 16.0f}, {"-1e39", 0.0f},
                 {"-nan", 0.0f}, {"-inf", 0.0f}, {"2.5", 2.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Read read = ReadText(std::string("@material m @zbias ") + c.value);
        ASSERT_TRUE(read.ok) << read.report;
        ASSERT_EQ(read.entries.size(), 1u);
        EXPECT_EQ(read.entries[0].depth_bias, c.bias);
    }
}

// A message ends with the token that stopped the reader, or with null when the text ran out. An
// entry exists as soon as its directive is read, so @texture without a name still leaves one,
// while a stray word before any entry leaves none. Layer 15 passes in the test above and 16 fails
// here, so 15 is the last one allowed.
TEST(XFileExtendTest, ErrorsReportTheDirectivesMessageAndKeepWhatWasRead) {
    const struct {
        const char* text;
        int line;
        std::string message;  // as written here: UTF-8 source, code page 932 in the program
        std::size_t entries;
    } cases[] = {
        {"@texture", 1, "名前の指定がありません。", 1},
        {"wall.png", 1, "拡張データの記述が間違ってます。wall.png", 0},
        {"@texture a\n@blend", 2, "ブレンドの指定が間違ってます。null", 1},
        {"@texture a @blend true", 1, "ブレンドの指定が間違ってます。true", 1},
        {"@texture a @layer 16", 1, "レイヤーの指定が間違ってます。16", 1},
        {"@texture a @layer -1", 1, "レイヤーの指定が間違ってます。-1", 1},
        {"@texture a @scroll 3", 1, "スクロールの指定が間違ってます。3", 1},
        {"@texture a @anime -2 1.0", 1, "アニメーションの指定が間違ってます。-2", 1},
        {"@texture a @anime 2", 1, "アニメーションの指定が間違ってます。null", 1},
        {"@texture a @anime 99999999999 1", 1, "アニメーションの指定が間違ってます。99999999999",
         1},
        {"@texture a @reflect 1", 1, "拡張データの記述が間違ってます。1", 1},
        {"@texture a @trans x", 1, "トランスの指定が間違ってます。x", 1},
        {"@texture a @water 0.1 w", 1, "水面の指定が間違ってます。w", 1},
        {"@texture a @bump @clip", 1, "バンプの指定が間違ってます。@clip", 1},
        {"@texture a @multi b.png 1 z", 1, "マルチレイヤ－の指定が間違ってます。z", 1},
        {"@texture a @zenable yes", 1, "Ｚバッファチェックの指定が間違ってます。yes", 1},
        {"@texture a @zwrite usew", 1, "Ｚバッファ書き込みの指定が間違ってます。usew", 1},
        {"@texture a @cull add", 1, "カリングの指定が間違ってます。add", 1},
        {"@texture a @zbias z", 1, "Ｚバイアスの指定が間違ってます。z", 1},
        {"@texture a @trace 1 1", 1, "トレースの指定が間違ってます。null", 1},
        {"@texture a @caster", 1, "キャスターの指定が間違ってます。null", 1},
        {"@texture a @receiver r", 1, "レシーバーの指定が間違ってます。r", 1},
        {"@texture a @reflect_caster r", 1, "特殊な映り込み対象物の指定が間違ってます。r", 1},
        {"@texture a @cubemap", 1, "キューブマップの指定が間違ってます。null", 1},
        {"@texture a @normalmap n.png q", 1, "法線マップの指定が間違ってます。q", 1},
    };
    for (const auto& c : cases) {
        const Read read = ReadText(c.text);
        EXPECT_FALSE(read.ok) << c.text;
        // The literal below is compiled to code page 932 like the reader's.
        EXPECT_EQ(read.report, Header(c.line) + c.message) << c.text;
        EXPECT_EQ(read.entries.size(), c.entries) << c.text;
    }
    // Directives before the error stay applied.
    const Read partial = ReadText("@texture a @layer 3 @blend bad");
    EXPECT_EQ(partial.entries[0].layer, 3);
}

TEST(XFileExtendTest, EntriesAreFoundByKindAndNameWithoutRegardToCase) {
    ExtendReader reader;
    const std::string text = "@material Stone @layer 1 @material stone @layer 2 @texture stone";
    reader.ParseBuffer(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Two materials differ in case alone. The search gives the first in file order, with layer 1,
    // and the kind must match too: kind 1 finds the texture of the same name.
    ASSERT_NE(reader.FindEntry(2, "STONE"), nullptr);
    EXPECT_EQ(reader.FindEntry(2, "STONE")->layer, 1);
    EXPECT_EQ(reader.FindEntry(1, "Stone")->kind, 1);
    EXPECT_EQ(reader.FindEntry(1, "wood"), nullptr);
    // The folder comes from the first path and the file name from the second, whose own folders
    // are dropped.
    EXPECT_EQ(ReplaceFileName("mesh\\obj\\wall.png", "x\\y\\bump.png"), "mesh\\obj\\bump.png");
}

class XFileExtendFileTest : public graphics_testing::GraphicsTest {};

TEST_F(XFileExtendFileTest, TheExtensionFileLiesBesideTheModel) {
    // The extension file has the model's path with .txt for .x; without that file the result is
    // null.
    EXPECT_EQ(LoadXFileExtend("mesh\\obj\\crate.x"), nullptr);
    // The second line ends after @blend without a mode, which makes the parse fail there.
    const std::string text = "@texture wall.png @blend alpha\n@material glass @blend";
    AddFile("mesh\\obj\\crate.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend("mesh\\obj\\crate.x");
    // A failed parse still gives the object, so a result that is not null does not mean that the
    // whole file was read.
    ASSERT_NE(extend, nullptr);
    // The load failed at the last line, and what came before stays.
    ASSERT_EQ(extend->entries.size(), 2u);
    EXPECT_EQ(extend->entries[0].blend, 9);
    EXPECT_TRUE(
        Logged("CXFileExtend: error: file(mesh\\obj\\crate.txt): line(2): ???????????????null"))
        << "the log holds the report";
}

}  // namespace
