// The floor stage load: the environment, the variant counts of the stage's
// pieces, the piece of each inner cell by its neighbours, the filler band
// around the floor and the water tiles.
#include "dungeon/floor_stage.h"

#include <cstdio>
#include <map>

#include "core/random_uniform_int.h"
#include "dungeon/layout.h"
#include "dungeon/room_tables.h"
#include "graphics/device/x_file_extend.h"
#include "graphics/field/field_environment.h"
#include "graphics/field/field_map.h"
#include "graphics/field/stage_batch.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace vessik::stratum {

namespace {

// Dresses a generated floor with models. The loader reads the environment, probes which piece
// files the stage has, and then walks the inner cells, the filler band and the water, turning each
// cell's neighbourhood into a piece number and a file name. Random variants come from an engine of
// its own, so the order of placement decides which variant a cell gets for a seed. Missing files
// lead to substitutes and a false result rather than a stop. load_stage finally groups the models
// loaded in this call into batches.
constexpr std::size_t kFolderLimit = 260;
constexpr std::int32_t kFloorPiece = 5;
constexpr std::int32_t kFillerPiece = 14;
// Pieces are numbered 0 to 14, so the filler is the last valid index of counts_.
constexpr std::int32_t kMainPieces = 15;
constexpr std::int32_t kLetters = 26;
// A cell's edge in world units.
constexpr float kCellEdge = 5.0f;
// The pieces of 8 x 8 cells are drawn and culled as one batch.
constexpr float kBatchEdge = 8 * kCellEdge;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// The four widths of the filler band, in cells.
struct margins_t {
    std::int32_t left, top, right, bottom;
};

// Bit 16 is tested before bit 4, so a stage with both flags gets the first set of widths.
margins_t margins_of(std::uint8_t stage_flags) {
    if (stage_flags & 16) return {/*left=*/7, /*top=*/8, /*right=*/7, /*bottom=*/1};
    if (stage_flags & 4) return {6, 7, 6, 1};
    return {6, 5, 6, 2};
}

// One stage load: the probes of the stage's files, the private engine and
// the pieces placed so far.
class stage_loader_t {
public:
    // The layout, the work and the name parts are kept as references and must outlive the loader.
    stage_loader_t(const implement_t& layout, const field_work_t& work, const floor_seed_t& seed,
                   std::int32_t version, const stage_name_t& parts)
        : layout_(layout),
          work_(work),
          engine_(core::xorshift128_t::seed(seed)),
          version_(version),
          parts_(parts) {}

    // The environment comes first because each model is loaded with a pointer to it. The cells go
    // row by row, then the band's top, bottom, left and right; changing this order would give the
    // same seed other variants.
    bool run(const fieldinf_t& stage) {
        load_environment();
        bool any_main = false;
        for (std::int32_t n = 0; n < kMainPieces; ++n) {
            // Variants are counted from 'a' up to the first gap: files a, b and d count as 2, and
            // d is not used.
            std::int32_t count = 0;
            while (count < kLetters && exists(main_piece(n, count))) ++count;
            counts_[n] = count;
            any_main = any_main || count > 0;
        }
        has_corridor_filler_ = exists(corridor_piece(5, 'a'));
        has_corridor_shapes_ = exists(corridor_piece(1, 'a'));
        const bool has_water = exists(water_tile());
        // Without a single numbered piece no model is loaded, not even the water, and the result
        // tells only whether the environment was read.
        if (!any_main) return result_;

        const std::int32_t width = layout_.width(), height = layout_.height();
        // The outermost ring is left out because place_cell reads all eight neighbours without a
        // bounds check. The band covers that ring instead.
        for (std::int32_t y = 1; y < height - 1; ++y)
            for (std::int32_t x = 1; x < width - 1; ++x) place_cell(x, y);

        const margins_t m = margins_of(stage.stage_flags);
        if (counts_[kFillerPiece] > 0) {
            // The ranges exclude x1 and y1, and the margins include the raster's outer ring. With
            // width 40 and left and right margins of 6, the top strip runs from column -5 to
            // column 44, which is 6 columns up to column 0 and 6 from column 39 on.
            const auto band = [&](std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                  std::int32_t y1) {
                for (std::int32_t y = y0; y < y1; ++y)
                    for (std::int32_t x = x0; x < x1; ++x) place_main(kFillerPiece, x, y);
            };
            band(1 - m.left, width - 1 + m.right, 1 - m.top, 1);                       // top
            band(1 - m.left, width - 1 + m.right, height - 1, height - 1 + m.bottom);  // bottom
            band(1 - m.left, 1, 2 - m.top, height + m.bottom - 2);                     // left
            band(width - 1, width - 1 + m.right, 2 - m.top, height + m.bottom - 2);    // right
        }

        if (has_water) {
            // The water spans the floor and its margins in steps of 6 cells, rounded up: width 40
            // with margins 6 and 6 gives 52 cells and (52 + 5) / 6 = 9 tiles across. A tile that
            // does not load leaves the result unchanged.
            const std::int32_t w = m.left + m.right + width, h = m.top + m.bottom + height;
            const std::string water = water_tile();
            for (std::int32_t j = 0; j < (h + 5) / 6; ++j) {
                for (std::int32_t i = 0; i < (w + 5) / 6; ++i) {
                    const float x = (float(6 * i) - float(w) * 0.5f) * kCellEdge;
                    const float z = (float(6 * j) - (float(h) * 0.5f - 1.0f)) * -kCellEdge;
                    load_model(water, gpu::MatrixTranslation(x, 0.0f, z));
                }
            }
        }
        return result_;
    }

private:
    // The file name of a piece, as the resource path's argument.
    std::string piece(const char* format, std::int32_t number, char letter) const {
        // Number 5 with letter 'a' in the main format gives "_05a", which is appended to
        // "folder\name".
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, format, static_cast<int>(number), letter);
        return parts_.folder + "\\" + parts_.name + suffix;
    }
    std::string main_piece(std::int32_t number, std::int32_t variant) const {
        return piece("_%02d%c", number, static_cast<char>('a' + variant));
    }
    std::string corridor_piece(std::int32_t number, char letter) const {
        return piece("_bg%02d%c", number, letter);
    }
    std::string water_tile() const { return piece("_water%02d%c", 1, 'a'); }

    static std::string resolve(const std::string& file) {
        return CPathTable::Get(path_category::kMapMesh, file.c_str());
    }
    // The name is resolved just as in load_model, so the path probed here is the path loaded
    // later.
    static bool exists(const std::string& file) {
        return FindFile(resolve(file).c_str(), nullptr, nullptr);
    }

    void load_environment() {
        const std::string path = resolve(parts_.folder + "\\" + parts_.name + "_env.txt");
        if (LoadFieldEnvironment(&work_.environment, path.c_str())) return;
        set_default_stage_environment(work_.environment);
        // Loading goes on with the default environment; only the result tells of it.
        result_ = false;
    }

    // The model with its extension file (when there is one) at the placement;
    // false when it did not load.
    bool load_model(const std::string& file, const gpu::Matrix& placement) {
        const std::string path = resolve(file);
        // The extension is owned here and released when the function returns.
        const std::unique_ptr<CXFileExtend> extend = LoadXFileExtend(path.c_str());
        CModel* model = work_.map.Load(path.c_str(), extend.get(), &work_.environment, &placement,
                                       /*force_duplicate=*/false, /*options=*/0);
        if (model == nullptr) return false;
        // Appending at the end lets load_stage tell this load's models from those that were in the
        // list before.
        work_.models.push_back(gpu::Ref<CModel>::Share(model));
        return true;
    }

    // The centre of cell (x, y), lowered by 0.05.
    gpu::Matrix cell_placement(std::int32_t x, std::int32_t y) const {
        // This is the mapping of grid_cell_to_world for the same dimensions, so models and grid
        // positions line up. On a 40 x 30 floor cell (20, 14) lies at x = (20 - 20) * 5 = 0 and z
        // = (14 - 14) * -5 = 0, and cell (20, 15) at z = -5.
        const float width = float(layout_.width()), height = float(layout_.height());
        return gpu::MatrixTranslation((float(x) - width * 0.5f) * kCellEdge, -0.05f,
                                      (float(y) - (height * 0.5f - 1.0f)) * -kCellEdge);
    }

    std::int32_t uniform(std::int32_t low, std::int32_t high) {
        return core::random_uniform_int(engine_, {low, high});
    }

    // The version selects the rule, and count must be at least 1. From version 2 on, variant 0
    // takes half of the cells and the others share the rest, so with 3 variants b and c get a
    // quarter each. Version 1 picks evenly but tries to avoid repeating the piece's last variant;
    // lower versions only pick evenly.
    std::int32_t choose_variant(std::int32_t number, std::int32_t count) {
        if (version_ >= 2) {
            if (count == 1) return 0;
            // Two named draws fix their order, which a single expression would leave open. r2
            // forms the high half of the 64-bit fraction u.
            const double r1 = engine_.next();
            const double r2 = engine_.next();
            const double u = (r1 + r2 * 4294967296.0) / 18446744073709551616.0;
            if (u < 0.5) return 0;
            return count == 2 ? 1 : uniform(1, count - 1);
        }
        std::int32_t k = uniform(0, count - 1);
        if (version_ == 1 && count >= 2) {
            // A piece not placed before starts with last at 0, so its first pick also tries to
            // avoid variant 0. A repeat stays possible after three redraws: with 2 variants it
            // takes four equal picks, 1 time in 16.
            std::int32_t& last = last_variants_[number];
            for (int redraw = 0; redraw < 3 && k == last; ++redraw) k = uniform(0, count - 1);
            last = k;
        }
        return k;
    }

    // A number without variants falls back to the filler, and the stage is
    // then not whole.
    void place_main(std::int32_t number, std::int32_t x, std::int32_t y) {
        if (counts_[number] == 0) {
            number = kFillerPiece;
            result_ = false;
        }
        // With no filler either, the cell stays empty; going on would ask choose_variant to pick
        // from 0 variants.
        if (counts_[number] == 0) return;
        const std::int32_t k = choose_variant(number, counts_[number]);
        if (!load_model(main_piece(number, k), cell_placement(x, y))) result_ = false;
    }

    // Corridor pieces have a fixed letter and draw nothing, so they do not shift the variants of
    // later cells. A piece that does not load is replaced by 5a, and the stage then counts as not
    // whole.
    void place_corridor(std::int32_t number, char letter, std::int32_t x, std::int32_t y) {
        const gpu::Matrix placement = cell_placement(x, y);
        if (load_model(corridor_piece(number, letter), placement)) return;
        result_ = false;
        load_model(corridor_piece(5, 'a'), placement);
    }

    // Cells are stored row by row. There is no bounds check, so callers must stay inside the
    // raster.
    const cell_t& at(std::int32_t x, std::int32_t y) const {
        return layout_.map().cells[std::size_t(x + y * layout_.width())];
    }
    bool floor(std::int32_t x, std::int32_t y) const { return at(x, y).floor == 1; }
    bool corridor(std::int32_t x, std::int32_t y) const {
        const cell_t& cell = at(x, y);
        return cell.kind != kWall && cell.room < 1;
    }

    // Floor cells choose by what the stage offers: the plain floor piece for rooms, or for
    // corridors too when there is no corridor filler; 5a when only that exists; otherwise a shaped
    // piece. Other cells get a wall or filler piece.
    void place_cell(std::int32_t x, std::int32_t y) {
        if (floor(x, y)) {
            if (!corridor(x, y) || !has_corridor_filler_) return place_main(kFloorPiece, x, y);
            if (!has_corridor_shapes_) return place_corridor(5, 'a', x, y);
            const auto [number, letter] = corridor_shape(x, y);
            return place_corridor(number, letter, x, y);
        }
        // Diagonal neighbours count too, so a wall that touches a corridor only at its corner also
        // goes to corridor_side.
        bool beside_corridor = false;
        for (std::int32_t dy = -1; dy <= 1; ++dy)
            for (std::int32_t dx = -1; dx <= 1; ++dx)
                if ((dx != 0 || dy != 0) && corridor(x + dx, y + dy)) beside_corridor = true;
        place_main(has_corridor_filler_ && beside_corridor ? corridor_side(x, y) : wall(x, y), x,
                   y);
    }

    // The four floor neighbours N, E, S, W as bits 8, 4, 2, 1.
    std::int32_t floor_sides(std::int32_t x, std::int32_t y) const {
        // Floor to the north and west gives 8 + 1 = 9, which wall answers with piece 13 and
        // corridor_shape with 3d.
        return (floor(x, y - 1) ? 8 : 0) | (floor(x + 1, y) ? 4 : 0) | (floor(x, y + 1) ? 2 : 0) |
               (floor(x - 1, y) ? 1 : 0);
    }

    // Pieces 1 to 9 are numbered like a 3 x 3 block read row by row, with the floor piece 5 in the
    // middle: a wall with floor to its south lies north of that floor and is 2. Pieces 10 to 13
    // have floor on two adjoining sides.
    std::int32_t wall(std::int32_t x, std::int32_t y) const {
        switch (floor_sides(x, y)) {
            case 2:
                return 2;  // S
            case 4:
                return 4;  // E
            case 1:
                return 6;  // W
            case 8:
                return 8;  // N
            case 6:
                return 10;  // E, S
            case 3:
                return 11;  // S, W
            case 12:
                return 12;  // N, E
            case 9:
                return 13;  // N, W
            case 0:
                // Diagonals matter only when no side is floor, and the first match wins, so floor
                // at both south corners gives 1.
                if (floor(x + 1, y + 1)) return 1;
                if (floor(x - 1, y + 1)) return 3;
                if (floor(x + 1, y - 1)) return 7;
                if (floor(x - 1, y - 1)) return 9;
                return kFillerPiece;
            default:
                // Floor on two opposite sides, or on three or four, has no piece of its own.
                return kFillerPiece;
        }
    }

    // A side neighbour (dx, dy) that is a floor corridor while the diagonal
    // (ex, ey) next to it is a floor but no corridor: where a corridor meets
    // a room beside this wall.
    bool corridor_meets_room(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                             std::int32_t ex, std::int32_t ey) const {
        return floor(x + dx, y + dy) && floor(x + ex, y + ey) && corridor(x + dx, y + dy) &&
               !corridor(x + ex, y + ey);
    }

    // The piece faces the side where the room lies. With floor to the west, a corridor to the
    // south and room floor to the south-west, the first test gives 6. The tests run west, east,
    // north, south and the first match wins; a wall along a plain stretch of corridor gets filler.
    std::int32_t corridor_side(std::int32_t x, std::int32_t y) const {
        const auto meets = [&](std::int32_t dx, std::int32_t dy, std::int32_t ex, std::int32_t ey) {
            return corridor_meets_room(x, y, dx, dy, ex, ey);
        };
        if (floor(x - 1, y) && (meets(0, 1, -1, 1) || meets(0, -1, -1, -1))) return 6;
        if (floor(x + 1, y) && (meets(0, 1, 1, 1) || meets(0, -1, 1, -1))) return 4;
        if (floor(x, y - 1) && (meets(1, 0, 1, -1) || meets(-1, 0, -1, -1))) return 8;
        if (floor(x, y + 1) && (meets(1, 0, 1, 1) || meets(-1, 0, -1, 1))) return 2;
        return kFillerPiece;
    }

    // The corridor piece of a corridor floor cell by its floor neighbours; a
    // straight piece's letter says which of its two ends leads on as
    // corridor.
    std::pair<std::int32_t, char> corridor_shape(std::int32_t x, std::int32_t y) const {
        // Equal ends give 'a', whether both or neither lead on. With a corridor to the west and a
        // room to the east, only first is true and the piece is 1c.
        const auto ends = [&](bool first, bool second) {
            return first == second ? 'a' : first ? 'c' : 'b';
        };
        switch (floor_sides(x, y)) {
            case 5:
                return {1, ends(corridor(x - 1, y), corridor(x + 1, y))};  // E, W
            case 10:
                return {2, ends(corridor(x, y - 1), corridor(x, y + 1))};  // N, S
            case 6:
                return {3, 'a'};  // E, S
            case 3:
                return {3, 'b'};  // S, W
            case 12:
                return {3, 'c'};  // N, E
            case 9:
                return {3, 'd'};  // N, W
            case 11:
                return {4, 'a'};  // N, S, W
            case 14:
                return {4, 'b'};  // N, E, S
            case 7:
                return {4, 'c'};  // E, S, W
            case 13:
                return {4, 'd'};  // N, E, W
            default:
                // Left over are cells with no floor side, dead ends with one, and crossings with
                // all four.
                return {5, 'a'};
        }
    }

    const implement_t& layout_;
    const field_work_t& work_;
    core::xorshift128_t engine_;
    std::int32_t version_;
    const stage_name_t& parts_;
    std::int32_t counts_[kMainPieces] = {};
    bool has_corridor_filler_ = false;
    bool has_corridor_shapes_ = false;
    std::map<std::int32_t, std::int32_t> last_variants_;
    // Starts true and is only ever cleared, so one substitute anywhere marks the whole stage.
    bool result_ = true;
};

}  // namespace

// "a\b/c" gives folder "a\b" and name "c". A name without separator, such as "town", ends up with
// the key "town\town".
stage_name_t split_stage_name(std::string_view stage_name) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < stage_name.size(); ++i)
        if (is_separator(stage_name[i])) last = i;
    if (last == std::string_view::npos) return {std::string(stage_name), std::string(stage_name)};
    std::string folder(stage_name.substr(0, last));
    // Removes one more backslash where the separator was doubled.
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.size() > kFolderLimit) folder.resize(kFolderLimit);
    return {std::move(folder), std::string(stage_name.substr(last + 1))};
}

// The parts are joined with a backslash, so "a/b" and "a\b" share a key; separators earlier in the
// folder stay as written.
std::string stage_key_text(const stage_name_t& parts) {
    return parts.folder + "\\" + parts.name;
}

std::shared_ptr<const std::string> stage_key(std::string_view stage_name) {
    // An empty name would otherwise split into two empty parts and give the key "\".
    if (stage_name.empty()) return nullptr;
    return std::make_shared<const std::string>(stage_key_text(split_stage_name(stage_name)));
}

void set_default_stage_environment(SFieldEnvironment& environment) {
    environment = SFieldEnvironment();
    environment.camera[4] = 0.8726646f;
    environment.camera[5] = 70.0f;
    environment.projection[0] = 0.4363323f;
}

bool implement_t::load_stage(const field_work_t& work, const floor_seed_t& seed,
                             std::int32_t version, std::string_view stage_name) {
    const stage_name_t parts = split_stage_name(stage_name);
    // Looked up before the run, which takes the band's widths from the record's flags.
    stage_ = find_fieldinf(stage_key_text(parts));
    work.map.stage_batches.clear();
    // The list may already hold other models; only those from this index on go into the batches.
    const std::size_t first = work.models.size();
    const bool whole = stage_loader_t(*this, work, seed, version, parts).run(stage_);
    std::vector<CModel*> pieces;
    for (std::size_t i = first; i < work.models.size(); ++i) pieces.push_back(work.models[i].Get());
    // The batches are built even when the stage is not whole, from the pieces that did load.
    work.map.stage_batches = BuildStageBatches(pieces, kBatchEdge);
    return whole;
}

}  // namespace vessik::stratum
