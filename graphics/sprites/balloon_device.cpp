/*
 * Connects balloons to the graphics device. Textures and fonts are wrapped in the balloon
 * interfaces, and each wrapper gives its one reference back when destroyed. DeviceBalloons hands
 * the wrappers out on request and brackets a balloon's drawing with alpha blending states, saved
 * in BeginDraw and put back in EndDraw. One instance lives in Installed(): InstallDeviceBalloons
 * creates and registers it, and RemoveDeviceBalloons must run while the device still exists.
 */
#include "graphics/sprites/balloon_device.h"

#include <utility>

#include "app/frame_hooks.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/text/d3d_font.h"

namespace {

class TexturePicture final : public BalloonPicture {
public:
    // Takes a reference of its own, so the caller keeps its reference and still has to release it,
    // as LoadFramePicture does.
    explicit TexturePicture(D3DTexture* texture) : texture_(texture) { texture_->AddRef(); }
    ~TexturePicture() override { texture_->Release(); }
    std::int32_t Width() const override { return std::int32_t(texture_->image_width); }
    std::int32_t Height() const override { return std::int32_t(texture_->image_height); }
    void DrawQuad(const ScreenRect& source, const ScreenRect& destination,
                  std::uint32_t color) override {
        const D3DTexture::FRect s{float(source.left), float(source.top), float(source.right),
                                  float(source.bottom)};
        const D3DTexture::FRect d{float(destination.left), float(destination.top),
                                  float(destination.right), float(destination.bottom)};
        texture_->DrawQuad(d, &s, color, 0);
    }

private:
    D3DTexture* texture_;
};

class DeviceFont final : public BalloonFont {
public:
    // Takes over the caller's reference without adding one: the reference from CreateD3DFont
    // becomes this object's, and the destructor gives it back.
    explicit DeviceFont(D3DFont* font) : font_(font) {}
    ~DeviceFont() override { font_->Release(); }
    std::int32_t Height() const override { return font_->shared->description.log_font.height; }
    void Measure(std::string_view text, std::int32_t* width, std::int32_t* lines) override {
        // The text goes in as a begin and an end pointer, so the view needs no terminating null.
        const FontTextSize size =
            font_->Measure(text.data(), text.data() + text.size(), 0, lines, nullptr);
        if (width) *width = static_cast<std::int32_t>(size.width);
    }
    void Draw(std::string_view line, std::int32_t x, std::int32_t y, std::uint32_t color) override {
        font_->Draw(float(x), float(y), nullptr, 0, line.data(), line.data() + line.size(), 1, 1, 0,
                    0, color, nullptr, nullptr, nullptr);
    }

private:
    D3DFont* font_;
};

}  // namespace

std::shared_ptr<BalloonPicture> MakeTexturePicture(D3DTexture* texture) {
    if (!texture) return nullptr;
    return std::make_shared<TexturePicture>(texture);
}

std::unique_ptr<BalloonFont> MakeDeviceBalloonFont(const FontDescription& description) {
    D3DFont* font = nullptr;
    if (gpu::Failed(CreateD3DFont(description, &font, 0))) {
        // A failed creation may still have handed back a font, which is released here so that it
        // does not leak.
        if (font) font->Release();
        return nullptr;
    }
    return std::make_unique<DeviceFont>(font);
}

namespace {

// Balloons on the device: the frame picture from the texture cache, device
// fonts, the game picture as the screen, and alpha blending around each draw
// with the previous states put back.
class DeviceBalloons final : public BalloonDevice {
public:
    explicit DeviceBalloons(std::string frame_picture) : frame_picture_(std::move(frame_picture)) {}

    std::shared_ptr<BalloonPicture> LoadFramePicture() override {
        D3DTexture* texture = nullptr;
        if (gpu::Failed(GetTextureByName(frame_picture_.c_str(), &texture, 0, 0, gpu::kFmtUnknown,
                                         gpu::Pool::kManaged))) {
            return nullptr;
        }
        auto picture = MakeTexturePicture(texture);
        // The picture holds its own reference by now, so the one from GetTextureByName is given
        // back; keeping it would leave the texture's count one too high for good.
        texture->Release();
        return picture;
    }
    std::unique_ptr<BalloonFont> CreateFont(const FontDescription& description) override {
        return MakeDeviceBalloonFont(description);
    }
    // Balloons stay inside the game picture, not the whole back buffer.
    ScreenRect ScreenArea() override {
        const app::content_rect_t& rect = app::content_rect();
        return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
    }
    void BeginDraw() override {
        gpu::Device* device = d3d_app ? d3d_app->device : nullptr;
        if (!device) return;
        // The old states live in single members, so the pairs cannot nest: a second BeginDraw
        // before EndDraw would overwrite the states to go back to.
        device->GetRenderState(gpu::kRsAlphaBlendEnable, &blend_);
        device->GetRenderState(gpu::kRsSrcBlend, &source_);
        device->GetRenderState(gpu::kRsDestBlend, &destination_);
        device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        // Ordinary alpha blending: a pixel with alpha 0.25 gives a quarter of its own colour and
        // keeps three quarters of what is already on the target.
        device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    }
    void EndDraw() override {
        gpu::Device* device = d3d_app ? d3d_app->device : nullptr;
        if (!device) return;
        device->SetRenderState(gpu::kRsAlphaBlendEnable, blend_);
        device->SetRenderState(gpu::kRsSrcBlend, source_);
        device->SetRenderState(gpu::kRsDestBlend, destination_);
    }

private:
    std::string frame_picture_;
    std::uint32_t blend_ = 0, source_ = 0, destination_ = 0;
};

std::unique_ptr<DeviceBalloons>& Installed() {
    static std::unique_ptr<DeviceBalloons> installed;
    return installed;
}

}  // namespace

void InstallDeviceBalloons(const std::string& frame_picture) {
    Installed() = std::make_unique<DeviceBalloons>(frame_picture);
    SetBalloonDevice(Installed().get());
}

void RemoveDeviceBalloons() {
    // The registered pointer does not own the object, so it is cleared before the object behind it
    // is destroyed.
    SetBalloonDevice(nullptr);
    Installed().reset();
}
