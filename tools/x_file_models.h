// The sample models as text X files: a three-bone walking figure with two
// animation sets, an event block and a transform block, and a crate with
// named materials. Written by solvenk_xfile.
#pragma once

#include <string>

namespace tools {

// content/pack/mesh/enemy/walker.x
std::string WalkerModelX();
// content/pack/mesh/obj/crate.x
std::string CrateModelX();
// content/pack/mesh/obj/crate.txt, the crate's model extension file.
std::string CrateExtensionText();
// content/pack/mesh/map/sample.x, the sample field, and its extension file.
std::string FieldModelX();
std::string FieldExtensionText();

}  // namespace tools
