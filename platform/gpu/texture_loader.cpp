// Texture and surface loading from pictures, surface copies and saving.
#include "platform/gpu/texture_loader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gpu/backend.h"
#include "platform/gpu/dds.h"
#include "platform/gpu/format.h"
#include "platform/win/file.h"

namespace gpu {
namespace {

// A picture in memory as 32-bit ARGB, row by row with no padding, so pixel (x, y) is argb[y *
// width + x]. FillLevels uses an empty argb to mean that no picture is at hand.
struct Pixels {
    std::vector<std::uint32_t> argb;
    std::uint32_t width = 0, height = 0;
};

// Scales with point sampling (kFilterPoint, kFilterNone) or bilinear
// sampling (the other filters).
Pixels Scale(Pixels from, std::uint32_t width, std::uint32_t height, std::uint32_t filter) {
    // An equal size returns the pixels untouched, whatever the filter, so no rounding creeps in.
    if (from.width == width && from.height == height) return from;
    Pixels to;
    to.width = width;
    to.height = height;
    to.argb.resize(std::size_t(width) * height);
    // Only the low byte selects the filter; flags in the higher bits are ignored here.
    const bool linear = (filter & 0xFF) >= kFilterLinear;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Maps the centre of a target pixel to source coordinates, in which whole numbers are
            // pixel centres. Halving a width of 4 puts x = 0 at 0.5 * 4 / 2 - 0.5 = 0.5, midway
            // between source pixels 0 and 1, and x = 1 at 2.5.
            const float fx = (float(x) + 0.5f) * float(from.width) / float(width) - 0.5f;
            const float fy = (float(y) + 0.5f) * float(from.height) / float(height) - 0.5f;
            if (!linear) {
                // Adding 0.5 and truncating picks the nearest source pixel. From width 2 to 4, x =
                // 0 to 3 give 0.25, 0.75, 1.25 and 1.75, so columns 0, 0, 1 and 1. The lower bound
                // keeps a negative value from being converted to unsigned, and the upper one stays
                // inside the row.
                const auto px = std::min<std::uint32_t>(std::uint32_t(std::max(0.0f, fx + 0.5f)),
                                                        from.width - 1);
                const auto py = std::min<std::uint32_t>(std::uint32_t(std::max(0.0f, fy + 0.5f)),
                                                        from.height - 1);
                to.argb[std::size_t(y) * width + x] = from.argb[std::size_t(py) * from.width + px];
                continue;
            }
            // When enlarging, the outer centres fall outside the source: from width 2 to 4, x = 0
            // lies at -0.25. Clamping repeats the border pixel there instead of reading beyond it.
            const float cx = std::clamp(fx, 0.0f, float(from.width - 1));
            const float cy = std::clamp(fy, 0.0f, float(from.height - 1));
            const auto x0 = std::uint32_t(cx), y0 = std::uint32_t(cy);
            // In the last column the right neighbour is the pixel itself, so its weight has no
            // effect; rows work the same way.
            const std::uint32_t x1 = std::min(x0 + 1, from.width - 1);
            const std::uint32_t y1 = std::min(y0 + 1, from.height - 1);
            const float tx = cx - float(x0), ty = cy - float(y0);
            auto at = [&](std::uint32_t px, std::uint32_t py) {
                return from.argb[std::size_t(py) * from.width + px];
            };
            std::uint32_t c = 0;
            // The four channels are blended on their own, alpha like the others, without weighting
            // colour by alpha. The 0.5 rounds to nearest: the mean of 255 and 0 is 127.5 and
            // becomes 128. A blend cannot exceed 255, so no channel spills into the next one.
            for (int shift = 0; shift < 32; shift += 8) {
                auto ch = [&](std::uint32_t v) { return float((v >> shift) & 255); };
                const float top = ch(at(x0, y0)) * (1 - tx) + ch(at(x1, y0)) * tx;
                const float bottom = ch(at(x0, y1)) * (1 - tx) + ch(at(x1, y1)) * tx;
                c |= std::uint32_t(top * (1 - ty) + bottom * ty + 0.5f) << shift;
            }
            to.argb[std::size_t(y) * width + x] = c;
        }
    }
    return to;
}

// The next mipmap level: the average of each 2x2 block.
Pixels HalfSize(const Pixels& from) {
    Pixels to;
    // Sizes round down but stay at least 1: a width of 5 becomes 2, and its last column is left
    // out.
    to.width = std::max(1u, from.width / 2);
    to.height = std::max(1u, from.height / 2);
    to.argb.resize(std::size_t(to.width) * to.height);
    for (std::uint32_t y = 0; y < to.height; ++y) {
        for (std::uint32_t x = 0; x < to.width; ++x) {
            std::uint32_t sums[4] = {};
            int n = 0;
            for (std::uint32_t dy = 0; dy < 2; ++dy)
                for (std::uint32_t dx = 0; dx < 2; ++dx) {
                    // The clamp matters when a side is 1 pixel long: both samples then read that
                    // same pixel, and the mean is still correct because it counts twice.
                    const std::uint32_t sx = std::min(x * 2 + dx, from.width - 1);
                    const std::uint32_t sy = std::min(y * 2 + dy, from.height - 1);
                    const std::uint32_t c = from.argb[std::size_t(sy) * from.width + sx];
                    for (int k = 0; k < 4; ++k) sums[k] += (c >> (k * 8)) & 255;
                    ++n;
                }
            std::uint32_t c = 0;
            // Adding half the count rounds to nearest: four samples summing to 510 give (510 + 2)
            // / 4 = 128.
            for (int k = 0; k < 4; ++k) c |= ((sums[k] + n / 2) / n) << (k * 8);
            to.argb[std::size_t(y) * to.width + x] = c;
        }
    }
    return to;
}

// Turns pixels equal to the key into transparent black. Alpha takes part in the comparison, so key
// 0xFFFF00FF leaves 0x80FF00FF alone. A key of 0 means no keying.
void ApplyColorKey(Pixels& pixels, Color key) {
    if (key == 0) return;
    for (std::uint32_t& c : pixels.argb)
        if (c == key) c = 0;
}

// Copies pixels unscaled to the top left corner of the rectangle, or of the whole surface when
// rect is null. An empty, reversed or overhanging rectangle is refused before anything is written.
Hresult WriteSurface(Surface* surface, const Pixels& pixels, const Rect* rect) {
    const SurfaceDesc& d = surface->desc();
    Rect r{0, 0, std::int32_t(d.width), std::int32_t(d.height)};
    if (rect) r = *rect;
    if (r.left < 0 || r.top < 0 || r.right > std::int32_t(d.width) ||
        r.bottom > std::int32_t(d.height) || r.left >= r.right || r.top >= r.bottom) {
        return kErrInvalidCall;
    }
    // A surface without CPU-side bytes cannot be written this way.
    if (surface->pixels().empty()) return kErrInvalidCall;
    // Only the overlap is copied: a larger picture is cropped, and a smaller one leaves the rest
    // of the rectangle as it was.
    const std::uint32_t w = std::min(std::uint32_t(r.right - r.left), pixels.width);
    const std::uint32_t h = std::min(std::uint32_t(r.bottom - r.top), pixels.height);
    // Pixels that are all overwritten need not be read back first.
    if (w != d.width || h != d.height) surface->SyncToCpu();
    const FormatInfo* info = FindFormat(d.format);
    // A pixel that fills whole bytes can be addressed by itself. Block formats, formats whose
    // pixels are not whole bytes, and formats without an entry take the longer path below.
    if (info && !info->block && info->bits % 8 == 0) {
        // Whole pixels: only the rectangle's rows are written.
        for (std::uint32_t y = 0; y < h; ++y)
            WriteArgb(d.format, pixels.argb.data() + std::size_t(y) * pixels.width, w, 1,
                      surface->pixels().data() + std::size_t(r.top + y) * surface->pitch() +
                          std::size_t(r.left) * (info->bits / 8),
                      surface->pitch());
        surface->MarkCpuWritten();
        return kOk;
    }
    // Pixels that share bytes cannot be replaced singly, so the surface is decoded, patched and
    // encoded again as a whole. When the copy covers all of it, a blank buffer is enough, since
    // every entry is overwritten.
    std::vector<std::uint32_t> all =
        w == d.width && h == d.height
            ? std::vector<std::uint32_t>(std::size_t(d.width) * d.height)
            : ReadArgb(d.format, surface->pixels().data(), surface->pitch(), d.width, d.height);
    for (std::uint32_t y = 0; y < h; ++y)
        std::copy_n(pixels.argb.data() + std::size_t(y) * pixels.width, w,
                    all.data() + std::size_t(r.top + y) * d.width + r.left);
    // This encodes pixels outside the rectangle again too, not just the changed ones.
    WriteArgb(d.format, all.data(), d.width, d.height, surface->pixels().data(), surface->pitch());
    surface->MarkCpuWritten();
    return kOk;
}

// Decodes the surface to ARGB and cuts out the rectangle. The rectangle is not checked here;
// callers pass it through RectInside first, since a reversed one would wrap to a huge unsigned
// size.
Pixels ReadSurface(Surface* surface, const Rect* rect) {
    surface->SyncToCpu();
    const SurfaceDesc& d = surface->desc();
    // The whole surface is decoded even for a small rectangle, which also serves block formats,
    // where a rectangle may start inside a block.
    Pixels all{ReadArgb(d.format, surface->pixels().data(), surface->pitch(), d.width, d.height),
               d.width, d.height};
    if (!rect) return all;
    Pixels part;
    part.width = std::uint32_t(rect->right - rect->left);
    part.height = std::uint32_t(rect->bottom - rect->top);
    for (std::uint32_t y = 0; y < part.height; ++y)
        for (std::uint32_t x = 0; x < part.width; ++x)
            part.argb.push_back(all.argb[std::size_t(rect->top + y) * d.width + rect->left + x]);
    return part;
}

// Right and bottom are exclusive, so {0, 0, width, height} is the largest rectangle accepted.
// Empty and reversed ones fail, so callers may subtract the sides and convert to unsigned.
bool RectInside(const Rect& r, std::uint32_t width, std::uint32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= std::int32_t(width) && r.bottom <= std::int32_t(height);
}

// Writes pixels into `dest_rect` of the surface (the whole surface when
// null), after the colour key and, unless the filter is none, scaled to fit.
Hresult PlacePixels(Pixels pixels, Surface* surface, const Rect* dest_rect, std::uint32_t filter,
                    Color color_key) {
    // Keying has to come before scaling: a blend of key and picture colours would no longer equal
    // the key and would stay as a fringe.
    ApplyColorKey(pixels, color_key);
    const SurfaceDesc& d = surface->desc();
    Rect r{0, 0, std::int32_t(d.width), std::int32_t(d.height)};
    if (dest_rect) r = *dest_rect;
    // Checked before the sides are subtracted for Scale, which would otherwise be asked for a
    // wrapped size.
    if (!RectInside(r, d.width, d.height)) return kErrInvalidCall;
    // The default must be replaced before the low byte is examined as a filter.
    if (filter == kDefault) filter = kFilterTriangle;
    if ((filter & 0xFF) != kFilterNone)
        pixels = Scale(std::move(pixels), std::uint32_t(r.right - r.left),
                       std::uint32_t(r.bottom - r.top), filter);
    return WriteSurface(surface, pixels, &r);
}

// Fills every level of the surfaces of one face from the top-level pixels.
Hresult FillLevels(const std::vector<Surface*>& levels, const DecodedImage& image,
                   std::uint32_t face, std::uint32_t filter, std::uint32_t mip_filter,
                   Color color_key) {
    // Holds the pixels of the level written last, from which the next is halved. It is empty at
    // the start and after a level copied as raw bytes.
    Pixels current;
    for (std::uint32_t level = 0; level < levels.size(); ++level) {
        Surface* s = levels[level];
        const SurfaceDesc& d = s->desc();
        // A DDS level of the same size and format is copied as it is.
        if (image.info.image_file_format == ImageFileFormat::kDds && image.format == d.format &&
            level < image.levels && color_key == 0 &&
            std::max(1u, image.info.width >> level) == d.width &&
            std::max(1u, image.info.height >> level) == d.height) {
            // Surfaces are stored face by face, each with all its levels: with 4 levels, level 1
            // of face 2 is at 2 * 4 + 1 = 9.
            const auto& bytes = image.surfaces[std::size_t(face) * image.levels + level];
            // The copy needs equal byte counts; if they differ, the level is decoded and written
            // through WriteSurface instead.
            if (bytes.size() == s->pixels().size()) {
                std::memcpy(s->pixels().data(), bytes.data(), bytes.size());
                s->MarkCpuWritten();
                // No decoded pixels exist for this level, so a later level that cannot be copied
                // must go back to the image instead of halving an older picture.
                current = {};
                continue;
            }
        }
        // Starts from the image at the first level or after a raw copy. If the image has fewer
        // levels, its last one is used: with 3 levels, level 5 is scaled from level 2. A DDS in
        // another format has its own smaller levels passed over, because current is filled from
        // level 0 on.
        if (level == 0 || current.argb.empty()) {
            const std::uint32_t from = std::min(level, image.levels - 1);
            Pixels source{image.Argb(face, from), std::max(1u, image.info.width >> from),
                          std::max(1u, image.info.height >> from)};
            // Levels halved from these pixels inherit the keyed ones, so the key is not applied
            // again below.
            ApplyColorKey(source, color_key);
            current = Scale(std::move(source), d.width, d.height, level == 0 ? filter : mip_filter);
        } else {
            // The halving is a box average whatever mip_filter says. That filter comes into play
            // only if the halved size differs from the level's, since Scale otherwise returns its
            // input.
            current = Scale(HalfSize(current), d.width, d.height, mip_filter);
        }
        if (Hresult hr = WriteSurface(s, current, nullptr); Failed(hr)) return hr;
    }
    return kOk;
}

// Zero and both default values stand for "not given". No rounding to a power of two takes place,
// for kDefault either. Formats go through here too, so a format of 0 becomes the picture's.
std::uint32_t Resolve(std::uint32_t value, std::uint32_t fallback) {
    return value == 0 || value == kDefault || value == kDefaultNonPow2 ? fallback : value;
}

}  // namespace

Hresult CreateTexture(Device* device, std::uint32_t width, std::uint32_t height,
                      std::uint32_t levels, std::uint32_t usage, Format format, Pool pool,
                      Texture** texture) {
    if (!device || !texture) return kErrInvalidCall;
    // Sizes not given become 256. Default levels are passed on as 0, by Direct3D's convention a
    // full mipmap chain.
    return device->CreateTexture(Resolve(width, 256), Resolve(height, 256),
                                 levels == kDefault ? 0 : levels, usage, format, pool, texture);
}

Hresult CreateCubeTexture(Device* device, std::uint32_t edge, std::uint32_t levels,
                          std::uint32_t usage, Format format, Pool pool, CubeTexture** texture) {
    if (!device || !texture) return kErrInvalidCall;
    return device->CreateCubeTexture(Resolve(edge, 256), levels == kDefault ? 0 : levels, usage,
                                     format, pool, texture);
}

Hresult CreateTextureFromFileInMemoryEx(Device* device, const void* data, std::uint32_t size,
                                        std::uint32_t width, std::uint32_t height,
                                        std::uint32_t levels, std::uint32_t usage, Format format,
                                        Pool pool, std::uint32_t filter, std::uint32_t mip_filter,
                                        Color color_key, ImageInfo* info, void*,
                                        Texture** texture) {
    if (!device || !texture) return kErrInvalidCall;
    *texture = nullptr;
    // The output is null from here until the last step, so a failure on the way leaves the caller
    // no half-filled texture.
    DecodedImage image;
    if (Hresult hr = DecodeImage(data, size, &image); Failed(hr)) return hr;
    // Describes the picture as decoded, not the texture as created, and is filled even if a later
    // step fails.
    if (info) *info = image.info;
    const Caps& caps = device->backend().adapter().caps;
    // Each side is limited on its own, so the proportions can change: with a limit of 4096, a
    // picture of 8192 x 1024 becomes 4096 x 1024.
    width = std::min(Resolve(width, image.info.width), caps.max_texture_width);
    height = std::min(Resolve(height, image.info.height), caps.max_texture_height);
    format = Resolve(format, image.format);
    if (levels == kDefault) levels = 0;
    if (filter == kDefault) filter = kFilterTriangle;
    if (mip_filter == kDefault) mip_filter = kFilterBox;
    // The reference owns the texture until Detach hands it to the caller, so the early returns
    // below release it.
    Ref<Texture> out;
    if (Hresult hr = device->CreateTexture(width, height, levels, usage, format, pool, out.Put());
        Failed(hr)) {
        return hr;
    }
    if (Hresult hr = FillLevels(out->surfaces(), image, 0, filter, mip_filter, color_key);
        Failed(hr)) {
        return hr;
    }
    *texture = out.Detach();
    return kOk;
}

Hresult CreateCubeTextureFromFileInMemoryEx(Device* device, const void* data, std::uint32_t size,
                                            std::uint32_t edge, std::uint32_t levels,
                                            std::uint32_t usage, Format format, Pool pool,
                                            std::uint32_t filter, std::uint32_t mip_filter,
                                            Color color_key, ImageInfo* info, void*,
                                            CubeTexture** texture) {
    if (!device || !texture) return kErrInvalidCall;
    *texture = nullptr;
    DecodedImage image;
    if (Hresult hr = DecodeImage(data, size, &image); Failed(hr)) return hr;
    if (info) *info = image.info;
    // The edge comes from the picture's width alone; a picture that is not square is stretched to
    // fit the faces.
    edge = std::min(Resolve(edge, image.info.width),
                    device->backend().adapter().caps.max_texture_width);
    format = Resolve(format, image.format);
    if (levels == kDefault) levels = 0;
    if (filter == kDefault) filter = kFilterTriangle;
    if (mip_filter == kDefault) mip_filter = kFilterBox;
    Ref<CubeTexture> out;
    if (Hresult hr = device->CreateCubeTexture(edge, levels, usage, format, pool, out.Put());
        Failed(hr)) {
        return hr;
    }
    for (std::uint32_t face = 0; face < 6; ++face) {
        // Levels are listed from the largest down, because FillLevels takes the position in the
        // list as the mipmap level.
        std::vector<Surface*> faces;
        for (std::uint32_t level = 0; level < out->GetLevelCount(); ++level)
            faces.push_back(out->face(CubeFace(face), level));
        // A picture that is not a cube map is repeated on all six faces.
        if (Hresult hr =
                FillLevels(faces, image, image.cube ? face : 0, filter, mip_filter, color_key);
            Failed(hr)) {
            return hr;
        }
    }
    *texture = out.Detach();
    return kOk;
}

Hresult LoadSurfaceFromFileInMemory(Surface* surface, const void*, const Rect* dest_rect,
                                    const void* data, std::uint32_t size, const Rect* source_rect,
                                    std::uint32_t filter, Color color_key, ImageInfo* info) {
    if (!surface) return kErrInvalidCall;
    DecodedImage image;
    if (Hresult hr = DecodeImage(data, size, &image); Failed(hr)) return hr;
    if (info) *info = image.info;
    // Takes the top level of the first face; further levels and faces of the file are not used.
    Pixels pixels{image.Argb(0, 0), image.info.width, image.info.height};
    if (source_rect) {
        if (!RectInside(*source_rect, pixels.width, pixels.height)) return kErrInvalidCall;
        Pixels part;
        part.width = std::uint32_t(source_rect->right - source_rect->left);
        part.height = std::uint32_t(source_rect->bottom - source_rect->top);
        for (std::uint32_t y = 0; y < part.height; ++y)
            for (std::uint32_t x = 0; x < part.width; ++x)
                part.argb.push_back(pixels.argb[std::size_t(source_rect->top + y) * pixels.width +
                                                source_rect->left + x]);
        // Cropping before the scaling keeps pixels outside the source rectangle from blending into
        // its edges.
        pixels = std::move(part);
    }
    return PlacePixels(std::move(pixels), surface, dest_rect, filter, color_key);
}

Hresult LoadSurfaceFromSurface(Surface* dest, const void*, const Rect* dest_rect, Surface* source,
                               const void*, const Rect* source_rect, std::uint32_t filter,
                               Color color_key) {
    // The destination's bytes are checked later, in WriteSurface, while the source is read first
    // and must have them here.
    if (!dest || !source || source->pixels().empty()) return kErrInvalidCall;
    const SurfaceDesc& sd = source->desc();
    if (source_rect && !RectInside(*source_rect, sd.width, sd.height)) return kErrInvalidCall;
    // The pixels are a copy, so source and destination may be the same surface, even with
    // overlapping rectangles.
    Pixels pixels = ReadSurface(source, source_rect);
    return PlacePixels(std::move(pixels), dest, dest_rect, filter, color_key);
}

Hresult SaveSurfaceToFileInMemory(std::vector<std::uint8_t>* out, ImageFileFormat format,
                                  Surface* surface, const void*, const Rect* rect) {
    if (!out || !surface || surface->pixels().empty()) return kErrInvalidCall;
    const SurfaceDesc& d = surface->desc();
    if (rect && !RectInside(*rect, d.width, d.height)) return kErrInvalidCall;
    const FormatInfo* info = FindFormat(d.format);
    // A whole surface goes into a DDS in its own format, without a detour through ARGB. With a
    // rectangle, the pixels are decoded and passed to EncodeImage like those for other file types.
    if (format == ImageFileFormat::kDds && !rect) {
        surface->SyncToCpu();
        *out = WriteDds(d.format, d.width, d.height, surface->pixels().data(), surface->pitch());
        return kOk;
    }
    const Pixels pixels = ReadSurface(surface, rect);
    // A format without an entry counts as having no alpha.
    return EncodeImage(format, pixels.argb.data(), pixels.width, pixels.height, info && info->alpha,
                       out);
}

Hresult SaveSurfaceToFile(std::wstring_view path, ImageFileFormat format, Surface* surface,
                          const void* palette, const Rect* rect) {
    // The picture is encoded in memory first, so a surface that cannot be saved leaves an existing
    // file at the path untouched.
    std::vector<std::uint8_t> bytes;
    if (Hresult hr = SaveSurfaceToFileInMemory(&bytes, format, surface, palette, rect); Failed(hr))
        return hr;
    win::File file =
        win::File::Open(path, win::FileAccess::kWrite, win::Disposition::kCreateAlways);
    if (!file.is_open()) return kErrFail;
    win::Dword done = 0;
    // A short write counts as a failure too; what was written by then stays on disk.
    if (!file.Write(bytes.data(), win::Dword(bytes.size()), &done) || done != bytes.size())
        return kErrFail;
    return kOk;
}

}  // namespace gpu
