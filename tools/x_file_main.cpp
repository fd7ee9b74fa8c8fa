// solvenk_xfile: writes the sample models and converts X files.
//   solvenk_xfile models <folder>     writes <folder>/mesh/enemy/walker.x,
//                                     <folder>/mesh/obj/crate.x (text), the
//                                     arrow mesh/obj/arrow01.x, the rock
//                                     mesh/obj/crush_break.x, the stones
//                                     mesh/effect/space_stone01.x and 02, the
//                                     iceberg mesh/effect/ice04.x, the
//                                     falling weight mesh/effect/obj033.x, the
//                                     tornado mesh/effect/eftest_tornad.x, the
//                                     model player mesh/chara/mage.x and the
//                                     crate's extension file crate.txt, and
//                                     the sample field mesh/map/sample.x with
//                                     its extension file sample.txt and its
//                                     collision mesh samplewayB.x, and the
//                                     pieces of the stage mesh/map/cave01/
//   solvenk_xfile binary <in> <out>   a text X file's binary twin
//   solvenk_xfile compress <in> <out> a text or binary X file, compressed
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu/x_file.h"
#include "tools/x_file_models.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "models" && argc == 3) {
        const std::filesystem::path folder = argv[2];
        const bool ok = Write(folder / "mesh/enemy/walker.x", tools::WalkerModelX()) &&
                        Write(folder / "mesh/obj/crate.x", tools::CrateModelX()) &&
                        Write(folder / "mesh/obj/arrow01.x", tools::ArrowModelX()) &&
                        Write(folder / "mesh/obj/crush_break.x", tools::CrushBreakModelX()) &&
                        Write(folder / "mesh/effect/space_stone01.x", tools::StoneModelX(0)) &&
                        Write(folder / "mesh/effect/space_stone02.x", tools::StoneModelX(1)) &&
                        Write(folder / "mesh/effect/ice04.x", tools::IcebergModelX()) &&
                        Write(folder / "mesh/effect/obj033.x", tools::FallingWeightModelX()) &&
                        Write(folder / "mesh/effect/eftest_tornad.x", tools::TornadoModelX()) &&
                        Write(folder / "mesh/chara/mage.x", tools::MageModelX()) &&
                        Write(folder / "mesh/obj/crate.txt", tools::CrateExtensionText()) &&
                        Write(folder / "mesh/map/sample.x", tools::FieldModelX()) &&
                        Write(folder / "mesh/map/sample.txt", tools::FieldExtensionText()) &&
                        Write(folder / "mesh/map/samplewayB.x", tools::FieldWayX());
        bool stage_ok = true;
        for (const tools::StageFile& file : tools::StageFiles("cave01"))
            stage_ok = Write(folder / "mesh/map/cave01" / file.name, file.text) && stage_ok;
        return ok && stage_ok ? 0 : 1;
    }
    if ((command == "binary" || command == "compress") && argc == 4) {
        const std::string in = Read(argv[2]);
        const std::vector<std::uint8_t> out =
            command == "binary"
                ? gpu::XFileTextToBinary(in)
                : gpu::XFileCompress(std::vector<std::uint8_t>(in.begin(), in.end()));
        if (out.empty()) {
            std::fprintf(stderr, "solvenk_xfile: %s is no X file this command takes\n", argv[2]);
            return 1;
        }
        return Write(argv[3], std::string(out.begin(), out.end())) ? 0 : 1;
    }
    std::fprintf(
        stderr, "usage: solvenk_xfile models <folder> | binary <in> <out> | compress <in> <out>\n");
    return 2;
}
