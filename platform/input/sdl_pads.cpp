// Pads over the window system's game controllers and joysticks. The XInput
// user index n is the n-th attached game controller. Lacks: force feedback,
// firmware and hardware revisions (reported as 0), and exclusive access (a
// joystick is shared with other programs, so acquiring never fails for it).
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/input/pads.h"
#include "platform/win/code_page.h"
#include "platform/win/hresult.h"

namespace input {
namespace {

// Reads attached devices by two routes. The XInput calls find a game controller by its position
// among the attached ones, read its axes and buttons into a record, and GamepadFromController
// turns that into the caller's state. The joystick calls list the devices that open, then reopen
// one by the instance identifier from that list; the object returned fills its own record for
// JoyStateFromJoystick. Both routes go through Ready before they touch a device. Controllers stay
// open in a map for later calls, while each joystick belongs to the object handed out.
struct ControllerCloser {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};
struct JoystickCloser {
    void operator()(SDL_Joystick* joystick) const { SDL_JoystickClose(joystick); }
};
using ControllerPtr = std::unique_ptr<SDL_GameController, ControllerCloser>;
using JoystickPtr = std::unique_ptr<SDL_Joystick, JoystickCloser>;

// The static initializer runs once, so a failed start is remembered and not retried. Starting the
// game controller subsystem also starts SDL's joystick subsystem, which the SDL_Joystick calls
// here rely on.
bool Ready() {
    static const bool ready = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return ready;
}

// The device's instance identifier: its product identifier with the
// instance number in the last four bytes, so two equal pads differ.
win::Guid InstanceGuid(int device_index) {
    win::Guid guid;
    const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(device_index);
    std::memcpy(guid.bytes.data(), product.data, guid.bytes.size());
    const auto instance = static_cast<std::uint32_t>(SDL_JoystickGetDeviceInstanceID(device_index));
    // Lowest byte first: instance 0x0102 gives bytes 02 01 00 00 at positions 12 to 15, replacing
    // the end of the product identifier. SDL gives a reconnected device a new instance number, so
    // an identifier kept from before no longer matches it.
    for (int i = 0; i < 4; ++i) guid.bytes[12 + i] = static_cast<std::uint8_t>(instance >> (8 * i));
    return guid;
}

JoystickInfo InfoOf(int device_index, SDL_Joystick* joystick) {
    JoystickInfo info;
    info.instance = InstanceGuid(device_index);
    const char* name = SDL_JoystickNameForIndex(device_index);
    // The window system names devices in UTF-8; the game's narrow text is code page 932.
    info.product_name = win::ToNarrow(win::kCodePageShiftJis,
                                      win::ToWide(win::kCodePageUtf8, name != nullptr ? name : ""));
    info.instance_name = info.product_name;
    // This is the position in SDL's device list at the time of the call, which can shift as
    // devices come and go; only `instance` is matched later.
    info.joystick_id = device_index;
    info.caps.flags = kDiDcAttached;
    info.caps.dev_type =
        SDL_IsGameController(device_index) ? (kDi8DevTypeGamepad | 0x200) : kDi8DevTypeJoystick;
    // These limits also bound the loops in SdlJoystick::GetState: a device with 12 axes reports 8,
    // and only those 8 are read.
    info.caps.axes = static_cast<win::Dword>(std::min(SDL_JoystickNumAxes(joystick), 8));
    info.caps.buttons = static_cast<win::Dword>(std::min(SDL_JoystickNumButtons(joystick), 128));
    info.caps.povs = static_cast<win::Dword>(std::min(SDL_JoystickNumHats(joystick), 4));
    return info;
}

// Owns the open joystick and closes it on destruction. The info is a snapshot taken at opening,
// and the axis range applies to the states read after it is set.
class SdlJoystick final : public Joystick {
public:
    SdlJoystick(JoystickPtr joystick, JoystickInfo info)
        : joystick_(std::move(joystick)), info_(std::move(info)) {}

    win::Hresult Acquire() override { return Attached() ? win::kSOk : kDiErrInputLost; }
    win::Hresult Unacquire() override { return win::kSOk; }
    win::Hresult Poll() override {
        // SDL keeps the last known state of a joystick, and GetState reads only that. Updating
        // before the attachment check lets a removal noticed here count at once.
        SDL_JoystickUpdate();
        return Attached() ? win::kSOk : kDiErrInputLost;
    }
    win::Hresult GetState(DiJoyState2& state) override {
        // A lost device leaves the caller's state untouched.
        if (!Attached()) return kDiErrInputLost;
        JoystickRecord record;
        SDL_Joystick* joystick = joystick_.get();
        for (int i = 0; i < static_cast<int>(info_.caps.axes); ++i) {
            record.axes.push_back(SDL_JoystickGetAxis(joystick, i));
        }
        for (int i = 0; i < static_cast<int>(info_.caps.povs); ++i) {
            record.hats.push_back(SDL_JoystickGetHat(joystick, i));
        }
        for (int i = 0; i < static_cast<int>(info_.caps.buttons); ++i) {
            record.buttons.push_back(SDL_JoystickGetButton(joystick, i) != 0);
        }
        JoyStateFromJoystick(record, minimum_, maximum_, state);
        return win::kSOk;
    }
    win::Hresult SetRange(win::Long minimum, win::Long maximum) override {
        // Equal or reversed bounds are refused before either field is written, so the previous
        // range stays in force.
        if (minimum >= maximum) return win::kEInvalidArg;
        minimum_ = minimum;
        maximum_ = maximum;
        return win::kSOk;
    }
    const JoystickInfo& Info() const override { return info_; }

private:
    bool Attached() const { return SDL_JoystickGetAttached(joystick_.get()) == SDL_TRUE; }

    JoystickPtr joystick_;
    JoystickInfo info_;
    win::Long minimum_ = -1000;
    win::Long maximum_ = 1000;
};

class Pads final : public PadDevices {
public:
    win::Dword XInputGetState(win::Dword user_index, XInputGamepad& gamepad) override {
        // Cleared before the lookup, so a caller that ignores the error sees a pad at rest and not
        // its previous input.
        gamepad = XInputGamepad{};
        SDL_GameController* controller = Controller(user_index);
        if (controller == nullptr) return kErrorDeviceNotConnected;
        ControllerRecord record;
        // The indexes follow SDL's axis order: left x and y, right x and y, then the left and
        // right triggers.
        for (int axis = 0; axis < 6; ++axis) {
            record.axes[static_cast<std::size_t>(axis)] =
                SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis));
        }
        // Buttons 0 to 14 run from A to D-pad right in SDL's order; later SDL buttons are not
        // read.
        for (int button = 0; button < 15; ++button) {
            record.buttons[static_cast<std::size_t>(button)] =
                SDL_GameControllerGetButton(controller,
                                            static_cast<SDL_GameControllerButton>(button)) != 0;
        }
        gamepad = GamepadFromController(record);
        return 0;
    }

    win::Dword XInputGetCapabilities(win::Dword user_index) override {
        return Controller(user_index) != nullptr ? 0 : kErrorDeviceNotConnected;
    }

    std::vector<JoystickInfo> EnumGameControllers() override {
        std::vector<JoystickInfo> infos;
        if (!Ready()) return infos;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // Opened only to read its counts and closed at the end of the pass. SDL counts opens,
            // so this does not close a joystick that another object holds. A device that fails to
            // open is left out of the list.
            JoystickPtr joystick(SDL_JoystickOpen(i));
            if (joystick) infos.push_back(InfoOf(i, joystick.get()));
        }
        return infos;
    }

    std::unique_ptr<Joystick> CreateJoystick(const win::Guid& instance) override {
        if (!Ready()) return nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // Matching by identifier finds the device even if its index has moved since it was
            // listed.
            if (!(InstanceGuid(i) == instance)) continue;
            JoystickPtr joystick(SDL_JoystickOpen(i));
            if (!joystick) return nullptr;
            JoystickInfo info = InfoOf(i, joystick.get());
            return std::make_unique<SdlJoystick>(std::move(joystick), std::move(info));
        }
        return nullptr;
    }

private:
    // The controller of a user index, opened on first use; null when fewer
    // game controllers are attached.
    SDL_GameController* Controller(win::Dword user_index) {
        if (user_index >= kXInputUserCount || !Ready()) return nullptr;
        SDL_GameControllerUpdate();
        win::Dword seen = 0;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_IsGameController(i) != SDL_TRUE) continue;
            // Only game controllers are counted. With a plain joystick followed by two pads, user
            // index 1 skips the joystick, passes the first pad as number 0 and stops at the
            // second.
            if (seen++ != user_index) continue;
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            // Keyed by instance number, so an open controller keeps its handle when list positions
            // shift. A failed open leaves an empty slot, and the next call tries again.
            auto& slot = open_[id];
            if (!slot) slot.reset(SDL_GameControllerOpen(i));
            if (slot && SDL_GameControllerGetAttached(slot.get()) == SDL_TRUE) return slot.get();
            return nullptr;
        }
        return nullptr;
    }

    std::map<SDL_JoystickID, ControllerPtr> open_;
};

}  // namespace

PadDevices& SdlPads() {
    static Pads pads;
    return pads;
}

}  // namespace input
