// Model extension files: a text definition file beside an X-file model
// ("<model>.txt") giving the rendering parameters of its textures and
// materials, read by CXFileExtend into one entry per "@texture" or
// "@material".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/text_loader.h"

class D3DTexture;

// "Not given" for the depth test, depth write and cull mode.
inline constexpr std::int32_t kExtendNotGiven = 0x7FFFFFFF;

// Entry flag bits.
inline constexpr std::uint32_t kExtendPlain = 0x1;
inline constexpr std::uint32_t kExtendPoket = 0x2;
inline constexpr std::uint32_t kExtendClip = 0x4;
inline constexpr std::uint32_t kExtendTrans = 0x8;
inline constexpr std::uint32_t kExtendWater = 0x10;
inline constexpr std::uint32_t kExtendReflect = 0x20;
inline constexpr std::uint32_t kExtendMulti = 0x40;
inline constexpr std::uint32_t kExtendBump = 0x80;
inline constexpr std::uint32_t kExtendNormalMap = 0x100;
inline constexpr std::uint32_t kExtendReflectTargetOn = 0x200;
inline constexpr std::uint32_t kExtendReflectTargetOff = 0x400;
inline constexpr std::uint32_t kExtendCubeMap = 0x800;
inline constexpr std::uint32_t kExtendCaster = 0x1000;
inline constexpr std::uint32_t kExtendReceiver = 0x2000;
inline constexpr std::uint32_t kExtendEffectOnly = 0x4000;
inline constexpr std::uint32_t kExtendNormalLight = 0x8000;
inline constexpr std::uint32_t kExtendFogDisable = 0x10000;
inline constexpr std::uint32_t kExtendTrace1 = 0x20000;
inline constexpr std::uint32_t kExtendTrace2 = 0x40000;
inline constexpr std::uint32_t kExtendTrace3 = 0x80000;
inline constexpr std::uint32_t kExtendLightDisable = 0x100000;
inline constexpr std::uint32_t kExtendMovingWater = 0x4000000;

// The parameters an entry shares with a material's runtime extension. It
// owns its texture references.
struct SCommonMaterialExtend {
    SCommonMaterialExtend() = default;
    SCommonMaterialExtend(const SCommonMaterialExtend& other);
    SCommonMaterialExtend& operator=(const SCommonMaterialExtend& other);
    ~SCommonMaterialExtend();

    std::int32_t depth_test = kExtendNotGiven;   // 1 true, 0 false, 2 usew
    std::int32_t depth_write = kExtendNotGiven;  // 1 true, 0 false, 2 only
    std::int32_t cull_mode = kExtendNotGiven;    // 1 none, 2 cw, 3 ccw, 12 cw_ccw, 13 ccw_cw
    float depth_bias = 0.0f;                     // 0 .. 16
    std::string bump_map;
    std::int32_t bump_value = 255;
    std::string normal_map;
    float normal_map_value = 0.0f;
    std::string second_texture;
    float second_u_scale = 1.0f;
    float second_v_scale = 1.0f;
    std::int32_t scroll_mode = 0;  // 0 .. 2
    float scroll[3] = {0, 0, 0};
    std::int32_t trans_value3 = 0;
    std::uint32_t runtime[8] = {};  // render state, not read from files
    float trans_value1 = 4.0f;
    float reserved1 = 1.0f;
    float trans_value2 = 0.4f;
    float reserved2 = 1.0f;
    std::vector<D3DTexture*> animation_frames;  // filled by the render
    float animation_value = 0.0f;
    float water_value1 = 0.06f;
    float water_value2 = 0.02f;
    std::string cube_map;
    D3DTexture* cube_map_texture = nullptr;  // filled by the render
};

struct SMaterialExtendEntry : SCommonMaterialExtend {
    std::int32_t kind = 0;  // 1 "@texture", 2 "@material", 0 the default entry
    std::string name;
    std::int32_t blend = 1;  // copy
    std::int32_t layer = 0;  // 0 .. 15
    std::uint32_t flags = kExtendPlain | kExtendCaster | kExtendReceiver;
};

class CXFileExtend : public CTextLoader {
public:
    CXFileExtend() : CTextLoader("CXFileExtend") {}
    bool Parse(const char* first) override;

    // The first entry of the kind whose name matches without regard to case.
    const SMaterialExtendEntry* FindEntry(std::int32_t kind, const char* name) const;

    std::vector<SMaterialExtendEntry> entries;

private:
    bool ReadEntry(SMaterialExtendEntry& entry);
};

// The model's extension file ("txt" for the model path's extension), read;
// null when there is none. A file with errors still gives the entries read
// before the first error.
std::unique_ptr<CXFileExtend> LoadXFileExtend(const char* model_path);
// The drive and folder of `base` with the file name and extension of
// `other` (at most 4095 characters).
std::string ReplaceFileName(const char* base, const char* other);
