// The field scene frame: one frame of a field map drawn as its environment
// describes. It keeps the field's off-screen targets ("REFLECT" for water
// reflections, "UNDER" for refraction, "SCENE" and "GLARE" for the glare
// composite), renders the mirrored and under-water views into them, draws
// the background, runs the main pass, composes the glare and calls the
// overlay phase. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/field/field_environment.h"
#include "platform/gpu/types.h"

class CFieldMap;
class CModel;
class D3DMesh;
class D3DTexture;
struct ObjectFrame;
struct SMeshMaterial;

// Draws the frame into `destination` (null: the back buffer) over `rect`
// (null: the whole target). Without a map the first field-map holder is
// drawn; with none, only the phases run. Without an environment no target
// is prepared and no background drawn. Always 0: a feature that cannot be
// had is skipped.
int RenderFieldScene(D3DTexture* destination, const SFieldEnvironment* environment,
                     const gpu::Rect* rect, CFieldMap* map);

// Makes, resizes or releases the targets for the current settings and
// device, clearing the option bit of each feature that cannot be had.
void PrepareFieldTargets(const SFieldEnvironment& environment, CFieldMap* map);

// Visitor of CModel::VisitMaterials: grows the box (a pair of minimum and
// maximum) by the vertices of shadow receivers; always goes on.
int AccumulateShadowBounds(CModel* model, ObjectFrame* frame, D3DMesh* container,
                           SMeshMaterial* record, void* box);

// The endless textured ground of background shape 3, from the horizon row
// to the bottom of the rectangle.
void DrawFieldGround(const gpu::Rect& rect, gpu::Color colour,
                     const SFieldEnvironment& environment);

// The base edge of the square targets for a back buffer: 256 doubled while
// below the smaller side.
std::uint32_t FieldTargetBaseEdge(std::uint32_t width, std::uint32_t height);
// The divisor of the field's pictures and targets from the field reduce
// setting: 2 to its power, the power clamped to 0 to 4.
std::uint32_t FieldReduceDivisor();

// The fog factor the device's fog states give at distance d (1 no fog,
// 0 all fog), clamped.
float DeviceFogFactor(float distance);

// A float channel as a byte: 255 from 1 up, 0 from 0 down, else rounded.
std::uint32_t ChannelByte(float c);
