// Running a recipe command.
#include "tools/recipe_command.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tools {

// Reads the whole recipe, converts it in memory and then writes the result, so a bad recipe leaves
// an existing output file untouched.
int RunRecipeCommand(const char* tool, int argc, char** argv, RecipeConverter convert) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <recipe> <output>\n", tool);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const auto bytes = convert(text, error);
    if (!bytes) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the buffer, so a write that fails this late still shows in the stream state
    // tested next.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, argv[2]);
        // Removes a partly written file so that it is not taken for a finished one.
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}

}  // namespace tools
