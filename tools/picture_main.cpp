// solvenk_picture <recipe> <output.png>: draws a picture recipe (see
// tools/picture_recipe.h) into a PNG file.
#include "tools/picture_recipe.h"
#include "tools/png_encoder.h"
#include "tools/recipe_command.h"

// Hands the shared recipe runner a converter that draws the recipe and encodes the canvas as PNG.
// The lambda captures nothing because RecipeConverter is a plain function pointer.
int main(int argc, char** argv) {
    return tools::RunRecipeCommand(
        "solvenk_picture", argc, argv,
        [](std::string_view text, std::string& error) -> std::optional<std::vector<std::uint8_t>> {
            const auto canvas = tools::DrawPictureRecipe(text, error);
            if (!canvas) return std::nullopt;
            std::vector<std::uint8_t> png = tools::EncodePng(*canvas);
            // A drawn canvas is at least 1x1, so empty bytes mean failure.
            if (png.empty()) {
                error = "the PNG encoder failed";
                return std::nullopt;
            }
            return png;
        });
}
