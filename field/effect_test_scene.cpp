// The effect test scene: its set-up, frame and drawing.
#include "field/effect_test_scene.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/mouse_cursor.h"
#include "audio_input/di_application.h"
#include "effect/engine/effect_list.h"
#include "field/camera_object.h"
#include "field/figure_objects.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/field/field_environment.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace ombrel {

namespace {

// Builds and runs a walk-around scene in which effects can be watched. Create loads a field, its
// collision mesh and a figure, points a camera at the figure and steps the scene until it has
// settled. Each Update then takes the user's control first, advances objects and effects, and
// brings the camera along last, so that it sees where the figure ended up. Draw hands over to the
// field object, whose phase callback finds the scene again through the running process and lays
// the effect outlines on top. Objects and motion tracks sit in program-wide lists, while the
// effects belong to the scene.
constexpr double kLongestFrame = 1.0 / 12.0;
constexpr float kPlayerEyeHeight = 2.6666667f;
// FindObjectById returns the first match in the list, so these three must differ from each other
// and from the id of any other listed object.
constexpr std::int32_t kFieldId = -1;
constexpr std::int32_t kPlayerId = -10;
constexpr std::int32_t kCameraId = -20;

// Ctrl on either side, or the pad's third button, runs the scene four
// times as fast.
bool FastHeld() {
    DIApplication* input = DIApplication::Instance();
    if (input == nullptr) return false;
    const auto& keys = input->keys();
    return ((keys[0x11] | keys[0xA2] | keys[0xA3]) & 0x80) != 0 || input->pad().joy.buttons[2] != 0;
}

bool ShiftHeld() {
    DIApplication* input = DIApplication::Instance();
    if (input == nullptr) return false;
    const auto& keys = input->keys();
    return ((keys[0x10] | keys[0xA0] | keys[0xA1]) & 0x80) != 0;
}

// True only in the frame where the key goes down: the held bit 0x80 must be set now and clear in
// the previous snapshot. A key held for ten frames therefore toggles something once, not ten
// times.
bool PressedNow(int key) {
    DIApplication* input = DIApplication::Instance();
    if (input == nullptr) return false;
    return (input->keys()[key] & 0x80) != 0 && (input->previous_keys()[key] & 0x80) == 0;
}

std::string MeshPath(const std::string& name) {
    return CPathTable::Get(path_category::kMesh, name.c_str());
}

// Whether the held effect has not been deleted by anyone else.
bool StillLives(const SSceneEffect& entry) {
    // An address can be used again after a delete. If the entry was stored with serial 7 and a new
    // effect with serial 9 now sits at that address, the two differ and the entry counts as dead.
    return live_effect_serial(entry.effect) == entry.serial;
}

}  // namespace

// Returned by reference so that the caller can also set or clear the pointer.
CEffTestProc*& EffTestProcess() {
    static CEffTestProc* process = nullptr;
    return process;
}

CEffTest* EffTestScene() {
    CEffTestProc* process = EffTestProcess();
    return process != nullptr && process->scene ? process->scene.get() : nullptr;
}

CEffTest::CEffTest() : CGameMain("EffTest") {
    // These sizes matter only without a collision mesh; once one has loaded, Create starts a fresh
    // walker with a radius of 0.1.
    walker.radius = 2.0f;
    walker.height = 4.0f;
    walker.face = -1;
}

CEffTest::~CEffTest() {
    // This empties the program-wide lists completely, including entries that the scene did not add
    // itself.
    ObjectList().clear();
    MotionTracks().clear();
    // The scene's effects go before the engine's list is cleared: a kept
    // effect still sits in that list, and an effect the scene advances may
    // hold sub-effects of the list that it lets go of itself.
    for (SSceneEffect& entry : effects)
        if (StillLives(entry)) delete entry.effect;
    effects.clear();
    ClearAllEffects();
    // Dropping the mesh clears the current one when it was this; the first
    // remaining mesh then stands in.
    collision.reset();
    if (CurrentCollisionMesh() == nullptr && !CollisionMeshes().empty()) {
        SetCurrentCollisionMesh(CollisionMeshes().front());
    }
}

double CEffTest::SceneFrameTime(double frame_time, bool fast) {
    if (fast) frame_time *= 4.0;
    return std::min(frame_time, kLongestFrame);
}

bool CEffTest::OnTop() const {
    const auto& list = ProcessList();
    return !list.empty() && name == list.back()->Name();
}

// Failure is reported only at the end, after each part has been tried. Whatever was put into the
// global lists by then stays there until the destructor empties them.
bool CEffTest::Create(const char* map, const char* player_name) {
    const std::string map_name = map != nullptr ? map : "";
    const std::string map_path = MeshPath(map_name);
    auto field_object = std::make_shared<CEffFieldObj>();
    SObjectDesc field_desc;
    field_desc.kind = kKindField;
    field_object->ApplyDesc(field_desc);
    LoadFieldEnvironmentFor(map_path.c_str());
    if (field_object->Load(map_path.c_str())) ObjectList().push_back(field_object);
    field_object->id = kFieldId;
    field = field_object;

    std::shared_ptr<CCollisionMesh> mesh;
    // The mesh is looked up under the map's own name with a suffix: a map called stage asks for
    // stagewayB.
    const std::string way = MeshPath(map_name + "wayB");
    Collision_Load(&mesh, way.c_str());
    collision = mesh;
    if (collision) {
        walker = SWalker{};
        walker.radius = 0.1f;
        walker.height = 4.0f;
        const float origin[3] = {0, 0, 0};
        collision->PlaceWalker(walker, origin);
    }

    const std::string sprite_path =
        CPathTable::Get(path_category::kSprite, player_name != nullptr ? player_name : "");
    // Asked without reading, so that a model's name logs no missing file.
    SFileInfoA found;
    bool from_pack = false;
    // A name found among the sprites gives a sprite figure; any other name, and null, is tried as
    // a model. The choice also sets the direction mode, shadow size and animation name below.
    const bool sprite = player_name != nullptr && FindFile(sprite_path.c_str(), &found, &from_pack);
    ObjectPtr figure = CreateObject(sprite ? kKindSprite : kKindModel, player_name);
    player = figure;
    if (figure) {
        figure->id = kPlayerId;
        figure->direction_mode = sprite ? 4 : 0;
        figure->shadow_radius = sprite ? 2.0f : 1.0f;
        figure->height = 8.0f;
        const float origin[3] = {0, 0, 0};
        figure->SetPosition(collision ? walker.position : origin);
        figure->SetScale(1, 1, 1);
        // Direction 4 is a yaw of pi, half a turn away from direction 0.
        figure->SetDirection(4);
        figure->SetAnimation(sprite ? "STAND_%d" : "STAND", 1, 0.0);
    }

    auto lens = CreateCameraObject();
    lens->id = kCameraId;
    lens->SetFollowTarget(kPlayerId);
    camera = lens;

    // Saved before the settling frames, because Update writes the player's position into the first
    // three of these values.
    const SFieldEnvironment& e = FieldEnvironment();
    std::copy(e.camera.begin(), e.camera.end(), saved_camera);

    control_enabled = false;
    // Thirty steps of 1/30 s make one second of scene time, each short enough to escape the frame
    // limit. Control is off meanwhile, so held keys can neither move the figure nor speed up the
    // steps.
    for (int frame = 0; frame < 30; ++frame) Update(1.0 / 30.0);
    control_enabled = true;

    const ObjectPtr field_alive = field.lock();
    const ObjectPtr player_alive = player.lock();
    if (field_alive && player_alive) return true;
    DebugMessage("error: is not 3d-data. %p %p", static_cast<void*>(field_alive.get()),
                 static_cast<void*>(player_alive.get()));
    return false;
}

void CEffTest::AddEffect(CEffect* effect, bool follow) {
    if (effect == nullptr) return;
    // Read once, here, and kept in the entry: it decides for good whether Update advances the
    // effect or waits for the engine. An effect meant for the engine must be registered before it
    // is added.
    const bool engine = (effect->flags & CEffect::kRegistered) != 0;
    // The engine must leave a finished effect to its holder, the scene.
    if (engine) effect->flags |= CEffect::kKept;
    effects.push_back({effect, effect->serial, follow, engine});
}

void CEffTest::Update(double frame_time) {
    // Sampled before the control step, which may open another process on top; the end of this
    // method compares again to notice that.
    const bool was_on_top = OnTop();
    const double t = SceneFrameTime(frame_time, control_enabled && FastHeld());
    moving = false;
    total_time += t;
    countdown = std::max(0.0, countdown - t);
    control_countdown = std::max(0.0, control_countdown - t);

    // The exact comparison with zero works because the countdown is clamped to 0.0 above.
    if (control_countdown == 0.0 && was_on_top && control_enabled) UpdateTestControl(t);

    const ObjectPtr player_object = player.lock();
    // A copy, since an object's Update may add or remove list entries and would break a loop over
    // the list itself. The copied pointers also keep every object alive until this method returns.
    const std::vector<ObjectPtr> objects = ObjectList();
    for (const ObjectPtr& object : objects) {
        // The camera waits until the player has moved; updated here, it could trail a frame
        // behind.
        if (!object || object->kind == kKindCamera) continue;
        object->Update(object == player_object ? t * player_time_scale : t);
    }

    for (auto it = effects.begin(); it != effects.end();) {
        // This test must come before anything reads the effect, as the pointer may be stale.
        if (!StillLives(*it)) {
            it = effects.erase(it);
            continue;
        }
        CEffect* effect = it->effect;
        bool done;
        if (it->engine) {
            // The engine advances it; once it lets go, the scene deletes it.
            done = (effect->flags & CEffect::kRegistered) == 0;
        } else {
            // The clock moves before the step, so the effect already sees the new time. A false
            // result means it has finished, and it is deleted in this same frame.
            effect->time += t;
            done = !effect->Update(t);
        }
        if (done) {
            delete effect;
            it = effects.erase(it);
            continue;
        }
        // Placed after both the player's and the effect's own step, so it stands at this frame's
        // position.
        if (it->follow && player_object) effect->SetPosition(player_object->GetPosition());
        ++it;
    }

    if (control_enabled && ShiftHeld() && PressedNow('H')) outline_overlay = !outline_overlay;

    const ObjectPtr lens = camera.lock();
    // The cast is unchecked and relies on the camera pointer holding nothing but a CCameraObj. A
    // null pointer stays null.
    auto* orbit = static_cast<CCameraObj*>(lens.get());
    // A camera with a motion track is driven by that track; without one it is tied to the player
    // below.
    if (orbit != nullptr && FindMotionTrack(orbit) != nullptr) {
        orbit->SetFocusOffset(0.0f, kPlayerEyeHeight, 0.0f);
        orbit->Update(t);
    } else {
        const ObjectPtr followed =
            orbit != nullptr ? FindObjectById(orbit->GetFollowTarget()) : player_object;
        // If the camera follows some other object, or its target is no longer listed, the field
        // camera keeps its values.
        if (followed && followed == player_object) {
            SFieldEnvironment& e = FieldEnvironment();
            const float* p = player_object->GetPosition();
            e.camera[0] = p[0];
            e.camera[1] = p[1] + kPlayerEyeHeight;
            e.camera[2] = p[2];
            if (orbit != nullptr) orbit->PullFieldCamera();
        }
    }
    if (control_enabled) motion_time_left = std::max(0.0, motion_time_left - t);
    // The scene lost the top place during this frame, so a mouse press begun in it is forgotten.
    if (was_on_top && !OnTop()) {
        press_position[0] = press_position[1] = -1;
        wait_release = true;
    }
    auto& list = ObjectList();
    // Flagged objects leave only now, when no loop runs over the list. Null entries are kept,
    // which is why the loops and lookups test for them.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const ObjectPtr& o) { return o && (o->flags & kObjectRemove); }),
               list.end());
}

void CEffTest::Draw() {
    D3DApplication* app = d3d_app;
    if (app == nullptr) return;
    D3D_SetRenderTarget(nullptr);
    // No clear here: the processes drawn beneath (the scenario) stay, and
    // the field draws over them.
    const ObjectPtr field_object = field.lock();
    if (!field_object) return;
    // The viewport holds a corner and a size, the rectangle two corners: x 10 with width 800 gives
    // left 10 and right 810.
    const gpu::Rect view{static_cast<std::int32_t>(app->viewport.x),
                         static_cast<std::int32_t>(app->viewport.y),
                         static_cast<std::int32_t>(app->viewport.x + app->viewport.width),
                         static_cast<std::int32_t>(app->viewport.y + app->viewport.height)};
    static_cast<CFieldObj*>(field_object.get())->RenderScene(&view, nullptr);
}

int CEffTest::OnMessage(win::Hwnd, win::Uint message, win::WParam, win::LParam) {
    constexpr win::Uint kMouseMove = 0x200;
    if (message == kMouseMove && OnTop() && app::RequestedCursorState() == 0)
        app::SetCursorState(1);
    return 1;
}

void CEffTest::DrawEffectOutlines() {
    if (!outline_overlay) return;
    gpu::Device* d = vessik::graphic::device();
    if (d == nullptr) return;
    // With no texture bound, the lines show their plain vertex colour.
    const gpu::Hresult hr = d->SetTexture(0, nullptr);
    if (gpu::Failed(hr)) DebugMessage("%s: %s", "D3D_SetTexture", gpu::ResultName(hr));
    struct Vertex {
        float x, y, z;
        std::uint32_t colour;
    };
    constexpr std::uint32_t kRed = 0xFFFF0000u;
    d->SetFVF(gpu::kFvfXyz | gpu::kFvfDiffuse);
    for (const SSceneEffect& entry : effects) {
        // Checked again because an effect may have been deleted since the last Update.
        if (!StillLives(entry)) continue;
        std::vector<SEffectRect> rects;
        entry.effect->CollectRecords(rects);
        for (const SEffectRect& r : rects) {
            // Four line segments need five points, so the first corner is repeated to close the
            // loop. The 16-byte vertex must match the format set above: three floats and a colour.
            const Vertex loop[5] = {{r.x0, r.y0, 0, kRed},
                                    {r.x1, r.y0, 0, kRed},
                                    {r.x1, r.y1, 0, kRed},
                                    {r.x0, r.y1, 0, kRed},
                                    {r.x0, r.y0, 0, kRed}};
            d->DrawPrimitiveUP(gpu::PrimitiveType::kLineStrip, 4, loop, sizeof(Vertex));
        }
    }
}

bool CEffFieldObj::OnPhase(int phase, std::uint32_t, CFieldMap*) {
    if (phase != 13) return true;
    gpu::Device* d = vessik::graphic::device();
    if (d == nullptr) return true;
    std::uint32_t fog = 0, source = 0, destination = 0;
    // The three states are read first and put back afterwards, so later drawing does not inherit
    // the overlay's fog and blend settings.
    d->GetRenderState(gpu::kRsFogEnable, &fog);
    d->GetRenderState(gpu::kRsSrcBlend, &source);
    d->GetRenderState(gpu::kRsDestBlend, &destination);
    d->SetRenderState(gpu::kRsFogEnable, 0);
    d->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    d->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    if (CEffTest* scene = EffTestScene()) scene->DrawEffectOutlines();
    d->SetRenderState(gpu::kRsFogEnable, fog);
    d->SetRenderState(gpu::kRsSrcBlend, source);
    d->SetRenderState(gpu::kRsDestBlend, destination);
    return true;
}

}  // namespace ombrel
