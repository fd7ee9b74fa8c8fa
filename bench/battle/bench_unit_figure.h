// The actor record 1 of the battle benchmarks and its figure "UNIT\CH007":
// a sprite of one 16 x 16 frame with its motion table, so that the actors
// carry a loaded figure as in a battle (a missing sprite file is looked up
// on disk again at every use, which would be measured in place of the
// actors).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/image.h"
#include "tools/doc_json_reader.h"
#include "tools/record_recipe.h"
#include "tools/sprite_writer.h"

inline void write_bench_file(const std::filesystem::path& path,
                             const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes "data\btActor.dat", "data\btPuppet.dat" and the sprite with its
// picture under the program folder `root`.
inline void write_bench_unit_figure(const std::filesystem::path& root) {
    std::string error;
    if (const auto table = tools::WriteRecordRecipe(
            "table btActor\nrecord\nid 1\nkind_letter 83\nnumber 7\nscale 1\n", error))
        write_bench_file(root / "data" / "btActor.dat", *table);

    sprite_tools::SpriteFileDesc desc;
    desc.magic = "SPA4";
    desc.textures = {{"CH007.png", 0}};
    desc.frame_count = 1;
    desc.parts.push_back({0, 0, 0, 0, 16, 16, -8, -16});
    desc.animations = {{"STAND_00", "s200p0"}, {"BASIC_00", "s200p0"}, {"RUN_00", "s200p0"}};
    write_bench_file(root / "sprite" / "UNIT" / "CH007.spr", *sprite_tools::WriteSpriteFile(desc));
    const std::vector<std::uint32_t> pixels(16 * 16, 0xFFFF8000u);
    std::vector<std::uint8_t> picture;
    gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 16, 16, /*alpha=*/true, &picture);
    write_bench_file(root / "sprite" / "UNIT" / "CH007.png", picture);

    std::vector<std::uint8_t> motions;
    json_to_doc(R"({"s": {"UNIT\\CH007": {"STAND": [[8, "STAND"]], "BASIC": [[8, "BASIC"]],
                                           "RUN": [[8, "RUN"]]}}})",
                {}, motions, error);
    write_bench_file(root / "data" / "btPuppet.dat", motions);
}
