// fld_pack: wraps a file of raw fixed-size records in an FLD0 or FLD1 table
// container.
//   fld_pack --fld0|--fld1 --record-size <bytes> <records.bin> <out.dat>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fld_writer.h"

namespace {

// Reads the command line, loads the whole records file into memory, has fld_write build the
// container and writes it to the second path. The exit status is 2 for a wrong command line, 1
// when reading, wrapping or writing fails, and 0 otherwise.
int usage() {
    std::cerr << "usage: fld_pack --fld0|--fld1 --record-size <bytes> <records.bin> <out.dat>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fld_version_t version = fld_version_t::fld1;
    unsigned long record_size = 0;
    std::vector<std::string> paths;
    // Options may stand before, between or after the paths, and the last version option wins. A
    // final --record-size without a value is taken as a path.
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--fld0")
            version = fld_version_t::fld0;
        else if (arg == "--fld1")
            version = fld_version_t::fld1;
        else if (arg == "--record-size" && k + 1 < argc)
            record_size = std::strtoul(argv[++k], nullptr, 10);
        else
            paths.push_back(arg);
    }
    // strtoul yields 0 for text that is no number, so a missing and an unreadable size both end
    // here. The upper bound keeps the later cast to 32 bits exact.
    if (paths.size() != 2 || record_size == 0 || record_size > 0xFFFFFFFFul) return usage();
    std::ifstream in(paths[0], std::ios::binary);
    if (!in) {
        std::cerr << "fld_pack: cannot read " << paths[0] << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> records{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
    const auto container = fld_write(version, static_cast<std::uint32_t>(record_size), records);
    if (!container) {
        std::cerr << "fld_pack: " << records.size() << " bytes are not whole records of "
                  << record_size << " bytes\n";
        return 1;
    }
    std::ofstream out(paths[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(container->data()),
              static_cast<std::streamsize>(container->size()));
    if (!out) {
        std::cerr << "fld_pack: cannot write " << paths[1] << "\n";
        return 1;
    }
    return 0;
}
