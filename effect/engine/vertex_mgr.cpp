// The billboard managers and their shared batch.
#include "effect/engine/vertex_mgr.h"

#include <algorithm>
#include <utility>

#include "effect/engine/alpha_margin_trim.h"
#include "effect/engine/blend_order.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/scissor_reach.h"
#include "effect/engine/zero_alpha_cull.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"
#include "graphics/device/device_state_records.h"

std::array<CVertexMgr*, CVertexMgr::kLayerCount> g_vertexMgrs{};
std::uint32_t g_batchCount = 0;

namespace {

constexpr std::uint32_t kQuadCount = CVertexMgr::kBatchVertices / 4;
constexpr std::int32_t kRegisterByLayer = 5;
// How many billboards ahead of the one at hand the walks over a layer fetch:
// each billboard is an allocation of its own, far from the last.
constexpr std::size_t kPrefetchAhead = 4;

// The batch's vertices, at the stride of the batch's format (32 bytes at
// most).
alignas(
    16) std::array<std::uint8_t, CVertexMgr::kBatchVertices * CBillboard::kStride> g_batchVertices;
// Two triangles per quad: 4q, 4q + 1, 4q + 2 and 4q + 2, 4q + 1, 4q + 3.
std::array<std::uint16_t, kQuadCount* 6> g_quadIndices = [] {
    std::array<std::uint16_t, kQuadCount * 6> indices{};
    for (std::uint32_t q = 0; q < kQuadCount; ++q) {
        const auto base = static_cast<std::uint16_t>(4 * q);
        const std::uint16_t quad[6] = {base,
                                       static_cast<std::uint16_t>(base + 1),
                                       static_cast<std::uint16_t>(base + 2),
                                       static_cast<std::uint16_t>(base + 2),
                                       static_cast<std::uint16_t>(base + 1),
                                       static_cast<std::uint16_t>(base + 3)};
        std::copy(std::begin(quad), std::end(quad), indices.begin() + 6 * q);
    }
    return indices;
}();

gpu::Device* Device() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

// A billboard of the draw under way with what decides its batch, read
// once: the walks below then compare these rather than reach into each
// billboard (thousands of them, each its own allocation) again.
struct DrawEntry {
    CBillboard* billboard;
    D3DTexture* texture;
    std::uint32_t fvf;
    std::uint8_t zEnable;

    // Whether two billboards can share a draw.
    bool SameDraw(const DrawEntry& other) const {
        return texture == other.texture && zEnable == other.zEnable && fvf == other.fvf;
    }
};

// The billboards of the draw under way, in the order drawn.
std::vector<DrawEntry> g_drawOrder;

// Starts fetching the billboard kPrefetchAhead slots after `i`, where a walk
// over the slots first reads it.
void FetchAhead(const std::vector<CBillboard*>& billboards, std::size_t i) {
    if (i + kPrefetchAhead < billboards.size() && billboards[i + kPrefetchAhead] != nullptr)
        __builtin_prefetch(&billboards[i + kPrefetchAhead]->time);
}

bool InDrawGroups(const CBillboard* billboard) {
    return (billboard->drawMask & g_drawMask) != 0;
}

// Reorders `order` so that every billboard of a kind (SameDraw) follows
// the first of that kind, kinds in the order they first appear and each
// kind's billboards in their own order: a counting sort, linear in the
// billboards, since a layer may hold thousands of them.
void GroupByKind(std::vector<DrawEntry>& order) {
    static std::vector<std::size_t> kinds;  // index in `order` of each kind's first
    static std::vector<std::uint32_t> kindOf, start;
    static std::vector<DrawEntry> grouped;
    kinds.clear();
    kindOf.clear();
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Billboards of one effect mostly come one after another: the last
        // kind matched is tried first.
        if (kinds.empty() || !order[kinds[last]].SameDraw(order[i])) {
            last = 0;
            while (last < kinds.size() && !order[kinds[last]].SameDraw(order[i])) ++last;
            if (last == kinds.size()) kinds.push_back(i);
        }
        kindOf.push_back(last);
    }
    if (kinds.size() == 1) return;
    start.assign(kinds.size() + 1, 0);
    for (const std::uint32_t kind : kindOf) ++start[kind + 1];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    grouped.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) grouped[start[kindOf[i]]++] = order[i];
    order.swap(grouped);
}

}  // namespace

CVertexMgr::CVertexMgr(std::int32_t layer)
    : CEffect(layer, /*updateMask=*/-1, /*drawMask=*/-1, /*startTime=*/0, kRegisterByLayer),
      layer_(layer) {}

CVertexMgr::~CVertexMgr() {
    for (CBillboard* billboard : billboards_) {
        if (billboard == nullptr) continue;
        if ((billboard->flags & CBillboard::kKept) != 0) {
            // Its owner may hand it to a new manager later.
            billboard->flags &= ~CBillboard::kRegistered;
        } else {
            delete billboard;
        }
    }
    if (g_vertexMgrs[static_cast<std::size_t>(layer_)] == this)
        g_vertexMgrs[static_cast<std::size_t>(layer_)] = nullptr;
}

CBillboard* CVertexMgr::Register(CBillboard* billboard) {
    if (billboard == nullptr) return nullptr;
    // The manager table has layers 0 to 15 only.
    if (billboard->layer < 0 || billboard->layer >= kLayerCount) return nullptr;
    CVertexMgr*& manager = g_vertexMgrs[static_cast<std::size_t>(billboard->layer)];
    if (manager == nullptr) manager = new CVertexMgr(billboard->layer);
    if ((billboard->flags & CBillboard::kRegistered) != 0) return billboard;
    std::int32_t slot;
    if (!manager->freeSlots_.empty()) {
        slot = manager->freeSlots_.back();
        manager->freeSlots_.pop_back();
        manager->billboards_[static_cast<std::size_t>(slot)] = billboard;
    } else {
        slot = static_cast<std::int32_t>(manager->billboards_.size());
        manager->billboards_.push_back(billboard);
    }
    billboard->flags |= CBillboard::kRegistered;
    billboard->slot = slot;
    return billboard;
}

CBillboard* RegisterBillboardTexture(const char* name, CBillboard* billboard) {
    if (CVertexMgr::Register(billboard) == nullptr) return nullptr;
    GetEffectTexture(billboard->texture, name);
    return billboard;
}

void CVertexMgr::Remove(CBillboard* billboard) {
    billboard->flags &= ~CBillboard::kRegistered;
    billboards_[static_cast<std::size_t>(billboard->slot)] = nullptr;
    freeSlots_.push_back(billboard->slot);
    if ((billboard->flags & CBillboard::kKept) != 0)
        billboard->flags |= CBillboard::kHasRun;
    else
        delete billboard;
}

bool CVertexMgr::HasLive() const {
    return freeSlots_.size() < billboards_.size();
}

bool CVertexMgr::Update(double dt) {
    if (billboards_.empty()) return false;
    // Billboards made by a billboard's tween join the walk: the count is
    // read anew at each step.
    for (std::size_t i = 0; i < billboards_.size(); ++i) {
        FetchAhead(billboards_, i);
        CBillboard* billboard = billboards_[i];
        if (billboard == nullptr) continue;
        double d = dt * billboard->speed;
        if (billboard->time < 0) {
            // The part of the frame that overran the delay stays in the time.
            billboard->time += d;
            if (billboard->time < 0) continue;
        }
        if ((billboard->flags & CBillboard::kHasRun) == 0 ||
            (billboard->updateMask & EffectUpdateMask()) == 0)
            d = 0;
        billboard->time += d;
        if (billboard->Update(d))
            billboard->flags |= CBillboard::kHasRun;
        else
            Remove(billboard);
    }
    return HasLive();
}

void CVertexMgr::Flush() {
    if (g_batchCount == 0) return;
    gpu::Device* device = Device();
    device->SetFVF(batchFvf_);
    gpu::BaseTexture* bound = batchTexture_ != nullptr ? batchTexture_->texture.Get() : nullptr;
    if (const gpu::Hresult hr = device->SetTexture(0, bound); gpu::Failed(hr))
        LogDeviceResult("D3D_SetTexture", hr);
    device->SetRenderState(gpu::kRsZEnable, batchZEnable_);
    device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::kTriangleList, 0, g_batchCount,
                                   g_batchCount / 2, g_quadIndices.data(), gpu::kFmtIndex16,
                                   g_batchVertices.data(), batchStride_);
    g_batchCount = 0;
}

bool CVertexMgr::Draw() {
    gpu::Device* device = Device();
    if (!HasLive() || device == nullptr) return false;
    {
        vessik::graphic::state_stack_t states;
        states.sampler(0, gpu::kSampAddressU, gpu::kTAddressWrap);
        states.sampler(0, gpu::kSampAddressV, gpu::kTAddressWrap);
        states.render(gpu::kRsZEnable, 0);
        states.render(gpu::kRsLighting, 0);
        const gpu::Matrix identity = gpu::MatrixIdentity();
        device->SetTransform(gpu::kTsWorld, &identity);
        if (d3d_app != nullptr) d3d_app->world = identity;
        g_batchCount = 0;

        // Billboards made by an update join the walk: the count is read
        // anew at each step.
        g_drawOrder.clear();
        for (std::size_t i = 0; i < billboards_.size(); ++i) {
            FetchAhead(billboards_, i);
            CBillboard* billboard = billboards_[i];
            if (billboard == nullptr || billboard->time < 0 || !InDrawGroups(billboard)) continue;
            if ((billboard->flags & CBillboard::kHasRun) == 0 && !billboard->Update(0)) {
                Remove(billboard);
                continue;
            }
            g_drawOrder.push_back(
                {billboard, billboard->texture.Get(), billboard->GetFVF(), billboard->zEnable});
        }
        // A draw per run of billboards that share texture, depth test and
        // format, in slot order; where the order cannot show, every
        // billboard of a kind joins the run of the first of its kind, so
        // that effects whose billboards interleave still draw a few large
        // batches rather than many small ones.
        if (g_drawOrder.size() > 1 && BlendOrderFree(device)) GroupByKind(g_drawOrder);
        if (!g_drawOrder.empty()) {
            const DrawEntry& lead = g_drawOrder.front();
            batchTexture_ = lead.texture;
            batchZEnable_ = lead.zEnable;
            batchFvf_ = lead.fvf;
            batchStride_ = lead.billboard->GetStride();
        }
        // Billboards wholly outside the scissor area, and wholly transparent
        // ones that the states make unseen, stay out of the batch; the rest
        // are trimmed to their texture's alpha bounds where the states let
        // transparent texels go unseen.
        const ScissorReach reach;
        const ZeroAlphaCull transparent(device->state());
        const TextureAlphaBounds* trim = AlphaTrimBounds(batchTexture_, transparent, batchZEnable_);
        for (std::size_t i = 0; i < g_drawOrder.size(); ++i) {
            const DrawEntry& entry = g_drawOrder[i];
            // Grouped billboards lie far apart in memory: the next few are
            // fetched while this one is written.
            if (i + kPrefetchAhead < g_drawOrder.size()) {
                const CBillboard* next = g_drawOrder[i + kPrefetchAhead].billboard;
                __builtin_prefetch(next);
                __builtin_prefetch(next->position.data());
            }
            CBillboard* billboard = entry.billboard;
            const std::uint32_t fvf = entry.fvf;
            if (entry.texture != batchTexture_ || entry.zEnable != batchZEnable_ ||
                fvf != batchFvf_ || g_batchCount == kBatchVertices) {
                Flush();
                batchTexture_ = entry.texture;
                batchZEnable_ = entry.zEnable;
                batchFvf_ = fvf;
                batchStride_ = billboard->GetStride();
                trim = AlphaTrimBounds(batchTexture_, transparent, batchZEnable_);
            }
            std::uint8_t* at = g_batchVertices.data() + std::size_t{batchStride_} * g_batchCount;
            std::uint32_t written = billboard->WriteVertices(at);
            if (trim != nullptr)
                written = TrimQuadToAlphaBounds(fvf, at, written, batchStride_, *trim);
            if (reach.MayShow(fvf, at, written, batchStride_) &&
                !transparent.LeavesTargetAsIs(fvf, at, written, batchStride_, batchZEnable_))
                g_batchCount += written;
        }
        g_drawOrder.clear();
        Flush();
    }
    return HasLive();
}
