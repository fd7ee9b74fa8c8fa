// Fuzz target: reads any bytes as the figure data file, then builds a figure
// of each of the first figures it names, plays each of their first motions
// and runs a few frames of them. Timelines, events and the idle queue must
// hold whatever the data says.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/product.h"
#include "figure/figure.h"
#include "platform/win/folders.h"
#include "tests/support/fuzz_quiet_output.h"
#include "tests/support/fuzz_temp_folder.h"
#include "vlib/path_table.h"

namespace {

void WritePuppet(const std::uint8_t* data, std::size_t size) {
    static const solvenk::testing::FuzzTempFolder home("puppet-table-fuzz");
    static const std::filesystem::path file = [] {
        setenv("SOLVENK_HOME", home.path().c_str(), 1);
        const std::filesystem::path program = home.path() / "program";
        std::filesystem::create_directories(program / "data");
        win::OverrideProgramFolder(program);
        CPathTable::Init(product::kKeyPathW);
        return program / "data" / "btPuppet.dat";
    }();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    solvenk::testing::SilenceDebugOutput();
    namespace puppet = vessik::puppet;
    WritePuppet(data, size);
    const std::shared_ptr<puppet::figure_table_t> table = puppet::figure_table_t::get();
    std::vector<std::pair<std::uint32_t, std::string>> figures;
    for (const auto& [kind, by_name] : table->figures)
        for (const auto& [name, record] : by_name)
            if (figures.size() < 8) figures.emplace_back(kind, name);
    for (const auto& [kind, name] : figures) {
        // A sprite kind would look for a sprite file; the figures here have
        // no part, so their motions run on the data alone.
        const std::uint32_t part_kind = kind == puppet::kKindSprite ? 'x' : kind;
        auto figure = std::make_shared<puppet::implement_t>(nullptr, part_kind, name, 1.0f, 0);
        figure->record = &table->record(kind, name);
        std::vector<std::string> motions;
        for (const auto& [motion, entry] : figure->record->motions)
            if (motions.size() < 8) motions.push_back(motion);
        vessik::advance_info_t info;
        info.advancing = true;
        info.dt = 0.25;
        for (const std::string& motion : motions) {
            figure->play(motion, -1, 0.5);
            figure->add_passive(motion, 0, nullptr, 3, true, false);
            for (int frame = 0; frame < 4; ++frame) figure->advance(info);
        }
        figure->refresh(0.0);
    }
    return 0;
}
