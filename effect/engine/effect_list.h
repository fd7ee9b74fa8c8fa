// The effect base class and the one process-wide effect list: registration
// by mode, start delays, update and draw groups, per-frame update and the
// reset of the whole list. Main thread only; effects may create, register
// and delete other effects from inside their update and their destructor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A rectangle an effect reports for the effect test scene's outlines.
struct SEffectRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class CEffect {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kRegistered = 1;
    // Set once an update has returned true (or a kept effect finished); only
    // effects that have run are drawn.
    static constexpr std::uint32_t kHasRun = 2;
    // When finished the effect is only unregistered; its holder deletes it.
    static constexpr std::uint32_t kKept = 4;

    // The masks are bit words passed as int32 (-1 = every group). Under
    // `g_effectHold` an update mask other than -1 becomes 2. A start time
    // below 0 is a delay. `mode` 0 leaves the effect unregistered, else it is
    // handed to RegisterEffect.
    CEffect(std::int32_t layer, std::int32_t updateMask, std::int32_t drawMask, double startTime,
            std::int32_t mode);
    // Unregisters the effect (its slot becomes free).
    virtual ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // Steering by the effect's holder; the base ignores them. The 32-bit
    // values are ints or float bits as each class says.
    virtual void SetPosition(const float* position);
    virtual void SetParam1(std::uint32_t value);
    virtual void SetParam2(std::uint32_t value);
    virtual void SetParam3(std::uint32_t value);
    virtual void SetSwitch(std::uint32_t first, std::uint32_t second);
    virtual void SetPair(std::uint32_t first, std::uint32_t second);
    // Advances by dt seconds (0 in the first update); false means finished.
    virtual bool Update(double dt) = 0;
    virtual bool Draw();
    // Whether Draw draws nothing but ribbons through RibbonDraw and changes
    // no other device state, so that an effect pass may gather its strips
    // with those of the ribbon effects around it; the base draws anything.
    virtual bool GathersRibbons() const;
    // Whether Draw draws nothing but meshes through GatherMesh (when a
    // gathering is open) and leaves no device state changed that a later
    // draw reads, so that an effect pass may gather its meshes with those
    // of the mesh effects around it; the base draws anything.
    virtual bool GathersMeshes() const;
    virtual int Query(std::uint32_t value);
    // Appends the effect's hit rectangles; the base has none.
    virtual void CollectRecords(std::vector<SEffectRect>& records);

    // Mode 1 a free slot (else the end), 2 the front, 3 the end, 4 layers 1
    // and 2 at the front and others as 1, 5 layers 1 and 2 at the end and
    // others as 1. Nothing when already registered; false (unregistered)
    // for another mode.
    bool RegisterEffect(std::int32_t mode);
    // Leaves the list without being deleted; nothing when not registered.
    // `slot` keeps its old value.
    void Unregister();

    std::int32_t slot = -1;  // index in g_effects; -1 until first registered
    std::int32_t layer;      // draw layer 0 to 16
    std::uint32_t flags = 0;
    std::uint32_t updateMask;
    std::uint32_t drawMask;
    std::int32_t volumePercent;  // sounds the effect starts play at this volume
    double time;                 // seconds since the start; below 0 a delay
    std::array<std::int32_t, 3> spare{};
    // Unique per constructed effect, so that a holder tells its effect from a
    // new one built at the same address.
    std::uint64_t serial;
};

// Number of draw layers, 0 to 16.
inline constexpr int kEffectLayerCount = 17;

// The effect list: a null entry is a free slot. Its size (the effect count)
// only grows until ClearAllEffects.
extern std::vector<CEffect*> g_effects;
// Free slots, the last freed at the back and reused first.
extern std::vector<std::int32_t> g_freeEffectSlots;
// Registered effects per layer.
extern std::array<std::int32_t, kEffectLayerCount> g_layerLiveCount;
// The update groups that receive time are the 3D layer's effect group
// selector (vessik::core::effect_group_selector(), all bits by default).
std::uint32_t EffectUpdateMask();
// Draw groups and layer of the pass being drawn.
extern std::uint32_t g_drawMask;
extern std::int32_t g_drawLayer;
// The frame time while UpdateAllEffects runs, else 0.
extern double g_frameTime;
// While set, new effects and billboards join update group 2. Set by the
// dispatcher's callers and by UpdateEffect around a group-2 effect.
extern std::uint8_t g_effectHold;
// The figure-layer switch: while set, new effects go into draw layer 2
// whatever layer they ask for (effects that figures carry).
extern std::uint8_t g_effectFigureLayer;
// g_volumePercent (an effect's own while it updates) and the sound throttle
// are the effect sounds' (effect/engine/sound_throttle.h).

// Slot placement; each returns the slot the effect now has.
std::int32_t InsertEffect(CEffect* effect);
void AppendEffect(CEffect* effect);
std::int32_t AppendEffectIndex(CEffect* effect);
// Slot 0; every effect behind it moves one slot and records its new slot.
std::int32_t InsertEffectFront(CEffect* effect);
// The destructor's unregistration.
void UnregisterEffect(CEffect* effect);

// One effect's frame: true while it stays in the list. Deletes a finished
// effect that is not kept.
bool UpdateEffect(CEffect* effect);
void DrawEffect(CEffect* effect);
// Draws the effects of g_drawLayer in the slots below `count`. The strips of
// ribbon effects drawn one after another are gathered and flushed before
// the next other effect draws and at the end (effect/engine/ribbon_draw.h).
void DrawEffectsOfPass(std::uint32_t count);
// One frame of every effect with the caller's frame time; the engine scales
// nothing. Returns true.
bool UpdateAllEffects(double dt);
// Deletes every effect and resets the list, the sound throttle, the volume
// and the camera path.
void ClearAllEffects();
// Empties the list without deleting anything.
void ResetEffectList();

// Whether `effect` is in the list and is the effect of that serial (an
// address taken by a newer effect is not the old one).
bool effects_alive(const CEffect* effect, std::uint64_t serial);

// The serial of the effect at that address while it is not deleted,
// registered or not (a holder's kept effect lives on after it left the
// list); none once deleted.
std::optional<std::uint64_t> live_effect_serial(const CEffect* effect);

// Deletes every effect and puts the engine's flags and masks back to their
// start values (tests).
void reset_effect_list_for_testing();
