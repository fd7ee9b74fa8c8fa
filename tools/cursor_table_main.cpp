// solvenk_cursor_table <description> <output.dat>: writes a cursor table
// from its text description (see tools/cursor_table_writer.h).
#include "tools/cursor_table_writer.h"
#include "tools/recipe_command.h"

int main(int argc, char** argv) {
    return tools::RunRecipeCommand(
        "solvenk_cursor_table", argc, argv,
        [](std::string_view text, std::string& error) -> std::optional<std::vector<std::uint8_t>> {
            const auto images = tools::ParseCursorTableDescription(text, error);
            if (!images) return std::nullopt;
            auto bytes = tools::WriteCursorTable(*images);
            if (!bytes) error = "a name does not fit its field";
            return bytes;
        });
}
