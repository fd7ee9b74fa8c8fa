// Speech and tooltip balloons: a nine-slice frame from one picture, a tail
// pointing at an anchor, an optional title, body lines and an icon. Every
// balloon is in the balloon list, which the frame draws after the scene.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/device/screen_rect.h"
#include "graphics/text/font_preset.h"

// A picture a balloon draws from (the frame picture or an icon).
class BalloonPicture {
public:
    virtual ~BalloonPicture() = default;
    virtual std::int32_t Width() const = 0;  // of the texture
    virtual std::int32_t Height() const = 0;
    // Draws the source rectangle (pixels; top above bottom flips it) into
    // the destination, modulated by the colour.
    virtual void DrawQuad(const ScreenRect& source, const ScreenRect& destination,
                          std::uint32_t color) = 0;
};

// The font of a text balloon.
class BalloonFont {
public:
    virtual ~BalloonFont() = default;
    virtual std::int32_t Height() const = 0;
    // Width in pixels and line count of the text.
    virtual void Measure(std::string_view text, std::int32_t* width, std::int32_t* lines) = 0;
    virtual void Draw(std::string_view line, std::int32_t x, std::int32_t y,
                      std::uint32_t color) = 0;
};

// What balloons take from the device and font layers: the device's
// implementation (balloon_device.h) is installed at start-up; tests install
// recording ones.
class BalloonDevice {
public:
    virtual ~BalloonDevice() = default;
    // The picture "balloon" of the interface pictures; null when missing.
    virtual std::shared_ptr<BalloonPicture> LoadFramePicture() = 0;
    // Null when the font cannot be made.
    virtual std::unique_ptr<BalloonFont> CreateFont(const FontDescription& description) = 0;
    // The game screen rectangle that balloons are kept inside.
    virtual ScreenRect ScreenArea() = 0;
    // Around the drawing of one balloon: the device states it needs.
    virtual void BeginDraw() = 0;
    virtual void EndDraw() = 0;
};

// Installs the device balloons use (not owned; null: no balloon can be made
// and drawing does nothing).
void SetBalloonDevice(BalloonDevice* device);

// The font description of text balloons without their own.
void SetDefaultBalloonFont(const FontDescription& description);

class CBalloon {
public:
    // Flags.
    static constexpr std::uint32_t kDrawn = 0x1;
    static constexpr std::uint32_t kHidden = 0x4;
    static constexpr std::uint32_t kNoFrame = 0x100;
    static constexpr std::uint32_t kNotKeptOnScreen = 0x10000;
    static constexpr std::uint32_t kTailTop = 0x1000000;
    static constexpr std::uint32_t kTailBottom = 0x2000000;
    static constexpr std::uint32_t kCentred = 0x4000000;
    static constexpr std::uint32_t kSlashBreaks = 0x8000000;

    static constexpr std::uint32_t kTitleColor = 0xFF40C0FF;
    static constexpr std::uint32_t kBodyColor = 0xFF000000;

    // Phases of the content callback: 0 when made (true vetoes), 1 before
    // each draw (true skips it), 2 after the draw with the content start.
    using ContentCallback =
        std::function<bool(CBalloon&, int phase, const ScreenPoint* point, void* data)>;

    std::shared_ptr<BalloonPicture> frame;
    std::shared_ptr<BalloonPicture> icon;
    std::unique_ptr<BalloonFont> font;
    std::int32_t text_state = 0;
    std::uint32_t state_value = 0;
    std::uint32_t no_tail = 0;
    std::uint32_t flags = 0;
    ScreenPoint anchor;
    ScreenRect rect;
    std::int32_t line_height = 0;
    std::string title;  // empty: none
    std::string body;   // lines separated by "\n"; empty: none
    std::uint32_t color = 0xFFFFFFFF;
    ContentCallback callback;
    void* callback_data = nullptr;
    // Called from the destructor, for owners that track their balloons.
    std::function<void(CBalloon&)> on_destroyed;

    CBalloon();
    ~CBalloon();
    CBalloon(const CBalloon&) = delete;
    CBalloon& operator=(const CBalloon&) = delete;

    std::int32_t CellWidth() const;
    std::int32_t CellHeight() const;
    void Place();
    bool Draw();
};

std::unique_ptr<CBalloon> CreateBalloon(std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height, CBalloon::ContentCallback callback,
                                        void* data, std::uint32_t flags);
// `description` null: the default balloon font.
std::unique_ptr<CBalloon> CreateTextBalloon(std::int32_t x, std::int32_t y, std::string_view text,
                                            const FontDescription* description,
                                            std::uint32_t flags);

// Draws every balloon that is neither drawn this frame nor hidden.
void DrawAllBalloons();
// Clears the drawn flag of every balloon (each frame).
void ClearBalloonDrawnFlags();
std::size_t BalloonCount();
// The live balloons, in creation order (a copy).
std::vector<CBalloon*> BalloonList();
