// The field environment record, its file reader and its device writes.
#include "graphics/field/field_environment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/random_engine.h"
#include "core/shell.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/device.h"
#include "vlib/pack.h"

namespace {

// Reads a field's environment file into a record and applies that record to the device. Parse
// takes one directive at a time and hands it to Directive, which reads the values after it and
// stores them; a directive met where an optional value could stand is pushed back for Parse. The
// Blend functions move the camera and projection towards a target over time, and the Set functions
// write view, lights, ambient and fog from the record as it stands. File angles are in degrees,
// stored ones in radians.
constexpr float kPi2 = 6.2831855f;
constexpr float kDegree = 0.017453292f;
constexpr float kFloatMax = 3.4028235e38f;

// The order must match Row: a keyword's index here is its Row value and also picks its error text
// in kMessages.
constexpr const char* kKeywords[] = {
    "@title",         "@bg_image",    "@bg_color",     "@bg_form",       "flat",
    "pipe",           "sphere",       "landscape",     "@sky",           "@camera",
    "@camera_pos",    "@camera_axis", "@camera_angle", "@camera_zoom",   "@camera_speed",
    "@camera_offset", "@perspective", "@light",        "@light_diffuse", "@light_specular",
    "@light_ambient", "@light_dir",   "@ambient",      "@specular",      "@fog",
    "@shadow",        "@shadowmap",   "@glare"};

// kFlat to kLandscape must stay adjacent and in this order, because the background form is
// computed as the distance from kFlat.
enum Row : int {
    kTitle = 0,
    kBgImage,
    kBgColor,
    kBgForm,
    kFlat,
    kPipe,
    kSphere,
    kLandscape,
    kSky,
    kCamera,
    kCameraPos,
    kCameraAxis,
    kCameraAngle,
    kCameraZoom,
    kCameraSpeed,
    kCameraOffset,
    kPerspective,
    kLight,
    kLightDiffuse,
    kLightSpecular,
    kLightAmbient,
    kLightDir,
    kAmbient,
    kSpecular,
    kFog,
    kShadow,
    kShadowMap,
    kGlare,
};

int Keyword(const char* token) {
    return FindKeyword(kKeywords, token);
}

constexpr const char* kWrongEntry = "拡張データの記述が間違ってます。%s";
// Indexed by Row. The four form words have no text because Parse refuses them as directives, and
// @specular and @shadowmap have none because their cases never report an error. A new failing case
// needs a text here.
constexpr const char* kMessages[] = {
    "タイトルの指定が間違ってます。%s",
    "バックグラウンド画像の指定が間違ってます。%s",
    "バックグラウンド色の指定が間違ってます。%s",
    "バックグラウンド形状の指定が間違ってます。%s",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "空の指定が間違ってます。%s",
    "カメラの指定が間違ってます。%s",
    "カメラ位置範囲の指定が間違ってます。%s",
    "カメラ方角範囲の指定が間違ってます。%s",
    "カメラ仰角範囲の指定が間違ってます。%s",
    "カメラズーム範囲の指定が間違ってます。%s",
    "カメラ速度の指定が間違ってます。%s",
    "カメラオフセットの指定が間違ってます。%s",
    "パースの指定が間違ってます。%s",
    "ライトの指定が間違ってます。%s",
    "ライトのディフューズの指定が間違ってます。%s",
    "ライトのスペキュラの指定が間違ってます。%s",
    "ライトのアンビエントの指定が間違ってます。%s",
    "ライトの方向の指定が間違ってます。%s",
    "アンビエントの指定が間違ってます。%s",
    nullptr,
    "フォグの指定が間違ってます。%s",
    "影の指定が間違ってます。%s",
    nullptr,
    "グレアの指定が間違ってます。%s",
};

// Width over height of the game area at the time of the call, so 1280 by 720 gives about 1.78. The
// height is taken as at least 1 to avoid dividing by zero when the area is empty.
float ScreenAspect() {
    const vessik::core::game_area_t area = vessik::core::shell().game_area();
    return static_cast<float>(area.right - area.left) /
           static_cast<float>(std::max(1, area.bottom - area.top));
}

// Unit vector from two angles in radians: yaw 0 and pitch 0 give (1, 0, 0), and a pitch of a
// quarter turn gives (0, 1, 0) whatever the yaw.
gpu::Vector3 LightDirection(float yaw, float pitch) {
    return gpu::Vec3Normalize(
        {std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)});
}

// Packs opaque ARGB. Only the low byte of each component counts, so 256 becomes 0 and -1 becomes
// 255; 255, 128, 0 gives 0xFFFF8000.
std::uint32_t Colour(std::int32_t r, std::int32_t g, std::int32_t b) {
    return 0xFF000000u + (static_cast<std::uint32_t>(r) & 0xFF) * 65536u +
           (static_cast<std::uint32_t>(g) & 0xFF) * 256u + (static_cast<std::uint32_t>(b) & 0xFF);
}

// The scale applies to the three colours and not to alpha, which is passed as it should be stored.
// The low byte is taken here as well.
gpu::ColorValue Components(const std::int32_t rgb[3], float scale, float alpha) {
    return {static_cast<float>(rgb[0] & 0xFF) / 255.0f * scale,
            static_cast<float>(rgb[1] & 0xFF) / 255.0f * scale,
            static_cast<float>(rgb[2] & 0xFF) / 255.0f * scale, alpha};
}

gpu::Device* device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

// Puts the record into its default state. The position is unbounded, the pitch runs from 20 to 40
// degrees and the distance from 80 to 240. The aspect comes from the game area at this moment, so
// it does not follow a later resize.
void SFieldEnvironment::Reset() {
    background_image.clear();
    background_values[0] = background_values[1] = 1.0f;
    background_colour = 0;
    background_form = 0;
    landscape_value = 0;
    sky.clear();
    sky_placement[0] = 1000.0f;
    sky_placement[1] = 100.0f;
    sky_placement[2] = 1000.0f;
    sky_placement[3] = 9.0f;
    sky_values[0] = sky_values[1] = 0;
    glare_integers[0] = glare_integers[1] = 0;
    glare_reals[0] = glare_reals[1] = glare_reals[2] = 0;
    camera_shake = 0;
    camera_minimum = {-kFloatMax, -kFloatMax, -kFloatMax, 0.0f, 0.34906584f, 80.0f};
    camera_maximum = {kFloatMax, kFloatMax, kFloatMax, kPi2, 0.69813168f, 240.0f};
    // A factor of 1 or less makes Blend jump straight to the target, so by default the camera does
    // not ease.
    camera_smoothing.fill(1.0f);
    camera_offset = {};
    projection_smoothing.fill(1.0f);
    camera = {0, 0, 0, 0.0f, 0.34906584f, 80.0f};
    projection = {0.19634955f, ScreenAspect(), 1.0f, 2000.0f};
    for (auto& enabled : light_enabled) enabled = 0;
    for (auto& light : lights) light = gpu::Light{};
    // Light 0 gets usable values but stays disabled until @light or @light_diffuse switches it on.
    lights[0].type = gpu::LightType::kDirectional;
    lights[0].diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
    lights[0].direction[0] = lights[0].direction[1] = lights[0].direction[2] = 1.0f;
    ambient = 0xFF000000u;
    specular = 0;
    fog = 0;
    fog_colour = 0;
    fog_start = fog_end = 0;
    fog_reference = 0;
    shadow_values[0] = shadow_values[1] = 0;
    shadow_values[2] = 0.1f;
    shadow_map_values[0] = shadow_map_values[1] = 0;
    light_intensity = 1.0f;
}

// Stops at the first error. Values stored by earlier directives stay in the record, so a false
// result does not mean it is unchanged.
bool CFieldExtend::Parse(const char* first) {
    for (const char* token = first; token; token = NextToken()) {
        const int row = Keyword(token);
        // The form words share the keyword table but are valid only as the value of @bg_form,
        // where Directive reads them itself.
        if (row < 0 || row == kFlat || row == kPipe || row == kSphere || row == kLandscape) {
            PrintError(kWrongEntry, token);
            return false;
        }
        if (!Directive(row)) return false;
    }
    return true;
}

bool CFieldExtend::Directive(int row) {
    SFieldEnvironment& e = *environment_;
    const char* message = kMessages[row];
    // Returns false in every case so that callers can return its result directly. At the end of
    // the file there is no token, and "null" is printed in its place.
    const auto fail = [&](const char* t) {
        PrintError(message, t ? t : "null");
        return false;
    };
    // Stores each value as soon as it is read, so a failure part way leaves the earlier ones
    // written. Most cases therefore read into rgb or v first and touch the record once the whole
    // list is good.
    const auto integers = [&](std::int32_t* out, int count) {
        for (int i = 0; i < count; ++i) {
            const char* t = NextToken();
            if (!t || !IsInteger(t)) return fail(t);
            out[i] = ToInteger(t);
        }
        return true;
    };
    const auto reals = [&](float* out, int count) {
        for (int i = 0; i < count; ++i) {
            const char* t = NextToken();
            if (!t || !IsNumber(t)) return fail(t);
            out[i] = ToReal(t);
        }
        return true;
    };
    const auto name = [&](std::string* out) {
        const char* t = NextToken();
        // A directive here means the name was left out; taking it as the name would swallow the
        // next entry.
        if (!t || IsDirective(t)) return fail(t);
        *out = t;
        return true;
    };
    // An optional value: none or a directive (pushed back) ends the list;
    // -1 when the token is of another kind.
    const auto optional = [&](bool integer_kind, const char** taken) {
        const char* t = NextToken();
        if (!t) return 0;
        if (IsDirective(t)) {
            // Makes the next NextToken return the directive again, so that Parse sees it.
            pushed_back_ = true;
            return 0;
        }
        if (!(integer_kind ? IsInteger(t) : IsNumber(t))) {
            fail(t);
            return -1;
        }
        *taken = t;
        return 1;
    };

    std::int32_t rgb[3] = {};
    float v[6] = {};
    switch (row) {
        case kTitle: {
            std::string text;
            // The title and its numbers are checked for form and then dropped; nothing of them
            // reaches the record. Six integers are required and up to six more may follow.
            std::int32_t values[6];
            if (!name(&text) || !integers(values, 6)) return false;
            for (int i = 0; i < 6; ++i) {
                const char* t = nullptr;
                const int got = optional(true, &t);
                if (got < 0) return false;
                if (got == 0) return true;
            }
            if (const char* t = NextToken(); t && IsDirective(t)) pushed_back_ = true;
            return true;
        }
        case kBgImage:
            if (!name(&e.background_image) || !reals(e.background_values, 2)) return false;
            // Colour 0 stands for not set, and an image then gets opaque white. Black from
            // @bg_color is 0xFF000000, not 0, so it survives an image directive that comes later.
            if (e.background_colour == 0) e.background_colour = 0xFFFFFFFFu;
            return true;
        case kBgColor:
            if (!integers(rgb, 3)) return false;
            e.background_colour = Colour(rgb[0], rgb[1], rgb[2]);
            return true;
        case kBgForm: {
            const char* t = NextToken();
            const int word = t ? Keyword(t) : -1;
            // The end of the file gives -1 and fails the same range test as a wrong word.
            if (word < kFlat || word > kLandscape) return fail(t);
            // flat is 0, pipe 1, sphere 2 and landscape 3.
            e.background_form = word - kFlat;
            if (word != kLandscape) return true;
            const char* value = nullptr;
            const int got = optional(false, &value);
            if (got > 0) e.landscape_value = ToReal(value);
            return got >= 0;
        }
        case kSky:
            return name(&e.sky) && reals(e.sky_values, 2);
        case kCamera:
            if (!reals(v, 6)) return false;
            // Position, then yaw and pitch in degrees, then the distance, which is stored
            // unchanged.
            e.camera = {v[0], v[1], v[2], v[3] * kDegree, v[4] * kDegree, v[5]};
            return true;
        case kCameraPos:
            if (!reals(v, 6)) return false;
            // Three minimums come first, then three maximums, unlike the minimum and maximum pairs
            // of the directives for one value.
            std::copy(v, v + 3, e.camera_minimum.begin());
            std::copy(v + 3, v + 6, e.camera_maximum.begin());
            return true;
        case kCameraAxis: {
            if (!reals(v, 2)) return false;
            // The range may cross the zero direction: "350 10" is stored as 350 to 370 degrees, so
            // that the minimum never exceeds the maximum.
            const float low = v[0] * kDegree;
            float high = v[1] * kDegree;
            // Infinity or NaN would pass through the turn arithmetic below and end up in the yaw
            // range.
            if (!std::isfinite(low) || !std::isfinite(high)) return fail(current_);
            // Whole turns at once: a huge minimum would take forever a turn at
            // a time. Past the reals' precision the maximum meets the minimum.
            if (low > high) high += std::ceil((low - high) / kPi2) * kPi2;
            // Rounding in the step above can leave the maximum just short, and one more turn makes
            // up for it.
            if (low > high) high += kPi2;
            if (low > high) high = low;
            e.camera_minimum[3] = low;
            e.camera_maximum[3] = high;
            return true;
        }
        case kCameraAngle:
            if (!reals(v, 2)) return false;
            // Pitch limits are stored as given, without the whole-turn adjustment that yaw gets.
            e.camera_minimum[4] = v[0] * kDegree;
            e.camera_maximum[4] = v[1] * kDegree;
            return true;
        case kCameraZoom:
            if (!reals(v, 2)) return false;
            e.camera_minimum[5] = v[0];
            e.camera_maximum[5] = v[1];
            return true;
        case kCameraSpeed:
            if (!reals(v, 6)) return false;
            std::copy(v, v + 6, e.camera_smoothing.begin());
            return true;
        case kCameraOffset:
            if (!reals(v, 3)) return false;
            e.camera_offset = {v[0], v[1], v[2]};
            return true;
        case kPerspective: {
            if (!reals(v, 3)) return false;
            // The aspect is the last value in the file but the second in the record. When it is
            // left out, the current screen aspect replaces whatever the record held.
            float aspect = ScreenAspect();
            const char* t = nullptr;
            const int got = optional(false, &t);
            if (got < 0) return false;
            if (got > 0) aspect = ToReal(t);
            e.projection = {v[0] * kDegree, aspect, v[1], v[2]};
            return true;
        }
        case kLight: {
            if (!integers(rgb, 3) || !reals(v, 2)) return false;
            gpu::Light& light = e.lights[0];
            // One colour fills the whole light: diffuse and specular in full, ambient at a tenth,
            // so a component of 255 becomes 1.0 and 0.1. Later @light_ directives can then replace
            // single parts; an @light after them overwrites them again.
            light.diffuse = light.specular = Components(rgb, 1.0f, 1.0f);
            light.ambient = Components(rgb, 0.1f, 0.1f);
            const gpu::Vector3 d = LightDirection(v[0] * kDegree, v[1] * kDegree);
            light.direction[0] = d.x;
            light.direction[1] = d.y;
            light.direction[2] = d.z;
            e.light_enabled[0] = 1;
            return true;
        }
        case kLightDiffuse:
            if (!integers(rgb, 3)) return false;
            e.lights[0].diffuse = Components(rgb, 1.0f, 1.0f);
            e.light_enabled[0] = 1;
            return true;
        case kLightSpecular:
            if (!integers(rgb, 3)) return false;
            // Does not switch the light on; neither do @light_ambient and @light_dir.
            e.lights[0].specular = Components(rgb, 1.0f, 1.0f);
            return true;
        case kLightAmbient:
            if (!integers(rgb, 3)) return false;
            e.lights[0].ambient = Components(rgb, 1.0f, 1.0f);
            return true;
        case kLightDir: {
            if (!reals(v, 2)) return false;
            const gpu::Vector3 d = LightDirection(v[0] * kDegree, v[1] * kDegree);
            e.lights[0].direction[0] = d.x;
            e.lights[0].direction[1] = d.y;
            e.lights[0].direction[2] = d.z;
            return true;
        }
        case kAmbient:
            if (!integers(rgb, 3)) return false;
            e.ambient = Colour(rgb[0], rgb[1], rgb[2]);
            return true;
        case kSpecular:
            e.specular = 1;
            return true;
        case kFog:
            if (!reals(v, 2) || !integers(rgb, 3)) return false;
            // Stored only after all five values were read, so a faulty line leaves the earlier fog
            // settings whole.
            e.fog_start = v[0];
            e.fog_end = v[1];
            e.fog_colour = Colour(rgb[0], rgb[1], rgb[2]);
            e.fog = 1;
            return true;
        case kShadow: {
            if (!reals(e.shadow_values, 2)) return false;
            const char* t = nullptr;
            const int got = optional(false, &t);
            // Without a third value the record keeps its own, which is 0.1 after Reset.
            if (got > 0) e.shadow_values[2] = ToReal(t);
            return got >= 0;
        }
        case kShadowMap:
            // The defaults are written first, so a bare @shadowmap gives 0.7 and 0.01, and a
            // single number replaces just the first.
            e.shadow_map_values[0] = 0.7f;
            e.shadow_map_values[1] = 0.01f;
            for (float& value : e.shadow_map_values) {
                const char* t = NextToken();
                if (!t) break;
                if (!IsNumber(t)) {  // read next as a directive
                    // Any token that is not a number goes back to Parse, which reports a stray
                    // word as a wrong entry.
                    pushed_back_ = true;
                    break;
                }
                value = ToReal(t);
            }
            return true;
        case kGlare: {
            // Values can be left out from the end only: the first missing one stops both loops.
            // "@glare 0.5" keeps 0.0 and 0.06 for the other reals and 4 and 2 for the counts.
            float glare[3] = {0.3f, 0.0f, 0.06f};
            std::int32_t counts[2] = {4, 2};
            int got = 1;
            for (int i = 0; i < 3 && got > 0; ++i) {
                const char* t = nullptr;
                if ((got = optional(false, &t)) > 0) glare[i] = ToReal(t);
            }
            for (int i = 0; i < 2 && got > 0; ++i) {
                const char* t = nullptr;
                if ((got = optional(true, &t)) > 0) counts[i] = ToInteger(t);
            }
            // Stored in the order 3rd, 1st, 2nd.
            e.glare_reals[0] = glare[2];
            e.glare_reals[1] = glare[0];
            e.glare_reals[2] = glare[1];
            e.glare_integers[0] = counts[0];
            e.glare_integers[1] = counts[1];
            return got >= 0;
        }
        default:
            return fail(nullptr);
    }
}

// False covers null arguments, a missing file and a failed read alike. In the last case the record
// may already hold part of the file.
bool LoadFieldEnvironment(SFieldEnvironment* environment, const char* path) {
    if (environment == nullptr || path == nullptr) return false;
    // A field without an environment file is usual: asked first, so that the
    // file layer logs nothing for it.
    SFileInfoA info;
    bool from_pack = false;
    if (!FindFile(path, &info, &from_pack)) return false;
    CFieldExtend reader(environment);
    return reader.Load(path);
}

// Starts the eye at the camera distance along negative z, turns it by pitch and yaw and then moves
// it to the camera position, which is the point it orbits. With both angles 0 and distance 80, the
// eye is 80 below the position in z.
gpu::Vector3 GetFieldCameraEye(const FieldCameraPose& camera) {
    const gpu::Matrix turn =
        gpu::MatrixMultiply(gpu::MatrixRotationX(camera[4]), gpu::MatrixRotationY(camera[3]));
    const gpu::Vector3 eye = gpu::Vec3TransformCoord({0, 0, -camera[5]}, turn);
    return {eye.x + camera[0], eye.y + camera[1], eye.z + camera[2]};
}

void SetFieldCameraView(const SFieldEnvironment& e) {
    const gpu::Vector3 eye = GetFieldCameraEye(e.camera);
    // The offset and the shake move the point looked at but not the eye, so they turn the view
    // rather than slide it.
    gpu::Vector3 at{e.camera[0] + e.camera_offset.x, e.camera[1] + e.camera_offset.y,
                    e.camera[2] + e.camera_offset.z};
    if (e.camera_shake != 0) {
        // Each call draws three new values, one per axis, so the shake changes whenever the view
        // is set. Without shake, nothing is drawn from the random engine.
        const vessik::core::uniform_range_t<float> range{-e.camera_shake, e.camera_shake};
        at.x += vessik::core::random_uniform_float(range);
        at.y += vessik::core::random_uniform_float(range);
        at.z += vessik::core::random_uniform_float(range);
    }
    D3D_SetView(eye, at, {0, 1, 0});
}

namespace {

// Eases each value towards its target and returns whether one is still moving. The step is the
// remaining difference divided by factor / steps + 1: with factor 9 and one unit elapsed, a tenth
// of the way. With a positive unit the divisor stays above 1, so a value does not pass its target.
template <std::size_t N>
bool Blend(std::array<float, N>& values, const std::array<float, N>& factors, double elapsed,
           double unit, const std::array<float, N>& target) {
    // A unit of 0 means no easing; it also keeps the division below from being by zero.
    if (unit == 0) {
        values = target;
        return false;
    }
    const double steps = elapsed / unit;
    bool moving = false;
    for (std::size_t i = 0; i < N; ++i) {
        if (factors[i] <= 1.0f) {
            values[i] = target[i];
            continue;
        }
        // With no time elapsed, steps is 0 and the division by it must not happen. The value
        // stays, but the test below still tells whether it has arrived.
        if (elapsed > 0)
            values[i] += static_cast<float>((target[i] - values[i]) / (factors[i] / steps + 1.0));
        // A difference of 0.01 or less counts as arrived, though the value is not set to the
        // target. The same limit serves radians and distances.
        if (std::fabs(target[i] - values[i]) > 0.01f) moving = true;
    }
    return moving;
}

}  // namespace

// The target is used as given, without applying camera_minimum and camera_maximum. Yaw is blended
// as a plain number, so going from 350 to 10 degrees turns back through 340 degrees, not forward
// through 20.
bool BlendFieldCamera(SFieldEnvironment& e, double elapsed, double unit,
                      const FieldCameraPose& target) {
    return Blend(e.camera, e.camera_smoothing, elapsed, unit, target);
}

// Works like BlendFieldCamera, with separate factors for field of view, aspect and the two depth
// values.
bool BlendFieldPerspective(SFieldEnvironment& e, double elapsed, double unit,
                           const FieldProjection& target) {
    return Blend(e.projection, e.projection_smoothing, elapsed, unit, target);
}

// Sends the lights scaled by the light intensity. With none enabled, lighting is switched off as a
// whole and the single lights keep their device state.
void SetFieldLights(const SFieldEnvironment& e) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    const bool lighting = std::any_of(std::begin(e.light_enabled), std::end(e.light_enabled),
                                      [](std::int32_t on) { return on != 0; });
    d->SetRenderState(gpu::kRsLighting, lighting ? 1 : 0);
    if (!lighting) return;
    const auto scale = [&](gpu::ColorValue& c) {
        c = {c.r * e.light_intensity, c.g * e.light_intensity, c.b * e.light_intensity,
             c.a * e.light_intensity};
    };
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (e.light_enabled[i] != 0) {
            // Scaled in a copy, since the record is const and scaling it in place would compound
            // on repeated calls. Specular is sent unscaled.
            gpu::Light light = e.lights[i];
            if (e.light_intensity != 1.0f) {
                scale(light.diffuse);
                scale(light.ambient);
            }
            d->SetLight(i, &light);
        }
        // Sent for disabled lights too, so that one left on from an earlier setup goes out.
        d->LightEnable(i, e.light_enabled[i]);
    }
}

void SetFieldAmbient(const SFieldEnvironment& e) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    std::uint32_t colour = e.ambient;
    // An intensity of 1 sends the stored colour untouched. Otherwise the four bytes are scaled one
    // by one, alpha included.
    if (e.light_intensity != 1.0f) {
        colour = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float v =
                static_cast<float>((e.ambient >> shift) & 0xFF) / 255.0f * e.light_intensity;
            // The limits keep a bright byte from spilling into its neighbour: 200 at intensity 2
            // gives 255. Adding 0.5 rounds to the nearest value, so 128 at 0.5 gives 64.
            const std::uint32_t byte = v >= 1.0f   ? 255u
                                       : v <= 0.0f ? 0u
                                                   : static_cast<std::uint32_t>(v * 255.0f + 0.5f);
            colour |= byte << shift;
        }
    }
    d->SetRenderState(gpu::kRsAmbient, colour);
}

void SetFieldFog(const SFieldEnvironment& e) {
    gpu::Device* d = device();
    if (d == nullptr) return;
    d->SetRenderState(gpu::kRsFogEnable, e.fog != 0 ? 1 : 0);
    // With fog off, the remaining fog states are left as they are.
    if (e.fog == 0) return;
    // Vertex fog is tried first, and table fog is the fallback when the device refuses it. The
    // other mode is set to none so that just one of them computes the fog.
    if (gpu::Failed(d->SetRenderState(gpu::kRsFogVertexMode, gpu::kFogLinear))) {
        d->SetRenderState(gpu::kRsFogTableMode, gpu::kFogLinear);
        d->SetRenderState(gpu::kRsFogVertexMode, gpu::kFogNone);
    } else {
        d->SetRenderState(gpu::kRsFogTableMode, gpu::kFogNone);
    }
    d->SetRenderState(gpu::kRsFogColor, e.fog_colour);
    // Measures fog by the distance from the eye instead of by depth, so it does not change at the
    // screen edges as the camera turns.
    d->SetRenderState(gpu::kRsRangeFogEnable, 1);
    float start = e.fog_start, end = e.fog_end;
    if (e.fog_reference != 0) {
        // Moves the fog with the camera distance: with reference 80 and distance 120, a start of
        // 100 becomes 140. Zooming in shifts it nearer, but not below 0. A reference of 0 turns
        // this off.
        const float shift = e.camera[5] - e.fog_reference;
        start = std::max(0.0f, start + shift);
        end = std::max(0.0f, end + shift);
    }
    d->SetRenderState(gpu::kRsFogStart, Bits(start));
    d->SetRenderState(gpu::kRsFogEnd, Bits(end));
}
