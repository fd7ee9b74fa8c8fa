// solvenk_bytes <recipe> <output.dat>: writes a file of fixed-size records
// field by field (see tools/bytes_recipe.h).
#include "tools/bytes_recipe.h"
#include "tools/recipe_command.h"

int main(int argc, char** argv) {
    return tools::RunRecipeCommand("solvenk_bytes", argc, argv, tools::WriteBytesRecipe);
}
