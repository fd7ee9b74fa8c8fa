// solvenk_ansi_text <text.utf8> <output>: writes a UTF-8 text (a script, a
// table of words) as the code page 932 bytes the game reads, failing on a
// character that code page lacks rather than writing '?'.
#include "tools/code_page_932_text.h"
#include "tools/recipe_command.h"

namespace {

std::optional<std::vector<std::uint8_t>> ToCodePage932(std::string_view text, std::string& error) {
    std::string converted;
    if (!tools::Utf8ToCodePage932(text, &converted)) {
        error = "not UTF-8, or a character code page 932 lacks";
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(converted.begin(), converted.end());
}

}  // namespace

int main(int argc, char** argv) {
    return tools::RunRecipeCommand("solvenk_ansi_text", argc, argv, ToCodePage932);
}
