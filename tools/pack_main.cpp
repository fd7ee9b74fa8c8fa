// solvenk_pack: packs one or more folders into a "*.pak" archive.
//   solvenk_pack [--ansi-names] [--level N] <folder>... <archive>
// The folders' trees are merged (a file present in two of them is an error).
// Names are stored as UTF-8 unless --ansi-names stores them in code page 932.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/pack_builder.h"

int main(int argc, char** argv) {
    tools::PackOptions options;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ansi-names") {
            options.utf8_names = false;
        } else if (arg == "--level" && i + 1 < argc) {
            options.level = std::atoi(argv[++i]);
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() < 2) {
        std::fprintf(stderr,
                     "usage: solvenk_pack [--ansi-names] [--level N] <folder>... <archive>\n");
        return 2;
    }
    const std::string archive = paths.back();
    paths.pop_back();
    std::vector<tools::PackItem> roots;
    std::string error;
    for (const std::string& folder : paths) {
        std::vector<tools::PackItem> tree;
        if (!tools::ReadPackTree(folder, &tree, &error) ||
            !tools::MergePackTrees(std::move(tree), &roots, &error)) {
            std::fprintf(stderr, "solvenk_pack: %s\n", error.c_str());
            return 1;
        }
    }
    if (!tools::WritePack(roots, archive, options, &error)) {
        std::fprintf(stderr, "solvenk_pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
