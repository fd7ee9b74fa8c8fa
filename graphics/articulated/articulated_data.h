// The in-memory form of articulated-figure data: a project naming animation
// packs and cell maps, packs holding a part hierarchy and key-framed
// animations, and cell maps cutting cells out of one picture. The readers
// fill the fields; preparing a project fills the indexes and references.
// Texts are code page 932 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/any.h"

class D3DTexture;

// Attribute tags, as the files name them.
enum ss_attribute_tag : std::int32_t {
    kSsCell = 0,
    kSsPosX,
    kSsPosY,
    kSsPosZ,
    kSsRotX,
    kSsRotY,
    kSsRotZ,
    kSsSclX,
    kSsSclY,
    kSsAlph,
    kSsPrio,
    kSsFlpH,
    kSsFlpV,
    kSsHide,
    kSsVcol,
    kSsVert,
    kSsPvtX,
    kSsPvtY,
    kSsAncX,
    kSsAncY,
    kSsSizX,
    kSsSizY,
    kSsIflH,
    kSsIflV,
    kSsUvtX,
    kSsUvtY,
    kSsUvrZ,
    kSsUvsX,
    kSsUvsY,
    kSsBndr,
    kSsUser,
    kSsTagCount,
};

// The tag of an attribute text; -1 for anything else.
std::int32_t SsAttributeTagOf(const char* text);

// Interpolation kinds of a key.
enum ss_interpolation : std::int32_t {
    kSsIpInvalid = -1,
    kSsIpNone = 0,
    kSsIpLinear = 1,
    kSsIpHermite = 2,
    kSsIpBezier = 3,
    kSsIpAcceleration = 4,
    kSsIpDeceleration = 5,
};

struct SsVector2 {
    float x = 0.0f, y = 0.0f;
};

struct SsAnimationSettings {
    virtual ~SsAnimationSettings() = default;
    std::int32_t fps = 0;
    std::int32_t frameCount = 0;
    std::int32_t sortMode = 0;  // 0 "prio", 1 "z", -1 other
    SsVector2 canvasSize;
    SsVector2 pivot;
};

struct SsPart {
    virtual ~SsPart() = default;
    std::string name;
    std::int32_t arrayIndex = 0;
    std::int32_t parentIndex = 0;  // -1 for the root
    std::int32_t type = 0;         // 0 null, 1 normal, 2 text, 3 instance, -1 other
    std::int32_t boundsType = 0;
    std::int32_t inheritType = 0;     // 0 parent, 1 self, -1 other
    std::int32_t alphaBlendType = 0;  // 0 mix, 1 mul, 2 add, 3 sub, -1 other
    bool show = false;
    bool locked = false;
    std::array<float, kSsTagCount> inheritRates = DefaultInheritRates();

    static std::array<float, kSsTagCount> DefaultInheritRates();
};

// startTime, startValue, endTime, endValue come from the file; the key times
// are filled in a copy by evaluation.
struct SsCurve {
    float startTime = 0, startValue = 0, endTime = 0, endValue = 0;
    float startKeyTime = 0, endKeyTime = 0;
};

struct SsKeyframe {
    virtual ~SsKeyframe() = default;
    std::int32_t time = 0;
    std::int32_t ipType = kSsIpNone;
    SsCurve curve;
    any::CAny value;  // a float, a text, a table of values, or empty
};

struct SsAttribute {
    virtual ~SsAttribute() = default;
    std::int32_t tag = -1;
    std::vector<std::unique_ptr<SsKeyframe>> keys;
    // By time; of keys sharing a time, the first in the list.
    std::map<std::int32_t, SsKeyframe*> keyIndex;

    void RebuildKeyIndex();
};

struct SsPartAnime {
    virtual ~SsPartAnime() = default;
    std::string partName;
    std::vector<std::unique_ptr<SsAttribute>> attributes;
    std::map<std::int32_t, SsAttribute*> unused;  // never filled
    const SsPart* part = nullptr;
    const SsPartAnime* parent = nullptr;  // nearest animated ancestor
};

struct SsAnimation {
    virtual ~SsAnimation() = default;
    std::string name;
    bool ownSettings = false;  // never read from a file
    SsAnimationSettings settings;
    std::vector<std::unique_ptr<SsPartAnime>> partAnimes;
};

struct SsCell {
    virtual ~SsCell() = default;
    std::string name;
    SsVector2 pos;
    SsVector2 size;
    SsVector2 pivot;
    bool rotated = false;
};

// Shares a texture of the texture layer, releasing its reference at the end.
using SsTexturePtr = std::shared_ptr<D3DTexture>;

struct SsCellMap {
    virtual ~SsCellMap() = default;
    std::string name;
    std::string imagePath;
    SsVector2 pixelSize;
    bool overrideTexSettings = false;
    std::int32_t wrapMode = 0;    // 0 clamp, 1 repeat, 2 mirror, -1 other
    std::int32_t filterMode = 0;  // 0 nearest, 1 linear, -1 other
    std::vector<std::unique_ptr<SsCell>> cells;
    SsTexturePtr texture;
    SsVector2 uvScale;  // texture coordinates per pixel
    std::unordered_map<std::string, const SsCell*> cellIndex;
};

struct SsModel {
    std::vector<std::unique_ptr<SsPart>> partList;
};

struct SsAnimePack {
    virtual ~SsAnimePack() = default;
    SsAnimationSettings settings;
    std::string name;
    SsModel Model;
    std::vector<std::string> cellmapNames;
    std::vector<std::unique_ptr<SsAnimation>> animeList;
    std::vector<const SsCellMap*> cellMaps;  // one per cellmapNames entry, null where none
    std::unordered_map<std::string, const SsAnimation*> animationIndex;  // lower-cased names
};

struct SsProject {
    virtual ~SsProject() = default;
    std::string animeBaseDirectory;
    std::string cellMapBaseDirectory;
    std::string imageBaseDirectory;
    std::string exportBaseDirectory;
    bool queryExportBaseDirectory = false;
    std::int32_t wrapMode = 0;
    std::vector<std::string> cellmapNames;
    std::vector<std::string> animepackNames;
    std::vector<std::unique_ptr<SsAnimePack>> animePacks;
    std::vector<std::unique_ptr<SsCellMap>> cellMaps;
    std::unordered_map<std::string, const SsAnimePack*> animePackIndex;  // lower-cased names
    std::string folder;  // with its trailing separator; empty when none
};
