// The figure data table: every figure's motions, timing marks and events,
// its named frames, shadow anchors, own trail locus, accessory anchors and
// texture patterns, read once from the "btPuppet" document and shared by
// every figure while any holds it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "figure/anime.h"

class doc_node_t;

namespace vessik::puppet {

// Part kinds, as the figure data and the part factory name them.
inline constexpr std::uint32_t kKindArticulated = 'A';
inline constexpr std::uint32_t kKindModel = 'M';
inline constexpr std::uint32_t kKindSprite = 'S';
inline constexpr std::uint32_t kKindEffect = 'E';

using motion_map_t = std::unordered_map<std::string, std::shared_ptr<anime_inf_t>>;

// A figure's own trail locus: two frames (indices into locater_names), a
// texture, its orientation and repeat.
struct locus_def_t {
    std::string texture;
    std::int32_t mode = 0;
    float repeat = 1.0f;
    std::int32_t first_anchor = -1, second_anchor = -1;
};

// One texture pattern of a model figure: kind 1 one image, kind 0 a
// sequence of (seconds, index into images) frames.
struct pattern_entry_def_t {
    std::int32_t kind = 1;
    std::string image;
    std::vector<std::string> images;
    std::vector<std::pair<double, std::int32_t>> frames;
};

struct pattern_defs_t {
    std::string material;  // whose texture the patterns swap
    std::vector<pattern_entry_def_t> entries;
};

struct figure_record_t {
    motion_map_t motions;
    // Motions made up on the spot by the figure, for explicit and idle use.
    motion_map_t made_explicit, made_idle;
    std::int32_t name_style = 0;  // 1: "%s_00" variant names
    std::int32_t model_flag = 0;  // handed to the model loader
    std::vector<std::string> locater_names;
    std::vector<std::int32_t> shadow_anchors;
    std::unique_ptr<locus_def_t> locus_def;
    std::unique_ptr<std::vector<std::int32_t>> accessory_anchors;
    std::unique_ptr<pattern_defs_t> pattern_defs;
};

class figure_table_t {
public:
    // The program's table: the same one while any holder keeps it, read
    // afresh from "btPuppet" after the last holder let it go.
    static std::shared_ptr<figure_table_t> get();

    // The record of a figure, made empty when the data has none.
    figure_record_t& record(std::uint32_t kind, const std::string& name);
    // Null when the data has no such figure.
    const figure_record_t* find(std::uint32_t kind, const std::string& name) const;

    std::map<std::uint32_t, std::unordered_map<std::string, figure_record_t>> figures;
};

// Fills the table from a figure-data document; values of the wrong kind are
// skipped with their defaults, and a root that is no object adds nothing.
void read_figure_table(figure_table_t& table, const doc_node_t& root);
// Reads "btPuppet" (data folder, ".dat"); a missing file leaves the table
// empty.
void load_figure_table(figure_table_t& table);

}  // namespace vessik::puppet
