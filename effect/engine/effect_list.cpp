// The effect base class and the process-wide effect list.
#include "effect/engine/effect_list.h"

#include <optional>
#include <unordered_map>

#include "effect/engine/effect_camera.h"
#include "effect/engine/mesh_gathering.h"
#include "effect/engine/ribbon_draw.h"
#include "effect/engine/sound_throttle.h"
#include "graphics/sprites/scene_3d_layer.h"

std::vector<CEffect*> g_effects;
std::vector<std::int32_t> g_freeEffectSlots;
std::array<std::int32_t, kEffectLayerCount> g_layerLiveCount{};
std::uint32_t g_drawMask = 0xFFFFFFFFu;
std::int32_t g_drawLayer = 16;
double g_frameTime = 0;
std::uint8_t g_effectHold = 0;
std::uint8_t g_effectFigureLayer = 0;

namespace {

constexpr std::uint32_t kHoldGroup = 2;
constexpr std::int32_t kFigureLayer = 2;
constexpr std::uint32_t kAllGroups = 0xFFFFFFFFu;
std::uint64_t g_nextSerial = 1;
// Every constructed effect that is not deleted yet, with its serial: an
// unregistered kept effect lives outside the list until its holder deletes it.
std::unordered_map<const CEffect*, std::uint64_t>& LiveEffects() {
    static std::unordered_map<const CEffect*, std::uint64_t> live;
    return live;
}

bool CountedLayer(std::int32_t layer) {
    return layer >= 0 && layer < kEffectLayerCount;
}

}  // namespace

std::uint32_t EffectUpdateMask() {
    return static_cast<std::uint32_t>(vessik::core::effect_group_selector());
}

CEffect::CEffect(std::int32_t layer_, std::int32_t updateMask_, std::int32_t drawMask_,
                 double startTime, std::int32_t mode)
    : layer(g_effectFigureLayer != 0 ? kFigureLayer : layer_),
      updateMask(static_cast<std::uint32_t>(updateMask_)),
      drawMask(static_cast<std::uint32_t>(drawMask_)),
      volumePercent(g_volumePercent),
      time(startTime),
      serial(g_nextSerial++) {
    if (g_effectHold != 0 && updateMask != kAllGroups) updateMask = kHoldGroup;
    LiveEffects()[this] = serial;
    if (mode != 0) RegisterEffect(mode);
}

CEffect::~CEffect() {
    LiveEffects().erase(this);
    UnregisterEffect(this);
}

void CEffect::SetPosition(const float*) {}
void CEffect::SetParam1(std::uint32_t) {}
void CEffect::SetParam2(std::uint32_t) {}
void CEffect::SetParam3(std::uint32_t) {}
void CEffect::SetSwitch(std::uint32_t, std::uint32_t) {}
void CEffect::SetPair(std::uint32_t, std::uint32_t) {}
bool CEffect::Draw() {
    return true;
}
bool CEffect::GathersRibbons() const {
    return false;
}
bool CEffect::GathersMeshes() const {
    return false;
}
int CEffect::Query(std::uint32_t) {
    return 1;
}
void CEffect::CollectRecords(std::vector<SEffectRect>&) {}

bool CEffect::RegisterEffect(std::int32_t mode) {
    if ((flags & kRegistered) != 0) return true;
    const bool frontLayer = layer == 1 || layer == 2;
    std::int32_t at = -1;
    switch (mode) {
        case 1:
            at = InsertEffect(this);
            break;
        case 2:
            at = InsertEffectFront(this);
            break;
        case 3:
            at = AppendEffectIndex(this);
            break;
        case 4:
            at = frontLayer ? InsertEffectFront(this) : InsertEffect(this);
            break;
        case 5:
            at = frontLayer ? AppendEffectIndex(this) : InsertEffect(this);
            break;
        default:
            return false;
    }
    flags |= kRegistered;
    slot = at;
    if (CountedLayer(layer)) ++g_layerLiveCount[static_cast<std::size_t>(layer)];
    return true;
}

void CEffect::Unregister() {
    if ((flags & kRegistered) == 0) return;
    flags &= ~kRegistered;
    g_effects[static_cast<std::size_t>(slot)] = nullptr;
    g_freeEffectSlots.push_back(slot);
    if (CountedLayer(layer)) --g_layerLiveCount[static_cast<std::size_t>(layer)];
}

std::int32_t InsertEffect(CEffect* effect) {
    if (g_freeEffectSlots.empty()) return AppendEffectIndex(effect);
    const std::int32_t at = g_freeEffectSlots.back();
    g_freeEffectSlots.pop_back();
    g_effects[static_cast<std::size_t>(at)] = effect;
    return at;
}

void AppendEffect(CEffect* effect) {
    g_effects.push_back(effect);
}

std::int32_t AppendEffectIndex(CEffect* effect) {
    const auto at = static_cast<std::int32_t>(g_effects.size());
    AppendEffect(effect);
    return at;
}

std::int32_t InsertEffectFront(CEffect* effect) {
    g_effects.insert(g_effects.begin(), effect);
    // Every effect behind the front moved one slot; its recorded slot must
    // follow, or its unregistration would free another effect's slot.
    for (std::size_t i = 1; i < g_effects.size(); ++i)
        if (g_effects[i] != nullptr) g_effects[i]->slot = static_cast<std::int32_t>(i);
    for (std::int32_t& free : g_freeEffectSlots) ++free;
    return 0;
}

void UnregisterEffect(CEffect* effect) {
    effect->Unregister();
}

bool UpdateEffect(CEffect* effect) {
    if (effect == nullptr) return false;
    double dt = (effect->updateMask & EffectUpdateMask()) != 0 ? g_frameTime : 0.0;
    if (effect->time < 0) {
        effect->time += dt;
        if (effect->time < 0) return true;
        // The delay's overshoot is dropped: the effect starts at exactly 0.
        effect->time = 0;
    }
    if ((effect->flags & CEffect::kHasRun) == 0) dt = 0;
    const std::int32_t savedVolume = g_volumePercent;
    if ((effect->updateMask & kHoldGroup) != 0) g_effectHold = 1;
    g_volumePercent = effect->volumePercent;
    effect->time += dt;
    const bool keep = effect->Update(dt);
    // The hold flag is cleared, not restored: effects outside group 2 never
    // start sub-effects under it.
    g_effectHold = 0;
    g_volumePercent = savedVolume;
    if (keep) {
        effect->flags |= CEffect::kHasRun;
        return true;
    }
    if ((effect->flags & CEffect::kKept) != 0) {
        effect->Unregister();
        effect->flags |= CEffect::kHasRun;
        return false;
    }
    delete effect;
    return false;
}

namespace {

bool Drawn(const CEffect* effect) {
    return effect->time >= 0 && (effect->drawMask & g_drawMask) != 0 &&
           effect->layer == g_drawLayer && (effect->flags & CEffect::kHasRun) != 0;
}

}  // namespace

void DrawEffect(CEffect* effect) {
    if (Drawn(effect)) effect->Draw();
}

void DrawEffectsOfPass(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && i < g_effects.size(); ++i) {
        CEffect* effect = g_effects[i];
        if (effect == nullptr || !Drawn(effect)) continue;
        // What this effect draws may overlap the waiting ribbons or meshes,
        // which were drawn before it.
        if (effect->GathersRibbons()) {
            FlushGatheredMeshes();
            const RibbonGathering gathering;
            effect->Draw();
        } else if (effect->GathersMeshes()) {
            FlushRibbonStrips();
            const MeshGathering gathering;
            effect->Draw();
        } else {
            FlushRibbonStrips();
            FlushGatheredMeshes();
            effect->Draw();
        }
    }
    FlushRibbonStrips();
    FlushGatheredMeshes();
}

bool UpdateAllEffects(double dt) {
    AdvanceCameraPath(dt);
    ApplyCameraPath();
    g_frameTime = dt;
    // Effects appended during the walk wait for the next frame; one placed
    // in a freed slot above the walk's index runs in this one.
    const std::size_t count = g_effects.size();
    for (std::size_t i = 0; i < count; ++i) UpdateEffect(g_effects[i]);
    if (g_frameTime != 0) AgeSoundThrottle(dt);
    g_frameTime = 0;
    return true;
}

void ClearAllEffects() {
    // A destructor may delete sub-effects or start new ones (a fade back to
    // full brightness). A new one may take a slot the walk has passed, so
    // the walk repeats until no slot holds an effect.
    for (bool deleted = true; deleted;) {
        deleted = false;
        for (std::size_t i = 0; i < g_effects.size(); ++i) {
            if (CEffect* effect = g_effects[i]) {
                delete effect;
                deleted = true;
            }
        }
    }
    ResetEffectList();
    DestroyEffectCameraTexture();
    ResetEffectSounds();
    ResetCameraPath();
}

void ResetEffectList() {
    g_effects.clear();
    g_effects.shrink_to_fit();
    g_freeEffectSlots.clear();
}

bool effects_alive(const CEffect* effect, std::uint64_t serial) {
    if (effect == nullptr) return false;
    for (const CEffect* entry : g_effects)
        if (entry == effect) return entry->serial == serial;
    return false;
}

std::optional<std::uint64_t> live_effect_serial(const CEffect* effect) {
    const auto found = LiveEffects().find(effect);
    if (found == LiveEffects().end()) return std::nullopt;
    return found->second;
}

void reset_effect_list_for_testing() {
    ClearAllEffects();
    g_layerLiveCount.fill(0);
    g_drawMask = kAllGroups;
    g_drawLayer = 16;
    g_frameTime = 0;
    g_effectHold = 0;
    g_effectFigureLayer = 0;
    vessik::core::effect_group_selector() = -1;
}
