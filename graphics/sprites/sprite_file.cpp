// Loader of sprite-animation files and the registry of loaded sprite data.
#include "graphics/sprites/sprite_file.h"

#include <cstring>
#include <optional>
#include <utility>

#include "app/settings_values.h"
#include "graphics/sprites/sprite_services.h"
#include "platform/win/byte_order.h"
#include "platform/win/byte_reader.h"
#include "platform/win/code_page.h"
#include "platform/win/path.h"

#include <cstring>
#include <utility>
#include "vlib/file_access.h"

namespace {

// Turns the bytes of a sprite-animation file into a SpriteData and keeps loaded ones in a map that
// owns them. ParseSpriteAnimFile reads the file for ParseSpriteAnimBytes, where a Loader walks the
// sections with one shared reader; a section that fails ends the load and the data is cleared.
// Textures and sounds come from two replaceable sources held in globals. Sprites share an entry by
// reference count: Find adds no reference, CreateRegistered starts at one, and the last Release
// erases the entry.
SpriteTextureSource* g_texture_source = nullptr;
vessik::core::seam_t<SpriteSoundSource> g_sound_source{"graphics sprite sounds"};

// The unique_ptr keeps each SpriteData at a fixed address while the map rehashes, which the raw
// pointers given out by Find and CreateRegistered depend on.
std::unordered_map<std::string, std::unique_ptr<SpriteData>>& Registry() {
    static std::unordered_map<std::string, std::unique_ptr<SpriteData>> registry;
    return registry;
}

// A NUL-terminated text in a field of `size` bytes; fails without the
// terminator inside the field.
bool ReadTextField(win::ByteReader& in, std::size_t size, std::string& out) {
    // Takes the whole field from the reader whatever the length of the text, so the next read
    // starts right after it; bytes behind the first NUL are ignored.
    const std::span<const std::uint8_t> field = in.Bytes(size);
    const auto* begin = reinterpret_cast<const char*>(field.data());
    const void* nul = in.ok() ? std::memchr(begin, 0, size) : nullptr;
    if (nul == nullptr) {
        in.Fail();
        return false;
    }
    out.assign(begin, static_cast<const char*>(nul));
    return true;
}

struct Version {
    SpriteCoordinates coordinates;
    enum class Points { kNone, kPairs, kCounted } points;
    bool section_table;
};

std::optional<Version> VersionOf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), 4);
    using P = Version::Points;
    static constexpr struct {
        const char* magic;
        Version version;
    } kVersions[] = {
        {"SPA5", {SpriteCoordinates::kSpa, P::kCounted, true}},
        {"SPA4", {SpriteCoordinates::kSpa, P::kCounted, false}},
        {"SPA3", {SpriteCoordinates::kSpa, P::kPairs, false}},
        {"SPA2", {SpriteCoordinates::kSpa, P::kNone, false}},
        {"SPX5", {SpriteCoordinates::kSpx, P::kCounted, true}},
        {"SPX4", {SpriteCoordinates::kSpx, P::kCounted, false}},
        {"SPX3", {SpriteCoordinates::kSpx, P::kPairs, false}},
        {"SPX0", {SpriteCoordinates::kSpx, P::kNone, false}},
    };
    for (const auto& entry : kVersions) {
        if (magic == entry.magic) return entry.version;
    }
    return std::nullopt;
}

constexpr std::uint32_t kPointListEnd = 0x7FFF7FFF;

// The low half is x and the high half y, both signed: 0xFFFE0003 gives x 3 and y -2.
SpritePoint PointOf(std::uint32_t value) {
    return {static_cast<std::int16_t>(value & 0xFFFF), static_cast<std::int16_t>(value >> 16)};
}

// The texture's path: the sprite file's path with its file-name part replaced.
std::string SiblingPath(const std::string& sprite_path, const std::string& name) {
    return sprite_path.substr(0, win::PathFindFileName(sprite_path)) + name;
}

// The name-map key of an animation: every byte from "a" to "z" upper-cased,
// trail bytes of double-byte characters too. Files and callers name
// animations with the same rule, so both sides of the map use it.
std::string AnimationNameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

// Single-use parser: the reader's position carries over from one section method to the next, so
// Run must call them in file order. The path and the target are held by reference and must outlive
// it. The target must start out cleared, because sounds and command words are appended.
class Loader {
public:
    Loader(std::span<const std::uint8_t> bytes, const std::string& sprite_path, SpriteData& data,
           int mip_levels)
        : bytes_(bytes), in_(bytes), path_(sprite_path), data_(data), mip_levels_(mip_levels) {}

    bool Run() {
        const std::optional<Version> version = VersionOf(bytes_);
        if (!version) return false;
        version_ = *version;
        data_.coordinates = version_.coordinates;
        in_.Seek(4);
        // Braces evaluate their elements from left to right, so the four reads keep the file's
        // order: textures, parts, frames, animations.
        const std::int16_t counts[4] = {in_.I16(), in_.I16(), in_.I16(), in_.I16()};
        if (!in_.ok()) return false;
        for (std::int16_t count : counts) {
            if (count < 0) return false;
        }
        data_.texture_count = counts[0];
        data_.part_count = counts[1];
        data_.frame_count = counts[2];
        data_.animation_count = counts[3];
        // textures and blend_modes are fixed arrays of this size, which Textures fills by index
        // without another test.
        if (data_.texture_count > kSpriteMaxTextures) return false;

        std::uint32_t offsets[6] = {};
        if (version_.section_table) {
            for (std::uint32_t& offset : offsets) offset = in_.U32();
            if (!in_.ok()) return false;
        }
        // Without the table each section follows the previous one.
        const auto locate = [&](std::uint32_t offset) {
            return !version_.section_table || in_.Seek(offset);
        };
        if (!locate(offsets[1]) || !Textures()) return false;
        if (version_.points != Version::Points::kNone && (!locate(offsets[2]) || !Points())) {
            return false;
        }
        if (!locate(offsets[3]) || !Parts()) return false;
        // Transforms change parts that already exist, so they are read after Parts. An offset of 0
        // means there are none, and the parts keep rotation 0 and scale 1.
        if (version_.section_table && offsets[4] != 0) {
            const std::size_t after_parts = in_.position();
            if (!in_.Seek(offsets[4]) || !Transforms()) return false;
            in_.Seek(after_parts);
        }
        return locate(offsets[5]) && Animations();
    }

private:
    bool Textures() {
        const int levels = settings_values().MipMap != 0 ? mip_levels_ : 1;
        for (int i = 0; i < data_.texture_count; ++i) {
            std::string name;
            if (!ReadTextField(in_, 252, name)) return false;
            data_.blend_modes[i] = in_.U32();
            if (!in_.ok()) return false;
            data_.textures[i] =
                GetSpriteTextureSource().LoadTexture(SiblingPath(path_, name), levels);
            if (!data_.textures[i]) return false;
        }
        return true;
    }

    bool Points() {
        data_.frame_points.resize(data_.frame_count);
        for (auto& list : data_.frame_points) {
            if (version_.points == Version::Points::kPairs) {
                // Both values are read before either is looked at, because a frame takes eight
                // bytes even with fewer points: 0x00050002 followed by the end mark gives the
                // single point (2, 5).
                const std::uint32_t values[2] = {in_.U32(), in_.U32()};
                for (std::uint32_t value : values) {
                    if (value == kPointListEnd) break;
                    list.push_back(PointOf(value));
                }
            } else {
                const std::uint32_t count = in_.U32();
                // Checked before reserve, so a false count cannot ask for a huge allocation. The
                // product is taken in 64 bits: 0x40000000 * 4 would wrap to 0 in 32.
                if (!in_.Has(std::uint64_t{count} * 4)) return false;
                list.reserve(count);
                for (std::uint32_t i = 0; i < count; ++i) list.push_back(PointOf(in_.U32()));
            }
            if (!in_.ok()) return false;
        }
        return true;
    }

    bool Parts() {
        if (!in_.Has(std::uint64_t(data_.part_count) * 16)) return false;
        data_.parts.resize(data_.part_count);
        for (SpritePart& part : data_.parts) {
            part.texture = in_.U16();
            part.frame = in_.U16();
            const std::int32_t sx = in_.I16(), sy = in_.I16(), width = in_.I16(),
                               height = in_.I16();
            part.x = in_.I16();
            part.y = in_.I16();
            if (part.texture >= static_cast<std::uint32_t>(data_.texture_count)) return false;
            // The file stores a width and a height, the part keeps edges: a left of 10 and a width
            // of 32 give a right of 42. The 32-bit sums cannot overflow for 16-bit input.
            part.left = sx;
            part.top = sy;
            part.right = sx + width;
            part.bottom = sy + height;
        }
        return in_.ok();
    }

    bool Transforms() {
        const std::uint32_t count = in_.U32();
        if (!in_.Has(std::uint64_t{count} * 28)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint16_t frame = in_.U16();
            const std::uint16_t index = in_.U16();
            float values[6];
            for (float& value : values) value = in_.F32();
            // index counts within the parts of one frame, which have to stand next to each other.
            // With part frames 0, 0, 1, 1, a record for frame 1 and index 1 finds first 2 and
            // changes part 3.
            std::size_t first = 0;
            while (first < data_.parts.size() && data_.parts[first].frame != frame) ++first;
            const std::size_t target = first + index;
            // A record that names no existing part is skipped and does not fail the load. With
            // part frames 0, 0, 1 an index of 2 for frame 0 would reach into frame 1, which the
            // second test stops.
            if (target >= data_.parts.size() || data_.parts[target].frame != frame) continue;
            SpritePart& part = data_.parts[target];
            std::memcpy(part.rotation, values, sizeof part.rotation);
            std::memcpy(part.scale, values + 3, sizeof part.scale);
        }
        return in_.ok();
    }

    // Called back by the command compiler to turn a sound name into a slot number. Each success
    // uses a new slot, even for a name seen before. A full array, no sound source or a failed
    // creation gives -1.
    int SoundSlot(std::string_view name) {
        SpriteSoundSource* sounds = g_sound_source.get();
        if (data_.sound_count >= kSpriteMaxSounds || sounds == nullptr) return -1;
        std::shared_ptr<SpriteSound> sound = sounds->CreateSound(name);
        if (!sound) return -1;
        data_.sounds[data_.sound_count] = std::move(sound);
        return data_.sound_count++;
    }

    bool Animations() {
        if (!in_.Has(std::uint64_t(data_.animation_count) * 36)) return false;
        constexpr std::size_t kWordLimit = kSpriteCommandBufferBytes / 2;
        data_.animations.resize(data_.animation_count);
        const SpriteSoundSlotFn sound_slot = [this](std::string_view name) {
            return SoundSlot(name);
        };
        for (int index = 0; index < data_.animation_count; ++index) {
            SpriteAnimation& animation = data_.animations[index];
            if (!ReadTextField(in_, 32, animation.name)) return false;
            const std::uint16_t text_offset = in_.U16();
            const std::uint16_t text_length = in_.U16();
            // The text is addressed from the first byte of the file, not from this record. This
            // test keeps the view below inside bytes_.
            if (!in_.ok() || std::size_t{text_offset} + text_length > bytes_.size()) return false;
            const std::string_view text(reinterpret_cast<const char*>(bytes_.data()) + text_offset,
                                        text_length);

            animation.block = data_.commands.size();
            // Room for the name and at least one NUL, in whole words: RUN takes (3 + 2) / 2 = 2
            // words and WALK (4 + 2) / 2 = 3.
            const std::size_t name_words = (animation.name.size() + 2) / 2;
            animation.first_command = animation.block + 1 + name_words;
            // The limit is shared by all animations of the file. The test also keeps the unsigned
            // subtraction below from wrapping; the 1 in both lines is the end word.
            if (animation.first_command + 1 > kWordLimit) return false;
            const std::size_t room = kWordLimit - animation.first_command - 1;
            CompiledSpriteCommands compiled;
            if (!CompileSpriteCommands(text, data_.coordinates, sound_slot, room, compiled)) {
                return false;
            }
            animation.total_duration = compiled.total_duration;
            animation.frame_count = compiled.frame_count;
            // try_emplace keeps the first entry, so of two animations with the same key the name
            // finds the earlier one.
            data_.name_map.try_emplace(AnimationNameKey(animation.name), index);

            data_.commands.push_back(0);  // block size, set below
            std::vector<std::uint8_t> name_bytes(animation.name.begin(), animation.name.end());
            name_bytes.resize(name_words * 2, 0);
            for (std::size_t i = 0; i < name_words; ++i) {
                data_.commands.push_back(win::ReadLe16(name_bytes.data() + 2 * i));
            }
            data_.commands.insert(data_.commands.end(), compiled.words.begin(),
                                  compiled.words.end());
            data_.commands.push_back(kSpriteWordEnd);
            // The size covers the whole block, its own word included: RUN with four command words
            // has 1 + 2 + 4 + 1 = 8 words and stores 16.
            data_.commands[animation.block] =
                static_cast<std::uint16_t>((data_.commands.size() - animation.block) * 2);
        }
        data_.commands.shrink_to_fit();
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    win::ByteReader in_;
    const std::string& path_;
    SpriteData& data_;
    int mip_levels_;
    Version version_{};
};

}  // namespace

void SetSpriteTextureSource(SpriteTextureSource* source) {
    g_texture_source = source;
}

SpriteTextureSource& GetSpriteTextureSource() {
    return g_texture_source != nullptr ? *g_texture_source : DeviceSpriteTextureSource();
}

void SetSpriteSoundSource(SpriteSoundSource* source) {
    g_sound_source.set(source);
}

const vessik::core::seam_base_t& SpriteSoundSourceSeam() {
    return g_sound_source;
}

std::string SpriteNameKey(std::string_view name) {
    return win::UpperCaseAscii932(name);
}

int SpriteData::FindAnimation(std::string_view wanted, int length) const {
    // A length beyond the text changes nothing, and any negative length takes all of it. WALKLEFT
    // with length 4 looks up WALK.
    if (length >= 0 && static_cast<std::size_t>(length) < wanted.size()) {
        wanted = wanted.substr(0, length);
    }
    const auto found = name_map.find(AnimationNameKey(wanted));
    return found == name_map.end() ? -1 : found->second;
}

const SpriteAnimation* SpriteData::FindAnimationEntry(std::string_view wanted) const {
    const int index = FindAnimation(wanted);
    return index < 0 ? nullptr : &animations[index];
}

std::span<const SpritePoint> SpriteData::FramePoints(std::uint32_t frame) const {
    if (frame >= frame_points.size()) return {};
    return frame_points[frame];
}

SpriteData* SpriteData::Find(std::string_view sprite_name) {
    const auto found = Registry().find(SpriteNameKey(sprite_name));
    return found == Registry().end() ? nullptr : found->second.get();
}

SpriteData* SpriteData::CreateRegistered(std::string_view sprite_name) {
    auto data = std::make_unique<SpriteData>();
    data->name = std::string(sprite_name);
    SpriteData* raw = data.get();
    // Replaces an entry that already has this key and destroys its data, so callers look with Find
    // first.
    Registry()[SpriteNameKey(sprite_name)] = std::move(data);
    return raw;
}

void SpriteData::Release() {
    if (--references > 0) return;
    auto& registry = Registry();
    const auto found = registry.find(SpriteNameKey(name));
    // Checks the object and not just the key, because name is a public field and the key may by
    // now belong to other data.
    if (found != registry.end() && found->second.get() == this) {
        registry.erase(found);  // destroys this
        return;
    }
    // The name does not lead to this object, so it is looked for by address. Data that is not in
    // the registry is left alone for its owner.
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->second.get() == this) {
            registry.erase(it);
            return;
        }
    }
}

std::size_t SpriteData::RegisteredCount() {
    return Registry().size();
}

void SpriteData::reset_registry_for_testing() {
    // Destroys the data whatever its reference count. Sprites that still hold some must be gone
    // before, since their destructor calls Release on it.
    Registry().clear();
}

void SpriteData::Clear() {
    // references, name and coordinates stay, so registered data that failed to load still needs
    // its Release.
    texture_count = part_count = frame_count = animation_count = sound_count = 0;
    frame_points.clear();
    for (auto& texture : textures) texture.reset();
    blend_modes.fill(0);
    for (auto& sound : sounds) sound.reset();
    parts.clear();
    commands.clear();
    animations.clear();
    name_map.clear();
}

bool ParseSpriteAnimBytes(std::span<const std::uint8_t> bytes, const std::string& sprite_path,
                          SpriteData& data, int mip_levels, std::string_view sprite_name) {
    data.Clear();
    data.name = std::string(sprite_name);
    if (Loader(bytes, sprite_path, data, mip_levels).Run()) return true;
    data.Clear();
    return false;
}

bool ParseSpriteAnimFile(const std::string& path, SpriteData& data, int mip_levels,
                         std::string_view sprite_name) {
    const std::optional<std::vector<std::uint8_t>> bytes = LoadWholeFile(path.c_str());
    if (!bytes || bytes->empty()) return false;
    return ParseSpriteAnimBytes(*bytes, path, data, mip_levels, sprite_name);
}
