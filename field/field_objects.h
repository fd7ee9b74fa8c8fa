// The field of a scene (`ombrel::CFieldObj`): the level model and models
// added to it, the field environment read beside the model, and the drawing
// of the whole scene through the field renderer, whose render phases this
// object answers with effect passes and the sub-passes of every object in
// the object list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "field/field_object.h"
#include "field/screen_trail.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

class CFieldMap;

namespace ombrel {

// Bits of CFieldObj::field_flags: 0 a screen copy is waiting; 1 to 6 leave
// out the camera view, perspective, lights, ambient, specular and fog.
inline constexpr std::uint8_t kFieldNewCopy = 0x01;
inline constexpr std::uint8_t kFieldNoCamera = 0x02;
inline constexpr std::uint8_t kFieldNoPerspective = 0x04;
inline constexpr std::uint8_t kFieldNoLights = 0x08;
inline constexpr std::uint8_t kFieldNoAmbient = 0x10;
inline constexpr std::uint8_t kFieldNoSpecular = 0x20;
inline constexpr std::uint8_t kFieldNoFog = 0x40;

class CFieldObj : public CObject {
public:
    CFieldObj();
    ~CFieldObj() override;
    void Unload() override;
    // Loads the level model (relative names in the mesh folder) and starts
    // its first animation set when it has any.
    bool Load(const char* name) override;
    void Update(double frame_time) override;
    const char* ClassName() const override { return "CFieldObj"; }

    // False skips the phase.
    virtual bool OnPhase(int phase, std::uint32_t phase_flags, CFieldMap* map);
    // Sets up camera, lights and fog from the field environment and runs
    // the field renderer over the rectangle (null: the whole back buffer).
    virtual void RenderScene(const gpu::Rect* view, CFieldMap* argument);

    // A further model; empty when it does not load.
    std::weak_ptr<CFieldMap> AddModel(const char* path, const gpu::Matrix* placement);
    // Answers one phase of the field renderer; always 1.
    int RenderPhase(int phase, std::uint32_t phase_flags, CFieldMap* map);

    std::vector<std::shared_ptr<CFieldMap>> models;
    std::uint8_t field_flags = 0;
    float trail_zoom = 1.02f;
    float trail_strength = 0.0f;  // alpha of the trail; 0 off
    float trail_centre[2] = {0.5f, 0.5f};
    CScreenTrail screen_copy;  // made when the trail is first on
};

// Reads "<model>_env.txt" beside the model into the field environment
// (reset first; reset again on failure).
bool LoadFieldEnvironmentFor(const char* model_path);

// The phase callback that forwards to the field object that installed it.
int FieldPhaseCallback(int phase, std::uint32_t phase_flags, CFieldMap* map);

}  // namespace ombrel
