// solvenk_records <recipe> <output.dat>: writes a master table from its
// records by field name (see tools/record_recipe.h).
#include "tools/recipe_command.h"
#include "tools/record_recipe.h"

int main(int argc, char** argv) {
    return tools::RunRecipeCommand("solvenk_records", argc, argv, tools::WriteRecordRecipe);
}
