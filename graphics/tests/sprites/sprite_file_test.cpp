/*
 * Checks the path from sprite file bytes to usable data: the compiler that turns command texts
 * into 16-bit words, the parser for the SPA and SPX versions, and the registry that shares one
 * SpriteData between sprites. Files come from the sprite writer, and some tests then patch the
 * written bytes at computed offsets. SpriteFiles has to be constructed before parsing, because it
 * installs itself as the texture and sound source. Its counters of loaded and live textures show
 * whether a failed or finished load has released everything.
 */
#include "graphics/sprites/sprite_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "graphics/tests/sprites/sprite_fixture.h"

using sprite_testing::SpriteFiles;
using sprite_tools::AnimationRecord;
using sprite_tools::SpriteFileDesc;

namespace {

constexpr std::uint16_t E = kSpriteWordEnd;
constexpr std::uint16_t D = kSpriteWordDuration;
constexpr std::uint16_t L = kSpriteWordList;
constexpr std::uint16_t LE = kSpriteWordListEnd;
constexpr std::uint16_t EV = kSpriteWordEvent;
constexpr std::uint16_t SND = kSpriteWordSound;
constexpr std::uint16_t MV = kSpriteWordMove;

// One command text and what compiling it must give. For a discarded text the words are empty, but
// the total and the frame count keep what was counted before the fault: "p0 1 ?" still reports 40
// and 2.
struct CommandCase {
    const char* text;
    std::vector<std::uint16_t> words;
    std::uint32_t total;
    std::uint32_t frames;
    bool discarded;
};

class CommandCompiler : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandCompiler, CompilesWordsTotalsAndFrames) {
    const CommandCase& c = GetParam();
    int next_slot = 0;
    // Stands in for sound creation: "none" yields -1, which leaves no sound word behind, and other
    // names take slots 0, 1 and so on in order of appearance.
    const SpriteSoundSlotFn slot = [&](std::string_view name) {
        return name == "none" ? -1 : next_slot++;
    };
    CompiledSpriteCommands out;
    // A malformed text still returns true and is marked by the discarded flag; false is kept for
    // exceeding the word limit.
    ASSERT_TRUE(CompileSpriteCommands(c.text, SpriteCoordinates::kSpa, slot, 32768, out));
    EXPECT_EQ(out.words, c.words) << c.text;
    EXPECT_EQ(out.total_duration, c.total) << c.text;
    EXPECT_EQ(out.frame_count, c.frames) << c.text;
    EXPECT_EQ(out.discarded, c.discarded) << c.text;
}

// SPA moves are stored as 16-bit two's complement, so -5 appears in the word list as 65531.
const std::uint16_t kMinus5 = static_cast<std::uint16_t>(-5);

// A frame lasts 20 unless an s command sets another duration, so "p0-3" totals 80 and "s50p0 1"
// totals 100. A range without a start begins at 1; one that runs backwards keeps its first number
// only, and a negative end adds nothing. Letters inside a list become events counted from a = 0,
// so x is 23 and z is 25. Move values are cut toward zero: 2.75 gives 2 and -1.5 gives -1. A space
// after s or m, a tab, an unclosed parenthesis or a number ending in a bare point discards the
// whole text.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandCompiler,
    ::testing::Values(CommandCase{"p0-3", {L, 0, 1, 2, 3, LE}, 80, 4, false},
                      CommandCase{"p-3", {L, 1, 2, 3, LE}, 60, 3, false},
                      CommandCase{"p5-3", {L, 5, LE}, 20, 1, false},
                      CommandCase{"P1,2 3", {L, 1, 2, 3, LE}, 60, 3, false},
                      CommandCase{"p--2 4", {L, 4, LE}, 20, 1, false},
                      CommandCase{"s50p0 1", {D, 50, L, 0, 1, LE}, 100, 2, false},
                      CommandCase{"s 50", {}, 0, 0, true},
                      CommandCase{"p0m-5,3", {L, 0, LE, MV, kMinus5, 3}, 20, 1, false},
                      CommandCase{"p0m -5,3", {}, 20, 1, true},
                      CommandCase{
                          "m2.75,-1.5", {MV, 2, static_cast<std::uint16_t>(-1)}, 0, 0, false},
                      CommandCase{"pa(step)0", {L, EV, 0, SND, 0, 0, LE}, 20, 1, false},
                      CommandCase{"p(none)z1", {L, EV, 25, 1, LE}, 20, 1, false},
                      CommandCase{"p0\t1", {}, 20, 1, true},
                      CommandCase{"p0\n", {L, 0, LE}, 20, 1, false},
                      CommandCase{"p0 1 ?", {}, 40, 2, true}, CommandCase{"p0 1.", {}, 20, 1, true},
                      CommandCase{"p0 1 x", {L, 0, 1, EV, 23, LE}, 40, 2, false},
                      CommandCase{"p0(step", {}, 20, 1, true}, CommandCase{"s5.", {}, 0, 0, true},
                      CommandCase{"p0n", {}, 20, 1, true}, CommandCase{"p65280", {}, 0, 0, true},
                      CommandCase{"p1.9", {L, 1, LE}, 20, 1, false}));

TEST(CommandCompilerLimit, WordsBeyondTheLimitRefuseTheText) {
    CompiledSpriteCommands out;
    // 101 frame words cannot fit into 50, while "p0-10" needs 13: eleven frames plus the two list
    // marks. The sound function may be empty because neither text names a sound.
    EXPECT_FALSE(CompileSpriteCommands("p0-100", SpriteCoordinates::kSpa, {}, 50, out));
    EXPECT_TRUE(CompileSpriteCommands("p0-10", SpriteCoordinates::kSpa, {}, 50, out));
}

TEST(CommandCompilerSpx, MovesAreThreeFloats) {
    CompiledSpriteCommands out;
    ASSERT_TRUE(CompileSpriteCommands("p0m1.5,-2,0.25", SpriteCoordinates::kSpx, {}, 100, out));
    // Three words for the list "p0", the move word, then two words for each of the three floats.
    ASSERT_EQ(out.words.size(), 10u);
    EXPECT_EQ(out.words[3], MV);
    float values[3];
    for (int i = 0; i < 3; ++i) {
        // The low half of each float comes first. The three values are exact in binary, so they
        // can be compared without a tolerance.
        const std::uint32_t bits = out.words[4 + 2 * i] | (out.words[5 + 2 * i] << 16);
        std::memcpy(&values[i], &bits, 4);
    }
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], -2.0f);
    EXPECT_EQ(values[2], 0.25f);
}

// Fills every section. Frames 0, 1 and 2 hold one, two and one parts and one, zero and two points;
// a point packs x in the low half and y in the high half. The transform names part 1 of frame 1,
// which is index 2 in the flat part list. "Walk" and "WALK" differ only in case.
SpriteFileDesc FullDesc(const std::string& magic) {
    SpriteFileDesc desc;
    desc.magic = magic;
    desc.textures = {{"a_0.png", 2}, {"a_1.png", 7}};
    desc.frame_count = 3;
    desc.frame_points = {{0x00020001}, {}, {0xFFFF0005, 0x00100020}};
    desc.parts = {{0, 0, 1, 2, 10, 20, -5, -10},
                  {1, 1, 0, 0, 8, 8, 0, 0},
                  {1, 1, 8, 0, 8, 8, 8, 0},
                  {0, 2, 0, 0, 4, 4, 1, 1}};
    desc.transforms = {{1, 1, {0.5f, 0, 1}, {2, 3, 1}}};
    desc.animations = {{"Walk", "p0-2"}, {"WALK", "p2"}, {"Idle", "s100p0"}};
    return desc;
}

class SpriteVersions : public ::testing::TestWithParam<const char*> {};

TEST_P(SpriteVersions, LoadsEverySection) {
    const std::string magic = GetParam();
    SpriteFiles files;
    files.Add("chr\\a", FullDesc(magic));
    SpriteData data;
    ASSERT_TRUE(ParseSpriteAnimFile("sprite\\chr\\a.spr", data, 1, "chr\\a"));
    EXPECT_EQ(data.coordinates,
              magic[2] == 'A' ? SpriteCoordinates::kSpa : SpriteCoordinates::kSpx);
    EXPECT_EQ(data.texture_count, 2);
    EXPECT_EQ(data.frame_count, 3);
    ASSERT_EQ(files.loaded_textures.size(), 2u);
    // The texture name is resolved against the folder of the sprite file, not against the sprite
    // root.
    EXPECT_EQ(files.loaded_textures[0], "sprite\\chr\\a_0.png");
    EXPECT_EQ(data.blend_modes[0], 2u);
    EXPECT_EQ(data.blend_modes[1], 7u);

    ASSERT_EQ(data.parts.size(), 4u);
    const SpritePart& first = data.parts[0];
    EXPECT_EQ(first.x, -5);
    EXPECT_EQ(first.y, -10);
    EXPECT_EQ(first.left, 1);
    // Records store width and height, loaded parts store edges: 1 + 10 = 11 across and 2 + 20 = 22
    // down.
    EXPECT_EQ(first.right, 11);
    EXPECT_EQ(first.bottom, 22);

    const char version = magic[3];
    // Versions 2 and 0 carry no points, even though the description has some.
    if (version == '2' || version == '0') {
        EXPECT_TRUE(data.frame_points.empty());
    } else {
        ASSERT_EQ(data.frame_points.size(), 3u);
        ASSERT_EQ(data.FramePoints(0).size(), 1u);
        EXPECT_EQ(data.FramePoints(0)[0].x, 1);
        EXPECT_EQ(data.FramePoints(0)[0].y, 2);
        EXPECT_TRUE(data.FramePoints(1).empty());
        ASSERT_EQ(data.FramePoints(2).size(), 2u);
        // The high half 0xFFFF is read as signed.
        EXPECT_EQ(data.FramePoints(2)[0].y, -1);
    }
    // The transform record names the second part of frame 1 (only in v5).
    const SpritePart& transformed = data.parts[2];
    if (version == '5') {
        EXPECT_EQ(transformed.rotation[0], 0.5f);
        EXPECT_EQ(transformed.scale[1], 3.0f);
    } else {
        EXPECT_EQ(transformed.scale[1], 1.0f);
    }
    EXPECT_EQ(data.parts[1].scale[0], 1.0f);

    EXPECT_EQ(data.FindAnimation("walk"), 0);
    // Lookup ignores case and the first match wins, so the later "WALK" entry is not reachable by
    // name.
    EXPECT_EQ(data.FindAnimation("WALK"), 0);
    // The length limits the comparison to "Idle", so the trailing r does not matter.
    EXPECT_EQ(data.FindAnimation("Idler", 4), 2);
    EXPECT_EQ(data.FindAnimation("Run"), -1);
    const SpriteAnimation* idle = data.FindAnimationEntry("IDLE");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->total_duration, 100u);
    EXPECT_EQ(idle->frame_count, 1u);
    // Block: size word, "Idle\0" padded to 6 bytes, words, terminator.
    EXPECT_EQ(data.commands[idle->block], (1 + 3 + 5 + 1) * 2);
    EXPECT_EQ(data.commands[idle->first_command], D);
    // The size word counts bytes, itself included. Here it is 20, so the terminator is word 20 / 2
    // - 1 = 9 of the block.
    EXPECT_EQ(data.commands[idle->block + data.commands[idle->block] / 2 - 1], E);
}

INSTANTIATE_TEST_SUITE_P(Magics, SpriteVersions,
                         ::testing::Values("SPA2", "SPA3", "SPA4", "SPA5", "SPX0", "SPX3", "SPX4",
                                           "SPX5"));

TEST(SpriteFile, Version3SentinelEndsTheFramesPoints) {
    SpriteFiles files;
    SpriteFileDesc desc = FullDesc("SPA3");
    std::vector<std::uint8_t> bytes = *sprite_tools::WriteSpriteFile(desc);
    // Frame 2's second point becomes the sentinel in the file itself, and
    // frame 0 starts with it.
    const std::size_t points = 12 + 2 * 256;
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(points + 0, 0x7FFF7FFF);
    // A normal point behind the sentinel, which must not be picked up: frame 0 still ends up
    // empty.
    put(points + 4, 0x00010001);
    put(points + 20, 0x7FFF7FFF);
    SpriteData data;
    ASSERT_TRUE(ParseSpriteAnimBytes(bytes, "sprite\\a.spr", data, 1, "a"));
    EXPECT_TRUE(data.FramePoints(0).empty());
    EXPECT_EQ(data.FramePoints(2).size(), 1u);
}

TEST(SpriteFile, MipLevelsFollowTheSetting) {
    SpriteFiles files;
    files.Add("a", FullDesc("SPA4"));
    SpriteData data;
    ASSERT_TRUE(ParseSpriteAnimFile("sprite\\a.spr", data, 3, "a"));
    // SpriteFiles sets MipMap to 0, which reduces the requested 3 levels to 1.
    EXPECT_EQ(files.last_mip_levels, 1);
    settings_values().MipMap = 1;
    ASSERT_TRUE(ParseSpriteAnimFile("sprite\\a.spr", data, 3, "a"));
    EXPECT_EQ(files.last_mip_levels, 3);
}

TEST(SpriteFile, SoundsTakeSlotsOnlyWhenCreated) {
    SpriteFiles files;
    files.Add("a", SpriteFiles::Simple({{"A", "p(broken)(step)0(step)"}}));
    SpriteData data;
    ASSERT_TRUE(ParseSpriteAnimFile("sprite\\a.spr", data, 1, "a"));
    // "broken" yields no sound and takes no slot, while the repeated "step" takes one each time.
    // The words are list, sound, 0, frame 0, sound, 1, list end.
    EXPECT_EQ(data.sound_count, 2);
    const std::size_t first = data.animations[0].first_command;
    EXPECT_EQ(data.commands[first + 1], SND);
    EXPECT_EQ(data.commands[first + 2], 0);
    EXPECT_EQ(data.commands[first + 5], 1);

    files.sound_device = false;
    ASSERT_TRUE(ParseSpriteAnimFile("sprite\\a.spr", data, 1, "a"));
    // Parsing again into the same object starts the sound count afresh instead of adding to the
    // earlier 2.
    EXPECT_EQ(data.sound_count, 0);
    EXPECT_EQ(data.commands[first + 1], 0);  // frame 0 directly after the list word
}

// Broken files: each fails, and the textures already loaded are released.
struct BrokenCase {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

// Writes in the file's little-endian order. The caller must keep at + 1 inside the buffer.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The offsets below follow from FullDesc and must change with it. The points take 24 bytes: a
// 4-byte count per frame plus three points of 4 bytes. That puts the parts at 572, the transforms
// at 636 and the animations at 668. Each case damages one place in an otherwise good file.
TEST(SpriteFile, BrokenFilesFailWithEverythingReleased) {
    // SPA5 layout: header 12, table 24, textures 2 x 256 at 36.
    const std::size_t textures = 36;
    const std::size_t points = textures + 512;
    const std::size_t parts = points + 4 + 4 + 4 + 4 + 8;
    const std::size_t transforms = parts + 4 * 16;
    const std::size_t animations = transforms + 4 + 28;
    const std::vector<BrokenCase> cases = {
        {"unknown magic", [](auto& b) { b[3] = '6'; }},
        {"negative count", [](auto& b) { Put16(b, 6, 0x8000); }},
        {"more textures than slots", [](auto& b) { Put16(b, 4, 300); }},
        {"texture name without terminator",
         [&](auto& b) { std::memset(&b[textures + 256], 'x', 252); }},
        {"texture index out of range", [&](auto& b) { Put16(b, parts + 16, 2); }},
        {"point count past the end",
         [&](auto& b) { Put16(b, points, 0xFFFF), Put16(b, points + 2, 0x7FFF); }},
        {"section offset past the end", [&](auto& b) { Put16(b, 24 + 2, 0x10); }},
        {"transform count past the end", [&](auto& b) { Put16(b, transforms + 2, 0x100); }},
        {"animation name without terminator",
         [&](auto& b) { std::memset(&b[animations], 'N', 32); }},
        {"command text past the end",
         [&](auto& b) { Put16(b, animations + 34, static_cast<std::uint16_t>(b.size())); }},
        {"missing texture", [&](auto& b) { std::memcpy(&b[textures + 256], "missing", 8); }},
    };
    SpriteFiles files;
    const std::vector<std::uint8_t> good = *sprite_tools::WriteSpriteFile(FullDesc("SPA5"));
    {
        // Proves that the undamaged bytes load. The inner scope releases these textures, as the
        // checks below expect a live count of 0.
        SpriteData data;
        ASSERT_TRUE(ParseSpriteAnimBytes(good, "sprite\\a.spr", data, 1, "a"));
    }
    for (const BrokenCase& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        SpriteData data;
        EXPECT_FALSE(ParseSpriteAnimBytes(bytes, "sprite\\a.spr", data, 1, "a")) << c.name;
        EXPECT_EQ(sprite_testing::LiveTextures(), 0) << c.name;
        EXPECT_TRUE(data.parts.empty() && data.animations.empty() && data.commands.empty())
            << c.name;
    }
    // Tries each length from empty to one byte short of the whole file.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SpriteData data;
        const bool loaded =
            ParseSpriteAnimBytes({good.data(), size}, "sprite\\a.spr", data, 1, "a");
        // Every cut, also one inside the command texts at the end, fails.
        EXPECT_FALSE(loaded) << size;
        EXPECT_EQ(sprite_testing::LiveTextures(), 0) << size;
    }
}

TEST(SpriteFile, CommandWordsBeyondTheBufferRefuseTheFile) {
    SpriteFiles files;
    // 2 x 20,000 frames of words exceed 65,536 bytes.
    files.Add("big", SpriteFiles::Simple({{"A", "p0-19999"}, {"B", "p0-19999"}}));
    SpriteData data;
    EXPECT_FALSE(ParseSpriteAnimFile("sprite\\big.spr", data, 1, "big"));
    EXPECT_EQ(sprite_testing::LiveTextures(), 0);
}

TEST(SpriteRegistry, OneDataPerNameReleasedWithTheLastSprite) {
    SpriteFiles files;
    files.Add("chr\\Hero", SpriteFiles::Simple({{"Walk", "p0-3"}}));
    {
        // Both spellings differ in case from the file's "Hero" and must lead to the same file and
        // the same registry entry.
        auto first = CreateSprite("chr\\hero", 1);
        auto second = CreateSprite("CHR\\HERO", 1);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->data, second->data);
        EXPECT_EQ(first->data->references, 2);
        EXPECT_EQ(files.loaded_textures.size(), 1u);
        EXPECT_EQ(SpriteData::RegisteredCount(), 1u);
        EXPECT_EQ(first->scale_x, 1.0f);
        EXPECT_EQ(first->color, 0xFFFFFFFFu);
    }
    EXPECT_EQ(SpriteData::RegisteredCount(), 0u);
    EXPECT_EQ(sprite_testing::LiveTextures(), 0);

    // A failed creation returns null and must not leave an entry behind under that name.
    EXPECT_EQ(CreateSprite("absent", 1), nullptr);
    EXPECT_EQ(SpriteData::RegisteredCount(), 0u);
}

// Code page 932 names: the trail byte of "\x83\x61" is a lower-case letter,
// that of "\x83\x5C" a backslash's byte.
TEST(SpriteFile, DoubleByteNamesFindTheirAnimationsAndTextures) {
    SpriteFiles files;
    files.Add("chr\\\x83\x5C", SpriteFiles::Simple({{"\x83\x61", "p0"}, {"Walk", "p1"}}));
    SpriteData data;
    ASSERT_TRUE(ParseSpriteAnimFile("sprite\\chr\\\x83\x5C.spr", data, 1, "chr\\\x83\x5C"));
    ASSERT_EQ(files.loaded_textures.size(), 1u);
    // The file name ends in the byte 0x5C. Cutting the path there would add half a character to
    // the folder; the folder must end after "chr".
    EXPECT_EQ(files.loaded_textures[0], "sprite\\chr\\tex.png");
    // Animation names are compared by upper-casing each byte, so trail byte 0x61 equals 0x41. A
    // lone lead byte is only a prefix of the stored name and finds nothing.
    const std::pair<const char*, int> lookups[] = {
        {"\x83\x61", 0},
        {"\x83\x41", 0},  // byte by byte, the trail byte is upper-cased too
        {"wALK", 1},
        {"\x83", -1},
    };
    for (const auto& [name, index] : lookups) EXPECT_EQ(data.FindAnimation(name), index) << name;
}

TEST(SpriteRegistry, NameKeyUpperCasesSingleByteLettersOnly) {
    // The trail byte of a double-byte character stays as it is.
    EXPECT_EQ(SpriteNameKey("a\x83\x61z"), "A\x83\x61Z");
}

}  // namespace
