// Result codes, constants and plain records of the device, shaped after
// Direct3D 9. The numeric values are Direct3D's, because settings, vertex
// layouts and effect files written for it carry them.
#pragma once

#include <cstdint>

namespace gpu {

using Hresult = std::int32_t;
using Color = std::uint32_t;  // A8R8G8B8
using Format = std::uint32_t;

// Reinterprets the unsigned code as signed, so a code with its top bit set turns negative, which
// is what Failed() tests: 0x8876086C becomes -2005530516. The function does not set that bit
// itself; a code below 0x80000000 would come out as a success value.
constexpr Hresult MakeFailure(std::uint32_t code) {
    return static_cast<Hresult>(code);
}
// Tests the sign alone, so kFalse (1) counts as success just like kOk. Comparing with kOk instead
// is stricter and would treat kFalse as a failure.
inline bool Succeeded(Hresult hr) {
    return hr >= 0;
}
inline bool Failed(Hresult hr) {
    return hr < 0;
}

inline constexpr Hresult kOk = 0;
inline constexpr Hresult kFalse = 1;
inline constexpr Hresult kErrNotImpl = MakeFailure(0x80004001u);
inline constexpr Hresult kErrFail = MakeFailure(0x80004005u);
inline constexpr Hresult kErrOutOfMemory = MakeFailure(0x8007000Eu);
inline constexpr Hresult kErrInvalidArg = MakeFailure(0x80070057u);
// From here to kErrInvalidData the upper half is 0x8876, Direct3D's own range, and the low half is
// the error number, here 0x017C = 380. The codes above with 0x8000 and 0x8007 are general COM and
// Win32 ones.
inline constexpr Hresult kErrOutOfVideoMemory = MakeFailure(0x8876017Cu);
inline constexpr Hresult kErrWrongTextureFormat = MakeFailure(0x88760818u);
inline constexpr Hresult kErrNotFound = MakeFailure(0x88760866u);
inline constexpr Hresult kErrDeviceLost = MakeFailure(0x88760868u);
inline constexpr Hresult kErrDeviceNotReset = MakeFailure(0x88760869u);
inline constexpr Hresult kErrNotAvailable = MakeFailure(0x8876086Au);
inline constexpr Hresult kErrInvalidCall = MakeFailure(0x8876086Cu);
inline constexpr Hresult kErrInvalidData = MakeFailure(0x88760B59u);

// The constant name of a code this layer returns, or null.
const char* ResultName(Hresult hr);

// Each channel is masked to its low byte, so a value out of range wraps instead of saturating: 256
// becomes 0. ColorArgb(255, 128, 64, 0) gives 0xFF804000.
inline constexpr Color ColorArgb(std::uint32_t a, std::uint32_t r, std::uint32_t g,
                                 std::uint32_t b) {
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// Formats.
inline constexpr Format kFmtUnknown = 0;
inline constexpr Format kFmtR8G8B8 = 20;
// Names list the channels from the highest bits to the lowest, so on a little-endian machine the
// bytes of this format lie in memory as B, G, R, A.
inline constexpr Format kFmtA8R8G8B8 = 21;
inline constexpr Format kFmtX8R8G8B8 = 22;
inline constexpr Format kFmtR5G6B5 = 23;
inline constexpr Format kFmtX1R5G5B5 = 24;
inline constexpr Format kFmtA1R5G5B5 = 25;
inline constexpr Format kFmtA4R4G4B4 = 26;
inline constexpr Format kFmtR3G3B2 = 27;
inline constexpr Format kFmtA8 = 28;
inline constexpr Format kFmtA8R3G3B2 = 29;
inline constexpr Format kFmtX4R4G4B4 = 30;
inline constexpr Format kFmtA2B10G10R10 = 31;
// Red is in the lowest byte here, so the little-endian byte order is R, G, B, A. Converting to or
// from kFmtA8R8G8B8 means swapping red and blue.
inline constexpr Format kFmtA8B8G8R8 = 32;
inline constexpr Format kFmtX8B8G8R8 = 33;
inline constexpr Format kFmtG16R16 = 34;
inline constexpr Format kFmtA2R10G10B10 = 35;
inline constexpr Format kFmtA16B16G16R16 = 36;
inline constexpr Format kFmtA8P8 = 40;
inline constexpr Format kFmtP8 = 41;
inline constexpr Format kFmtL8 = 50;
inline constexpr Format kFmtA8L8 = 51;
inline constexpr Format kFmtA4L4 = 52;
inline constexpr Format kFmtV8U8 = 60;
inline constexpr Format kFmtL6V5U5 = 61;
inline constexpr Format kFmtX8L8V8U8 = 62;
inline constexpr Format kFmtQ8W8V8U8 = 63;
inline constexpr Format kFmtV16U16 = 64;
inline constexpr Format kFmtA2W10V10U10 = 67;
inline constexpr Format kFmtD16Lockable = 70;
inline constexpr Format kFmtD32 = 71;
inline constexpr Format kFmtD15S1 = 73;
inline constexpr Format kFmtD24S8 = 75;
inline constexpr Format kFmtD24X8 = 77;
inline constexpr Format kFmtD24X4S4 = 79;
inline constexpr Format kFmtD16 = 80;
inline constexpr Format kFmtL16 = 81;
inline constexpr Format kFmtD32FLockable = 82;
inline constexpr Format kFmtD24FS8 = 83;
inline constexpr Format kFmtVertexData = 100;
inline constexpr Format kFmtIndex16 = 101;
inline constexpr Format kFmtIndex32 = 102;
inline constexpr Format kFmtQ16W16V16U16 = 110;
// The formats from here to kFmtA16B16G16R16F hold 16-bit half floats; those from kFmtR32F to
// kFmtA32B32G32R32F hold full 32-bit floats.
inline constexpr Format kFmtR16F = 111;
inline constexpr Format kFmtG16R16F = 112;
inline constexpr Format kFmtA16B16G16R16F = 113;
inline constexpr Format kFmtR32F = 114;
inline constexpr Format kFmtG32R32F = 115;
inline constexpr Format kFmtA32B32G32R32F = 116;
inline constexpr Format kFmtCxV8U8 = 117;
// Puts the first character in the lowest byte, so the code reads in order as bytes in a
// little-endian file: 'D', 'X', 'T', '1' gives 0x31545844. The cast to an 8-bit unsigned type
// comes first because a negative char would otherwise be sign-extended and fill the higher bytes
// with ones.
constexpr Format MakeFourCc(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
// Four-character codes share the Format type with the small numbers above and lie far beyond them,
// so the two kinds do not collide. The DXT formats store blocks of 4x4 pixels, 8 bytes a block for
// DXT1 and 16 for the others, so sizes and pitches must be counted in blocks, not pixels.
inline constexpr Format kFmtDxt1 = MakeFourCc('D', 'X', 'T', '1');
inline constexpr Format kFmtDxt2 = MakeFourCc('D', 'X', 'T', '2');
inline constexpr Format kFmtDxt3 = MakeFourCc('D', 'X', 'T', '3');
inline constexpr Format kFmtDxt4 = MakeFourCc('D', 'X', 'T', '4');
inline constexpr Format kFmtDxt5 = MakeFourCc('D', 'X', 'T', '5');
inline constexpr Format kFmtYuy2 = MakeFourCc('Y', 'U', 'Y', '2');
inline constexpr Format kFmtUyvy = MakeFourCc('U', 'Y', 'V', 'Y');
inline constexpr Format kFmtMulti2Argb8 = MakeFourCc('M', 'E', 'T', '1');
inline constexpr Format kFmtG8R8G8B8 = MakeFourCc('G', 'R', 'G', 'B');
inline constexpr Format kFmtR8G8B8G8 = MakeFourCc('R', 'G', 'B', 'G');

// In Direct3D 9, resources in the default pool must be released before a device reset, while
// managed ones are restored from a copy in system memory. Zero is a real pool here, not an "unset"
// mark.
enum class Pool : std::uint32_t { kDefault = 0, kManaged = 1, kSystemMem = 2, kScratch = 3 };

// Usage flags.
inline constexpr std::uint32_t kUsageRenderTarget = 0x1;
inline constexpr std::uint32_t kUsageDepthStencil = 0x2;
inline constexpr std::uint32_t kUsageDynamic = 0x200;
inline constexpr std::uint32_t kUsageWriteOnly = 0x8;
inline constexpr std::uint32_t kUsageAutoGenMipmap = 0x400;

// Lock flags.
inline constexpr std::uint32_t kLockReadOnly = 0x10;
inline constexpr std::uint32_t kLockDiscard = 0x2000;
inline constexpr std::uint32_t kLockNoOverwrite = 0x1000;
inline constexpr std::uint32_t kLockNoDirtyUpdate = 0x8000;

// Numbering starts at 1, so a zeroed value matches no resource type.
enum class ResourceType : std::uint32_t {
    kSurface = 1,
    kVolume = 2,
    kTexture = 3,
    kVolumeTexture = 4,
    kCubeTexture = 5,
    kVertexBuffer = 6,
    kIndexBuffer = 7,
};

// Faces go in pairs by axis, positive first, so the value is axis * 2 + sign: negative Y is 1 * 2
// + 1 = 3. OpenGL's cube face targets follow the same order.
enum class CubeFace : std::uint32_t {
    kPositiveX = 0,
    kNegativeX = 1,
    kPositiveY = 2,
    kNegativeY = 3,
    kPositiveZ = 4,
    kNegativeZ = 5,
};

// The type decides how many vertices a primitive count stands for: 10 triangles take 30 vertices
// as a list but 12 as a strip or a fan.
enum class PrimitiveType : std::uint32_t {
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
};

// Transform state types; texture transforms are kTsTexture0 + stage, world
// matrices beyond the first kTsWorldMatrix(n).
enum TransformType : std::uint32_t {
    kTsView = 2,
    kTsProjection = 3,
    kTsTexture0 = 16,
    kTsWorld = 256,
};
// Index 0 gives kTsWorld itself and 3 gives 259. The result is a plain integer, so passing it as a
// TransformType needs a cast, and n is not range-checked.
constexpr std::uint32_t TsWorldMatrix(std::uint32_t n) {
    return 256 + n;
}

enum DeviceType : std::uint32_t {
    kDevTypeHal = 1,
    kDevTypeRef = 2,
    kDevTypeSw = 3,
    kDevTypeNullRef = 4
};

// Flexible vertex format bits.
inline constexpr std::uint32_t kFvfXyz = 0x002;
inline constexpr std::uint32_t kFvfXyzRhw = 0x004;
inline constexpr std::uint32_t kFvfXyzB1 = 0x006;
inline constexpr std::uint32_t kFvfXyzB2 = 0x008;
inline constexpr std::uint32_t kFvfXyzB3 = 0x00A;
inline constexpr std::uint32_t kFvfXyzB4 = 0x00C;
inline constexpr std::uint32_t kFvfXyzB5 = 0x00E;
inline constexpr std::uint32_t kFvfXyzW = 0x4002;
// The position kinds are values of one field, not independent bits: kFvfXyzB1 (0x006) contains the
// bits of both kFvfXyz and kFvfXyzRhw. Mask with this and compare the whole result; testing `fvf &
// kFvfXyz` would also match kFvfXyzB1 and others.
inline constexpr std::uint32_t kFvfPositionMask = 0x400E;
inline constexpr std::uint32_t kFvfNormal = 0x010;
inline constexpr std::uint32_t kFvfPSize = 0x020;
inline constexpr std::uint32_t kFvfDiffuse = 0x040;
inline constexpr std::uint32_t kFvfSpecular = 0x080;
inline constexpr std::uint32_t kFvfTexCountMask = 0xF00;
// The number of texture coordinate sets is (fvf & kFvfTexCountMask) >> 8, so kFvfTex2 yields 2. It
// is a count, so kFvfTex1 and kFvfTex2 must not be combined to mean both sets.
inline constexpr std::uint32_t kFvfTexCountShift = 8;
inline constexpr std::uint32_t kFvfTex1 = 0x100;
inline constexpr std::uint32_t kFvfTex2 = 0x200;
inline constexpr std::uint32_t kFvfLastBetaUByte4 = 0x1000;
inline constexpr std::uint32_t kFvfLastBetaD3dColor = 0x8000;
// Texture coordinate set `index` with `count` floats (1 to 4; default 2).
constexpr std::uint32_t FvfTexCoordSize(std::uint32_t index, std::uint32_t count) {
    // Two floats are encoded as 0, so a layout that gives no size has two-float sets; a count
    // outside 1 to 4 also ends up as 0.
    const std::uint32_t code = count == 1 ? 3u : count == 3 ? 1u : count == 4 ? 2u : 0u;
    // Each set owns two bits from bit 16 up, so index must be 0 to 7; 8 would shift by the full 32
    // bits, which is undefined. Set 1 with 3 floats gives 1 << 18 = 0x40000.
    return code << (index * 2 + 16);
}

// Render states.
enum RenderState : std::uint32_t {
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsShadeMode = 9,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsLastPixel = 16,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsDitherEnable = 26,
    kRsAlphaBlendEnable = 27,
    kRsFogEnable = 28,
    kRsSpecularEnable = 29,
    kRsFogColor = 34,
    kRsFogTableMode = 35,
    // In Direct3D the fog start, end and density, the point sizes and the depth biases are floats
    // passed through the 32-bit state value by their bit pattern: 1.0 is 0x3F800000, not 1.
    kRsFogStart = 36,
    kRsFogEnd = 37,
    kRsFogDensity = 38,
    kRsRangeFogEnable = 48,
    kRsStencilEnable = 52,
    kRsStencilFail = 53,
    kRsStencilZFail = 54,
    kRsStencilPass = 55,
    kRsStencilFunc = 56,
    kRsStencilRef = 57,
    kRsStencilMask = 58,
    kRsStencilWriteMask = 59,
    kRsTextureFactor = 60,
    kRsWrap0 = 128,
    kRsClipping = 136,
    kRsLighting = 137,
    kRsAmbient = 139,
    kRsFogVertexMode = 140,
    kRsColorVertex = 141,
    kRsLocalViewer = 142,
    kRsNormalizeNormals = 143,
    kRsDiffuseMaterialSource = 145,
    kRsSpecularMaterialSource = 146,
    kRsAmbientMaterialSource = 147,
    kRsEmissiveMaterialSource = 148,
    kRsVertexBlend = 151,
    kRsClipPlaneEnable = 152,
    kRsPointSize = 154,
    kRsPointSizeMin = 155,
    kRsPointSpriteEnable = 156,
    kRsPointScaleEnable = 157,
    kRsMultisampleAntialias = 161,
    kRsMultisampleMask = 162,
    kRsPointSizeMax = 166,
    kRsIndexedVertexBlendEnable = 167,
    // The value is a channel mask, in Direct3D red 1, green 2, blue 4 and alpha 8, so 15 writes
    // everything. The states numbered 1 to 3 further down do the same for the additional render
    // targets.
    kRsColorWriteEnable = 168,
    kRsTweenFactor = 170,
    kRsBlendOp = 171,
    kRsScissorTestEnable = 174,
    kRsSlopeScaleDepthBias = 175,
    kRsAntialiasedLineEnable = 176,
    kRsTwoSidedStencilMode = 185,
    kRsCcwStencilFail = 186,
    kRsCcwStencilZFail = 187,
    kRsCcwStencilPass = 188,
    kRsCcwStencilFunc = 189,
    kRsColorWriteEnable1 = 190,
    kRsColorWriteEnable2 = 191,
    kRsColorWriteEnable3 = 192,
    kRsBlendFactor = 193,
    kRsSrgbWriteEnable = 194,
    kRsDepthBias = 195,
    kRsSeparateAlphaBlendEnable = 206,
    kRsSrcBlendAlpha = 207,
    kRsDestBlendAlpha = 208,
    kRsBlendOpAlpha = 209,
    // One past the highest state, so an array of this size can be indexed directly by state. The
    // numbering has gaps, so it is not the number of states; it must grow if a higher state is
    // added.
    kRenderStateCount = 210,
};

enum SamplerState : std::uint32_t {
    kSampAddressU = 1,
    kSampAddressV = 2,
    kSampAddressW = 3,
    kSampBorderColor = 4,
    kSampMagFilter = 5,
    kSampMinFilter = 6,
    kSampMipFilter = 7,
    kSampMipMapLodBias = 8,
    kSampMaxMipLevel = 9,
    kSampMaxAnisotropy = 10,
    kSampSrgbTexture = 11,
    kSampElementIndex = 12,
    kSampDmapOffset = 13,
    // One past the highest sampler state; slot 0 is unused because the states start at 1.
    kSamplerStateCount = 14,
};

enum TextureStageState : std::uint32_t {
    kTssColorOp = 1,
    kTssColorArg1 = 2,
    kTssColorArg2 = 3,
    kTssAlphaOp = 4,
    kTssAlphaArg1 = 5,
    kTssAlphaArg2 = 6,
    kTssBumpEnvMat00 = 7,
    kTssBumpEnvMat01 = 8,
    kTssBumpEnvMat10 = 9,
    kTssBumpEnvMat11 = 10,
    kTssTexCoordIndex = 11,
    kTssBumpEnvLScale = 22,
    kTssBumpEnvLOffset = 23,
    kTssTextureTransformFlags = 24,
    kTssColorArg0 = 26,
    kTssAlphaArg0 = 27,
    kTssResultArg = 28,
    kTssConstant = 32,
    // One past kTssConstant (32), for arrays indexed by state. Values such as 12 to 21 have no
    // name here.
    kTextureStageStateCount = 33,
};

// Fixed-function stages and samplers have separate limits, so a sampler index of 8 to 15 has no
// matching stage. With 8 stages, the texture transforms cover kTsTexture0 to 23.
inline constexpr std::uint32_t kMaxTextureStages = 8;
inline constexpr std::uint32_t kMaxSamplers = 16;

// Values of the states.
enum : std::uint32_t {
    // Values of different states overlap: 1 is kZbTrue, kFillPoint, kShadeFlat and kCullNone
    // alike. A value has meaning only together with the state it is set on.
    kZbFalse = 0,
    kZbTrue = 1,
    kFillPoint = 1,
    kFillWireframe = 2,
    kFillSolid = 3,
    kShadeFlat = 1,
    kShadeGouraud = 2,
    kCullNone = 1,
    // The cull modes name the winding that is discarded, not the one that is drawn.
    kCullCw = 2,
    kCullCcw = 3,
};

enum Blend : std::uint32_t {
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcColor = 3,
    kBlendInvSrcColor = 4,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
    kBlendDestAlpha = 7,
    kBlendInvDestAlpha = 8,
    kBlendDestColor = 9,
    kBlendInvDestColor = 10,
    kBlendSrcAlphaSat = 11,
    // This factor and its inverse take their colour from the kRsBlendFactor state.
    kBlendBlendFactor = 14,
    kBlendInvBlendFactor = 15,
};

enum BlendOp : std::uint32_t {
    kBlendOpAdd = 1,
    // Subtract is source minus destination; kBlendOpRevSubtract is destination minus source.
    kBlendOpSubtract = 2,
    kBlendOpRevSubtract = 3,
    kBlendOpMin = 4,
    kBlendOpMax = 5,
};

// Less, equal and greater act as bits 1, 2 and 4 of the value minus one: kCmpLessEqual is 4, and 3
// = 1 + 2; kCmpNotEqual is 6, and 5 = 1 + 4. OpenGL's comparison constants run in the same order
// from GL_NEVER.
enum Cmp : std::uint32_t {
    kCmpNever = 1,
    kCmpLess = 2,
    kCmpEqual = 3,
    kCmpLessEqual = 4,
    kCmpGreater = 5,
    kCmpNotEqual = 6,
    kCmpGreaterEqual = 7,
    kCmpAlways = 8,
};

// Fog modes of the fog table and vertex fog states.
enum FogMode : std::uint32_t {
    kFogNone = 0,
    kFogExp = 1,
    kFogExp2 = 2,
    kFogLinear = 3,
};

enum StencilOp : std::uint32_t {
    kStencilOpKeep = 1,
    kStencilOpZero = 2,
    kStencilOpReplace = 3,
    // The Sat operations stop at the ends of the range, while kStencilOpIncr and kStencilOpDecr
    // wrap: with 8 stencil bits, 255 incremented stays 255 here but becomes 0 there.
    kStencilOpIncrSat = 4,
    kStencilOpDecrSat = 5,
    kStencilOpInvert = 6,
    kStencilOpIncr = 7,
    kStencilOpDecr = 8,
};

enum TextureAddress : std::uint32_t {
    kTAddressWrap = 1,
    kTAddressMirror = 2,
    kTAddressClamp = 3,
    kTAddressBorder = 4,
    kTAddressMirrorOnce = 5,
};

enum TextureFilter : std::uint32_t {
    // As the mip filter this turns mipmapping off, so sampling stays on the largest level in use.
    kTexFNone = 0,
    kTexFPoint = 1,
    kTexFLinear = 2,
    kTexFAnisotropic = 3,
};

// The operations work on the stage's arguments. AddSigned is arg1 + arg2 - 0.5, and AddSmooth is
// arg1 + arg2 - arg1 * arg2, so 0.5 and 0.5 give 0.75. MultiplyAdd and Lerp also read the third
// argument, arg0. Disabling a stage's colour operation ends the chain there, so later stages have
// no effect.
enum TextureOp : std::uint32_t {
    kTopDisable = 1,
    kTopSelectArg1 = 2,
    kTopSelectArg2 = 3,
    kTopModulate = 4,
    kTopModulate2x = 5,
    kTopModulate4x = 6,
    kTopAdd = 7,
    kTopAddSigned = 8,
    kTopAddSigned2x = 9,
    kTopSubtract = 10,
    kTopAddSmooth = 11,
    kTopBlendDiffuseAlpha = 12,
    kTopBlendTextureAlpha = 13,
    kTopBlendFactorAlpha = 14,
    kTopBlendCurrentAlpha = 16,
    kTopModulateAlphaAddColor = 18,
    kTopDotProduct3 = 24,
    kTopMultiplyAdd = 25,
    kTopLerp = 26,
};

enum TextureArg : std::uint32_t {
    kTaDiffuse = 0,
    kTaCurrent = 1,
    kTaTexture = 2,
    kTaTFactor = 3,
    kTaSpecular = 4,
    kTaTemp = 5,
    kTaConstant = 6,
    // The low four bits select the source and the two flags below modify it, so they can be
    // combined: kTaTexture | kTaComplement is 0x12, and masking with 0xF gives back 2.
    kTaSelectMask = 0xF,
    kTaComplement = 0x10,
    kTaAlphaReplicate = 0x20,
};

// Clear flags.
inline constexpr std::uint32_t kClearTarget = 1;
// Clear flags combine, so colour, depth and stencil can be cleared in one call with 7.
inline constexpr std::uint32_t kClearZBuffer = 2;
inline constexpr std::uint32_t kClearStencil = 4;

enum class SwapEffect : std::uint32_t { kDiscard = 1, kFlip = 2, kCopy = 3, kFlipEx = 5 };

inline constexpr std::uint32_t kPresentIntervalDefault = 0;
inline constexpr std::uint32_t kPresentIntervalOne = 1;
inline constexpr std::uint32_t kPresentIntervalImmediate = 0x80000000u;
inline constexpr std::uint32_t kPresentFlagLockableBackBuffer = 1;
inline constexpr std::uint32_t kPresentFlagDiscardDepthStencil = 2;

// Capability bits that callers test.
inline constexpr std::uint32_t kCaps3AlphaFullscreenFlipOrDiscard = 0x20;
inline constexpr std::uint32_t kDevCapsHwTransformAndLight = 0x10000;
inline constexpr std::uint32_t kPRasterCapsScissorTest = 0x1000000;
inline constexpr std::uint32_t kPTextureCapsMipMap = 0x4000;
// The hardware cursor can show colour pictures.
inline constexpr std::uint32_t kCursorCapsColor = 0x1;
// Texture filters the samplers apply, per direction.
inline constexpr std::uint32_t kPtfCapsMinPoint = 0x100;
inline constexpr std::uint32_t kPtfCapsMinLinear = 0x200;
inline constexpr std::uint32_t kPtfCapsMinAnisotropic = 0x400;
// The magnification bits are the minification bits shifted left by 16: 0x100 becomes 0x1000000.
inline constexpr std::uint32_t kPtfCapsMagPoint = 0x1000000;
inline constexpr std::uint32_t kPtfCapsMagLinear = 0x2000000;
inline constexpr std::uint32_t kPtfCapsMagAnisotropic = 0x4000000;

// Right and bottom are exclusive, as in the Windows RECT, so the width is right - left. A default
// Rect is empty; it does not stand for the whole surface, which the texture helpers express with a
// null pointer.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The size starts at 0, so a caller has to fill it in; the depth range already covers the full 0
// to 1.
struct Viewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    float min_z = 0.0f, max_z = 1.0f;
};

// The device window is an opaque handle of the windowing layer (an SDL
// window); null makes the OpenGL back end use a hidden window of its own.
using WindowHandle = void*;

struct PresentParameters {
    std::uint32_t back_buffer_width = 0;
    std::uint32_t back_buffer_height = 0;
    Format back_buffer_format = kFmtUnknown;
    std::uint32_t back_buffer_count = 1;
    std::uint32_t multisample_type = 0;
    std::uint32_t multisample_quality = 0;
    SwapEffect swap_effect = SwapEffect::kDiscard;
    WindowHandle device_window = nullptr;
    // An integer used as a truth value, like the Windows BOOL, so test it against zero rather than
    // comparing it with 1.
    std::int32_t windowed = 1;
    std::int32_t enable_auto_depth_stencil = 1;
    // Matters when enable_auto_depth_stencil is non-zero, which it is by default.
    Format auto_depth_stencil_format = kFmtD16;
    std::uint32_t flags = kPresentFlagLockableBackBuffer | kPresentFlagDiscardDepthStencil;
    std::uint32_t fullscreen_refresh_rate = 0;
    std::uint32_t presentation_interval = kPresentIntervalDefault;
};

struct DisplayMode {
    std::uint32_t width = 0, height = 0, refresh_rate = 0;
    Format format = kFmtUnknown;
};

// Apart from the device type, everything starts at zero, meaning no capability, so a field that is
// never filled in reads as unsupported.
struct Caps {
    std::uint32_t device_type = kDevTypeHal;
    std::uint32_t adapter_ordinal = 0;
    std::uint32_t caps3 = 0;
    std::uint32_t cursor_caps = 0;
    std::uint32_t dev_caps = 0;
    std::uint32_t raster_caps = 0;
    std::uint32_t texture_caps = 0;
    std::uint32_t texture_filter_caps = 0;  // kPtfCaps* bits
    std::uint32_t max_anisotropy = 0;
    std::uint32_t max_texture_width = 0, max_texture_height = 0;
    std::uint32_t max_simultaneous_textures = 0;
    std::uint32_t max_texture_blend_stages = 0;
    std::uint32_t max_active_lights = 0;
    std::uint32_t max_streams = 0;
    // Version 3.0 is 0xFFFE0300 here and 0xFFFF0300 for pixel shaders. Versions of one kind can be
    // ordered with plain comparisons, but not vertex against pixel, since the upper halves differ.
    std::uint32_t vertex_shader_version = 0;  // 0xFFFE0000 | major << 8 | minor
    std::uint32_t pixel_shader_version = 0;   // 0xFFFF0000 | major << 8 | minor
    std::uint32_t num_simultaneous_rts = 0;
};

struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    char device_name[32] = {};
    // For example, 0x0001000200030004 is version 1.2.3.4.
    std::uint64_t driver_version = 0;  // four 16-bit parts, most significant first
    std::uint32_t vendor_id = 0, device_id = 0, sub_sys_id = 0, revision = 0;
    std::uint32_t whql_level = 0;
};

struct SurfaceDesc {
    Format format = kFmtUnknown;
    ResourceType type = ResourceType::kSurface;
    std::uint32_t usage = 0;
    Pool pool = Pool::kDefault;
    std::uint32_t multisample_type = 0;
    std::uint32_t multisample_quality = 0;
    std::uint32_t width = 0, height = 0;
};

// The pitch is the distance in bytes between rows and may exceed the pixel data, so step by it and
// not by the width: with a pitch of 512, row 2 starts at byte 1024 even if a row holds just 400
// bytes of pixels. For DXT formats a row is a row of blocks.
struct LockedRect {
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

// Float channels in r, g, b, a order, unlike Color, which packs alpha into the highest byte. The
// default is transparent black.
struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
};

enum class LightType : std::uint32_t { kPoint = 1, kSpot = 2, kDirectional = 3 };

// The type decides which fields count: a directional light has no position or range, and theta and
// phi, the inner and outer cone angles in radians, belong to spot lights. Point and spot lights
// are scaled by 1 / (attenuation0 + attenuation1 * d + attenuation2 * d * d), so at least one
// factor must be set; 1, 0, 0 gives constant brightness within the range.
struct Light {
    LightType type = LightType::kDirectional;
    ColorValue diffuse, specular, ambient;
    float position[3] = {};
    float direction[3] = {};
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};

}  // namespace gpu
