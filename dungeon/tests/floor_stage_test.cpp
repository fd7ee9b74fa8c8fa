// The floor stage on the recording device: stage names and keys, the piece
// each cell gets by its neighbours (the wall, corridor-side and corridor
// tables), the fallbacks of missing and broken pieces, the default
// environment, the filler band and the water tiles at their exact
// positions, the variant draws, and the grid dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/product.h"
#include "core/random_engine.h"
#include "dungeon/floor_stage.h"
#include "dungeon/layout.h"
#include "dungeon/tests/dungeon_test_support.h"
#include "graphics/device/d3d_object.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/win/event.h"
#include "platform/win/folders.h"
#include "tests/support/build_paths.h"
#include "tools/record_recipe.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

namespace stratum = vessik::stratum;
using vessik::ROGUE::CRogueMap;

// One loaded piece: its file name without stage name and extension ("05a",
// "bg03c", "water01a") and the translation it was placed with.
struct placed_t {
    std::string piece;
    float x, y, z;
    bool operator==(const placed_t&) const = default;
};

std::ostream& operator<<(std::ostream& out, const placed_t& p) {
    return out << p.piece << " (" << p.x << ", " << p.y << ", " << p.z << ")";
}

const std::vector<std::string> kAllMain = {"00a", "01a", "02a", "03a", "04a", "05a", "06a", "07a",
                                           "08a", "09a", "10a", "11a", "12a", "13a", "14a"};
const std::vector<std::string> kAllCorridor = {"bg01a", "bg01b", "bg01c", "bg02a", "bg02b",
                                               "bg02c", "bg03a", "bg03b", "bg03c", "bg03d",
                                               "bg04a", "bg04b", "bg04c", "bg04d", "bg05a"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 5 x 5 floor whose inner 3 x 3 cells are `middle` (rows north to south):
// the centre cell (2, 2) sees exactly those eight neighbours.
std::vector<std::string> Around(const std::vector<std::string>& middle) {
    return {"#####", "#" + middle[0] + "#", "#" + middle[1] + "#", "#" + middle[2] + "#", "#####"};
}

class FloorStageTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(product::kKeyPathW);
        saved_engine_ = vessik::core::global_random_state();
        stratum::unload_floor_tables();
        map_ = new CFieldMap;
    }
    void TearDown() override {
        models_.clear();
        map_->Release();
        layout_.reset();
        stratum::unload_floor_tables();
        stratum::reset_grid_for_testing();
        vessik::core::global_random_state() = saved_engine_;
        GraphicsTest::TearDown();
    }

    // The pieces of stage "folder\name" as tiny models; `broken` ones exist
    // but are no model.
    void WriteStage(const std::string& stage, const std::vector<std::string>& pieces,
                    const std::vector<std::string>& broken = {}) {
        const stratum::stage_name_t parts = stratum::split_stage_name(stage);
        const std::string base = "mesh\\map\\" + parts.folder + "\\" + parts.name + "_";
        const std::string model =
            "xof 0303txt 0032\nFrame F {\n Mesh M {\n  3;\n  0;0;0;,\n  1;0;0;,\n  0;0;1;;\n"
            "  1;\n  3;0,1,2;;\n }\n}\n";
        for (const std::string& piece : pieces) AddFile(base + piece + ".x", Bytes(model));
        for (const std::string& piece : broken) AddFile(base + piece + ".x", Bytes("no model"));
    }
    void WriteEnvironment(const std::string& stage,
                          const std::string& text = "@ambient 10 20 30\n") {
        const stratum::stage_name_t parts = stratum::split_stage_name(stage);
        AddFile("mesh\\map\\" + parts.folder + "\\" + parts.name + "_env.txt", Bytes(text));
    }
    // The field table with one record besides the default.
    void WriteField(const std::string& key, std::uint32_t terrain, std::uint8_t stage_flags) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe(
            "table btField\nrecord\nterrain 1\nrecord\nterrain " + std::to_string(terrain) +
                "\nname \"" + key + "\"\nstage_flags " + std::to_string(stage_flags) + "\n",
            error);
        ASSERT_TRUE(bytes) << error;
        AddFile("data\\btField.dat", *bytes);
    }
    static std::vector<std::uint8_t> Bytes(const std::string& text) {
        return {text.begin(), text.end()};
    }

    void Build(const std::vector<std::string>& rows) {
        layout_ = std::make_unique<stratum::implement_t>(
            &seed_, nullptr, nullptr, [rows](CRogueMap& map) { dungeon_test::DrawMap(map, rows); });
    }
    bool Load(const std::string& stage, std::int32_t version = 2) {
        models_.clear();
        return layout_->load_stage({environment_, *map_, models_}, seed_, version, stage);
    }

    // Every loaded piece in load order.
    std::vector<placed_t> Placed() const {
        std::vector<placed_t> out;
        for (const auto& model : models_) {
            std::string file = model->object->source_path;
            file = file.substr(file.find_last_of('_') + 1);
            file = file.substr(0, file.find('.'));
            const auto& m = model->offset.m;
            out.push_back({file, m[3][0], m[3][1], m[3][2]});
        }
        return out;
    }
    // The pieces placed at the centre of cell (x, y): x' = (x - w/2) * 5,
    // z' = (y - (h/2 - 1)) * -5.
    std::vector<std::string> At(std::int32_t x, std::int32_t y) const {
        const float w = float(layout_->width()), h = float(layout_->height());
        const float cx = (float(x) - w * 0.5f) * 5.0f, cz = (float(y) - (h * 0.5f - 1.0f)) * -5.0f;
        std::vector<std::string> out;
        for (const placed_t& p : Placed())
            if (p.x == cx && p.z == cz && p.y == -0.05f) out.push_back(p.piece);
        return out;
    }
    // The eight neighbours of a centre cell (rows north to south, see
    // Around) and the one piece that cell gets.
    struct centre_case_t {
        std::vector<std::string> middle;
        std::string piece;
    };
    // Loads stage "st" on each case's floor and checks its centre cell.
    void ExpectCentrePieces(const std::vector<centre_case_t>& cases) {
        for (const centre_case_t& c : cases) {
            Build(Around(c.middle));
            EXPECT_TRUE(Load("st"));
            EXPECT_EQ(At(2, 2), std::vector<std::string>{c.piece})
                << c.middle[0] << "/" << c.middle[1] << "/" << c.middle[2];
        }
    }
    std::size_t Count(const std::string& piece) const {
        std::size_t n = 0;
        for (const placed_t& p : Placed()) n += p.piece == piece ? 1 : 0;
        return n;
    }

    stratum::floor_seed_t seed_{1, 2, 3, 4};
    std::unique_ptr<stratum::implement_t> layout_;
    SFieldEnvironment environment_;
    CFieldMap* map_ = nullptr;
    std::vector<gpu::Ref<CModel>> models_;
    vessik::core::xorshift128_t saved_engine_;
};

TEST_F(FloorStageTest, StageNamesSplitIntoFolderAndNameAndFormTheKey) {
    struct {
        std::string stage, folder, name;
    } const cases[] = {
        {"cave01", "cave01", "cave01"},  // a bare name is its own folder
        {"dun\\cave02", "dun", "cave02"},
        {"a\\b\\c", "a\\b", "c"},
        {"dir/st", "dir", "st"},
        {"a\\\\b", "a", "b"},  // no trailing backslash on the folder
        {"a\\", "a", ""},
        {std::string(300, 'f') + "\\n", std::string(260, 'f'), "n"},
    };
    for (const auto& c : cases) {
        const stratum::stage_name_t parts = stratum::split_stage_name(c.stage);
        EXPECT_EQ(parts.folder, c.folder) << c.stage;
        EXPECT_EQ(parts.name, c.name) << c.stage;
    }
    EXPECT_EQ(*stratum::stage_key("cave01"), "cave01\\cave01");
    EXPECT_EQ(*stratum::stage_key("dun\\cave02"), "dun\\cave02");
    EXPECT_EQ(stratum::stage_key(""), nullptr);
}

TEST_F(FloorStageTest, ABareStageNameFindsItsFilesInItsOwnFolderAndItsRecordByTheDoubledKey) {
    WriteField("cave01\\cave01", 77, 0);
    WriteStage("cave01", {"05a"});
    WriteEnvironment("cave01", "@camera 1 2 3 4 5 6\n");
    Build(Around({"111", "111", "111"}));
    EXPECT_TRUE(Load("Cave01"));
    EXPECT_EQ(At(2, 2), std::vector<std::string>{"05a"});
    EXPECT_EQ(layout_->stage().terrain, 77u);
    EXPECT_EQ(environment_.camera[0], 1.0f);
    // A stage in a folder of another name: its key is "folder\name".
    WriteField("dun\\cave02", 78, 0);
    stratum::unload_floor_tables();
    WriteStage("dun\\cave02", {"05a"});
    WriteEnvironment("dun\\cave02");
    EXPECT_TRUE(Load("dun\\cave02"));
    EXPECT_EQ(layout_->stage().terrain, 78u);
    EXPECT_EQ(At(1, 1), std::vector<std::string>{"05a"});
}

TEST_F(FloorStageTest, WallsFollowTheWallTableByTheirFloorNeighbours) {
    WriteStage("st", kAllMain);
    WriteEnvironment("st");
    ExpectCentrePieces({
        {{"###", "###", "#1#"}, "02a"},  // S only
        {{"1#1", "###", "111"}, "02a"},  // S only, diagonals do not count
        {{"###", "##1", "###"}, "04a"},  // E only
        {{"###", "1##", "###"}, "06a"},  // W only
        {{"#1#", "###", "###"}, "08a"},  // N only
        {{"###", "##1", "#1#"}, "10a"},  // E and S
        {{"###", "1##", "#1#"}, "11a"},  // S and W
        {{"#1#", "##1", "###"}, "12a"},  // N and E
        {{"#1#", "1##", "###"}, "13a"},  // N and W
        {{"1#1", "###", "1#1"}, "01a"},  // none; SE first
        {{"1#1", "###", "1##"}, "03a"},  // none; SW without SE
        {{"1#1", "###", "###"}, "07a"},  // none; NE without SE, SW
        {{"1##", "###", "###"}, "09a"},  // none; NW only
        {{"###", "###", "###"}, "14a"},  // no floor around
        {{"#1#", "###", "#1#"}, "14a"},  // N and S
        {{"###", "1#1", "###"}, "14a"},  // E and W
        {{"#1#", "1#1", "###"}, "14a"},  // three
        {{"#1#", "1#1", "#1#"}, "14a"},  // four
    });
}

TEST_F(FloorStageTest, CorridorFloorsFollowTheCorridorTable) {
    WriteStage("st", kAllMain + kAllCorridor);
    WriteEnvironment("st");
    ExpectCentrePieces({
        {{"###", "+++", "###"}, "bg01a"},  // E and W, both corridors
        {{"###", "1+1", "###"}, "bg01a"},  // neither
        {{"###", "++1", "###"}, "bg01c"},  // only W
        {{"###", "1++", "###"}, "bg01b"},  // only E
        {{"#+#", "#+#", "#+#"}, "bg02a"},  // N and S
        {{"#+#", "#+#", "#1#"}, "bg02c"},  // only N
        {{"#1#", "#+#", "#+#"}, "bg02b"},  // only S
        {{"###", "#++", "#+#"}, "bg03a"},  // E and S
        {{"###", "++#", "#+#"}, "bg03b"},  // S and W
        {{"#+#", "#++", "###"}, "bg03c"},  // N and E
        {{"#+#", "++#", "###"}, "bg03d"},  // N and W
        {{"#+#", "++#", "#+#"}, "bg04a"},  // N, S and W
        {{"#+#", "#++", "#+#"}, "bg04b"},  // N, E and S
        {{"###", "+++", "#+#"}, "bg04c"},  // E, S and W
        {{"#+#", "+++", "###"}, "bg04d"},  // N, E and W
        {{"#+#", "+++", "#+#"}, "bg05a"},  // all four
        {{"###", "#+#", "#1#"}, "bg05a"},  // one
        {{"###", "#+#", "###"}, "bg05a"},  // none
        {{"1##", "#1#", "###"}, "05a"},    // a room floor
    });
}

TEST_F(FloorStageTest, WallsBesideCorridorsFollowTheCorridorSideTable) {
    WriteStage("st", kAllMain + kAllCorridor);
    WriteEnvironment("st");
    ExpectCentrePieces({
        {{"###", "1##", "1+#"}, "06a"},  // W; S corridor meets SW room
        {{"1+#", "1##", "###"}, "06a"},  // W; N corridor meets NW room
        {{"###", "##1", "#+1"}, "04a"},  // E; S corridor meets SE room
        {{"#+1", "##1", "###"}, "04a"},  // E; N corridor meets NE room
        {{"#11", "##+", "###"}, "08a"},  // N; E corridor meets NE room
        {{"11#", "+##", "###"}, "08a"},  // N; W corridor meets NW room
        {{"###", "##+", "#11"}, "02a"},  // S; E corridor meets SE room
        {{"###", "+##", "11#"}, "02a"},  // S; W corridor meets SW room
        {{"###", "1#1", "1+1"}, "06a"},  // rules 1 and 2 both hold: the first wins
        {{"###", "##+", "###"}, "14a"},  // a corridor beside, no rule holds
        {{"###", "1##", "++#"}, "14a"},  // SW a corridor, not a room
        {{"+##", "###", "###"}, "14a"},  // only a diagonal corridor
    });
}

TEST_F(FloorStageTest, WithoutTheCorridorFillerCorridorsAreFloorsAndWallsFollowTheWallTable) {
    const std::vector<std::string> middle = {"###", "##+", "#11"};
    WriteEnvironment("st");
    // No bg05a: the corridor is a floor, the wall beside it an E-and-S wall.
    WriteStage("st", kAllMain + std::vector<std::string>{"bg01a", "bg03a"});
    Build(Around(middle));
    EXPECT_TRUE(Load("st"));
    EXPECT_EQ(At(3, 2), std::vector<std::string>{"05a"});
    EXPECT_EQ(At(2, 2), std::vector<std::string>{"10a"});
    // bg05a without bg01a: every corridor is bg05a; walls beside follow the
    // corridor-side table.
    WriteStage("st2", kAllMain + std::vector<std::string>{"bg05a", "bg03a"});
    WriteEnvironment("st2");
    EXPECT_TRUE(Load("st2"));
    EXPECT_EQ(At(3, 2), std::vector<std::string>{"bg05a"});
    EXPECT_EQ(At(2, 2), std::vector<std::string>{"02a"});
}

TEST_F(FloorStageTest, AMissingPieceNumberFallsBackToTheFillerAndFails) {
    WriteEnvironment("st");
    WriteStage("st", {"05a", "14a", "02b"});  // 02 has no "a", so no variant
    Build(Around({"###", "###", "#1#"}));
    EXPECT_FALSE(Load("st"));
    EXPECT_EQ(At(2, 2), std::vector<std::string>{"14a"});
    EXPECT_EQ(At(2, 3), std::vector<std::string>{"05a"});
    EXPECT_EQ(Count("02b"), 0u);

    // Without filler variants nothing is placed there, and there is no band.
    WriteEnvironment("bare");
    WriteStage("bare", {"05a"});
    EXPECT_FALSE(Load("bare"));
    EXPECT_EQ(Placed().size(), 1u);
    EXPECT_EQ(At(2, 3), std::vector<std::string>{"05a"});

    // No main piece at all: nothing is placed; the result is the
    // environment's.
    WriteEnvironment("none");
    WriteStage("none", {"bg05a", "water01a"});
    EXPECT_TRUE(Load("none"));
    EXPECT_TRUE(Placed().empty());
}

TEST_F(FloorStageTest, ACorridorPieceThatFailsToLoadIsReplacedByTheCorridorFiller) {
    WriteEnvironment("st");
    WriteStage("st", kAllMain + std::vector<std::string>{"bg01a", "bg05a"}, {"bg03a"});
    Build(Around({"###", "#++", "#+#"}));
    EXPECT_FALSE(Load("st"));
    EXPECT_EQ(At(2, 2), std::vector<std::string>{"bg05a"});

    // A broken main piece leaves its cell empty.
    WriteEnvironment("st2");
    WriteStage("st2", kAllMain, {"05a"});
    Build(Around({"###", "#1#", "###"}));
    EXPECT_FALSE(Load("st2"));
    EXPECT_TRUE(At(2, 2).empty());
    EXPECT_EQ(At(1, 1), std::vector<std::string>{"01a"});
}

TEST_F(FloorStageTest, AStageWithoutEnvironmentGetsTheDefaultCameraAndFails) {
    WriteStage("st", kAllMain);
    Build(Around({"###", "#1#", "###"}));
    environment_.camera = {9, 9, 9, 9, 9, 9};
    environment_.ambient = 0x12345678;
    EXPECT_FALSE(Load("st"));
    const SFieldEnvironment fresh;
    EXPECT_EQ(environment_.camera[0], fresh.camera[0]);
    EXPECT_EQ(environment_.camera[3], fresh.camera[3]);
    EXPECT_EQ(environment_.camera[4], 0.8726646f);  // 50 degrees
    EXPECT_EQ(environment_.camera[5], 70.0f);
    EXPECT_EQ(environment_.projection[0], 0.4363323f);  // 25 degrees
    EXPECT_EQ(environment_.projection[2], fresh.projection[2]);
    EXPECT_EQ(environment_.ambient, fresh.ambient);
    EXPECT_EQ(At(2, 2), std::vector<std::string>{"05a"}) << "the pieces load all the same";
}

// A 7 x 5 floor: cell (x, y) sits at ((x - 3.5) * 5, -0.05, (y - 1.5) * -5).
TEST_F(FloorStageTest, PiecesBandAndWaterSitAtTheirExactPositions) {
    WriteStage("st", kAllMain + std::vector<std::string>{"water01a"});
    WriteEnvironment("st");
    Build({"#######", "#11111#", "#11111#", "#11111#", "#######"});
    EXPECT_TRUE(Load("st"));
    const std::vector<placed_t> placed = Placed();
    // 15 cells, the band (top 17 x 5, bottom 17 x 2, sides 6 x 8 each) and
    // 4 x 2 water tiles.
    ASSERT_EQ(placed.size(), 15u + 85u + 34u + 48u + 48u + 8u);
    EXPECT_EQ(placed[0], (placed_t{"05a", -12.5f, -0.05f, 2.5f}));      // (1, 1)
    EXPECT_EQ(placed[14], (placed_t{"05a", 7.5f, -0.05f, -7.5f}));      // (5, 3)
    EXPECT_EQ(placed[15], (placed_t{"14a", -42.5f, -0.05f, 27.5f}));    // top (-5, -4)
    EXPECT_EQ(placed[31], (placed_t{"14a", 37.5f, -0.05f, 27.5f}));     // top (11, -4)
    EXPECT_EQ(placed[100], (placed_t{"14a", -42.5f, -0.05f, -12.5f}));  // bottom (-5, 4)
    EXPECT_EQ(placed[134], (placed_t{"14a", -42.5f, -0.05f, 22.5f}));   // left (-5, -3)
    EXPECT_EQ(placed[182], (placed_t{"14a", 12.5f, -0.05f, 22.5f}));    // right (6, -3)
    EXPECT_EQ(placed[229], (placed_t{"14a", 37.5f, -0.05f, -12.5f}));   // right (11, 4)
    // W = 19, H = 12: tile (i, j) at ((6i - 9.5) * 5, 0, (6j - 5) * -5).
    EXPECT_EQ(placed[230], (placed_t{"water01a", -47.5f, 0.0f, 25.0f}));
    EXPECT_EQ(placed[233], (placed_t{"water01a", 42.5f, 0.0f, 25.0f}));
    EXPECT_EQ(placed[237], (placed_t{"water01a", 42.5f, 0.0f, -5.0f}));
    // The outermost ring only gets fillers: a corner of it lies in a top
    // or bottom band and a side band.
    EXPECT_EQ(At(0, 0), (std::vector<std::string>{"14a", "14a"}));
    EXPECT_EQ(At(0, 1), std::vector<std::string>{"14a"});
    EXPECT_EQ(At(3, 0), std::vector<std::string>{"14a"});
    EXPECT_EQ(At(6, 4), (std::vector<std::string>{"14a", "14a"}));
}

TEST_F(FloorStageTest, TheStageFlagsChooseTheBandMargins) {
    WriteStage("st", kAllMain);
    WriteEnvironment("st");
    // A 5 x 4 floor: 6 inner cells; band counts by the margins
    // {left, top, right, bottom}.
    struct {
        std::uint8_t flags;
        std::size_t pieces;
    } const cases[] = {
        {0, 6 + 15 * 5 + 15 * 2 + 6 * 7 * 2},   // {6, 5, 6, 2}
        {4, 6 + 15 * 7 + 15 * 1 + 6 * 8 * 2},   // {6, 7, 6, 1}
        {16, 6 + 17 * 8 + 17 * 1 + 7 * 9 * 2},  // {7, 8, 7, 1}
        {20, 6 + 17 * 8 + 17 * 1 + 7 * 9 * 2},  // 16 before 4
        {1, 6 + 15 * 5 + 15 * 2 + 6 * 7 * 2},
    };
    for (const auto& c : cases) {
        stratum::unload_floor_tables();
        WriteField("st\\st", 5, c.flags);
        Build({"#####", "#111#", "#111#", "#####"});
        EXPECT_TRUE(Load("st"));
        EXPECT_EQ(Placed().size(), c.pieces) << int(c.flags);
        EXPECT_EQ(layout_->stage().stage_flags, c.flags);
    }
}

// Variants of the floor piece on a row of eight floor cells: the letters
// placed, west to east. Version 2 takes "a" for u below 0.5 and otherwise
// "b" or "c" (one draw more with three variants); version 1 avoids the
// number's last variant; version 0 draws uniformly.
TEST_F(FloorStageTest, VariantsAreDrawnByTheVersionsRule) {
    seed_ = {0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978};
    Build({"##########", "#11111111#", "##########"});
    struct {
        std::vector<std::string> floor_variants;
        std::int32_t version;
        std::string letters;
    } const cases[] = {
        {{"05a"}, 2, "aaaaaaaa"},
        {{"05a", "05b"}, 2, "bbababba"},
        {{"05a", "05b", "05c"}, 2, "bacacabb"},
        {{"05a", "05b", "05c"}, 1, "cbabcaba"},
        {{"05a", "05b", "05c"}, 0, "acbaaabc"},
    };
    int stage = 0;
    for (const auto& c : cases) {
        const std::string name = "st" + std::to_string(stage++);
        WriteStage(name, c.floor_variants);
        WriteEnvironment(name);
        const auto before = vessik::core::global_random_state();
        EXPECT_TRUE(Load(name, c.version));
        std::string letters;
        for (std::int32_t x = 1; x <= 8; ++x)
            for (const std::string& piece : At(x, 1)) letters += piece.substr(2);
        EXPECT_EQ(letters, c.letters) << c.floor_variants.size() << " v" << c.version;
        EXPECT_EQ(vessik::core::global_random_state(), before) << "the global engine is not used";
    }
}

TEST_F(FloorStageTest, TheSameSeedAndFilesGiveTheSameStage) {
    WriteStage("st", kAllMain + kAllCorridor +
                         std::vector<std::string>{"05b", "05c", "14b", "14c", "water01a"});
    WriteEnvironment("st");
    Build(
        {"###########", "#111###222#", "#111+++222#", "#111#+#222#", "#####+#####", "###########"});
    EXPECT_TRUE(Load("st"));
    const std::vector<placed_t> first = Placed();
    EXPECT_TRUE(Load("st"));
    EXPECT_EQ(Placed(), first);
}

TEST_F(FloorStageTest, TheGridDumpWritesTheRasterRowByRow) {
    layout_ = std::make_unique<stratum::implement_t>(&seed_, nullptr, nullptr, [](CRogueMap& map) {
        dungeon_test::DrawMap(map, {"#####", "#1+2#", "#####"});
        map.cells[2 * 5 + 2] = {-1, stratum::kCorridor, -1, 0, 0};  // no floor, no wall
        map.cells[1 * 5 + 3].room = 20;  // room index 19: past the 15 cells
    });
    const std::size_t before = LogLines().size();
    layout_->dump_grid();
    std::vector<std::string> lines = LogLines();
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(before));
    ASSERT_GE(lines.size(), 5u);
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "grid        (5,3)", "        #####",
                                              "        #0 -1#", "        ##X##"}));
}

// The sample cave of the built content on a floor of sample rank 2: every
// piece, the environment and the stage record come from the pack.
TEST_F(FloorStageTest, TheSampleCaveLoadsWholeOnASampleFloor) {
    std::filesystem::copy_file(solvenk::testing::content_pak_path(), program_ / "content.pak");
    ASSERT_TRUE(MountPacks((win::FromHostPath(program_) + L"\\*.pak").c_str()));
    const std::vector<win::Event*> events = pack_events();
    if (!events.empty()) {
        ASSERT_EQ(win::WaitForMultipleObjects(events, /*wait_all=*/true, 60000), win::kWaitObject0);
    }
    const std::uint32_t rank = 2;
    layout_ = std::make_unique<stratum::implement_t>(
        &seed_, nullptr, nullptr, vessik::ROGUE::rogue_map_builder_t{rank, seed_});
    const std::size_t before = LogLines().size();
    EXPECT_TRUE(Load("cave01"));
    EXPECT_EQ(layout_->stage().terrain, 0x2D000002u);
    EXPECT_EQ(environment_.camera[5], 320.0f);  // the sample looks down from afar
    EXPECT_GT(Count("05a") + Count("05b"), 0u);
    std::size_t corridors = 0;
    for (const placed_t& p : Placed()) corridors += p.piece.starts_with("bg") ? 1 : 0;
    EXPECT_GT(corridors, 0u);
    EXPECT_GT(Count("14a"), std::size_t(layout_->width() * 7));
    EXPECT_GT(Count("water01a"), 0u);
    const std::vector<std::string> lines = LogLines();
    for (std::size_t i = before; i < lines.size(); ++i) ADD_FAILURE() << lines[i];
}

}  // namespace
