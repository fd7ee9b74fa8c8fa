// solvenk_sprite <description.txt> <output.spr>: writes a sprite-animation
// file from its text description.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/sprite_writer.h"

// Turns one description into one sprite file, entirely in memory until the last step. The output
// is opened after parsing and serialising have both succeeded, so a bad description leaves an
// existing output file as it was. The exit code is 2 for a wrong argument count, 1 for a failed
// step and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: solvenk_sprite <description.txt> <output.spr>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "solvenk_sprite: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const auto desc = sprite_tools::ParseSpriteDescription(text, error);
    if (!desc) {
        std::fprintf(stderr, "solvenk_sprite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const auto bytes = sprite_tools::WriteSpriteFile(*desc);
    if (!bytes) {
        std::fprintf(stderr, "solvenk_sprite: %s does not fit the sprite format\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    // A failed open also ends up here, because writing to an unopened stream sets its error state.
    if (!out) {
        std::fprintf(stderr, "solvenk_sprite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
