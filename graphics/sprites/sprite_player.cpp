// Sprite playback: the command and frame phases of an advance, moves, events
// and sounds, and the global sprite list.
#include "graphics/sprites/sprite_player.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vlib/path_table.h"

namespace {

// Plays compiled sprite animations and keeps the list of living sprites. Load attaches shared
// SpriteData, and StartAnimation sets the read positions to the first command and makes the first
// Advance. Advance runs commands until the time fits the current frame list, then shows the frames
// that are due. UpdateAllSprites and DrawAllSprites serve the sprites that are not owner_managed.
// Callbacks may destroy a sprite during an advance, so after a false result from FireEvent the
// sprite must not be touched.
struct SpriteList {
    std::vector<ISprite*> live;  // creation order
    // Together with the address this identifies a sprite, since a new one may get the address of a
    // destroyed one.
    std::unordered_map<const ISprite*, std::int32_t> serials;
    std::unordered_map<const ISprite*, std::unique_ptr<ISprite>> owned;
    std::int32_t constructed = 0;
};

SpriteList& List() {
    static SpriteList list;
    return list;
}

float FloatOfWords(std::uint16_t low, std::uint16_t high) {
    const std::uint32_t bits = low | (static_cast<std::uint32_t>(high) << 16);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether one pass of the compiled animation takes any time: some frame
// list with frames under a duration above 0.
bool HasFrameTime(const SpriteData& data, std::size_t word) {
    const auto& words = data.commands;
    std::uint32_t duration = kSpriteDefaultDuration;
    const std::size_t move_words = data.coordinates == SpriteCoordinates::kSpa ? 2 : 6;
    while (word < words.size() && words[word] != kSpriteWordEnd) {
        if (words[word] == kSpriteWordDuration) {
            duration = words[word + 1];
            word += 2;
        } else if (words[word] == kSpriteWordMove) {
            word += 1 + move_words;
        } else if (words[word] == kSpriteWordList) {
            std::uint32_t frames = 0;
            for (++word; words[word] != kSpriteWordListEnd; ++word) {
                if (words[word] == kSpriteWordEvent || words[word] == kSpriteWordSound) {
                    // Event and sound items carry an argument word, which must not be counted as a
                    // frame.
                    ++word;
                } else {
                    ++frames;
                }
            }
            ++word;
            if (frames > 0 && duration > 0) return true;
        } else {
            ++word;
        }
    }
    return false;
}

}  // namespace

ISprite::ISprite() {
    SpriteList& list = List();
    serial = ++list.constructed;
    list.live.push_back(this);
    list.serials[this] = serial;
}

ISprite::~ISprite() {
    if (data != nullptr) data->Release();
    SpriteList& list = List();
    list.live.erase(std::remove(list.live.begin(), list.live.end(), this), list.live.end());
    list.serials.erase(this);
}

bool ISprite::Load(std::string_view sprite_name, int mip_levels) {
    SpriteData* loaded = SpriteData::Find(sprite_name);
    if (loaded != nullptr) {
        loaded->AddRef();
    } else {
        loaded = SpriteData::CreateRegistered(sprite_name);
        const std::string path =
            CPathTable::Get(path_category::kSprite, std::string(sprite_name).c_str());
        if (!ParseSpriteAnimFile(path, *loaded, mip_levels, sprite_name)) {
            // This drops the only reference, so the failed entry leaves the registry and a later
            // Load tries the file again. The sprite keeps its previous data.
            loaded->Release();
            return false;
        }
    }
    // Released only after the new reference is taken: reloading the sprite's own file takes the
    // count from 1 to 2 and back to 1, while releasing first could destroy the data.
    if (data != nullptr) data->Release();
    data = loaded;
    // The read positions index the old data's words, so playback waits for the next
    // StartAnimation.
    has_animation = false;
    scale_x = scale_y = depth_bias = 1;
    color = 0xFFFFFFFF;
    texture_filter = 1;
    owner_managed = 0;
    return true;
}

int ISprite::FindAnimation(std::string_view name, int length) const {
    return data == nullptr ? -1 : data->FindAnimation(name, length);
}

const SpriteAnimation* ISprite::FindAnimationEntry(std::string_view name) const {
    return data == nullptr ? nullptr : data->FindAnimationEntry(name);
}

bool ISprite::SetAnimation(std::string_view name, std::uint32_t flags, double start_time) {
    const SpriteAnimation* animation = FindAnimationEntry(name);
    if (animation == nullptr) return false;
    return StartAnimation(animation, flags, start_time);
}

bool ISprite::StartAnimation(const SpriteAnimation* animation, std::uint32_t flags,
                             double start_time) {
    if (data == nullptr || animation == nullptr) return false;
    animation_name = animation->name;
    animation_start = command_read = frame_read = animation->first_command;
    animation_has_time = HasFrameTime(*data, animation->first_command);
    has_animation = true;
    step[0] = step[1] = step[2] = 0;
    current_frame = kNoFrame;
    frame_duration = kSpriteDefaultDuration;
    speed = 1;
    animation_time = list_duration = list_time = frame_time = 0;
    move_steps = steps_done = in_list = 0;
    // Flags are replaced, not merged: without kPlaying the Advance below only clears drawn.
    play_flags = flags;
    return Advance(start_time, /*starting=*/true);
}

void ISprite::MoveSteps(std::uint32_t count) {
    if (count == 0) return;
    const float n = static_cast<float>(count);
    if (data->coordinates == SpriteCoordinates::kSpa) {
        // Whole pixels only, cut toward 0 per call: a step of 1.5 moves 6 for a count of 4, but 1
        // in each of four single calls.
        const float dx = std::trunc(n * step[0]);
        const float dy = std::trunc(n * step[1]);
        position[0] += (play_flags & kMirrorX) ? -dx : dx;
        position[1] += (play_flags & kMirrorY) ? -dy : dy;
    } else {
        for (int i = 0; i < 3; ++i) motion[i] += n * step[i];
    }
}

// Expects command_read on the move word. The values are the distance over the whole frame list
// before it, so 12 over 4 frames becomes a step of 3. step stays set afterwards, and a later list
// without its own move goes on with it.
void ISprite::ReadMove(std::uint32_t frames) {
    const auto& words = data->commands;
    ++command_read;  // past the move word
    float values[3] = {0, 0, 0};
    if (data->coordinates == SpriteCoordinates::kSpa) {
        values[0] = static_cast<std::int16_t>(words[command_read]);
        values[1] = static_cast<std::int16_t>(words[command_read + 1]);
        command_read += 2;
    } else {
        for (int i = 0; i < 3; ++i) {
            values[i] = FloatOfWords(words[command_read], words[command_read + 1]);
            command_read += 2;
        }
    }
    // A move after no frame list has no step; the sprite stays where it is.
    for (int i = 0; i < 3; ++i) step[i] = frames == 0 ? 0 : values[i] / static_cast<float>(frames);
    const bool still = step[0] == 0 && step[1] == 0 && step[2] == 0;
    move_steps = still ? 0 : frames;
}

bool ISprite::FireEvent(std::uint16_t event) {
    if (!on_event) return true;
    // Called through a copy, because the callback may change on_event or destroy the sprite that
    // holds it.
    const EventCallback callback = on_event;
    // A callback that returns false must not have destroyed the sprite itself, since play_flags
    // may still be written below. The event is passed on as its low byte.
    if (callback(*this, static_cast<std::uint8_t>(event))) return true;
    SpriteList& list = List();
    const auto owned = list.owned.find(this);
    if (owned != list.owned.end()) {
        // Taken out of the map first, so the map no longer names the sprite when its destructor
        // runs.
        std::unique_ptr<ISprite> self = std::move(owned->second);
        list.owned.erase(owned);
        self.reset();  // destroys this; nothing of it is touched afterwards
        return false;
    }
    // Another owner holds the sprite: it stops and hides, and the owner
    // releases it.
    play_flags &= ~(kPlaying | kVisible);
    return false;
}

// Times here are in seconds, while frame_duration is in milliseconds. starting allows a dt of 0
// and runs the command loop for exactly one round. False means no data or a callback that ended
// the advance.
bool ISprite::Advance(double dt, bool starting) {
    if (data == nullptr) return false;
    // Cleared before the return below, so that a sprite that is not playing can be drawn again as
    // well.
    drawn = 0;
    if (!((starting || dt != 0) && has_animation && (play_flags & kPlaying))) return true;
    const auto& words = data->commands;
    const double s = speed * dt;
    animation_time += s;
    list_time += s;
    frame_time += s;

    bool after_command = false;
    // A long dt may pass several lists in one call; each round finishes the old list and reads the
    // next one.
    for (bool first = true; starting ? first : list_time > list_duration; first = false) {
        if (in_list) {
            while (words[frame_read] != kSpriteWordListEnd) {
                const std::uint16_t word = words[frame_read];
                if (word == kSpriteWordEvent) {
                    const std::uint16_t event = words[frame_read + 1];
                    frame_read += 2;
                    if (!FireEvent(event)) return false;
                } else if (word == kSpriteWordSound) {
                    // Sounds that playback has run past are dropped, while the events above still
                    // fire.
                    frame_read += 2;
                } else {
                    current_frame = word;
                    ++frame_read;
                    if (steps_done < move_steps) {
                        MoveSteps(1);
                        ++steps_done;
                    }
                }
            }
            in_list = 0;
        }
        if (steps_done < move_steps) {
            MoveSteps(move_steps - steps_done);
            steps_done = 0;
        }
        if (dt > 0) {
            // The rest carries over: 0.35 s on a list of 0.3 s leaves 0.05 s for the next one.
            list_time -= list_duration;
            frame_time = list_time;
        }

        std::uint16_t word = words[command_read];
        while (true) {
            if (word == kSpriteWordEnd) {
                if (on_end) {
                    const EndCallback callback = on_end;
                    if (!callback(*this, list_time)) return false;
                }
                command_read = animation_start;
                frame_duration = kSpriteDefaultDuration;
                animation_time = frame_time = list_time;
                list_duration = 0;
                // An animation without any frame time would loop forever
                // within one advance; it plays once.
                if (!(play_flags & kLoop) || !animation_has_time) {
                    play_flags &= ~kPlaying;
                    return true;
                }
                word = words[command_read];
            } else if (word == kSpriteWordDuration) {
                frame_duration = words[command_read + 1];
                command_read += 2;
                word = words[command_read];
            } else {
                break;
            }
        }
        std::uint32_t frames = 0;
        if (word == kSpriteWordList) {
            // frame_read stays at the list's first item while read runs ahead to count the frames
            // and find the command after the list.
            frame_read = command_read + 1;
            std::size_t read = frame_read;
            while (words[read] != kSpriteWordListEnd) {
                if (words[read] == kSpriteWordEvent || words[read] == kSpriteWordSound) {
                    read += 2;
                } else {
                    ++frames;
                    ++read;
                }
            }
            command_read = read + 1;
            // Four frames of 100 ms give 4 * (100 / 1000.0) = 0.4 s.
            list_duration = frames * (frame_duration / 1000.0);
            const bool still = step[0] == 0 && step[1] == 0 && step[2] == 0;
            move_steps = still ? 0 : frames;
            in_list = 1;
        } else {
            move_steps = 0;
            in_list = 0;
        }
        steps_done = 0;
        if (words[command_read] == kSpriteWordMove) ReadMove(frames);
        // Lets the first frame of the new list show at once instead of after one frame duration.
        after_command = true;
    }

    if (s > 0 && on_advance) {
        const AdvanceCallback callback = on_advance;
        if (!callback(*this, s)) return false;
    }

    while (in_list) {
        const double duration = frame_duration / 1000.0;
        // At 100 ms per frame and a frame_time of 0.25 s, a new list shows its first frame without
        // using time, the second leaves 0.15 s, the third 0.05 s, and the fourth waits.
        if (!after_command && frame_time <= duration) return true;
        while (words[frame_read] == kSpriteWordEvent || words[frame_read] == kSpriteWordSound) {
            const std::uint16_t item = words[frame_read + 1];
            if (words[frame_read] == kSpriteWordEvent) {
                frame_read += 2;
                if (!FireEvent(item)) return false;
            } else {
                frame_read += 2;
                if (item < data->sounds.size() && data->sounds[item]) data->sounds[item]->Play();
            }
        }
        if (words[frame_read] == kSpriteWordListEnd) {
            in_list = 0;
            return true;
        }
        if (!after_command) frame_time -= duration;
        current_frame = words[frame_read];
        ++frame_read;
        if (steps_done < move_steps) {
            MoveSteps(1);
            ++steps_done;
        }
        // Nothing is left to read, but the last frame stays until list_time passes list_duration.
        if (words[frame_read] == kSpriteWordListEnd) in_list = 0;
        after_command = false;
    }
    return true;
}

ScreenRect ISprite::GetRect() const {
    if (data == nullptr) return {0, 0, -1, -1};
    return drawn_rect;
}

bool ISprite::IsTransformed() const {
    return rotation != 0 || scale_x != 1 || scale_y != 1 ||
           position[0] != std::floor(position[0]) || position[1] != std::floor(position[1]);
}

ISprite* ISprite::ReleaseToSpriteList(std::unique_ptr<ISprite> sprite) {
    ISprite* raw = sprite.get();
    // The list now owns the sprite, and the returned pointer is usable until an event callback
    // returns false or the test reset runs.
    if (raw != nullptr) List().owned[raw] = std::move(sprite);
    return raw;
}

std::size_t ISprite::LiveCount() {
    return List().live.size();
}

std::vector<ISprite*> ISprite::LiveList() {
    return List().live;
}

bool ISprite::IsAlive(const ISprite* sprite, std::int32_t serial) {
    // The pointer serves only as a key and is not followed, so a destroyed sprite may be asked
    // about.
    const auto found = List().serials.find(sprite);
    return found != List().serials.end() && found->second == serial;
}

std::unique_ptr<ISprite> CreateSprite(std::string_view sprite_name, int mip_levels) {
    auto sprite = std::make_unique<ISprite>();
    if (!sprite->Load(sprite_name, mip_levels)) return nullptr;
    return sprite;
}

void UpdateAllSprites(double frame_time) {
    SpriteList& list = List();
    if (frame_time == 0) {
        for (ISprite* sprite : list.live) sprite->drawn = 0;
        return;
    }
    // Callbacks in Advance may create or destroy sprites and so change list.live; the loop runs
    // over a copy and tests each entry before use. Sprites created meanwhile wait for the next
    // call.
    std::vector<std::pair<ISprite*, std::int32_t>> snapshot;
    snapshot.reserve(list.live.size());
    for (ISprite* sprite : list.live) snapshot.emplace_back(sprite, sprite->serial);
    for (const auto& [sprite, serial] : snapshot) {
        if (!ISprite::IsAlive(sprite, serial) || sprite->owner_managed) continue;
        sprite->Advance(frame_time);
    }
}

void DrawAllSprites() {
    SpriteList& list = List();
    std::vector<std::pair<ISprite*, std::int32_t>> snapshot;
    snapshot.reserve(list.live.size());
    for (ISprite* sprite : list.live) snapshot.emplace_back(sprite, sprite->serial);
    for (const auto& [sprite, serial] : snapshot) {
        // IsAlive must come first, as the other tests read the sprite.
        if (!ISprite::IsAlive(sprite, serial) || sprite->owner_managed || !sprite->data ||
            (sprite->play_flags & 1) == 0 || sprite->drawn != 0)
            continue;
        sprite->Draw(/*set_blend=*/true);
    }
}

void reset_sprites_for_testing() {
    SpriteList& list = List();
    // Moved out first, so that list.owned is already empty while the destructors edit the list.
    // Sprites with other owners are not destroyed.
    auto owned = std::move(list.owned);
    owned.clear();
    list.constructed = 0;
}
