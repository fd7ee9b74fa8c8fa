// The floor stage: how a stage name splits into the folder and name parts
// that its files and its field-table key are formed from, and the field work
// that a layout's stage load fills (implement_t::load_stage, floor_stage.cpp).
// A stage is one small model per inner cell, chosen by the cell and its eight
// neighbours, a band of filler models around the floor and an optional tiled
// water surface, all files of mesh category "mesh\map\". The pieces that
// never change are drawn in batches of 8 x 8 cells, which the field map keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/unknown.h"

class CFieldMap;
class CModel;
struct SFieldEnvironment;

namespace vessik::stratum {

// A stage name's parts. The name is the text after the last separator ("\"
// or "/"); the folder the text before it without a trailing backslash, at
// most 260 characters. A text without separator gives itself as both.
struct stage_name_t {
    std::string folder;
    std::string name;
};
stage_name_t split_stage_name(std::string_view stage_name);

// "folder\name" of the split: the key of the stage's field-table record.
std::string stage_key_text(const stage_name_t& parts);
// The same as a new shared text; none for an empty stage name.
std::shared_ptr<const std::string> stage_key(std::string_view stage_name);

// What a field loader fills (the parts of a 3D layer's field that the stage
// load touches): the environment read from the stage's "_env.txt", the
// field map through which every piece is loaded, and the list that keeps a
// counted reference to each loaded model.
struct field_work_t {
    SFieldEnvironment& environment;
    CFieldMap& map;
    std::vector<gpu::Ref<CModel>>& models;
};

// The environment used when the stage has no readable "_env.txt": a reset
// record with the camera's pitch 50 degrees (0.8726646 rad), its distance 70
// and the field of view 25 degrees (0.4363323 rad).
void set_default_stage_environment(SFieldEnvironment& environment);

}  // namespace vessik::stratum
