// The sample models as text X files: a three-bone walking figure with the
// animation sets "walk" and "idle" and the battle motions "DAMAGE", "DEAD"
// and "ATTACK0", an event block and a transform block, a crate with named
// materials, an arrow and two stones. Written by solvenk_xfile.
#pragma once

#include <string>
#include <vector>

namespace tools {

// content/pack/mesh/enemy/walker.x
std::string WalkerModelX();
// The walker with a tangent and a binormal for every vertex in a "DeclData"
// block, as exporters write them for normal maps: a skinned mesh without a
// flexible vertex format. For tests, and the seed walker_tangents.x of the
// X reader's fuzz corpus; not in the sample content.
std::string TangentWalkerModelX();
// content/pack/mesh/chara/mage.x, the effect test's model player: a figure
// of six boxes about 6 units tall with the animation sets "STAND" (2 s),
// "MOVE" (1 s) and "CAST" (1 s).
std::string MageModelX();
// content/pack/mesh/obj/crate.x
std::string CrateModelX();
// content/pack/mesh/obj/arrow01.x, the flying arrow of the shot effects: a
// metal head with its point at the origin, a shaft back along -y about 3
// units long and two crossed vanes.
std::string ArrowModelX();
// content/pack/mesh/effect/space_stone01.x (variant 0) and space_stone02.x
// (variant 1), the rocks of the meteor spells: lumpy stones of 32 flat
// triangles, about 2 units across around their centre.
std::string StoneModelX(int variant);
// content/pack/mesh/obj/crush_break.x, the bursting rock: a block 1.9
// units square and up to 1 unit tall standing on its foot at the origin, cut
// into four chunks (frames "Chunk0" to "Chunk3") that its one animation set
// ("break", 1.5 s) tips outwards and sinks into the floor.
std::string CrushBreakModelX();
// content/pack/mesh/effect/ice04.x, the great ice spell's berg: blocks of
// ice up to 60 units high and 70 units from the centre, standing on the
// origin, whose one animation set ("rise", 2 s) lifts them out of the
// ground from 60 units below.
std::string IcebergModelX();
// content/pack/mesh/effect/eftest_tornad.x, the tempest's tornado: a
// funnel 50 units high standing on the origin, 3 units wide at the foot and
// 25 at the top, seen from outside and inside, whose one animation set
// ("spin", 2 s) turns it once about the vertical axis.
std::string TornadoModelX();
// content/pack/mesh/effect/obj033.x, the falling strike's weight: a block
// 6 units wide and 3 high with a knob on top, 5 units in all, standing on
// the origin.
std::string FallingWeightModelX();
// content/pack/mesh/obj/crate.txt, the crate's model extension file.
std::string CrateExtensionText();
// content/pack/mesh/map/sample.x, the sample field, and its extension file.
std::string FieldModelX();
std::string FieldExtensionText();
// content/pack/mesh/map/samplewayB.x, the sample field's walkable floor: a
// grid of cells over the field's 120 x 120 units (lines at -60, -40, -20,
// 20, 40 and 60 on both axes) without the pillar in the middle (x -3.5..3.5,
// z -3..3.5, so a walker placed at the origin stands at z -3 minus its
// radius, in front of the pillar) and without the cell at x 20..40,
// z -40..-20 (a block that walls the walker off), and with a red cell at
// the edge, x -60..-40, z 20..40, over which free moves may leave the field.
std::string FieldWayX();

// One file of a stage: its name inside the stage's folder and its text.
struct StageFile {
    std::string name;
    std::string text;
};
// The files of stage `name` (content/pack/mesh/map/<name>/): one piece a
// cell, 5 units square around its centre, north towards +z: the floor
// "_05a" (and "_05b" with a pebble), the walls "_01a" to "_13a" shaped by
// the floor sides they face, the solid fillers "_00a" and "_14a", the
// corridor pieces "_bg01a" to "_bg05a" with their letters, the water tile
// "_water01a" of 6 x 6 cells with its extension file, and "_env.txt".
std::vector<StageFile> StageFiles(const std::string& name);

}  // namespace tools
