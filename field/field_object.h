// The base of every field object (`ombrel::CObject`), the program-wide object
// list that holds them by shared pointers, the motion tracks that objects
// consult while they update, and the direction helpers shared by the object
// classes. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CProcess;
struct SFieldEnvironment;

namespace ombrel {

// Object kinds.
inline constexpr std::int32_t kKindSprite = 2;
inline constexpr std::int32_t kKindModel = 3;
inline constexpr std::int32_t kKindField = 5;
inline constexpr std::int32_t kKindCamera = 6;

// Bits of CObject::flags.
inline constexpr std::uint8_t kObjectActive = 1;        // updated
inline constexpr std::uint8_t kObjectVisible = 2;       // drawn
inline constexpr std::uint8_t kObjectRemove = 4;        // the scene drops it
inline constexpr std::uint8_t kObjectShadowShared = 8;  // holds the shadow texture

// What a creator applies to a new object.
struct SObjectDesc {
    std::int32_t first_id = 0;
    std::int32_t second_id = 0;
    std::int32_t kind = 0;
    char name[64] = {};
    char second_name[32] = {};
    std::int32_t direction_mode = 0;
    float scale_factor = 1.0f;
    float shadow_radius = 0.0f;
    float shadow_lift = 0.0f;
    float height_offset = 0.0f;
    float height = 0.0f;
};

class CObject {
public:
    CObject() = default;
    virtual ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    void ApplyDesc(const SObjectDesc& desc);

    virtual void Unload() {}
    // Logs "<class> Loading." and succeeds.
    virtual bool Load(const char* name);
    // (radius, height, 0) of the collision shape, both scaled.
    virtual const float* GetCollisionSize();
    virtual void SetPosition(float x, float y, float z);
    virtual void SetPosition(const float* v);
    virtual void SetOffset(float x, float y, float z);
    virtual void SetOffset(const float* v);
    virtual void SetScale(float x, float y, float z);
    virtual void SetScale(const float* v);
    // Three values (pitch, yaw, roll) straight to the vector rotation: this
    // form sets the rotation, never the pivot.
    virtual void SetPivot(float pitch, float yaw, float roll);
    virtual void SetPivot(const float* v);
    // Note the order: yaw first here, (pitch, yaw, roll) in the vector form.
    virtual void SetRotation(float yaw, float pitch, float roll);
    virtual void SetRotation(const float* v);
    virtual void SetColor(float r, float g, float b, float a);
    virtual void SetColor(const float* v);
    virtual const float* GetPosition() { return position; }
    virtual const float* GetOffset() { return offset; }
    virtual const float* GetScale() { return scale; }
    virtual const float* GetPivot() { return pivot; }
    virtual const float* GetRotation() { return rotation; }
    virtual const float* GetColor() { return color; }
    virtual void SetYaw(float yaw);
    // One of eight directions, 45° apart; any integer is taken modulo 8.
    virtual void SetDirection(int d);
    virtual float GetYaw();
    virtual int GetDirection();
    virtual void ClearAnimation() {}
    virtual void SetAnimation(const char* name, int loop, double start);
    virtual double GetAnimationLength(const char* name);
    virtual bool HasAnimation(const char* name);
    virtual void SetSpeed(double value) { speed = value; }
    virtual double GetSpeed() { return speed; }
    // Advances by frame time × speed: runs the object's motion track.
    virtual void Update(double frame_time);
    virtual void Draw(int sub_pass, int group);
    // The ground shadow with the shared shadow picture (object_shadow.h).
    virtual void DrawShadow();
    virtual void SaveState() {}
    virtual void RestoreState() {}

    // The class name written by Load's log line.
    virtual const char* ClassName() const { return "CObject"; }

    std::int32_t first_id = 0;
    std::int32_t second_id = 0;
    std::int32_t kind = 0;
    char name[64] = {};
    char second_name[32] = {};
    std::int32_t direction_mode = 0;
    float scale_factor = 1.0f;
    float shadow_radius = 0.0f;
    float shadow_lift = 0.0f;
    float height_offset = 0.0f;
    float height = 0.0f;
    std::int32_t id = 0;  // -1 field, -10 player, -20 camera in the effect test
    std::vector<std::int32_t> link_ids;
    std::uint8_t flags = kObjectActive | kObjectVisible;
    float position[3] = {0, 0, 0};
    float offset[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float pivot[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};  // pitch, yaw, roll (radians)
    float color[4] = {1, 1, 1, 1};
    double speed = 1.0;

protected:
    // Runs the motion track with the step when the object is active and the
    // step is above 0 (the first step of every class's Update).
    void StepOwnTrack(double step);

private:
    float collision_size_[3] = {0, 0, 0};
};

using ObjectPtr = std::shared_ptr<CObject>;

// The program-wide object list, in creation order.
std::vector<ObjectPtr>& ObjectList();
// The entry holding `object` (a new shared reference), or empty.
ObjectPtr FindObjectShared(const CObject* object);
// The first entry in list order with the id, or empty.
ObjectPtr FindObjectById(std::int32_t id);
// Grows the link ids to index + 1 (new ones 0) and stores the id.
void SetObjectLink(CObject* object, std::size_t index, std::int32_t id);

// Motion keys and tracks. Key types: 1 end, 2 speed, 3-5 flag bits 0-2,
// 6 link, 7 position, 8 offset, 9 scale, 10 pivot, 11 rotation, 12 color,
// 13 animation, 14 save state, 15 restore state.
struct SMotionKey {
    std::int32_t type = 0;
    double start = 0.0;     // seconds on the track clock
    double duration = 0.0;  // seconds
    float (*ease)(double) = nullptr;
    std::string ease_script;         // global script easing, used without `ease`
    float values[4] = {0, 0, 0, 0};  // 7-12; NaN leaves a component alone
    double number = 0.0;             // 2
    std::uint8_t byte = 0;           // 3-5, and the loop byte of 13
    std::int32_t link[2] = {0, 0};   // 6: index, id
    std::string animation;           // 13
};

struct SMotionTrack {
    std::weak_ptr<CObject> object;
    double clock = 0.0;
    float position[3] = {0, 0, 0};
    float offset[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float pivot[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float color[4] = {1, 1, 1, 1};
    std::vector<SMotionKey> keys;
};

// The program-wide track list, at most one per object. Nothing in the game
// appends to it; the operations below serve whoever does.
std::vector<SMotionTrack>& MotionTracks();
SMotionTrack* FindMotionTrack(const CObject* object);
bool EraseMotionTrack(const CObject* object);
// Advances the object's track by `step` and applies its keys; false when
// the object has no track (or an empty one, which is erased).
bool StepMotionTrack(CObject* object, double step);

// A global script function of one number to one number; p itself for an
// empty name, without a script host or when the call fails; 0 when the
// first result is not a number.
float CallEasingScript(const std::string& name, double p);

// Degrees of the yaw in eight sectors of 45°, direction 0 around 0°.
int YawToDirection(float yaw);
// The value wrapped into [0, period).
float WrapPeriodic(float value, float period);

// Whether the process's name is exactly `text`.
bool IsProcessNamed(const CProcess* process, const char* text);
// printf-style into one log line of at most 4095 characters.
void DebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The one field environment the field scene draws with.
SFieldEnvironment& FieldEnvironment();

}  // namespace ombrel
