// Lookups in the actor table and the model paths of its records.
#include "interface/actors/actor_table.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace vessik::Interface {
namespace {

constexpr float kCellWidth = 5.0f;

// Resolves "." and ".." parts of a path, clamping ".." at the root, and
// drops empty parts (so no leading backslash remains). A forward slash
// separates parts as a backslash does, as the file layer reads it.
std::string canonical(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t cut = path.find_first_of("\\/");
        const std::string_view part = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string joined;
    for (const std::string_view part : parts) {
        if (!joined.empty()) joined += '\\';
        joined += part;
    }
    return joined;
}

}  // namespace

actor_table_t& actor_table() {
    static actor_table_t table("btActor");
    return table;
}

actorinf_t find_actorinf(std::int32_t id) {
    return actor_table().find(id);
}

std::string model_path(const actorinf_t& record) {
    const std::string_view name = record.model_name();
    const std::string folder = record.folder_sign() < 0.0f ? "OBJ" : "ENEMY";
    std::string path = folder + "\\";
    path += name;
    if (path.size() > kModelPathLimit) path.resize(kModelPathLimit);
    if (path.find("..") == std::string::npos) return path;
    // A path that resolves to nothing would climb above the root as it
    // stands: it names the folder instead, which loads no model.
    std::string resolved = canonical(path);
    return resolved.empty() ? folder : resolved;
}

float world_width(const actorinf_t& record, float figure_width, float scale_ratio) {
    const float width = record.width();
    if (std::isnan(width)) return kCellWidth;
    return width * kCellWidth * figure_width * scale_ratio;
}

void unload_actor_table() {
    fld_unload(actor_table());
}

}  // namespace vessik::Interface
