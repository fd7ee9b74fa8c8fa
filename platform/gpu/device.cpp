// The device: state keeping, validation, device loss and reset; the work goes
// to the back end.
#include "platform/gpu/device.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gpu/backend.h"
#include "platform/gpu/format.h"
#include "platform/gpu/fvf.h"
#include "platform/win/window_display.h"

namespace gpu {

// Implements the device: it checks each call's arguments, keeps the state that a program sets, and
// hands itself to the back end for clears, draws and presents. Create and ResetEx follow one
// order: implicit surfaces, back end, default states. Textures, targets, the depth surface and the
// declaration are held twice, as a counted reference that keeps the object alive and as a raw
// pointer in state_, and the two must change together. The draw methods fill a DrawCall and meet
// in Submit. The loss_ field decides whether work reaches the back end.
const char* ResultName(Hresult hr) {
    switch (hr) {
        case kOk:
            return "success";
        case kErrNotImpl:
            return "E_NOTIMPL";
        case kErrFail:
            return "E_FAIL";
        case kErrOutOfMemory:
            return "E_OUTOFMEMORY";
        case kErrInvalidArg:
            return "E_INVALIDARG";
        case kErrOutOfVideoMemory:
            return "D3DERR_OUTOFVIDEOMEMORY";
        case kErrWrongTextureFormat:
            return "D3DERR_WRONGTEXTUREFORMAT";
        case kErrNotFound:
            return "D3DERR_NOTFOUND";
        case kErrDeviceLost:
            return "D3DERR_DEVICELOST";
        case kErrDeviceNotReset:
            return "D3DERR_DEVICENOTRESET";
        case kErrNotAvailable:
            return "D3DERR_NOTAVAILABLE";
        case kErrInvalidCall:
            return "D3DERR_INVALIDCALL";
        case kErrInvalidData:
            return "D3DXERR_INVALIDDATA";
        default:
            return nullptr;
    }
}

namespace {

// Render states are stored as 32-bit integers, so float states keep their bit pattern: 1.0f is
// stored as 0x3F800000.
std::uint32_t FloatBits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Gives the number of vertices, or of indices in an indexed draw, that the primitives use. Four
// triangles take 12 as a list but 6 as a strip or fan, where each one after the first adds a
// single vertex. An unknown type gives 0 and is turned away later by Submit.
std::uint32_t VertexCount(PrimitiveType type, std::uint32_t primitives) {
    switch (type) {
        case PrimitiveType::kPointList:
            return primitives;
        case PrimitiveType::kLineList:
            return primitives * 2;
        case PrimitiveType::kLineStrip:
            return primitives + 1;
        case PrimitiveType::kTriangleList:
            return primitives * 3;
        case PrimitiveType::kTriangleStrip:
        case PrimitiveType::kTriangleFan:
            return primitives + 2;
    }
    return 0;
}

// The type may come from a plain number, so the value can lie outside the named ones; the six
// known types are numbered 1 to 6.
bool KnownPrimitive(PrimitiveType type) {
    return std::uint32_t(type) >= 1 && std::uint32_t(type) <= 6;
}

}  // namespace

Device::Device(std::shared_ptr<Backend> backend, std::uint32_t behavior)
    : backend_(std::move(backend)), behavior_(behavior) {}

Device::~Device() {
    // The window layer lets go of the cursor this device gave it.
    if (cursor_.width != 0) {
        // The width is nonzero only after SetCursorProperties, so a device that never set a cursor
        // leaves the window layer's cursor alone.
        win::ShowColourCursor(false);
        win::SetColourCursor(0, 0, nullptr, 0, 0);
    }
    // The default bindings hold references to the back buffer and depth surface too, so both the
    // bindings and the two members below must let go.
    ReleaseBindings();
    back_buffer_.Reset();
    auto_depth_.Reset();
    // Resources the program still holds outlive the device without it.
    for (Resource* r : all_resources_) r->device_ = nullptr;
}

Hresult Device::Create(std::shared_ptr<Backend> backend, std::uint32_t behavior,
                       const PresentParameters& params, Device** out) {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    // The reference owns the device from here, so each early return destroys it; Detach passes
    // ownership to the caller on success.
    Ref<Device> device(new Device(std::move(backend), behavior));
    device->params_ = params;
    // This fills the zero fields of params_ with real sizes and a format, which Open is then
    // given, so it must run first.
    if (Hresult hr = device->MakeImplicitSurfaces(); Failed(hr)) return hr;
    if (Hresult hr = device->backend_->Open(*device, device->params_); Failed(hr)) {
        device->back_buffer_.Reset();
        device->auto_depth_.Reset();
        return hr;
    }
    // Binds the implicit surfaces as target and depth buffer, so they must exist by now.
    device->SetDefaultStates();
    *out = device.Detach();
    return kOk;
}

// Creates the back buffer and, if asked for, the matching depth surface from params_. Missing
// values are written back into params_, where the back end, the default viewport and the caller of
// ResetEx find them. On failure, a back buffer already made stays in its member.
Hresult Device::MakeImplicitSurfaces() {
    PresentParameters& p = params_;
    // Zero width or height takes the desktop's, each on its own: 0 x 600 on a desktop 1920 wide
    // becomes 1920 x 600.
    if (p.back_buffer_width == 0) p.back_buffer_width = backend_->adapter().desktop.width;
    if (p.back_buffer_height == 0) p.back_buffer_height = backend_->adapter().desktop.height;
    if (p.back_buffer_format == kFmtUnknown) p.back_buffer_format = kFmtX8R8G8B8;
    if (!FindFormat(p.back_buffer_format)) return kErrInvalidCall;
    SurfaceDesc desc;
    desc.format = p.back_buffer_format;
    desc.usage = kUsageRenderTarget;
    desc.pool = Pool::kDefault;
    desc.width = p.back_buffer_width;
    desc.height = p.back_buffer_height;
    desc.multisample_type = p.multisample_type;
    desc.multisample_quality = p.multisample_quality;
    back_buffer_ = Ref<Surface>(new Surface(this, desc, true, nullptr, 0, 0));
    // A reset may ask for no depth surface, so the one from before is dropped whether or not a new
    // one follows.
    auto_depth_.Reset();
    if (p.enable_auto_depth_stencil) {
        const FormatInfo* info = FindFormat(p.auto_depth_stencil_format);
        if (!info || !info->depth) return kErrInvalidCall;
        // The description is reused with a new format and usage, so the depth surface has the size
        // and multisampling of the back buffer.
        desc.format = p.auto_depth_stencil_format;
        desc.usage = kUsageDepthStencil;
        auto_depth_ = Ref<Surface>(new Surface(this, desc, true, nullptr, 0, 0));
    }
    return kOk;
}

// Puts every state in state_ that is set here back to its starting value and binds the implicit
// surfaces. Both Create and ResetEx end with it, so a program must set its own states again after
// a reset.
void Device::SetDefaultStates() {
    // Must come first: it clears the target and depth bindings that are set anew further down.
    ReleaseBindings();
    auto& rs = state_.render;
    // Zero is the default for most states; the lines below set just those that start with
    // something else.
    rs.fill(0);
    // Depth testing starts switched on only if the device made a depth surface of its own.
    rs[kRsZEnable] = params_.enable_auto_depth_stencil ? 1 : 0;
    rs[kRsFillMode] = kFillSolid;
    rs[kRsShadeMode] = kShadeGouraud;
    rs[kRsZWriteEnable] = 1;
    rs[kRsLastPixel] = 1;
    rs[kRsSrcBlend] = kBlendOne;
    rs[kRsDestBlend] = kBlendZero;
    rs[kRsCullMode] = kCullCcw;
    rs[kRsZFunc] = kCmpLessEqual;
    rs[kRsAlphaFunc] = kCmpAlways;
    rs[kRsFogEnd] = FloatBits(1.0f);
    rs[kRsFogDensity] = FloatBits(1.0f);
    rs[kRsStencilFail] = rs[kRsStencilZFail] = rs[kRsStencilPass] = kStencilOpKeep;
    rs[kRsStencilFunc] = kCmpAlways;
    rs[kRsStencilMask] = rs[kRsStencilWriteMask] = 0xFFFFFFFFu;
    rs[kRsTextureFactor] = 0xFFFFFFFFu;
    rs[kRsClipping] = 1;
    rs[kRsLighting] = 1;
    rs[kRsColorVertex] = 1;
    rs[kRsLocalViewer] = 1;
    rs[kRsDiffuseMaterialSource] = 1;
    rs[kRsSpecularMaterialSource] = 2;
    rs[kRsPointSize] = rs[kRsPointSizeMin] = FloatBits(1.0f);
    rs[kRsPointSizeMax] = FloatBits(64.0f);
    rs[kRsMultisampleAntialias] = 1;
    rs[kRsMultisampleMask] = 0xFFFFFFFFu;
    // The four low bits enable the four colour channels, for each of the four targets.
    rs[kRsColorWriteEnable] = rs[kRsColorWriteEnable1] = rs[kRsColorWriteEnable2] =
        rs[kRsColorWriteEnable3] = 0xF;
    rs[kRsBlendOp] = rs[kRsBlendOpAlpha] = kBlendOpAdd;
    rs[kRsCcwStencilFail] = rs[kRsCcwStencilZFail] = rs[kRsCcwStencilPass] = kStencilOpKeep;
    rs[kRsCcwStencilFunc] = kCmpAlways;
    rs[kRsBlendFactor] = 0xFFFFFFFFu;
    rs[kRsSrcBlendAlpha] = kBlendOne;
    rs[kRsDestBlendAlpha] = kBlendZero;
    for (auto& s : state_.sampler) {
        // Sampler types start at 1, so entry 0 stays zero and is not reachable through
        // SetSamplerState.
        s.fill(0);
        s[kSampAddressU] = s[kSampAddressV] = s[kSampAddressW] = kTAddressWrap;
        s[kSampMagFilter] = s[kSampMinFilter] = kTexFPoint;
        s[kSampMipFilter] = kTexFNone;
        s[kSampMaxAnisotropy] = 1;
    }
    for (std::uint32_t i = 0; i < kMaxTextureStages; ++i) {
        auto& t = state_.stage[i];
        t.fill(0);
        // Stage 0 multiplies the texture with the incoming colour and takes alpha from its first
        // argument, the texture; the later stages are off until a program sets them.
        t[kTssColorOp] = i == 0 ? kTopModulate : kTopDisable;
        t[kTssAlphaOp] = i == 0 ? kTopSelectArg1 : kTopDisable;
        t[kTssColorArg1] = t[kTssAlphaArg1] = kTaTexture;
        t[kTssColorArg2] = t[kTssAlphaArg2] = kTaCurrent;
        t[kTssColorArg0] = t[kTssAlphaArg0] = t[kTssResultArg] = kTaCurrent;
        // Each stage starts with the texture coordinate set of its own number.
        t[kTssTexCoordIndex] = i;
        state_.texture_transform[i] = MatrixIdentity();
    }
    state_.world = state_.view = state_.projection = MatrixIdentity();
    world_matrices_.clear();
    lights_.clear();
    state_.material = {};
    state_.fvf = 0;
    // The reference and the raw pointer are set as a pair, here and for the depth surface below.
    target_refs_[0] = back_buffer_;
    state_.render_targets[0] = back_buffer_.Get();
    depth_ref_ = auto_depth_;
    state_.depth_stencil = auto_depth_.Get();
    // The viewport covers the whole back buffer with the full depth range from 0 to 1; the scissor
    // rectangle covers the same area.
    state_.viewport = {0, 0, params_.back_buffer_width, params_.back_buffer_height, 0.0f, 1.0f};
    state_.scissor = {0, 0, std::int32_t(params_.back_buffer_width),
                      std::int32_t(params_.back_buffer_height)};
    state_.program = {};
    in_scene_ = false;
}

// Drops each bound object's reference together with its raw pointer in state_, so that no pointer
// outlives the reference behind it. The vertex format code is not touched; SetDefaultStates clears
// that itself.
void Device::ReleaseBindings() {
    for (auto& t : texture_refs_) t.Reset();
    state_.textures.fill(nullptr);
    for (auto& t : target_refs_) t.Reset();
    state_.render_targets.fill(nullptr);
    depth_ref_.Reset();
    state_.depth_stencil = nullptr;
    stream0_ = {};
    indices_.Reset();
    declaration_.Reset();
    state_.declaration = nullptr;
}

// ---- device life

Hresult Device::TestCooperativeLevel() const {
    // Tells the two loss states apart: while lost, a program has to wait; once not reset, it may
    // call Reset.
    switch (loss_) {
        case Loss::kLost:
            return kErrDeviceLost;
        case Loss::kNotReset:
            return kErrDeviceNotReset;
        case Loss::kNone:
            break;
    }
    return kOk;
}

void Device::SimulateDeviceLoss() {
    loss_ = Loss::kLost;
}

void Device::SimulateDeviceRegained() {
    // Only a lost device moves on to waiting for its reset; a working one, or one that is already
    // waiting, stays as it is.
    if (loss_ == Loss::kLost) loss_ = Loss::kNotReset;
}

Hresult Device::Reset(PresentParameters* params) {
    return ResetEx(params, nullptr);
}

// Takes the device through a reset and back to work. Except for a null argument and a device still
// lost, failures leave it in the not-reset state or as lost as it was, so the program can correct
// the cause and try again. The display mode is not read.
Hresult Device::ResetEx(PresentParameters* params, const DisplayMode*) {
    if (!params) return kErrInvalidCall;
    // A failure planted in fail_next_reset_ is reported once and then cleared. It comes before the
    // lost check and before the bindings are released, so these survive it.
    if (Failed(fail_next_reset_)) {
        const Hresult hr = fail_next_reset_;
        fail_next_reset_ = kOk;
        if (loss_ == Loss::kNone) loss_ = Loss::kNotReset;
        return hr;
    }
    // A lost device cannot be reset until SimulateDeviceRegained has moved it on.
    if (loss_ == Loss::kLost) return kErrDeviceLost;
    // Must precede the test below: a default-pool resource that only a binding kept alive would
    // otherwise block the reset. The bindings stay released even if the reset then fails.
    ReleaseBindings();
    // Whatever is left in this list belongs to the program, which has to release it before the
    // reset can succeed.
    if (!default_resources_.empty()) {
        loss_ = Loss::kNotReset;
        return kErrInvalidCall;
    }
    params_ = *params;
    if (Hresult hr = MakeImplicitSurfaces(); Failed(hr)) {
        loss_ = Loss::kNotReset;
        return hr;
    }
    if (Hresult hr = backend_->Reset(*this, params_); Failed(hr)) {
        loss_ = Loss::kNotReset;
        return hr;
    }
    *params = params_;
    // The caller's parameters have just received the sizes and format filled in for zero fields.
    // States are set only after the back end has accepted the reset, and loss_ is cleared last.
    SetDefaultStates();
    loss_ = Loss::kNone;
    return kOk;
}

Hresult Device::Present(const Rect*, const Rect*, WindowHandle, const void*) {
    // Both loss states give the same error here; TestCooperativeLevel says which of the two it is.
    if (loss_ != Loss::kNone) return kErrDeviceLost;
    // A scene must be closed with EndScene before its picture can be shown.
    if (in_scene_) return kErrInvalidCall;
    return backend_->Present(*this);
}

Hresult Device::GetDeviceCaps(Caps* caps) const {
    if (!caps) return kErrInvalidCall;
    *caps = backend_->adapter().caps;
    return kOk;
}

Hresult Device::GetDisplayMode(std::uint32_t swap_chain, DisplayMode* mode) const {
    if (!mode || swap_chain != 0) return kErrInvalidCall;
    // In a window the display keeps the desktop's mode; in full screen the back buffer's size and
    // format describe it.
    if (params_.windowed) {
        *mode = backend_->adapter().desktop;
    } else {
        *mode = {params_.back_buffer_width, params_.back_buffer_height,
                 params_.fullscreen_refresh_rate, params_.back_buffer_format};
    }
    return kOk;
}

std::uint32_t Device::GetAvailableTextureMem() const {
    return backend_->AvailableTextureMem();
}

// ---- resources

Hresult Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                              std::uint32_t usage, Format format, Pool pool, Texture** out,
                              void* shared) {
    // Sharing a resource through a handle is not supported, so a non-null handle is refused, here
    // and in the other create methods.
    if (!out || shared || width == 0 || height == 0) return kErrInvalidCall;
    *out = nullptr;
    const FormatInfo* info = FindFormat(format);
    // A depth format is accepted only together with the depth-stencil usage; a colour format is
    // not held to the reverse.
    if (!info || (info->depth && !(usage & kUsageDepthStencil))) return kErrInvalidCall;
    // Anything the GPU draws into must live in the default pool.
    if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != Pool::kDefault)
        return kErrInvalidCall;
    const Caps& caps = backend_->adapter().caps;
    if (width > caps.max_texture_width || height > caps.max_texture_height) return kErrInvalidCall;
    // The reference frees the texture again if the back end turns it down; the caller's pointer
    // then stays null.
    Ref<Texture> texture(new Texture(this, width, height, levels, usage, format, pool));
    if (Hresult hr = backend_->CreateTexture(*texture); Failed(hr)) return hr;
    *out = texture.Detach();
    return kOk;
}

Hresult Device::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                  Format format, Pool pool, CubeTexture** out, void* shared) {
    if (!out || shared || edge == 0) return kErrInvalidCall;
    *out = nullptr;
    const FormatInfo* info = FindFormat(format);
    // Cube textures take no depth format, whatever the usage says.
    if (!info || info->depth) return kErrInvalidCall;
    if ((usage & kUsageRenderTarget) && pool != Pool::kDefault) return kErrInvalidCall;
    // The edge is both width and height of a face, and the limit on texture width is applied to
    // it.
    if (edge > backend_->adapter().caps.max_texture_width) return kErrInvalidCall;
    Ref<CubeTexture> texture(new CubeTexture(this, edge, levels, usage, format, pool));
    if (Hresult hr = backend_->CreateTexture(*texture); Failed(hr)) return hr;
    *out = texture.Detach();
    return kOk;
}

// The back end is not told of a new buffer: the draw methods read the buffer's bytes when they
// fill a DrawCall. The same holds for index buffers.
Hresult Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                   Pool pool, VertexBuffer** out, void* shared) {
    if (!out || shared || length == 0) return kErrInvalidCall;
    *out = new VertexBuffer(this, length, usage, fvf, pool);
    return kOk;
}

Hresult Device::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format,
                                  Pool pool, IndexBuffer** out, void* shared) {
    if (!out || shared || length == 0) return kErrInvalidCall;
    // The draw methods take an index as 4 bytes for kFmtIndex32 and as 2 bytes otherwise, so no
    // third format may get in.
    if (format != kFmtIndex16 && format != kFmtIndex32) return kErrInvalidCall;
    *out = new IndexBuffer(this, length, usage, format, pool);
    return kOk;
}

Hresult Device::CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                   std::uint32_t multisample, std::uint32_t quality, std::int32_t,
                                   Surface** out, void* shared) {
    if (!out || shared || width == 0 || height == 0) return kErrInvalidCall;
    *out = nullptr;
    const FormatInfo* info = FindFormat(format);
    // A render target needs separately writable colour pixels, which rules out depth and
    // block-compressed formats.
    if (!info || info->depth || info->block) return kErrInvalidCall;
    SurfaceDesc desc{format,
                     ResourceType::kSurface,
                     kUsageRenderTarget,
                     Pool::kDefault,
                     multisample,
                     quality,
                     width,
                     height};
    // Held by a reference until the back end accepts it, so a refusal leaves nothing behind.
    Ref<Surface> surface(new Surface(this, desc, false, nullptr, 0, 0));
    if (Hresult hr = backend_->CreateSurface(*surface); Failed(hr)) return hr;
    *out = surface.Detach();
    return kOk;
}

Hresult Device::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                          std::uint32_t multisample, std::uint32_t quality,
                                          std::int32_t, Surface** out, void* shared) {
    if (!out || shared || width == 0 || height == 0) return kErrInvalidCall;
    *out = nullptr;
    const FormatInfo* info = FindFormat(format);
    // The mirror image of CreateRenderTarget's test: here nothing but a depth format will do.
    if (!info || !info->depth) return kErrInvalidCall;
    SurfaceDesc desc{format,
                     ResourceType::kSurface,
                     kUsageDepthStencil,
                     Pool::kDefault,
                     multisample,
                     quality,
                     width,
                     height};
    Ref<Surface> surface(new Surface(this, desc, false, nullptr, 0, 0));
    if (Hresult hr = backend_->CreateSurface(*surface); Failed(hr)) return hr;
    *out = surface.Detach();
    return kOk;
}

Hresult Device::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                            Format format, Pool pool, Surface** out, void* shared) {
    // The managed pool is refused for plain surfaces, besides empty sizes and shared handles.
    if (!out || shared || width == 0 || height == 0 || pool == Pool::kManaged)
        return kErrInvalidCall;
    *out = nullptr;
    const FormatInfo* info = FindFormat(format);
    if (!info || info->depth) return kErrInvalidCall;
    // With a usage of zero, such a surface cannot later be set as render target or depth surface;
    // it serves as source or destination of copies.
    SurfaceDesc desc{format, ResourceType::kSurface, 0, pool, 0, 0, width, height};
    Ref<Surface> surface(new Surface(this, desc, false, nullptr, 0, 0));
    if (Hresult hr = backend_->CreateSurface(*surface); Failed(hr)) return hr;
    *out = surface.Detach();
    return kOk;
}

// ---- copies

namespace {

// Right and bottom are exclusive, and the rectangle must cover at least one pixel. On a 64 x 64
// surface {0, 0, 64, 64} passes, while {8, 8, 8, 16} fails for having no width.
bool ValidRect(const Rect& r, const SurfaceDesc& d) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= std::int32_t(d.width) && r.bottom <= std::int32_t(d.height);
}

// The byte offset of pixel (x, y) in a surface of whole-byte pixels; false
// for block formats and pixels of fewer than 8 bits, which convert whole.
bool PixelOffset(const Surface& surface, std::int32_t x, std::int32_t y, std::size_t* offset) {
    // For x = 3 and y = 2 in a 32-bit format with a pitch of 64 bytes, the offset is 2 * 64 + 3 *
    // 4 = 140.
    const FormatInfo* info = FindFormat(surface.desc().format);
    if (info == nullptr || info->block || info->bits % 8 != 0) return false;
    *offset = std::size_t(y) * std::size_t(surface.pitch()) + std::size_t(x) * (info->bits / 8);
    return true;
}

// Copies a rectangle through A8R8G8B8, scaling with point or linear sampling.
// Only the two rectangles are converted where the formats allow it, so that
// a small copy out of a large surface costs what it covers.
void CopyScaled(Surface& src, const Rect& sr, Surface& dst, const Rect& dr, bool linear) {
    // Both rectangles must have passed ValidRect: sizes are divided by and used as offsets without
    // another check.
    const SurfaceDesc& sd = src.desc();
    const SurfaceDesc& dd = dst.desc();
    // Brings back what the GPU drew, so it must come before the first read of the source's pixels.
    src.SyncToCpu();
    // A destination that is all overwritten need not be read back first.
    if (dr.left != 0 || dr.top != 0 || dr.right != std::int32_t(dd.width) ||
        dr.bottom != std::int32_t(dd.height)) {
        // In a partial copy the pixels outside the rectangle must survive, so the destination's
        // current content is needed first.
        dst.SyncToCpu();
    }
    const std::int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const std::int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    std::size_t src_offset = 0, dst_offset = 0;
    const bool src_part = PixelOffset(src, sr.left, sr.top, &src_offset);
    const bool dst_part = PixelOffset(dst, dr.left, dr.top, &dst_offset);
    // Source rows of the rectangle as A8R8G8B8, converted when first needed
    // (a row of whole-byte pixels at a time; any other source converts
    // whole once). The two latest rows are kept: a linear sample reads two.
    std::vector<std::uint32_t> whole;
    if (!src_part)
        whole = ReadArgb(sd.format, src.pixels().data(), src.pitch(), sd.width, sd.height);
    std::array<std::vector<std::uint32_t>, 2> rows;
    // -1 marks an empty slot and cannot equal a row number, as rows are clamped to 0 or more.
    std::array<std::int32_t, 2> row_of{-1, -1};
    auto source_row = [&](std::int32_t py) -> const std::uint32_t* {
        if (!src_part) return whole.data() + std::size_t(sr.top + py) * sd.width + sr.left;
        for (int k = 0; k < 2; ++k)
            if (row_of[k] == py) return rows[k].data();
        // Replaces the lower-numbered row. Destination rows run downwards, so source rows do not
        // decrease: with rows 4 and 5 held, a request for 6 drops 4 and keeps 5 for blending. The
        // pointer returned is good only until its slot is filled again.
        const int k = row_of[0] < row_of[1] ? 0 : 1;
        rows[k] =
            ReadArgb(sd.format,
                     src.pixels().data() + src_offset + std::size_t(py) * std::size_t(src.pitch()),
                     src.pitch(), std::uint32_t(sw), 1);
        row_of[k] = py;
        return rows[k].data();
    };
    // A destination of whole-byte pixels is written row by row from one
    // row of pixels; any other converts whole.
    auto to = dst_part ? std::vector<std::uint32_t>(std::size_t(dw))
                       : ReadArgb(dd.format, dst.pixels().data(), dst.pitch(), dd.width, dd.height);
    // Takes the value out at once, so a later call that replaces the row does no harm.
    auto at = [&](std::int32_t px, std::int32_t py) { return source_row(py)[px]; };
    const bool same_size = sw == dw && sh == dh;
    for (std::int32_t y = 0; y < dh; ++y) {
        std::uint32_t* row =
            dst_part ? to.data() : to.data() + std::size_t(dr.top + y) * dd.width + dr.left;
        // An unscaled copy takes each pixel from the same place: whole rows.
        if (same_size) std::memcpy(row, source_row(y), std::size_t(dw) * 4);
        for (std::int32_t x = 0; x < dw && !same_size; ++x) {
            // Maps pixel centres to pixel centres. Shrinking 4 pixels to 2 puts x = 0 at 0.5 * 4 /
            // 2 - 0.5 = 0.5, halfway between source pixels 0 and 1, and x = 1 at 2.5, between 2
            // and 3.
            const float fx = (float(x) + 0.5f) * float(sw) / float(dw) - 0.5f;
            const float fy = (float(y) + 0.5f) * float(sh) / float(dh) - 0.5f;
            std::uint32_t c;
            if (!linear || (sw == dw && sh == dh)) {
                // Adding a half and truncating picks the nearest pixel, with halves going up: 0.5
                // gives pixel 1 and 2.5 gives 3. The clamp keeps the result inside the rectangle.
                const std::int32_t px = std::clamp(std::int32_t(fx + 0.5f), 0, sw - 1);
                const std::int32_t py = std::clamp(std::int32_t(fy + 0.5f), 0, sh - 1);
                c = at(px, py);
            } else {
                // When enlarging, the first sample lies before the first pixel centre: 2 to 4
                // pixels gives -0.25 at x = 0. Floor makes that -1, the clamp makes it 0, and tx
                // below is clamped to 0, so the edge pixel is used unblended.
                const std::int32_t x0 = std::clamp(std::int32_t(std::floor(fx)), 0, sw - 1);
                const std::int32_t y0 = std::clamp(std::int32_t(std::floor(fy)), 0, sh - 1);
                // At the last column or row the second sample is the same pixel as the first,
                // which keeps reads inside the source rectangle.
                const std::int32_t x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
                const float tx = std::clamp(fx - float(x0), 0.0f, 1.0f);
                const float ty = std::clamp(fy - float(y0), 0.0f, 1.0f);
                c = 0;
                // Blends each 8-bit channel by itself, first along x and then along y. The added
                // 0.5 rounds to nearest: 0 and 255 in equal parts give 127.5, which is stored as
                // 128.
                for (int shift = 0; shift < 32; shift += 8) {
                    auto ch = [&](std::uint32_t v) { return float((v >> shift) & 255); };
                    const float top = ch(at(x0, y0)) * (1 - tx) + ch(at(x1, y0)) * tx;
                    const float bottom = ch(at(x0, y1)) * (1 - tx) + ch(at(x1, y1)) * tx;
                    c |= std::uint32_t(top * (1 - ty) + bottom * ty + 0.5f) << shift;
                }
            }
            row[x] = c;
        }
        // The buffer holds one row in this case and is filled again for the next y, so it must be
        // stored now.
        if (dst_part)
            WriteArgb(dd.format, row, std::uint32_t(dw), 1,
                      dst.pixels().data() + dst_offset + std::size_t(y) * std::size_t(dst.pitch()),
                      dst.pitch());
    }
    // Here the whole surface was converted up front, so the pixels around the rectangle are
    // written back along with the new ones.
    if (!dst_part)
        WriteArgb(dd.format, to.data(), dd.width, dd.height, dst.pixels().data(), dst.pitch());
    // Marks the CPU's pixels as the newer ones, after the last write to them.
    dst.MarkCpuWritten();
}

}  // namespace

Hresult Device::UpdateSurface(Surface* source, const Rect* source_rect, Surface* dest,
                              const std::array<std::int32_t, 2>* dest_point) {
    // Copies go from system memory to the default pool, between surfaces of one format.
    if (!source || !dest || source->GetPool() != Pool::kSystemMem ||
        dest->GetPool() != Pool::kDefault || source->desc().format != dest->desc().format) {
        return kErrInvalidCall;
    }
    Rect sr{0, 0, std::int32_t(source->desc().width), std::int32_t(source->desc().height)};
    if (source_rect) sr = *source_rect;
    const std::int32_t dx = dest_point ? (*dest_point)[0] : 0;
    const std::int32_t dy = dest_point ? (*dest_point)[1] : 0;
    // The destination takes its size from the source rectangle, so nothing is scaled. A 16 x 16
    // source placed at (8, 4) covers {8, 4, 24, 20}, which must fit the destination as a whole.
    const Rect dr{dx, dy, dx + sr.right - sr.left, dy + sr.bottom - sr.top};
    if (!ValidRect(sr, source->desc()) || !ValidRect(dr, dest->desc())) return kErrInvalidCall;
    CopyScaled(*source, sr, *dest, dr, false);
    return kOk;
}

Hresult Device::UpdateTexture(BaseTexture* source, BaseTexture* dest) {
    if (!source || !dest || source->GetPool() != Pool::kSystemMem ||
        dest->GetPool() != Pool::kDefault || source->GetType() != dest->GetType()) {
        return kErrInvalidCall;
    }
    const auto from = source->surfaces();
    const auto to = dest->surfaces();
    // The surfaces are paired by position, so both textures need the same number of them; the loop
    // also requires equal sizes for each pair.
    if (from.size() != to.size()) return kErrInvalidCall;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const SurfaceDesc& d = to[i]->desc();
        if (from[i]->desc().width != d.width || from[i]->desc().height != d.height)
            return kErrInvalidCall;
        const Rect r{0, 0, std::int32_t(d.width), std::int32_t(d.height)};
        // The formats are not compared in this method; CopyScaled converts through A8R8G8B8
        // between the two.
        CopyScaled(*from[i], r, *to[i], r, false);
    }
    return kOk;
}

Hresult Device::GetRenderTargetData(Surface* render_target, Surface* dest) {
    if (!render_target || !dest || dest->GetPool() != Pool::kSystemMem) return kErrInvalidCall;
    const SurfaceDesc& s = render_target->desc();
    const SurfaceDesc& d = dest->desc();
    // The rows are copied as raw bytes without conversion, so format and size must agree exactly.
    if (s.width != d.width || s.height != d.height || s.format != d.format) return kErrInvalidCall;
    // Same format, same size: the bytes as they are (float targets keep
    // their precision).
    render_target->SyncToCpu();
    // The two surfaces may pad their rows differently; the smaller pitch stays within both.
    const std::uint32_t row = std::min(render_target->pitch(), dest->pitch());
    for (std::uint32_t y = 0; y < s.height; ++y)
        std::memcpy(dest->pixels().data() + std::size_t(y) * dest->pitch(),
                    render_target->pixels().data() + std::size_t(y) * render_target->pitch(), row);
    return kOk;
}

Hresult Device::StretchRect(Surface* source, const Rect* source_rect, Surface* dest,
                            const Rect* dest_rect, TextureFilter filter) {
    // Both surfaces must be in the default pool and have pixels in CPU memory, since the copy is
    // done there.
    if (!source || !dest || source->GetPool() != Pool::kDefault ||
        dest->GetPool() != Pool::kDefault || source->pixels().empty() || dest->pixels().empty()) {
        return kErrInvalidCall;
    }
    Rect sr{0, 0, std::int32_t(source->desc().width), std::int32_t(source->desc().height)};
    Rect dr{0, 0, std::int32_t(dest->desc().width), std::int32_t(dest->desc().height)};
    if (source_rect) sr = *source_rect;
    if (dest_rect) dr = *dest_rect;
    if (!ValidRect(sr, source->desc()) || !ValidRect(dr, dest->desc())) return kErrInvalidCall;
    // Just the linear filter blends; any other value picks the nearest pixel.
    CopyScaled(*source, sr, *dest, dr, filter == kTexFLinear);
    return kOk;
}

Hresult Device::ColorFill(Surface* surface, const Rect* rect, Color color) {
    if (!surface || surface->pixels().empty() || surface->GetPool() != Pool::kDefault)
        return kErrInvalidCall;
    const SurfaceDesc& d = surface->desc();
    Rect r{0, 0, std::int32_t(d.width), std::int32_t(d.height)};
    if (rect) r = *rect;
    // Checked before any sync or write, so a refused rectangle leaves the surface as it was.
    if (!ValidRect(r, d)) return kErrInvalidCall;
    // A fill of the whole surface needs nothing of what the GPU drew there.
    const bool whole = r.left == 0 && r.top == 0 && r.right == std::int32_t(d.width) &&
                       r.bottom == std::int32_t(d.height);
    // In a partial fill the CPU copy must first receive what the GPU drew, or the pixels around
    // the rectangle would go back to older content.
    if (!whole) surface->SyncToCpu();
    const FormatInfo* info = FindFormat(d.format);
    if (info && !info->block && info->bits % 8 == 0) {
        // Whole pixels: only the rectangle's rows are written, so that many
        // small fills cost what they cover.
        const auto w = std::uint32_t(r.right - r.left), h = std::uint32_t(r.bottom - r.top);
        if (w > 0 && h > 0) {
            // The colour is laid out once per pixel, so that WriteArgb can convert the rectangle
            // in one call.
            const std::vector<std::uint32_t> argb(std::size_t(w) * h, color);
            WriteArgb(d.format, argb.data(), w, h,
                      surface->pixels().data() + std::size_t(r.top) * surface->pitch() +
                          std::size_t(r.left) * (info->bits / 8),
                      surface->pitch());
        }
        surface->MarkCpuWritten();
        return kOk;
    }
    // Pixels that do not start at a byte of their own cannot be written singly: the surface is
    // unpacked as a whole, changed inside the rectangle and packed again.
    auto argb = ReadArgb(d.format, surface->pixels().data(), surface->pitch(), d.width, d.height);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        std::fill_n(argb.begin() + std::ptrdiff_t(y) * d.width + r.left, r.right - r.left, color);
    WriteArgb(d.format, argb.data(), d.width, d.height, surface->pixels().data(), surface->pitch());
    surface->MarkCpuWritten();
    return kOk;
}

// ---- targets

Hresult Device::GetBackBuffer(std::uint32_t swap_chain, std::uint32_t index, std::uint32_t,
                              Surface** surface) {
    // There is one swap chain with one back buffer, so both numbers must be 0. The caller gets a
    // reference of its own and has to release it.
    if (!surface || swap_chain != 0 || index != 0 || !back_buffer_) return kErrInvalidCall;
    *surface = back_buffer_.Get();
    back_buffer_->AddRef();
    return kOk;
}

Hresult Device::SetRenderTarget(std::uint32_t index, Surface* surface) {
    // Target 0 can be replaced but not removed; targets 1 to 3 are cleared by passing null.
    if (index >= 4 || (index == 0 && !surface)) return kErrInvalidCall;
    if (surface && !(surface->GetUsage() & kUsageRenderTarget)) return kErrInvalidCall;
    // The reference keeps the surface alive while bound; the raw pointer next to it is what
    // GetRenderTarget hands out.
    target_refs_[index] = Ref<Surface>::Share(surface);
    state_.render_targets[index] = surface;
    // A new main target resets the viewport and scissor to its full size, so a program that wants
    // others must set them after this call.
    if (index == 0) {
        const SurfaceDesc& d = surface->desc();
        state_.viewport = {0, 0, d.width, d.height, 0.0f, 1.0f};
        state_.scissor = {0, 0, std::int32_t(d.width), std::int32_t(d.height)};
    }
    return kOk;
}

Hresult Device::GetRenderTarget(std::uint32_t index, Surface** surface) {
    if (index >= 4 || !surface) return kErrInvalidCall;
    *surface = state_.render_targets[index];
    // The caller's pointer is null in this case, so an unused slot differs from a bad argument by
    // the error code.
    if (!*surface) return kErrNotFound;
    (*surface)->AddRef();
    return kOk;
}

Hresult Device::SetDepthStencilSurface(Surface* surface) {
    // Null is allowed and takes the depth surface away; Clear then refuses the depth and stencil
    // flags.
    if (surface && !(surface->GetUsage() & kUsageDepthStencil)) return kErrInvalidCall;
    depth_ref_ = Ref<Surface>::Share(surface);
    state_.depth_stencil = surface;
    return kOk;
}

Hresult Device::GetDepthStencilSurface(Surface** surface) {
    if (!surface) return kErrInvalidCall;
    *surface = state_.depth_stencil;
    if (!*surface) return kErrNotFound;
    (*surface)->AddRef();
    return kOk;
}

// ---- frame

Hresult Device::BeginScene() {
    // Scenes do not nest, and Submit accepts draws only between this call and EndScene.
    if (in_scene_) return kErrInvalidCall;
    in_scene_ = true;
    return kOk;
}

Hresult Device::EndScene() {
    if (!in_scene_) return kErrInvalidCall;
    in_scene_ = false;
    return kOk;
}

Hresult Device::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, Color color,
                      float z, std::uint32_t stencil) {
    // A count without rectangles and rectangles without a count are both refused; zero and null
    // together are passed on.
    if ((count != 0) != (rects != nullptr)) return kErrInvalidCall;
    if ((flags & (kClearZBuffer | kClearStencil)) && !state_.depth_stencil) return kErrInvalidCall;
    // While the device is lost, a valid clear succeeds without doing anything. Bad arguments are
    // still reported, as they are checked first.
    if (loss_ != Loss::kNone) return kOk;
    return backend_->Clear(*this, count, rects, flags, color, z, stencil);
}

// ---- states

Hresult Device::SetTransform(std::uint32_t type, const Matrix* matrix) {
    if (!matrix) return kErrInvalidCall;
    if (type == kTsWorld) {
        state_.world = *matrix;
    } else if (type == kTsView) {
        state_.view = *matrix;
    } else if (type == kTsProjection) {
        state_.projection = *matrix;
    } else if (type >= kTsTexture0 && type < kTsTexture0 + kMaxTextureStages) {
        state_.texture_transform[type - kTsTexture0] = *matrix;
    } else if (type > kTsWorld && type < kTsWorld + 256) {
        // World matrices 1 to 255 are stored under their full type number, so kTsWorld + 3 is
        // itself the key; matrix 0 lives in state_.world.
        world_matrices_[type] = *matrix;
    } else {
        return kErrInvalidCall;
    }
    return kOk;
}

Hresult Device::GetTransform(std::uint32_t type, Matrix* matrix) const {
    // A pure device does not let the program read this state back, and the other getters that test
    // pure() follow the same rule.
    if (!matrix || pure()) return kErrInvalidCall;
    if (type == kTsWorld) {
        *matrix = state_.world;
    } else if (type == kTsView) {
        *matrix = state_.view;
    } else if (type == kTsProjection) {
        *matrix = state_.projection;
    } else if (type >= kTsTexture0 && type < kTsTexture0 + kMaxTextureStages) {
        *matrix = state_.texture_transform[type - kTsTexture0];
    } else if (type > kTsWorld && type < kTsWorld + 256) {
        // A world matrix that was never set reads as the identity.
        const auto it = world_matrices_.find(type);
        *matrix = it != world_matrices_.end() ? it->second : MatrixIdentity();
    } else {
        return kErrInvalidCall;
    }
    return kOk;
}

Hresult Device::MultiplyTransform(std::uint32_t type, const Matrix* matrix) {
    if (!matrix) return kErrInvalidCall;
    Matrix current;
    const bool was_pure = pure();
    // GetTransform refuses on a pure device, but multiplying has to work there too. The flag is
    // therefore lifted for that one call and put back before the result is looked at, so a failure
    // cannot leave it cleared.
    behavior_ &= ~kCreatePureDevice;
    const Hresult hr = GetTransform(type, &current);
    if (was_pure) behavior_ |= kCreatePureDevice;
    if (Failed(hr)) return hr;
    // The given matrix stands on the left of the current one; swapping the two would change the
    // result.
    const Matrix product = MatrixMultiply(*matrix, current);
    return SetTransform(type, &product);
}

Hresult Device::SetViewport(const Viewport* viewport) {
    // An empty viewport is refused and the previous one stays in force.
    if (!viewport || viewport->width == 0 || viewport->height == 0) return kErrInvalidCall;
    state_.viewport = *viewport;
    return kOk;
}

Hresult Device::GetViewport(Viewport* viewport) const {
    if (!viewport) return kErrInvalidCall;
    *viewport = state_.viewport;
    return kOk;
}

Hresult Device::SetMaterial(const Material* material) {
    if (!material) return kErrInvalidCall;
    state_.material = *material;
    return kOk;
}

Hresult Device::GetMaterial(Material* material) const {
    if (!material || pure()) return kErrInvalidCall;
    *material = state_.material;
    return kOk;
}

Hresult Device::SetLight(std::uint32_t index, const Light* light) {
    if (!light) return kErrInvalidCall;
    // A first use of the index creates the slot with the light switched off. Setting a light again
    // replaces its values and leaves its on or off flag alone.
    auto& slot = lights_[index];
    slot.first = *light;
    return kOk;
}

Hresult Device::GetLight(std::uint32_t index, Light* light) const {
    if (!light || pure()) return kErrInvalidCall;
    const auto it = lights_.find(index);
    // Asking for a light that was neither set nor enabled is an error; it is not created by the
    // question.
    if (it == lights_.end()) return kErrInvalidCall;
    *light = it->second.first;
    return kOk;
}

Hresult Device::LightEnable(std::uint32_t index, std::int32_t enable) {
    auto it = lights_.find(index);
    if (it == lights_.end()) {
        // Enabling a light never set gives it the default light.
        Light light;
        // White diffuse light, shining along positive z.
        light.diffuse = {1, 1, 1, 0};
        light.direction[2] = 1.0f;
        it = lights_.emplace(index, std::make_pair(light, false)).first;
    }
    // Switching a light off also creates it when it is missing, so its values can be read
    // afterwards.
    it->second.second = enable != 0;
    return kOk;
}

Hresult Device::GetLightEnable(std::uint32_t index, std::int32_t* enable) const {
    if (!enable || pure()) return kErrInvalidCall;
    const auto it = lights_.find(index);
    if (it == lights_.end()) return kErrInvalidCall;
    *enable = it->second.second ? 1 : 0;
    return kOk;
}

Hresult Device::SetRenderState(std::uint32_t state, std::uint32_t value) {
    // The array bound is tested first, then the back end may refuse states it does not take.
    if (state >= kRenderStateCount || !backend_->AcceptsRenderState(state)) return kErrInvalidCall;
    state_.render[state] = value;
    return kOk;
}

Hresult Device::GetRenderState(std::uint32_t state, std::uint32_t* value) const {
    // Reading asks the back end separately from writing, so a state may be accepted by
    // SetRenderState and still not be readable.
    if (!value || state >= kRenderStateCount || pure() || !backend_->ReadsRenderState(state))
        return kErrInvalidCall;
    *value = state_.render[state];
    return kOk;
}

Hresult Device::SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value) {
    // Types are numbered from 1, so 0 is refused although the array has an entry for it.
    if (sampler >= kMaxSamplers || type >= kSamplerStateCount || type == 0) return kErrInvalidCall;
    state_.sampler[sampler][type] = value;
    return kOk;
}

Hresult Device::GetSamplerState(std::uint32_t sampler, std::uint32_t type,
                                std::uint32_t* value) const {
    if (!value || sampler >= kMaxSamplers || type >= kSamplerStateCount || type == 0 || pure() ||
        !backend_->ReadsSamplerState(type))
        return kErrInvalidCall;
    *value = state_.sampler[sampler][type];
    return kOk;
}

Hresult Device::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) {
    // The same numbering rule as for sampler states: the type must be at least 1 and below the
    // count.
    if (stage >= kMaxTextureStages || type >= kTextureStageStateCount || type == 0)
        return kErrInvalidCall;
    state_.stage[stage][type] = value;
    return kOk;
}

Hresult Device::GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                     std::uint32_t* value) const {
    if (!value || stage >= kMaxTextureStages || type >= kTextureStageStateCount || type == 0 ||
        pure())
        return kErrInvalidCall;
    *value = state_.stage[stage][type];
    return kOk;
}

Hresult Device::SetTexture(std::uint32_t stage, BaseTexture* texture) {
    // Textures are bound per sampler, so the limit is the number of samplers and not that of
    // texture stages.
    if (stage >= kMaxSamplers) return kErrInvalidCall;
    // A system-memory texture cannot be drawn with; UpdateTexture copies its content into a
    // default-pool one that can.
    if (texture && texture->GetPool() == Pool::kSystemMem) return kErrInvalidCall;
    texture_refs_[stage] = Ref<BaseTexture>::Share(texture);
    state_.textures[stage] = texture;
    return kOk;
}

Hresult Device::GetTexture(std::uint32_t stage, BaseTexture** texture) const {
    // The back end can rule out reading any binding back; the getters for stream source and
    // indices ask it the same question.
    if (!texture || stage >= kMaxSamplers || pure() || !backend_->ReadsBindings())
        return kErrInvalidCall;
    *texture = state_.textures[stage];
    // An empty stage is a success with a null texture, unlike GetRenderTarget, which reports
    // kErrNotFound.
    if (*texture) (*texture)->AddRef();
    return kOk;
}

Hresult Device::SetClipPlane(std::uint32_t index, const float* plane) {
    if (!plane || index >= kMaxClipPlanes) return kErrInvalidCall;
    // The caller's array must hold at least the four coefficients of the plane.
    std::copy(plane, plane + 4, state_.clip_planes[index].begin());
    return kOk;
}

Hresult Device::GetClipPlane(std::uint32_t index, float* plane) const {
    if (!plane || index >= kMaxClipPlanes) return kErrInvalidCall;
    // Clip planes can be read on a pure device too, as can the viewport and the scissor rectangle.
    std::copy(state_.clip_planes[index].begin(), state_.clip_planes[index].end(), plane);
    return kOk;
}

Hresult Device::SetScissorRect(const Rect* rect) {
    if (!rect) return kErrInvalidCall;
    state_.scissor = *rect;
    return kOk;
}

Hresult Device::GetScissorRect(Rect* rect) const {
    if (!rect) return kErrInvalidCall;
    *rect = state_.scissor;
    return kOk;
}

Hresult Device::SetFVF(std::uint32_t fvf) {
    // A format code and a declaration replace each other, so whichever was set last describes the
    // vertices. The draw methods prefer a declaration, which is why it has to go here.
    state_.fvf = fvf;
    declaration_.Reset();
    state_.declaration = nullptr;
    return kOk;
}

Hresult Device::CreateVertexDeclaration(const VertexElement* elements,
                                        VertexDeclaration** declaration) {
    if (!elements || !declaration) return kErrInvalidCall;
    // The list must end with kDeclEnd, as nothing else tells its length. Each type is then checked
    // to have a size, before the object is created.
    std::vector<VertexElement> list = DeclarationElements(elements);
    for (const VertexElement& e : list)
        if (DeclTypeSize(e.type) == 0) return kErrInvalidCall;
    *declaration = new VertexDeclaration(std::move(list));
    return kOk;
}

Hresult Device::SetVertexDeclaration(VertexDeclaration* declaration) {
    declaration_ = Ref<VertexDeclaration>::Share(declaration);
    state_.declaration = declaration;
    // Keeps GetFVF in step with the declaration; taking the declaration away leaves a code of 0.
    state_.fvf = declaration ? FvfFromDeclaration(declaration->elements()) : 0;
    return kOk;
}

Hresult Device::GetVertexDeclaration(VertexDeclaration** declaration) const {
    if (!declaration || pure()) return kErrInvalidCall;
    *declaration = declaration_.Get();
    if (*declaration) (*declaration)->AddRef();
    return kOk;
}

Hresult Device::GetFVF(std::uint32_t* fvf) const {
    if (!fvf || pure()) return kErrInvalidCall;
    *fvf = state_.fvf;
    return kOk;
}

Hresult Device::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                                std::uint32_t stride) {
    // Vertices come from one stream, so any other number is refused.
    if (stream != 0) return kErrInvalidCall;
    // Null unbinds the buffer. Offset and stride are not checked here but when a draw uses them.
    stream0_.buffer = Ref<VertexBuffer>::Share(buffer);
    stream0_.offset = offset;
    stream0_.stride = stride;
    return kOk;
}

Hresult Device::GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                                std::uint32_t* stride) const {
    if (stream != 0 || !buffer || !offset || !stride || pure() || !backend_->ReadsBindings())
        return kErrInvalidCall;
    *buffer = stream0_.buffer.Get();
    if (*buffer) (*buffer)->AddRef();
    *offset = stream0_.offset;
    *stride = stream0_.stride;
    return kOk;
}

Hresult Device::SetIndices(IndexBuffer* buffer) {
    // The buffer is kept alive by this reference; the draw that uses it checks its range.
    indices_ = Ref<IndexBuffer>::Share(buffer);
    return kOk;
}

Hresult Device::GetIndices(IndexBuffer** buffer) const {
    if (!buffer || pure() || !backend_->ReadsBindings()) return kErrInvalidCall;
    *buffer = indices_.Get();
    if (*buffer) (*buffer)->AddRef();
    return kOk;
}

// ---- drawing

Hresult Device::Submit(const DrawCall& call) {
    if (!in_scene_) return kErrInvalidCall;
    if (!KnownPrimitive(call.type) || call.primitive_count == 0) return kErrInvalidCall;
    // The layout is checked only when no program is set. A declared layout takes precedence over
    // the format code, and the stride must hold at least the bytes that the layout covers; a
    // larger stride is fine.
    if (!state_.program.program) {
        const FvfLayout layout = call.declared_layout ? *call.declared_layout : DecodeFvf(call.fvf);
        if (!layout.valid || call.vertex_stride < layout.stride) return kErrInvalidCall;
    }
    // Every index must name a vertex that exists.
    for (std::uint32_t i = 0; call.indices && i < call.index_count; ++i) {
        std::uint32_t index;
        if (call.index_format == kFmtIndex32) {
            // memcpy is used because the caller's index data may start at any address.
            std::memcpy(&index, call.indices + i * 4, 4);
        } else {
            std::uint16_t i16;
            std::memcpy(&i16, call.indices + i * 2, 2);
            index = i16;
        }
        // Added in 64 bits so that a large index plus the base cannot wrap round to a small
        // number. Index 10 with base 90 names vertex 100 and needs at least 101 vertices.
        if (std::uint64_t(index) + std::uint64_t(call.base_vertex) >= call.vertex_count)
            return kErrInvalidCall;
    }
    // As in Clear, a valid draw on a lost device reports success and draws nothing; Present is
    // where the program learns of the loss.
    if (loss_ != Loss::kNone) return kOk;
    return backend_->Draw(*this, call);
}

Hresult Device::DrawPrimitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t count) {
    // This also catches a draw that follows one of the user-pointer draws, which clear the stream.
    if (!stream0_.buffer || stream0_.stride == 0) return kErrInvalidCall;
    const auto& bytes = stream0_.buffer->bytes();
    // Byte positions are computed in 64 bits before they are compared with the buffer. With stride
    // 32, start vertex 10 and two listed triangles, drawing starts at byte 320 and needs 192 more,
    // so the buffer must hold 512.
    const std::uint64_t first =
        std::uint64_t(stream0_.offset) + std::uint64_t(start_vertex) * stream0_.stride;
    const std::uint64_t needed = std::uint64_t(VertexCount(type, count)) * stream0_.stride;
    if (first + needed > bytes.size()) return kErrInvalidCall;
    DrawCall call;
    call.type = type;
    call.primitive_count = count;
    call.fvf = state_.fvf;
    // The layout is pointed to and not copied; declaration_ keeps it alive during the draw.
    if (state_.declaration) call.declared_layout = &state_.declaration->layout();
    // The pointer already includes the start vertex, so the draw itself counts from 0.
    call.vertices = bytes.data() + first;
    call.vertex_stride = stream0_.stride;
    call.vertex_count = VertexCount(type, count);
    return Submit(call);
}

Hresult Device::DrawIndexedPrimitive(PrimitiveType type, std::int32_t base_vertex, std::uint32_t,
                                     std::uint32_t, std::uint32_t start_index,
                                     std::uint32_t count) {
    if (!stream0_.buffer || stream0_.stride == 0 || !indices_) return kErrInvalidCall;
    const auto& ib = indices_->bytes();
    const std::uint32_t index_size = indices_->format() == kFmtIndex32 ? 4 : 2;
    const std::uint64_t index_count = VertexCount(type, count);
    // Start and count are in indices, the buffer's size in bytes: starting at 6, two listed
    // triangles of 16-bit indices need (6 + 6) * 2 = 24 bytes.
    if ((std::uint64_t(start_index) + index_count) * index_size > ib.size()) return kErrInvalidCall;
    const auto& vb = stream0_.buffer->bytes();
    // A negative base is not supported. The offset must not pass the buffer's end, because the
    // subtraction further down is unsigned and would wrap.
    if (base_vertex < 0 || stream0_.offset > vb.size()) return kErrInvalidCall;
    DrawCall call;
    call.type = type;
    call.primitive_count = count;
    call.fvf = state_.fvf;
    if (state_.declaration) call.declared_layout = &state_.declaration->layout();
    call.vertices = vb.data() + stream0_.offset;
    call.vertex_stride = stream0_.stride;
    // Counts the whole vertices from the offset to the end; Submit holds every index to this. With
    // 1000 bytes, an offset of 100 and a stride of 32, the 900 bytes left make 28 vertices.
    call.vertex_count = std::uint32_t((vb.size() - stream0_.offset) / stream0_.stride);
    call.indices = ib.data() + std::size_t(start_index) * index_size;
    call.index_format = indices_->format();
    call.index_count = std::uint32_t(index_count);
    // The base is passed on and not added to the vertex pointer, so the count above stays measured
    // from the stream's offset.
    call.base_vertex = base_vertex;
    return Submit(call);
}

Hresult Device::DrawPrimitiveUP(PrimitiveType type, std::uint32_t count, const void* vertices,
                                std::uint32_t stride) {
    if (!vertices || stride == 0) return kErrInvalidCall;
    // Drawing from the program's own memory unbinds the vertex and index buffers, also when Submit
    // then refuses the call. They must be set again before the next draw from buffers.
    stream0_ = {};
    indices_.Reset();
    DrawCall call;
    call.type = type;
    call.primitive_count = count;
    call.fvf = state_.fvf;
    if (state_.declaration) call.declared_layout = &state_.declaration->layout();
    call.vertices = static_cast<const std::uint8_t*>(vertices);
    call.vertex_stride = stride;
    // The caller must supply this many vertices at the given pointer, as its length is not known
    // here.
    call.vertex_count = VertexCount(type, count);
    return Submit(call);
}

Hresult Device::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t,
                                       std::uint32_t vertex_count, std::uint32_t count,
                                       const void* indices, Format index_format,
                                       const void* vertices, std::uint32_t stride) {
    // No resident source: the data is plain program memory.
    return DrawIndexedFrom(type, vertex_count, count, indices, index_format, vertices, stride,
                           nullptr);
}

// Draws from a source that states the sizes of its vertex and index data, so the ranges can be
// checked here before DrawIndexedFrom takes over. The source is passed along by address and must
// stay valid during the call.
Hresult Device::DrawIndexedResident(const ResidentSource& source, PrimitiveType type,
                                    std::uint32_t vertex_count, std::uint32_t count,
                                    std::uint32_t start_index, Format index_format,
                                    std::uint32_t stride) {
    const std::uint32_t index_size = index_format == kFmtIndex32 ? 4 : 2;
    // Both products are made in 64 bits. For 16-bit indices, a start of 300 and 100 listed
    // triangles, (300 + 300) * 2 = 1200 bytes of indices must be there.
    if (std::uint64_t(vertex_count) * stride > source.vertex_bytes ||
        (std::uint64_t(start_index) + VertexCount(type, count)) * index_size > source.index_bytes)
        return kErrInvalidCall;
    return DrawIndexedFrom(type, vertex_count, count,
                           source.indices + std::size_t(start_index) * index_size, index_format,
                           source.vertices, stride, &source);
}

Hresult Device::DrawIndexedFrom(PrimitiveType type, std::uint32_t vertex_count, std::uint32_t count,
                                const void* indices, Format index_format, const void* vertices,
                                std::uint32_t stride, const ResidentSource* resident) {
    // Comes before the bindings are cleared, so a call refused here leaves them in place.
    if (!vertices || !indices || stride == 0 || vertex_count == 0) return kErrInvalidCall;
    if (index_format != kFmtIndex16 && index_format != kFmtIndex32) return kErrInvalidCall;
    // The same rule as in DrawPrimitiveUP: the bound buffers are dropped before the draw is
    // submitted.
    stream0_ = {};
    indices_.Reset();
    DrawCall call;
    call.type = type;
    call.primitive_count = count;
    call.fvf = state_.fvf;
    if (state_.declaration) call.declared_layout = &state_.declaration->layout();
    call.vertices = static_cast<const std::uint8_t*>(vertices);
    call.vertex_stride = stride;
    call.vertex_count = vertex_count;
    call.indices = static_cast<const std::uint8_t*>(indices);
    call.index_format = index_format;
    call.index_count = VertexCount(type, count);
    // Null for plain program memory; otherwise it tells the back end which source the pointers
    // belong to.
    call.resident = resident;
    return Submit(call);
}

// ---- cursor

Hresult Device::SetCursorProperties(std::uint32_t hot_x, std::uint32_t hot_y, Surface* image) {
    // The image must already be A8R8G8B8, and the hot spot must name one of its pixels.
    if (!image || image->desc().format != kFmtA8R8G8B8) return kErrInvalidCall;
    const SurfaceDesc& d = image->desc();
    if (hot_x >= d.width || hot_y >= d.height) return kErrInvalidCall;
    // The picture may have been drawn by the GPU, so its pixels are brought back before they are
    // read.
    image->SyncToCpu();
    cursor_.hot_x = hot_x;
    cursor_.hot_y = hot_y;
    cursor_.width = d.width;
    cursor_.height = d.height;
    // The pixels are kept in the device as plain 32-bit values, and the window layer is handed a
    // pointer to this copy and not to the surface's own memory.
    cursor_.argb = ReadArgb(d.format, image->pixels().data(), image->pitch(), d.width, d.height);
    win::SetColourCursor(d.width, d.height, cursor_.argb.data(), hot_x, hot_y);
    return kOk;
}

void Device::SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t) {
    // The position is only recorded; this call does not move anything in the window layer.
    cursor_.x = x;
    cursor_.y = y;
}

std::int32_t Device::ShowCursor(std::int32_t show) {
    // Read before it is overwritten, because the result tells whether the cursor was visible
    // before this call.
    const bool was = cursor_.shown;
    cursor_.shown = show != 0;
    win::ShowColourCursor(cursor_.shown);
    return was ? 1 : 0;
}

}  // namespace gpu
