// The built sample content, mounted as the program mounts its packs: the
// files start-up and the shell look up by category are there, and read back
// as the program reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "audio_input/voice_table.h"
#include "core/product.h"
#include "graphics/field/field_environment.h"
#include "platform/gpu/stb_codecs.h"
#include "platform/win/byte_order.h"
#include "platform/win/code_page.h"
#include "platform/win/event.h"
#include "platform/win/folders.h"
#include "platform/win/local_alloc.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_home.h"
#include "vlib/file_access.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

// Path categories of the resource table the program reads these through.

class SampleContent : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path program = solvenk::testing::TempHome() / "program";
        std::filesystem::create_directories(program);
        std::filesystem::copy_file(solvenk::testing::content_pak_path(), program / "content.pak");
        win::OverrideProgramFolder(program);
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        ASSERT_TRUE(MountPacks((win::FromHostPath(program) + L"\\*.pak").c_str()));
        const std::vector<win::Event*> events = pack_events();
        ASSERT_EQ(win::WaitForMultipleObjects(events, /*wait_all=*/true, win::kInfinite),
                  win::kWaitObject0);
    }

    void TearDown() override {
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
    }

    // The whole file at a resource path; empty when it cannot be read.
    static std::vector<std::uint8_t> Load(const char* path) {
        win::Dword size = 0;
        void* block = LoadFile(win::ToWide(win::kCodePageAnsi, path).c_str(), &size, 0);
        if (block == nullptr) return {};
        const auto* bytes = static_cast<const std::uint8_t*>(block);
        std::vector<std::uint8_t> out(bytes, bytes + size);
        win::LocalFree(block);
        return out;
    }
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    int Alpha(int x, int y) const { return rgba[(std::size_t(y) * width + x) * 4 + 3]; }
};

Picture Decode(const std::vector<std::uint8_t>& png) {
    Picture picture;
    std::uint8_t* pixels =
        gpu::StbLoadRgba(gpu::StbFormat::kPng, png.data(), static_cast<int>(png.size()),
                         &picture.width, &picture.height);
    if (pixels == nullptr) return {};
    picture.rgba.assign(pixels, pixels + std::size_t(picture.width) * picture.height * 4);
    gpu::StbFree(pixels);
    return picture;
}

TEST_F(SampleContent, CursorSheetsHideStateZeroAndPutEachHotSpotOnItsShape) {
    const auto table =
        app::ParseCursorTable(Load(CPathTable::Get(path_category::kData, "mainCursor")));
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front().picture_name, "*");  // the fallback image is the Windows arrow
    // The image a fresh setting chooses is a picture cursor.
    const int default_image = settings_values_t{}.CursorImage;
    ASSERT_LT(default_image, static_cast<int>(table.size()));
    EXPECT_NE(table[default_image].picture_name, "*");

    for (const app::CursorEntry& image : table) {
        if (image.picture_name == "*") continue;
        SCOPED_TRACE(image.display_name);
        const Picture sheet =
            Decode(Load(CPathTable::Get(path_category::kPicture, image.picture_name.c_str())));
        ASSERT_GT(sheet.width, 0) << "the sheet does not load";
        ASSERT_LE(4 * image.cell_width, sheet.width);
        ASSERT_LE(image.cell_height, sheet.height);
        // Column 0 is what a software cursor shows for the hidden state: nothing.
        for (int y = 0; y < image.cell_height; ++y) {
            for (int x = 0; x < image.cell_width; ++x) {
                ASSERT_EQ(sheet.Alpha(x, y), 0) << x << "," << y;
            }
        }
        // The three shapes game code picks: each frame's hot spot is on the shape.
        for (int state = 1; state <= 3; ++state) {
            SCOPED_TRACE(state);
            const int frames = image.frame_count[state];
            ASSERT_GE(frames, 1);
            if (frames > 1) {
                EXPECT_GT(image.frame_interval_ms[state], 0u);
            }
            ASSERT_LE(frames * image.cell_height, sheet.height);
            const int hot_x = image.hot_spot[state][0], hot_y = image.hot_spot[state][1];
            ASSERT_TRUE(hot_x >= 0 && hot_y >= 0 && hot_x < image.cell_width &&
                        hot_y < image.cell_height);
            for (int frame = 0; frame < frames; ++frame) {
                EXPECT_GT(sheet.Alpha(state * image.cell_width + hot_x,
                                      frame * image.cell_height + hot_y),
                          128)
                    << "frame " << frame;
            }
        }
    }
}

TEST_F(SampleContent, SystemSoundsAreDistinctWavesWhereTheSoundLayerLooks) {
    std::vector<std::vector<std::uint8_t>> sounds;
    for (const char* name : {"se001", "se002", "se003", "se005", "se076"}) {
        SCOPED_TRACE(name);
        // The sound layer looks names up upper-cased; the Ogg category falls
        // back to the wave one.
        const std::string path =
            CPathTable::Get(path_category::kSound, win::UpperCaseAscii932(name).c_str());
        EXPECT_TRUE(path.ends_with(".wav")) << path;
        const std::vector<std::uint8_t> wave = Load(path.c_str());
        ASSERT_GT(wave.size(), 44u);
        EXPECT_EQ(win::ReadLe16(&wave[20]), 1);   // PCM
        EXPECT_EQ(win::ReadLe16(&wave[34]), 16);  // bits
        const std::uint32_t bytes_per_second = win::ReadLe32(&wave[28]);
        const std::uint32_t data = win::ReadLe32(&wave[40]);
        EXPECT_EQ(data, wave.size() - 44);
        // Short, as system sounds are: 20 ms to half a second.
        EXPECT_GE(data, bytes_per_second / 50);
        EXPECT_LE(data, bytes_per_second / 2);
        EXPECT_TRUE(std::any_of(wave.begin() + 44, wave.end(), [](auto b) { return b != 0; }));
        sounds.push_back(wave);
    }
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        for (std::size_t j = i + 1; j < sounds.size(); ++j) EXPECT_NE(sounds[i], sounds[j]);
    }
}

// The battle voice table: the hero's reaction and miss lines, each a sound
// effect the sample has, and the reaction group's speaking priority.
TEST_F(SampleContent, TheBattleVoiceTableGivesTheHerosLinesOfSoundsTheSampleHas) {
    const sound::voiceinf_t* group = sound::find_voiceinf(0x0E000000u);
    ASSERT_NE(group, nullptr) << "data\\btVoice.dat";
    EXPECT_EQ(group->priority, 1);
    for (const std::uint32_t key : {0x0E000001u, 0x03000001u}) {
        SCOPED_TRACE(key);
        const sound::voiceinf_t* line = sound::find_voiceinf(key);
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(line->name.starts_with("*")) << line->name;
        const std::string path = CPathTable::Get(
            path_category::kSound, win::UpperCaseAscii932(line->name.substr(1).c_str()).c_str());
        EXPECT_GT(Load(path.c_str()).size(), 44u) << path;
    }
    sound::unload_voice_table();
}

// The menu frame: the metrics record both menu systems read, and the six
// pictures they load by the names the frame styles ask for.
TEST_F(SampleContent, MenuFrameMetricsAndPicturesAreWhereTheMenusLook) {
    const std::vector<std::uint8_t> metrics =
        Load(CPathTable::Get(path_category::kData, "mainFrame"));
    ASSERT_EQ(metrics.size(), 64u);
    EXPECT_EQ(win::ReadLe32(&metrics[0]), 8u);  // edge width
    EXPECT_EQ(win::ReadLe32(&metrics[4]), 8u);  // edge height
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {{"frame0.png", 32, 32}, {"frame1.png", 16, 16}, {"frame2.png", 16, 16},
                    {"frame3.png", 16, 16}, {"frame4.png", 32, 32}, {"frame5.png", 32, 16}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        const Picture picture = Decode(Load(CPathTable::Get(path_category::kPicture, p.name)));
        EXPECT_EQ(picture.width, p.width);
        EXPECT_EQ(picture.height, p.height);
    }
}

}  // namespace

// The menus divide the inline icon sheet into 20 cells a side, and "{NN}"
// draws cell 0xNN counted along the rows: the blank cell 0, the heart the
// sample texts use in cell 4, the options' check mark in cell 0x20.
TEST_F(SampleContent, InlineIconSheetHasTheBlankCellZeroAndEachIconInItsCell) {
    const Picture sheet =
        Decode(Load(CPathTable::Get(path_category::kPicture, "battle\\bt_icons16.png")));
    ASSERT_EQ(sheet.width, sheet.height);
    ASSERT_EQ(sheet.width % 20, 0);
    const int cell = sheet.width / 20;
    const auto drawn = [&](int index, auto&& test) {
        int n = 0;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const int px = index % 20 * cell + x;
                const int py = index / 20 * cell + y;
                const std::uint8_t* c = &sheet.rgba[(std::size_t(py) * sheet.width + px) * 4];
                n += sheet.Alpha(px, py) > 0x80 && test(c[0], c[1], c[2]);
            }
        return n;
    };
    const auto any = [](int, int, int) { return true; };
    const auto red = [](int r, int g, int b) { return r > 0xB0 && g < 0x70 && b < 0x80; };
    const auto green = [](int r, int g, int b) { return g > 0xB0 && r < 0x80 && b < 0x80; };
    EXPECT_EQ(drawn(0x00, any), 0);
    for (int index : {1, 2, 3}) EXPECT_GT(drawn(index, any), 20) << index;
    EXPECT_EQ(drawn(3, red), 0);
    EXPECT_GT(drawn(4, red), 60);
    EXPECT_GT(drawn(0x20, green), 10);
}

TEST_F(SampleContent, EmergencyAndSupportTextsAreUtf16WithTheirMark) {
    for (const char* name : {"emergency.txt", "support.txt"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> text =
            Load(CPathTable::Get(path_category::kDocument, name));
        ASSERT_GT(text.size(), 2u);
        EXPECT_EQ(text[0], 0xFF);
        EXPECT_EQ(text[1], 0xFE);
        EXPECT_EQ(text.size() % 2, 0u);
    }
}

// The script host reads scripts in code page 932: a label written in UTF-8
// would show as other characters.
TEST_F(SampleContent, TheTitlesFacilityLabelsArePackedInCodePage932) {
    const std::vector<std::uint8_t> script = Load(CPathTable::Get(path_category::kScript, "title"));
    ASSERT_FALSE(script.empty());
    const std::wstring text =
        win::ToWide(win::kCodePageAnsi, std::string(script.begin(), script.end()));
    for (const wchar_t* label : {L"キャンプ", L"お店", L"厩舎", L"もどる"}) {
        EXPECT_NE(text.find(label), std::wstring::npos);
    }
}

TEST_F(SampleContent, TheSampleFieldEnvironmentReadsWhole) {
    SFieldEnvironment environment;
    ASSERT_TRUE(LoadFieldEnvironment(&environment, "mesh\\map\\sample_env.txt"));
    EXPECT_EQ(environment.fog, 1);
    EXPECT_EQ(environment.fog_colour, 0xFF5A78AAu);
    EXPECT_EQ(environment.light_enabled[0], 1);
    EXPECT_EQ(environment.sky, "sky.png");
    EXPECT_FLOAT_EQ(environment.shadow_map_values[0], 0.6f);
    EXPECT_EQ(environment.glare_integers[0], 4);
}

// The effects' pictures and sounds: each is where the effects look it up by
// name, decodes, and is not blank or silent; no two sounds are the same.
TEST_F(SampleContent, EffectPicturesAndSoundsAreWhereTheEffectsLook) {
    const std::vector<const char*> pictures = {
        // the engine and its toolkit
        "ball_03", "blood_00", "circle_01", "circle_11", "circle_18", "circle_30", "cross_00",
        "cross_01", "effect06", "hit1", "hit2", "shine_00", "smoke", "smoke_00", "spark_ball",
        "thunder_00", "thunder_04", "thunder_10", "twinkle", "wind_00", "wind_03",
        // bursts, marks and auras
        "ball_05", "bubble_00", "circle_02", "circle_04", "circle_17", "effect09", "explo_00",
        "ring00", "s_ring0",
        // ice, storms and orbs
        "circle_19", "ice_00", "ice_01",
        // wind, fire and stone
        "circle_10", "explo_16", "stone_01",
        // thunder and the railgun
        "beam_00", "beam_02",
        // cut-ins
        "cut010", "cut020", "cutin01a",
        // pop-up numbers and texts
        "bt_number", "bt_miss", "B_lvup",
        // ring hits and thrusts
        "effect01", "ball_02",
        // the cut-in's light bands
        "cutin",
        // upper-cut pillars and drains
        "par01",
        // falling petals and leaves
        "sakura", "maple", "ginkgo", "plume", "leaf00",
        // status marks: webs
        "s_spiderweb",
        // traps, markers, critical hits and point cures
        "recite_0", "mag_deff",
        // square traps, the yin-yang aura and talisman seals
        "square01", "square02", "square03", "yinyang", "fuda",
        // the iceberg's shards
        "ice_04", "ice_05",
        // the galaxy ball's discs and the magic circle
        "galaxy01", "magic_01", "magic_02",
        // the paper talisman and the music notes
        "shikigami", "musical01",
        // the bubble hit's spray
        "Bubble_add",
        // the blood blot
        "blood_01",
        // the pentagram's circle and the hearts of the pink talisman and the heart pop
        "magic_00", "heart_01",
        // thrown spears and swords, the morning shot's pan
        "spear_f", "spear_n", "spear_p", "sword_n", "frypan",
        // the swooping flakes of the wind spells
        "kyper0"};
    for (const char* name : pictures) {
        SCOPED_TRACE(name);
        const Picture picture = Decode(Load(CPathTable::Get(path_category::kEffectPicture, name)));
        ASSERT_GT(picture.width, 0);
        ASSERT_GT(picture.height, 0);
        bool drawn = false;
        for (int y = 0; y < picture.height && !drawn; ++y) {
            for (int x = 0; x < picture.width && !drawn; ++x) drawn = picture.Alpha(x, y) > 0;
        }
        EXPECT_TRUE(drawn);
    }
    const std::vector<const char*> sound_names = {
        // the engine and its toolkit
        "ef014", "ef044", "ef098", "ef109b", "ef153", "ef70z2", "ef933", "sb000", "sb002", "sb005",
        "sb006", "sb020", "sb021", "sb023", "sb024", "sc015",
        // bursts, marks and auras
        "ef060", "ef061", "ef063", "ef064", "ef071", "ef072", "ef073", "ef103", "ef107", "ef108",
        "ef109", "ef802", "ef803", "ef805", "ef807z", "ef906",
        // ice, storms and orbs
        "ef048", "ef075", "ef075b", "ef077", "ef077b", "ef095", "ef112", "ef117c", "ef121",
        "ef146b", "ef228", "ef376", "ef806", "ef931", "ef940",
        // wind, fire and stone
        "ef147", "ef148", "ef810",
        // thunder and the railgun
        "ef930", "ef925b", "ef925c", "ef077c", "ef077d", "ef082", "ef037", "ef703",
        // cut-ins
        "ef720", "ef907",
        // weapon hits and burning ground
        "ef704", "ef909",
        // the big explosion
        "ef929b", "ef078b", "ef079",
        // sword swings and light pillars
        "ef908", "ef930b",
        // skill hit columns
        "se910", "se911", "ef078c",
        // upper-cut pillars and drains
        "ef026", "ef104", "sb022",
        // knife cuts
        "sb001",
        // status marks: the pulsing rings' throb
        "se027",
        // ice spikes of the frost bomb
        "ef051",
        // star bursts
        "se070",
        // point cures and trap bursts
        "ef70z", "ef600",
        // a talisman seal dropping away
        "se023",
        // the iceberg
        "ef005", "ef093", "ef382",
        // the magic circle spinning up
        "ef096b",
        // the last curse's blast, a heavy thud and the swirl burst
        "ef929", "ef078", "ef105",
        // the blood blot
        "se089",
        // the tempest's storm and thunder
        "ef117b", "ef940b",
        // the loud blue spark volley
        "ef300"};
    std::vector<std::vector<std::uint8_t>> sounds;
    for (const char* name : sound_names) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> wave = Load(CPathTable::Get(path_category::kSound, name));
        ASSERT_GT(wave.size(), 44u);
        EXPECT_EQ(win::ReadLe16(&wave[20]), 1);   // PCM
        EXPECT_EQ(win::ReadLe16(&wave[34]), 16);  // bits
        EXPECT_TRUE(std::any_of(wave.begin() + 44, wave.end(), [](auto b) { return b != 0; }));
        for (const auto& other : sounds) EXPECT_NE(other, wave);
        sounds.push_back(wave);
    }
}

// The pop-up numbers lay their digits 1.12 x s apart, each on a quad
// 2 x 0.84 x 0.93 x s wide that shows texels 1 to 31 of its 32-texel cell:
// the digits' pitch is about 21.5 of those texels. Every glyph of the
// sample keeps within the middle three quarters of that pitch round its
// cell's centre, so that neighbours stay a quarter of the pitch apart.
TEST_F(SampleContent, PopUpDigitsStandApartAtThePopUpsSpacing) {
    const Picture picture =
        Decode(Load(CPathTable::Get(path_category::kEffectPicture, "bt_number")));
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 192);
    const double pitch = 1.12 / (2 * 0.84 * 0.93) * /*shown texels=*/30;
    const double from = 16 - 0.375 * pitch, to = 16 + 0.375 * pitch;
    const int rowTops[5] = {0, 40, 80, 120, 160};
    const int rowHeights[5] = {40, 40, 40, 40, 32};
    for (int row = 0; row < 5; ++row) {
        for (int digit = 0; digit < 10; ++digit) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", digit " << digit);
            int left = 32, right = -1;
            for (int y = rowTops[row]; y < rowTops[row] + rowHeights[row]; ++y)
                for (int x = 0; x < 32; ++x)
                    if (picture.Alpha(32 * digit + x, y) > 0) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_LE(left, right) << "the glyph is drawn";
            EXPECT_GE(left, from);
            EXPECT_LE(right + 1, to);
        }
    }
}
