// The ambient scene's settings, camera and manager with its particles.
#include "effect/engine/scene_manager.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/scissor_reach.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"
#include "platform/gpu/device.h"
#include "platform/gpu/types.h"
#include "vlib/path_table.h"

namespace {

constexpr float kDegree = 0.017453292f;                        // pi / 180 as the scripts' float
constexpr float kDefaultFov = 1.0471976f;                      // 60 degrees
constexpr double kPrewarmStep = 0.1;                           // seconds
// With kPrewarmStep at 0.1 these run kinds 0 and 2 ahead by 15 seconds, kind 1 by 5 and kinds 3
// and 4 by one. The kind is the index, so the array needs an entry for each kind that HasParticles
// accepts.
constexpr std::array kPrewarmFrames = {150, 50, 150, 10, 10};  // kinds 0 to 4
constexpr float kNear = 1, kFar = 2000;
constexpr float kPi = 3.1415927f;

constexpr std::int32_t kSceneLayer = 5;
constexpr auto kSceneGroup = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kModeFreeSlot = 1;

// The scene's own vertex batch: 256 quads of format 0x1C4.
constexpr std::uint32_t kBatchVertices = 1024;
constexpr std::uint32_t kBatchQuads = kBatchVertices / 4;

SSceneSettings g_settings;
SSceneCamera g_camera;
// Does not own the manager. The effect list or SceneRelease deletes it, and its destructor clears
// this pointer, so that it never outlives the object.
CSceneMgr* g_manager = nullptr;

std::array<SBatchVertex, kBatchVertices> g_sceneVertices;
// The 0xFFFF in the first entry marks the array as not filled yet. No real index can equal it,
// since the largest is 1023, and filling writes 0 there.
std::array<std::uint16_t, kBatchQuads * 6> g_sceneIndices{0xFFFF};

// Guards both the index into kPrewarmFrames and the default box in SceneSetInfo; the range has to
// agree with the cases of SpawnCount and Spawn.
bool HasParticles(std::int32_t kind) {
    return kind >= 0 && kind <= 4;
}

gpu::Quaternion Rotation(const float (&angles)[3]) {
    return gpu::QuaternionRotationYawPitchRoll(angles[0], angles[1], angles[2]);
}

// SceneSetInfo only stores the picture's name; it takes effect here, at the next SceneExec,
// whereas kind, rate and box are read as the manager updates. The old picture is dropped first, so
// an empty name leaves none rather than the previous one.
void LoadPicture(CSceneMgr& manager) {
    manager.picture.Reset();
    if (g_settings.picture.empty()) return;
    GetEffectTexture(manager.picture, g_settings.picture.c_str());
}

// Runs its loop once and returns at once on later calls. Each quad is two triangles sharing the
// edge between its vertices 1 and 2: quad 1 starts at vertex 4 and gives 4, 5, 6 and 6, 5, 7.
void FillSceneIndices() {
    if (g_sceneIndices[0] != 0xFFFF) return;
    for (std::uint32_t q = 0; q < kBatchQuads; ++q) {
        const auto base = static_cast<std::uint16_t>(4 * q);
        const std::uint16_t quad[6] = {base,
                                       static_cast<std::uint16_t>(base + 1),
                                       static_cast<std::uint16_t>(base + 2),
                                       static_cast<std::uint16_t>(base + 2),
                                       static_cast<std::uint16_t>(base + 1),
                                       static_cast<std::uint16_t>(base + 3)};
        std::copy(std::begin(quad), std::end(quad), g_sceneIndices.begin() + 6 * q);
    }
}

// A fresh draw in [0, 1) and a raw engine step, in the order they are taken.
float U() {
    return vessik::core::random_uniform_float(vessik::core::kUnitFloatRange);
}
std::uint32_t Raw() {
    return vessik::core::random_u32();
}

// The application's camera fields that the scene's camera replaces.
struct app_camera_t {
    gpu::Vector3 eye, at, up;
    gpu::Matrix view, projection;
    float fov = 0, aspect = 0, near_z = 0, far_z = 0;
};

// The braces fill app_camera_t by position, so this list must keep the order of its fields. A
// field added there has to be added here and in PutAppCamera as well, or the scene's value would
// stay in the application after the scope ends.
app_camera_t AppCamera(const D3DApplication& a) {
    return {a.eye, a.at, a.up, a.view, a.projection, a.fov, a.aspect, a.near_z, a.far_z};
}

void PutAppCamera(D3DApplication& a, const app_camera_t& c) {
    a.eye = c.eye;
    a.at = c.at;
    a.up = c.up;
    a.view = c.view;
    a.projection = c.projection;
    a.fov = c.fov;
    a.aspect = c.aspect;
    a.near_z = c.near_z;
    a.far_z = c.far_z;
}

// Puts the scene's camera (at the origin, turned by the scene camera) and
// perspective on the device and the application, and the device's world,
// view and projection and the application's camera back when it ends; the
// effect camera record is refreshed at both ends.
class scene_camera_scope_t {
public:
    explicit scene_camera_scope_t(const CSceneMgr& manager) {
        const gpu::Matrix turn = gpu::MatrixRotationQuaternion(manager.CameraRotation());
        // Rows 2 and 1 of the rotation are the turned forward and up axes. The target is set
        // before the test for an application because Update hands it to Spawn in either case.
        target_ = {turn.m[2][0], turn.m[2][1], turn.m[2][2]};
        if (d3d_app == nullptr) return;
        // Has to come before D3D_SetView and D3D_SetPerspective, which replace these fields.
        saved_ = AppCamera(*d3d_app);
        if (gpu::Device* device = d3d_app->device) {
            device->GetTransform(gpu::kTsWorld, &world_);
            device->GetTransform(gpu::kTsView, &view_);
            device->GetTransform(gpu::kTsProjection, &projection_);
            // Records that the three matrices were read, so that the destructor does not put unset
            // ones on a device that appeared later.
            device_ = true;
        }
        D3D_SetView({0, 0, 0}, target_, {turn.m[1][0], turn.m[1][1], turn.m[1][2]});
        const gpu::PresentParameters& pp = d3d_app->present_parameters;
        // A back buffer of height 0 would divide by zero, so it counts as square; 800 by 600 gives
        // 1.333.
        const float aspect = pp.back_buffer_height == 0
                                 ? 1.0f
                                 : static_cast<float>(pp.back_buffer_width) /
                                       static_cast<float>(pp.back_buffer_height);
        D3D_SetPerspective(g_camera.fov == 0 ? kDefaultFov : g_camera.fov, aspect, kNear, kFar);
        UpdateEffectCamera();
    }
    ~scene_camera_scope_t() {
        if (d3d_app == nullptr) return;
        PutAppCamera(*d3d_app, saved_);
        if (device_ && d3d_app->device != nullptr) {
            d3d_app->device->SetTransform(gpu::kTsWorld, &world_);
            d3d_app->device->SetTransform(gpu::kTsView, &view_);
            d3d_app->device->SetTransform(gpu::kTsProjection, &projection_);
        }
        // Comes after the application's camera and the device's matrices are back, so that the
        // record is refreshed from them and not from the scene's camera.
        UpdateEffectCamera();
    }
    scene_camera_scope_t(const scene_camera_scope_t&) = delete;
    scene_camera_scope_t& operator=(const scene_camera_scope_t&) = delete;

    // The point the scene camera looks at: one unit along its view.
    const gpu::Vector3& target() const { return target_; }

private:
    gpu::Vector3 target_;
    app_camera_t saved_;
    gpu::Matrix world_, view_, projection_;
    bool device_ = false;
};

// Expects whole quads from the start of g_sceneVertices. Four vertices make two triangles, hence
// count / 2: a full batch of 1024 vertices is 512 triangles and uses all 1536 indices.
void DrawSceneBatch(gpu::Device& device, std::uint32_t count) {
    if (count == 0) return;
    device.DrawIndexedPrimitiveUP(gpu::PrimitiveType::kTriangleList, 0, count, count / 2,
                                  g_sceneIndices.data(), gpu::kFmtIndex16, g_sceneVertices.data(),
                                  sizeof(SBatchVertex));
}

}  // namespace

SSceneSettings& SceneSettings() {
    return g_settings;
}

SSceneCamera& SceneCamera() {
    return g_camera;
}

CSceneMgr::CSceneMgr()
    : CEffect(kSceneLayer, kSceneGroup, kSceneGroup, /*startTime=*/0, kModeFreeSlot) {}

CSceneMgr::~CSceneMgr() {
    // Covers deletion by the effect list as well as by SceneRelease; the next SceneExec then finds
    // null and makes a new manager.
    if (g_manager == this) g_manager = nullptr;
}

// Counts the multiples of the interval passed during the frame instead of keeping a remainder, so
// uneven frames lose no particle. With an interval of 0.05, a frame of 0.03 ending at 0.12 gives 2
// - 1 = 1, and the next of 0.02 ending at 0.14 gives 2 - 2 = 0. During a prewarm from time 0 each
// step of 0.1 gives 0 - (-2) = 2.
std::int64_t CSceneMgr::SpawnCount(double time, double dt) {
    double interval;
    switch (g_settings.kind) {
        case 0:
        case 2:
            interval = 0.05;
            break;
        case 1:
            interval = 0.1;
            break;
        case 3:
        case 4:
            interval = 0.005;
            break;
        default:
            return 0;  // no particles of an unknown kind
    }
    interval /= g_settings.rate;
    // A rate of 0 makes the interval infinite, and an infinite rate makes it 0; both spawn
    // nothing. A negative rate passes, but its count is 0 or less, which the loop in Update takes
    // as none.
    if (interval == 0 || !std::isfinite(interval)) return 0;
    return static_cast<std::int64_t>(std::trunc(time / interval)) -
           static_cast<std::int64_t>(std::trunc((time - dt) / interval));
}

bool CSceneMgr::Update(double dt) {
    if (!active || dt == 0) return true;
    // Stops at turn_time, so the share used by CameraRotation does not pass 1 and the camera rests
    // on its target.
    g_camera.elapsed = std::min(g_camera.elapsed + dt, g_camera.turn_time);
    {
        // Opened after the turn has advanced, so that spawning and the particles' own updates see
        // this frame's camera.
        const scene_camera_scope_t camera(*this);
        // Spawning comes before the ageing loop, so new particles are aged by the full dt in the
        // frame that makes them.
        for (std::int64_t k = SpawnCount(time, dt); k > 0; --k) Spawn(camera.target());
        for (const std::unique_ptr<CBillboard>& particle : particles) {
            if (!particle || (particle->flags & CBillboard::kRegistered) == 0) continue;
            particle->time += dt;
            // Clearing the bit frees the entry without erasing it from the vector: Draw passes
            // over it and FreeParticle may replace it.
            if (!particle->Update(dt)) particle->flags &= ~CBillboard::kRegistered;
        }
    }
    return true;
}

// Takes the first free entry, destroying the expired particle in it, and grows the vector only
// when none is free, so its size follows the largest number alive at once. The search is linear in
// that number.
CBillboard& CSceneMgr::FreeParticle(double life, const SBillboardParam& param) {
    auto free = std::find_if(particles.begin(), particles.end(), [](const auto& p) {
        return !p || (p->flags & CBillboard::kRegistered) == 0;
    });
    auto made = std::make_unique<CBillboard>(life, param, kSceneLayer);
    // Stays valid after the pointer is moved or the vector grows, because the particle itself
    // stays where it is on the heap.
    CBillboard& particle = *made;
    if (free != particles.end())
        *free = std::move(made);
    else
        particles.push_back(std::move(made));
    particle.flags |= CBillboard::kRegistered;
    return particle;
}

// Makes one particle of the current kind. Position, size and colour go into param before
// FreeParticle, which builds the particle from it; the movement is set on the result. The box
// keeps to the world's axes and is centred on the camera's target, so it shifts slightly as the
// camera turns but does not rotate. SpawnCount gives 0 for kinds outside 0 to 4, so the default
// case gets only 3 and 4.
void CSceneMgr::Spawn(const gpu::Vector3& target) {
    const SSceneSettings& s = g_settings;
    const float speed = s.first, size = s.second;
    const float height = std::fabs(s.top - s.bottom);
    SBillboardParam param;
    param.uvRect = {0, 0, 1, 1};
    // Maps a draw from [0, 1) to [-half_x, half_x): 0.75 with a half-width of 50 gives 25. Each
    // call takes a new random number, so moving a call changes which value gets which draw.
    const auto x = [&] { return (2 * U() - 1) * s.half_x; };
    const auto z = [&] { return (2 * U() - 1) * s.half_z; };
    switch (s.kind) {
        case 0: {  // white motes falling and swinging
            const float px = x(), pz = z();
            param.position = {target.x + px, target.y + s.top, target.z + pz};
            const float v = (0.8f + 0.2f * U()) * speed;
            // With a speed of 1 and the default box, height is 100 and v lies between 0.8 and 1,
            // so a mote lives 25 to 31.25 seconds. The other falling or rising kinds differ in the
            // last factor.
            const double life = height / v * 0.25;
            const float hs = (0.1f + 0.1f * U()) * size;
            param.halfSize = {hs, hs};
            // The shift binds tighter than the or: the random part, 102 to 203, becomes the alpha
            // byte above the fixed colour.
            param.colour = (102 + Raw() % 102) << 24 | 0xFFFFFFu;
            const float w = (kPi / 6 + (kPi / 3) * U()) * v / speed;
            // Smaller motes swing wider: with a size of 1, a half-size of 0.1 gives a radius of
            // 1.25 and one of 0.2 gives 0.625.
            const float radius = size * size / (8 * hs);
            const float bearing = 2 * kPi * U();
            CBillboard& p = FreeParticle(life, param);
            p.positionChannel = {
                AnimFallSwing,
                EaseLinear,
                {param.position[0], target.y + s.bottom - (hs + 1), param.position[2], 0},
                {w, radius, bearing, 0}};
            break;
        }
        case 1: {  // fireflies wandering inside the area
            const float px = x(), pz = z(), h = U();
            param.position = {target.x + px, target.y + s.bottom + h * (s.top - s.bottom),
                              target.z + pz};
            const float sp = (0.8f + 0.2f * U()) * speed;
            const double life = (2 + 2 * RandomUnit()) / sp;
            const float hs = (0.3f + 0.3f * U()) * size;
            param.halfSize = {hs, hs};
            param.colour = (160 + Raw() % 95) << 24 | 0xFFFFFFu;
            float velocity[3], acceleration[3];
            // The first angle is drawn in a statement of its own because C++ leaves the order of
            // evaluating arguments open; two draws inside one call could swap. The acceleration
            // below does the same.
            const float va = 2 * kPi * U();
            DirectionFromAngles(va, 2 * kPi * U(), velocity);
            const float vk = speed * (0.7f + 0.6f * U());
            const float aa = 2 * kPi * U();
            DirectionFromAngles(aa, 2 * kPi * U(), acceleration);
            const float ak = speed * (1 + 0.6f * U());
            CBillboard& p = FreeParticle(life, param);
            p.positionChannel = {
                TweenVec3Ballistic,
                EaseLinear,
                {velocity[0] * vk, velocity[1] * vk, velocity[2] * vk, 0},
                {acceleration[0] * ak, acceleration[1] * ak, acceleration[2] * ak, 0}};
            p.alphaChannel = {TweenAlphaEnvelope, EaseLinear, {0.3f}, {0.7f}};
            break;
        }
        case 2: {  // orange sparks rising and swinging
            const float px = x(), pz = z();
            // Here the top is where the spark ends; its start, below the box, is set once k is
            // known.
            const std::array<float, 3> top{target.x + px, target.y + s.top, target.z + pz};
            const float v = (0.8f + 0.2f * U()) * speed;
            const double life = height / v * 0.1;
            const float hs = (0.2f + 0.2f * U()) * size;
            param.colour = (128 + Raw() % 127) << 24 | 0xC86428u;
            const float w = (kPi / 6 + (kPi / 3) * U()) * v / speed;
            const float radius = size * size / (6 * hs);
            const float bearing = 2 * kPi * U();
            const float k = (1.3f + 0.4f * U()) * hs;
            param.halfSize = {hs, k};
            // Starts k + 1 below the bottom, so the whole height of the spark lies under the box
            // at first: with a bottom of -50 and k of 0.5 that is -51.5 plus the target's height.
            param.position = {top[0], target.y + s.bottom - (k + 1), top[2]};
            CBillboard& p = FreeParticle(life, param);
            p.positionChannel = {
                AnimFallSwing, EaseLinear, {top[0], top[1], top[2], 0}, {w, radius, bearing, 0}};
            break;
        }
        default: {  // 3 and 4: thin streaks falling straight, blue or green
            // Both colours are drawn whichever is used, so kinds 3 and 4 take the same number of
            // random values.
            const std::uint32_t blue = (102 + Raw() % 102) << 24 | 0x6464C8u;
            const std::uint32_t green = (102 + Raw() % 102) << 24 | 0x64C832u;
            param.colour = s.kind == 3 ? blue : green;
            const float px = x(), pz = z();
            param.position = {target.x + px, target.y + s.top, target.z + pz};
            const float v = (0.8f + 0.2f * U()) * speed;
            const double life = height / v * 0.01;
            const float hw = (0.025f + 0.025f * U()) * size;
            // Makes the streak 40 to 80 times as long as it is wide.
            const float k = (40 + 40 * U()) * hw;
            param.halfSize = {hw, k};
            CBillboard& p = FreeParticle(life, param);
            p.positionChannel = {
                TweenVec3To,
                EaseLinear,
                {param.position[0], target.y + s.bottom - (k + 1), param.position[2], 0}};
            break;
        }
    }
}

bool CSceneMgr::Draw() {
    if (!visible || d3d_app == nullptr || d3d_app->device == nullptr) return true;
    gpu::Device& device = *d3d_app->device;
    // Lives to the end of the method, so every particle is written and drawn under the scene's
    // camera, and the previous camera returns afterwards.
    const scene_camera_scope_t camera(*this);
    FillSceneIndices();
    device.SetFVF(CBillboard::kFvf);
    gpu::BaseTexture* bound = picture ? picture->texture.Get() : nullptr;
    // A failure is logged and the drawing goes on. Without a picture, stage 0 is set to no
    // texture.
    if (const gpu::Hresult hr = device.SetTexture(0, bound); gpu::Failed(hr))
        LogDeviceResult("D3D_SetTexture", hr);
    std::uint32_t count = 0;
    // Particles wholly outside the scissor area stay out of the batch.
    const ScissorReach reach;
    for (const std::unique_ptr<CBillboard>& particle : particles) {
        if (!particle || (particle->flags & CBillboard::kRegistered) == 0) continue;
        SBatchVertex* at = &g_sceneVertices[count];
        // The vertices are written straight into the batch and kept by advancing count; those of a
        // hidden particle are overwritten by the next one.
        const std::uint32_t written = particle->WriteVertices(reinterpret_cast<std::uint8_t*>(at));
        if (reach.MayShow(CBillboard::kFvf, at, written, CBillboard::kStride)) count += written;
        // Tested after each particle, so a full batch goes out before the next write could run
        // past the array.
        if (count >= kBatchVertices) {
            DrawSceneBatch(device, count);
            count = 0;
        }
    }
    DrawSceneBatch(device, count);
    return true;
}

gpu::Quaternion CSceneMgr::CameraRotation() const {
    // A turn time of 0 means the target at once and would otherwise divide by zero. A turn of 2
    // seconds with 0.5 elapsed gives 0.25.
    const double t = g_camera.turn_time == 0 ? 1.0 : g_camera.elapsed / g_camera.turn_time;
    return gpu::QuaternionSlerp(Rotation(g_camera.start), Rotation(g_camera.target),
                                static_cast<float>(t));
}

gpu::Matrix CSceneMgr::View() const {
    const gpu::Matrix turn = gpu::MatrixRotationQuaternion(CameraRotation());
    const gpu::Vector3 ahead{turn.m[2][0], turn.m[2][1], turn.m[2][2]};
    const gpu::Vector3 up{turn.m[1][0], turn.m[1][1], turn.m[1][2]};
    return gpu::MatrixLookAtLH({0, 0, 0}, ahead, up);
}

// Uses the same field of view and planes as scene_camera_scope_t; a change to one belongs in the
// other too.
gpu::Matrix CSceneMgr::Projection(float aspect) const {
    const float fov = g_camera.fov == 0 ? kDefaultFov : g_camera.fov;
    return gpu::MatrixPerspectiveFovLH(fov, aspect, kNear, kFar);
}

CSceneMgr* SceneManager() {
    return g_manager;
}

void SceneExec(bool prewarm) {
    // Owned by the effect list; the destructor clears g_manager.
    if (g_manager == nullptr) g_manager = new CSceneMgr;
    LoadPicture(*g_manager);
    // Must come before the prewarm, because Update returns at once while inactive. The prewarm
    // also advances the camera's turn, by up to 15 seconds for kinds 0 and 2.
    g_manager->active = g_manager->visible = true;
    if (!prewarm || !HasParticles(g_settings.kind)) return;
    for (int i = 0; i < kPrewarmFrames[static_cast<std::size_t>(g_settings.kind)]; ++i)
        g_manager->Update(kPrewarmStep);
}

void SceneRelease() {
    // Leaves g_manager null through the destructor, so a second call deletes null and does
    // nothing.
    delete g_manager;
}

// Other kinds keep the box they find. For kinds 0 to 4 the box is overwritten, so SceneSetArea has
// to follow this call to have an effect.
void SceneSetInfo(std::int32_t kind, float first, float second, double rate, const char* picture) {
    g_settings.kind = kind;
    g_settings.first = first;
    g_settings.second = second;
    g_settings.rate = rate;
    if (HasParticles(kind)) {
        const float height = kind == 1 ? 20.0f : 50.0f;
        g_settings.half_x = g_settings.half_z = 50;
        g_settings.top = height;
        g_settings.bottom = -height;
    }
    // Only the first character is compared, so any name starting with an asterisk selects the
    // default.
    if (picture == nullptr || picture[0] == '\0' || picture[0] == '*')
        g_settings.picture = kind == 1 ? "firefly" : "ball_02";
    else
        g_settings.picture = picture;
}

void SceneSetArea(float half_size, float top, float bottom) {
    g_settings.half_x = g_settings.half_z = half_size;
    g_settings.top = top;
    g_settings.bottom = bottom;
}

void SceneSetCamera(double time, float yaw, float pitch, float roll) {
    const float angles[3] = {yaw * kDegree, pitch * kDegree, roll * kDegree};
    // With a time of 0 both ends of the turn become the new angles. Otherwise the turn starts from
    // the last target even if the camera had not reached it yet: after a target yaw of 90, a turn
    // of 2 seconds to 180 stands at 135 after one second.
    if (time == 0)
        std::copy(std::begin(angles), std::end(angles), g_camera.start);
    else
        std::copy(std::begin(g_camera.target), std::end(g_camera.target), g_camera.start);
    std::copy(std::begin(angles), std::end(angles), g_camera.target);
    g_camera.turn_time = time;
    g_camera.elapsed = 0;
}

void SceneSetFov(float degrees) {
    g_camera.fov = degrees * kDegree;
}

void reset_scene_manager_for_testing() {
    delete g_manager;
    // Back to kind 5, so a later SceneExec has no particles until a kind is set.
    g_settings = {};
    g_camera = {};
}
