// Patched pictures, preloaded pages and page animations of scenario layers.
#include "scenario/layers/layer_pages.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <thread>

#include "app/settings_values.h"
#include "core/random_engine.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "platform/win/file.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

// Puts picture files into a layer's texture, either directly or as pages kept in memory, and
// parses and plays the scripts that switch between those pages. SetLayerAnime stores parsed steps
// under a name, PlayLayerAnime copies them into the layer's playing list, and AdvanceLayerAnime
// moves the clock and calls ApplyAnimePage or starts another animation. Loading, preloading and
// applying share one target texture, chosen by PatchTarget, and a guard file exists while a
// texture is being patched.
constexpr std::int32_t kPatchLimit = 512;
// The most pages one range of an animation script adds: "p0-2000000000"
// would otherwise fill the memory with steps.
constexpr std::int32_t kMostRangePages = 4096;

// The texture a patch or page goes into.
D3DTexture* PatchTarget(CLayer& layer) {
    // Either texture may be null, so callers test the result. Page indices belong to the texture
    // chosen here: if a layer gains a page texture after pages were preloaded into its own, the
    // old indices no longer refer to the same list.
    return layer.page_texture != nullptr ? layer.page_texture : layer.texture;
}

// The whole number at `at`, or none; `at` moves past its digits.
std::optional<std::int32_t> ReadNumber(std::string_view text, std::size_t& at) {
    std::size_t end = at;
    std::int64_t value = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
        // The cap is applied at each digit, so the 64-bit product cannot overflow however long the
        // number is: "99999999999" gives 2147483647.
        value = std::min<std::int64_t>(value * 10 + (text[end] - '0'), 0x7FFFFFFF);
        ++end;
    }
    if (end == at) return std::nullopt;
    at = end;
    return static_cast<std::int32_t>(value);
}

bool Next(std::string_view text, std::size_t at, char c) {
    return at < text.size() && text[at] == c;
}

layer_anime_step_t PageStep(std::int32_t page, double duration) {
    layer_anime_step_t step;
    step.kind = layer_anime_step_t::kPage;
    step.page = page;
    step.duration = duration;
    return step;
}

}  // namespace

std::wstring PatchGuardPath() {
    return CPathTable::GetW(user_path_category::kUserFile, L"LimitDifferenceCGCheck.dat");
}

patch_guard_t::patch_guard_t() {
    const std::uint8_t one[4] = {1, 0, 0, 0};
    SaveFileBuffer(PatchGuardPath().c_str(), one, sizeof(one), /*flush=*/true);
}

patch_guard_t::~patch_guard_t() {
    std::this_thread::yield();
    win::DeleteFile(PatchGuardPath());
}

std::string PatchPictureFile(std::string_view picture) {
    // "..\face.png" becomes "face.png", while "face.png" becomes "visual\face.png".
    if (picture.substr(0, 3) == "..\\") return std::string(picture.substr(3));
    return "visual\\" + std::string(picture);
}

bool PatchLimited(std::int32_t x, std::int32_t y) {
    // Only the corner counts, not the picture's size: (511, 511) passes, (512, 0) is skipped.
    return settings_values().LimitDifferenceCG != 0 && (x >= kPatchLimit || y >= kPatchLimit);
}

// PatchLimited is not consulted here, unlike in ApplyAnimePage, so a caller that wants the limit
// must test it first.
bool PatchLayerPicture(CLayer& layer, const std::string& file, std::int32_t x, std::int32_t y) {
    D3DTexture* target = PatchTarget(layer);
    if (target == nullptr) return false;
    // Our device keeps no managed copies to give up before the upload.
    patch_guard_t guard;
    // The guard lives until the function returns, so it covers the load and UploadPage, and its
    // file is deleted on the failure path too.
    const std::string path = CPathTable::Get(path_category::kPicture, file.c_str());
    if (gpu::Failed(target->LoadAt(path.c_str(), x, y))) return false;
    if (target == layer.page_texture) layer.UploadPage();
    return true;
}

std::int32_t PreloadAnimePage(CLayer& layer, const std::string& file, std::int32_t x,
                              std::int32_t y) {
    D3DTexture* target = PatchTarget(layer);
    if (target == nullptr) return -1;
    const std::string path = CPathTable::Get(path_category::kPicture, file.c_str());
    if (gpu::Failed(target->PreloadPage(path.c_str(), x, y))) return -1;
    return static_cast<std::int32_t>(target->pages.size()) - 1;
}

void ApplyAnimePage(CLayer& layer, std::int32_t page) {
    D3DTexture* target = PatchTarget(layer);
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (target == nullptr || page < 0 || static_cast<std::size_t>(page) >= target->pages.size())
        return;
    const TexturePage& entry = target->pages[static_cast<std::size_t>(page)];
    if (PatchLimited(entry.rect.left, entry.rect.top)) return;
    patch_guard_t guard;
    bool loaded = false;
    {
        // The device lock covers the load alone and is released before UploadPage runs.
        std::lock_guard lock(D3DLock);
        loaded = gpu::Succeeded(target->Load(entry.data.data(), entry.size, &entry.rect));
    }
    if (loaded && target == layer.page_texture) layer.UploadPage();
}

void SetLayerAnime(CLayer& layer, std::string_view script, const std::string& name) {
    // The entry is created even for an empty script. Parser state starts afresh on each call: an
    // "s" or "w" value from an earlier script does not carry over, though its steps stay and new
    // ones follow them.
    std::vector<layer_anime_step_t>& steps = layer.animations[name];
    double page_duration = 0.1;
    double wait_min = 0, wait_max = 0;
    std::int32_t last_page = 0;
    std::size_t at = 0;
    while (at < script.size()) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(script[at++])));
        if (c == 'a' && Next(script, at, '[')) {
            ++at;
            while (at < script.size() && script[at] != ']') {
                const std::size_t end = script.find_first_of(",]", at);
                // Without a closing bracket `end` is npos, and substr cuts the count to what is
                // left of the script.
                const std::string entry(script.substr(at, end - at));
                at = end == std::string_view::npos ? script.size() : end;
                if (Next(script, at, ',')) ++at;
                // "a[x]a[y]" therefore gives one step choosing between x and y, even when the two
                // parts come from separate calls.
                if (!steps.empty() && steps.back().kind == layer_anime_step_t::kNames) {
                    steps.back().names.push_back(entry);
                } else {
                    layer_anime_step_t step;
                    step.kind = layer_anime_step_t::kNames;
                    step.names = {entry};
                    steps.push_back(step);
                }
            }
            if (Next(script, at, ']')) ++at;
        } else if (c == 'p') {
            // Items "n", "n-m" or "-m": a range runs on from the page of the
            // last step, that page excluded.
            for (;;) {
                bool item = false;
                if (const std::optional<std::int32_t> page = ReadNumber(script, at)) {
                    steps.push_back(PageStep(*page, page_duration));
                    last_page = *page;
                    item = true;
                }
                if (Next(script, at, '-')) {
                    ++at;
                    if (const std::optional<std::int32_t> to = ReadNumber(script, at)) {
                        const std::int32_t direction = *to >= last_page ? 1 : -1;
                        // "p3-5" adds page 3 above and then 4 and 5 here; "p5-3" counts down. At
                        // the cap last_page stays where the range stopped, and a following "-m"
                        // goes on from there.
                        for (std::int32_t added = 0; last_page != *to && added < kMostRangePages;
                             ++added) {
                            last_page += direction;
                            steps.push_back(PageStep(last_page, page_duration));
                        }
                        item = true;
                    }
                }
                if (!item || !Next(script, at, ',')) break;
                ++at;
            }
        } else if (c == 's') {
            // Only later page steps take the new duration: "s50p1s100p2" shows page 1 for 0.05 s
            // and page 2 for 0.1 s.
            if (const std::optional<std::int32_t> ms = ReadNumber(script, at))
                page_duration = *ms / 1000.0;
        } else if (c == 'w') {
            // Without a number the bounds of the previous wait are kept: "w-b"
            // keeps its lower bound, a bare "w" both.
            if (const std::optional<std::int32_t> low = ReadNumber(script, at))
                wait_min = wait_max = *low / 1000.0;
            if (Next(script, at, '-')) {
                ++at;
                if (const std::optional<std::int32_t> high = ReadNumber(script, at))
                    wait_max = *high / 1000.0;
            }
            layer_anime_step_t step;
            step.kind = layer_anime_step_t::kWait;
            step.min_wait = wait_min;
            step.max_wait = wait_max;
            // The mean is only a provisional length; PlayLayerAnime draws the real one in its own
            // copy of the steps.
            step.duration = (wait_min + wait_max) / 2;
            steps.push_back(step);
        }
    }
}

// The steps are copied, so a later SetLayerAnime does not disturb what is playing. An unknown name
// leaves the list empty, which stops playback. The step index of -1 makes the first step count as
// newly entered.
void PlayLayerAnime(CLayer& layer, const std::string& name) {
    layer.anime_name = name;
    layer.anime_step = -1;
    layer.anime_clock = 0;
    const auto found = layer.animations.find(name);
    layer.anime_steps =
        found != layer.animations.end() ? found->second : std::vector<layer_anime_step_t>{};
    for (layer_anime_step_t& step : layer.anime_steps)
        if (step.kind == layer_anime_step_t::kWait)
            step.duration = vessik::core::RandomRange(step.min_wait, step.max_wait);
}

void AdvanceLayerAnime(CLayer& layer, double dt) {
    if (layer.anime_steps.empty()) return;
    double total = 0;
    for (const layer_anime_step_t& step : layer.anime_steps) total += step.duration;
    layer.anime_clock = std::min(layer.anime_clock + dt, total);
    // Once the clock reaches the total no step matches below, and the last one stays current.
    std::size_t index = layer.anime_steps.size() - 1;
    double start = 0;
    for (std::size_t i = 0; i < layer.anime_steps.size(); ++i) {
        // With three steps of 0.1 s and the clock at 0.25 the third is chosen. Steps that a long
        // dt jumps over are not applied, and a step of zero length is passed over unless it is the
        // last.
        if (layer.anime_clock < start + layer.anime_steps[i].duration) {
            index = i;
            break;
        }
        start += layer.anime_steps[i].duration;
    }
    const bool entered = static_cast<std::int32_t>(index) != layer.anime_step;
    layer.anime_step = static_cast<std::int32_t>(index);
    const layer_anime_step_t& step = layer.anime_steps[index];
    if (step.kind == layer_anime_step_t::kPage && step.page != layer.anime_page) {
        // Recorded before the load, so a page that ApplyAnimePage declines is not tried again
        // every frame.
        layer.anime_page = step.page;
        ApplyAnimePage(layer, step.page);
    } else if (step.kind == layer_anime_step_t::kNames && entered && !step.names.empty()) {
        const auto pick =
            static_cast<std::size_t>(vessik::core::random_nonnegative()) % step.names.size();
        // A copy, because PlayLayerAnime replaces the step list that owns the string. The new
        // animation starts at clock 0 and is first applied on the next advance; one whose last
        // step names itself loops.
        const std::string chosen = step.names[pick];
        PlayLayerAnime(layer, chosen);
    }
}
