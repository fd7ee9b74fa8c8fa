// Pictures patched into scenario layers, the pages preloaded into a layer's
// texture, and the page animations that play those pages: the work behind
// the script functions _patch, _preload_animepage, _apply_animepage,
// _setanime and _playanime. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CLayer;

// "LimitDifferenceCGCheck.dat" in the user folder, present only while a
// picture is being patched into a layer, so that a crash there is found at
// the next start: written (the 32-bit value 1) on construction, deleted on
// destruction after yielding the processor once.
class patch_guard_t {
public:
    patch_guard_t();
    ~patch_guard_t();
    patch_guard_t(const patch_guard_t&) = delete;
    patch_guard_t& operator=(const patch_guard_t&) = delete;
};
// The guard file's path (wide, system form).
std::wstring PatchGuardPath();

// The picture file of a patch: the rest of a name beginning with "..\",
// otherwise the name in the "visual" folder.
std::string PatchPictureFile(std::string_view picture);
// Whether the "LimitDifferenceCG" setting skips a patch at (x, y).
bool PatchLimited(std::int32_t x, std::int32_t y);

// Loads the picture file into the layer's page texture (else its own) at
// (x, y) under the guard file; the layer shows a patched page texture at
// once. False when the picture does not load.
bool PatchLayerPicture(CLayer& layer, const std::string& file, std::int32_t x, std::int32_t y);
// Adds the picture file as a new page of the layer's page texture (else its
// own) placed at (x, y); the new page's index, or -1.
std::int32_t PreloadAnimePage(CLayer& layer, const std::string& file, std::int32_t x,
                              std::int32_t y);
// Loads the preloaded page into the texture under the guard file; an index
// outside the pages, or a page the "LimitDifferenceCG" setting skips, does
// nothing.
void ApplyAnimePage(CLayer& layer, std::int32_t page);

// Appends the steps of an animation script to the layer's animation `name`
// (made empty when new). Letters are read without regard to case; other
// characters are skipped:
//   a[n1,n2]   a step choosing one of the named animations (names join the
//              last step when that one already holds names)
//   p1,3-5     page steps (a range counts up or down from the last page,
//              4096 pages at the most)
//   s50        the page duration from now on, milliseconds (0.1 s at first)
//   w500-1500  a wait between the two times, ms (one time: exactly that;
//              none: the previous pair)
void SetLayerAnime(CLayer& layer, std::string_view script, const std::string& name);
// Starts the layer's animation `name` from its first step; each wait lasts a
// time drawn between its bounds.
void PlayLayerAnime(CLayer& layer, const std::string& name);
// Advances the playing animation by dt seconds (it stops at its end) and
// applies the step its clock is in: a page step shows its page when it
// differs from the page shown last, a choice step starts one of its
// animations at random.
void AdvanceLayerAnime(CLayer& layer, double dt);
