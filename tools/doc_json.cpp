// doc_json: turns a JSON text into a tagged binary document, and prints a
// document back as the readable text of the document dump.
//   doc_json encode [--keys] [--utf8] <in.json> <out.doc>
//   doc_json dump [--lower] <in.doc>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/doc_json_reader.h"
#include "vlib/doc_dump.h"
#include "vlib/doc_reader.h"

namespace {

// Returns 2, which sets a wrong command line apart from the 1 of a failed read, conversion or
// write.
int usage() {
    std::cerr << "usage: doc_json encode [--keys] [--utf8] <in.json> <out.doc>\n"
                 "       doc_json dump [--lower] <in.doc>\n";
    return 2;
}

bool read_file(const std::string& path, std::string& out) {
    // Binary mode keeps the bytes as they are; text mode would change line ends on Windows and
    // damage a document.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    json_to_doc_options_t options;
    bool lower = false;
    std::vector<std::string> paths;
    // Options may stand before, between or after the paths. An unknown option counts as a path, so
    // encode with two files and a misspelt option has three paths and ends in the usage text.
    for (int k = 2; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--keys")
            options.key_table = true;
        else if (arg == "--utf8")
            options.keep_utf8 = true;
        else if (arg == "--lower")
            lower = true;
        else
            paths.push_back(arg);
    }
    std::string input;
    if (command == "encode" && paths.size() == 2) {
        if (!read_file(paths[0], input)) {
            std::cerr << "doc_json: cannot read " << paths[0] << "\n";
            return 1;
        }
        std::vector<std::uint8_t> document;
        std::string error;
        // The whole document is built before the output is opened, so a JSON error leaves an
        // existing output file untouched.
        if (!json_to_doc(input, options, document, error)) {
            std::cerr << "doc_json: " << paths[0] << ": " << error << "\n";
            return 1;
        }
        std::ofstream out(paths[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(document.data()),
                  static_cast<std::streamsize>(document.size()));
        // Tested after the write, this catches a failed open as well, since writing to a stream
        // that did not open leaves it failed.
        if (!out) {
            std::cerr << "doc_json: cannot write " << paths[1] << "\n";
            return 1;
        }
        return 0;
    }
    if (command == "dump" && paths.size() == 1) {
        if (!read_file(paths[0], input)) {
            std::cerr << "doc_json: cannot read " << paths[0] << "\n";
            return 1;
        }
        const auto* pos = reinterpret_cast<const std::uint8_t*>(input.data());
        const doc_node_t root = doc_open(pos, pos + input.size(), lower);
        doc_dump(root, std::cout);
        std::cout << "\n";
        // The exit code comes after the dump, so an empty root still prints its line before the
        // program returns 1.
        return root.empty() ? 1 : 0;
    }
    return usage();
}
