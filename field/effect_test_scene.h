// The effect test: a walk-around scene opened by scripts over the scenario,
// with a field, its collision mesh, a player figure, an orbit camera that
// follows the player, and the effects started in it. The scene runs as the
// process "EffTest". Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "field/collision_mesh.h"
#include "field/field_objects.h"
#include "field/game_proc.h"

class CEffect;

namespace ombrel {

// One effect of the scene's own list. An effect the engine does not hold is
// advanced by the scene; one the engine holds is kept (deleted by the scene
// once the engine lets it go) and only placed. One that something else
// deleted meanwhile (a reset of the whole effect list) is dropped unread.
struct SSceneEffect {
    CEffect* effect = nullptr;
    std::uint64_t serial = 0;  // tells the effect from a later one at its address
    bool follow = false;       // stands at the player each frame
    bool engine = false;       // registered with the engine when added
};

class CEffTest : public CGameMain {
public:
    CEffTest();
    ~CEffTest() override;

    // Builds field, collision mesh, player and camera and settles the scene
    // for 30 frames; false (with a log line) when field or player is gone.
    bool Create(const char* map, const char* player);
    void Update(double frame_time) override;
    // Does not clear first: the processes drawn beneath stay visible.
    void Draw() override;
    int OnMessage(win::Hwnd window, win::Uint message, win::WParam wparam,
                  win::LParam lparam) override;
    // In field phase 13: the scene's effects' rectangles as red loops.
    void DrawEffectOutlines();
    // The scene takes ownership of the effect.
    void AddEffect(CEffect* effect, bool follow);

    // One step of the user's control (keys, mouse, pad) while on top.
    void UpdateTestControl(double frame_time);

    // The frame time the scene runs with: four times with fast held, then
    // at most 1/12 s.
    static double SceneFrameTime(double frame_time, bool fast);

    std::int32_t press_position[2] = {-1, -1};
    bool mouse_walk = false;
    bool control_enabled = false;
    bool idle = false;
    bool wait_release = false;
    double total_time = 0, countdown = 0, control_countdown = 0;
    double motion_time_left = 0;
    std::shared_ptr<CCollisionMesh> collision;
    SWalker walker;
    bool replace_walker = false;
    std::weak_ptr<CObject> field, player, camera;
    double player_time_scale = 1.0;
    bool moving = false;
    float saved_camera[6] = {0, 0, 0, 0, 0, 0};
    std::vector<SSceneEffect> effects;
    bool outline_overlay = false;

private:
    bool OnTop() const;
};

using CEffTestProc = CGameProc<CEffTest>;

// Clears the control's program-wide state: the requested test motion, the
// test-mode toggle and the mouse orbit's drag and pending zoom.
void ResetTestControlState();

// The running "EffTest" process, or null.
CEffTestProc*& EffTestProcess();
// The scene of the running process, or null.
CEffTest* EffTestScene();

// The field of the effect test: draws the scene's effect outlines in
// phase 13.
class CEffFieldObj : public CFieldObj {
public:
    bool OnPhase(int phase, std::uint32_t phase_flags, CFieldMap* map) override;
    const char* ClassName() const override { return "CEffFieldObj"; }
};

}  // namespace ombrel
