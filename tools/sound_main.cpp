// solvenk_sound <recipe> <output.wav>: renders a sound recipe (see
// tools/sound_recipe.h) into a 16-bit mono wave file.
#include "tools/recipe_command.h"
#include "tools/sound_recipe.h"
#include "tools/wave_writer.h"

int main(int argc, char** argv) {
    return tools::RunRecipeCommand(
        "solvenk_sound", argc, argv,
        [](std::string_view text, std::string& error) -> std::optional<std::vector<std::uint8_t>> {
            const auto sound = tools::RenderSoundRecipe(text, error);
            if (!sound) return std::nullopt;
            return tools::EncodeWave(sound->rate, sound->samples);
        });
}
