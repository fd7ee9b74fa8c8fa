// The auras and an actor's aura slots.
#include "interface/aura/auras.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "effect/engine/effect_list.h"
#include "effect/toolkit/spray_spawners.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/aura/effect_starts.h"
#include "interface/aura/presentation_tables.h"

namespace vessik::Interface {
namespace {

// Keeps an actor's status displays going, either by emitting a spray on a countdown or by steering
// one lasting effect. actor_auras_t::set() chooses the slot and make_aura() the class and its
// record. Pulse and resident auras are then driven through advance() into tick(), where locate()
// tells whether the actor is gone, too faint or visible. The slots own the auras, while the auras
// hold their actor weakly and unit auras are also listed weakly in one shared warm-up list.
constexpr double kFaintOpacity = 0.25;
constexpr float kDrawnSizeDivisor = 1.75f;
constexpr std::int32_t kTwinkleSingly = 38;

// The size and height of an aura from its btSingly record: the actor's
// world width (5.0 without an actor) scaled by the record's body size, or
// the record's own size; no record: the width and no height.
std::pair<float, float> aura_extent(const std::shared_ptr<actor_t>& actor, std::int32_t id) {
    const float width = actor ? actor->width() : 5.0f;
    const singlyinf_t record = find_singlyinf(id);
    if (!record) return {width, 0.0f};
    // NaN marks a record without a body size. With a width of 5 and a body size of 1.2 the result
    // is 6.
    const float size = std::isnan(record.body_size()) ? record.size() : width * record.body_size();
    return {size, record.aura_height()};
}

std::uint32_t alpha_byte(double opacity) {
    const double scaled = opacity * 255.0;
    // Written as a negation so that NaN also ends up as 0 and never reaches the cast. The cast
    // truncates: 0.5 gives 127.
    if (!(scaled > 0.0)) return 0;
    return scaled >= 255.0 ? 255u : static_cast<std::uint32_t>(scaled);
}

void enter_warmup(const std::shared_ptr<aura_i>& aura) {
    auto& list = aura_warmup_list();
    // Entries of released auras go first, so the list does not pile up dead pointers as actors
    // come and go.
    std::erase_if(list, [](const std::weak_ptr<aura_i>& entry) { return entry.expired(); });
    list.push_back(aura);
}

// A plain spray aura: its spawner, its btSingly record, the seconds between
// its emissions, the factor on its spray's scale and how far its spray
// stands behind the point.
struct spray_kind_t {
    void (*spawn)(const float* position, float radius, float scale);
    std::int32_t singly;
    double interval;
    float scale;
    float back;
};

constexpr spray_kind_t kSmokeSpray{SpawnDustSpray, 33, 0.1, 0.7f, 0.0f};
constexpr spray_kind_t kWaterySpray{SpawnBlueSpray, 36, 0.1, 1.2f, 0.0f};
// Same spawner, pace and scale as kSmokeSpray; the record and the shift of 1.0 along z differ.
constexpr spray_kind_t kSecondSmokeSpray{SpawnDustSpray, 37, 0.1, 0.7f, 1.0f};
constexpr spray_kind_t kRedSpray{SpawnFireSpray, 90, 0.075, 1.2f, 0.0f};
constexpr spray_kind_t kEvasionSpray{SpawnDeepBlueSpray, 97, 0.15, 1.2f, 0.0f};

// The sprays: each one emission of ten bursts at the point.
class spray_aura_t final : public pulse_aura_t {
public:
    spray_aura_t(const std::shared_ptr<spray_aura_t>& self, advancer::container_t& advancers,
                 const std::shared_ptr<actor_t>& actor, aura_factors_t factors,
                 const spray_kind_t* kind)
        : pulse_aura_t(self, advancers, actor, factors, kind->singly, kind->interval),
          kind_(kind) {}
    void emit(const gpu::Vector3& point, aura_factors_t f, float size) override {
        const float at[3] = {point.x, point.y, point.z - kind_->back};
        // The first factor widens the spray, the second scales its particles: size 6 with factors
        // {1.5, 2} and kSmokeSpray gives radius 9 and scale 1.4.
        kind_->spawn(at, size * f.first, f.second * kind_->scale);
    }

private:
    // Not owned. It has to point at one of the constants above, which last for the whole program;
    // a local spray_kind_t would dangle.
    const spray_kind_t* kind_;
};

// The light element sprays of kinds 14 to 21.
class element_aura_t final : public pulse_aura_t {
public:
    // These kinds share record 98 and the 0.1 second period, so the variant alone tells them
    // apart.
    element_aura_t(const std::shared_ptr<element_aura_t>& self, advancer::container_t& advancers,
                   const std::shared_ptr<actor_t>& actor, aura_factors_t factors,
                   std::int32_t variant)
        : pulse_aura_t(self, advancers, actor, factors, 98, 0.1), variant_(variant) {}
    void emit(const gpu::Vector3& point, aura_factors_t f, float size) override {
        const float at[3] = {point.x, point.y, point.z};
        SpawnElementSprayLight(at, size * f.first, f.second * 1.2f, variant_);
    }

private:
    std::int32_t variant_;
};

// The coloured element sprays: colour N, sizes from btSingly record M.
template <int N, int M>
class pulse2_aura_t final : public pulse_aura_t {
public:
    pulse2_aura_t(const std::shared_ptr<pulse2_aura_t>& self, advancer::container_t& advancers,
                  const std::shared_ptr<actor_t>& actor, aura_factors_t factors)
        : pulse_aura_t(self, advancers, actor, factors, M, 0.3) {}
    void emit(const gpu::Vector3& point, aura_factors_t f, float size) override {
        const float at[3] = {point.x, point.y, point.z};
        SpawnElementSpray(at, size * f.first, f.second * 1.2f, N);
    }
};

struct twinkle_aura_t final : resident_aura_t {
    twinkle_aura_t(const std::shared_ptr<twinkle_aura_t>& self, advancer::container_t& advancers,
                   const std::shared_ptr<actor_t>& actor, aura_factors_t factors)
        : resident_aura_t(self, advancers, actor, factors, kTwinkleSingly) {}
};

// The angry aura keeps its factors only: the emotion marks it would show
// (1019 and 1020 over the actor) are not built yet.
class angry_aura_t final : public aura_t {
public:
    angry_aura_t(const std::shared_ptr<angry_aura_t>&, advancer::container_t&,
                 const std::shared_ptr<actor_t>& actor, aura_factors_t factors)
        : aura_t(actor, factors, 1.0f, 0.0f) {}
};

template <class T, class... Args>
std::shared_ptr<aura_t> make(advancer::container_t& advancers,
                             const std::shared_ptr<actor_t>& actor, aura_factors_t factors,
                             Args... args) {
    // pre_shared::make puts the self pointer in front of these arguments, which lets a constructor
    // register its own object in the lists before it returns.
    return pre_shared::make<T>(advancers, actor, factors, args...);
}

}  // namespace

// The unit flag is copied here, so it can still be read after the actor is gone. No actor counts
// as not a unit.
base_aura_t::base_aura_t(const std::shared_ptr<actor_t>& actor, float size, float height)
    : actor_(actor), size_(size), height_(height), unit_flag_(actor && actor->unit_flag()) {}

int base_aura_t::locate(gpu::Vector3& point, float& size, double& opacity) const {
    const std::shared_ptr<actor_t> actor = actor_.lock();
    if (!actor) return 0;
    const puppet_t* figure = actor->figure();
    // A missing figure counts as opacity 0, so the result is -1 and not 0: the aura waits instead
    // of ending. The test below therefore also keeps a null figure from being dereferenced.
    opacity = figure != nullptr ? figure->raw->opacity : 0.0;
    if (!(opacity > kFaintOpacity)) return -1;
    const puppet::implement_t& raw = *figure->raw;
    point = raw.base;
    // A size_x of 1.4 and a base size of 5 give 1.4 * 5 / 1.75 = 4.
    size = raw.size_x() * size_ / kDrawnSizeDivisor;
    pull_toward_eye(point, size, raw.ground_level() + height_);
    return 1;
}

pulse_aura_t::pulse_aura_t(const std::shared_ptr<pulse_aura_t>& self,
                           advancer::container_t& advancers, const std::shared_ptr<actor_t>& actor,
                           aura_factors_t factors, std::int32_t singly_id, double period)
    : aura_t(actor, factors, aura_extent(actor, singly_id).first,
             aura_extent(actor, singly_id).second),
      period_(period) {
    ptr_container::push_weak(advancers, std::shared_ptr<advancer::node_t>(self));
    if (unit_flag()) enter_warmup(self);
}

void pulse_aura_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    if (unit_flag()) {
        const std::shared_ptr<actor_t> owner = actor();
        // A stopped unit freezes its countdown. If the actor is gone the step goes on, so that
        // tick() can find that out and shut the aura down.
        if (owner && owner->passive_stopped()) return;
    }
    tick(info.dt);
}

void pulse_aura_t::tick(double dt) {
    // The countdown starts at 0, so the first positive step emits at once. Callers that use tick()
    // directly bypass the pause tests in advance().
    countdown_ -= dt;
    if (countdown_ > 0.0) return;
    gpu::Vector3 point;
    float size = 0.0f;
    double opacity = 0.0;
    const int located = locate(point, size, opacity);
    if (located == 0) {
        // The actor cannot come back, so the aura stays quiet until its owner releases it.
        countdown_ = std::numeric_limits<double>::infinity();
        return;
    }
    if (located == 1) {
        // Lives to the end of this block and so spans the emission; the argument is true for
        // actors that are not units.
        const effect_hold_t hold(!unit_flag());
        emit(point, factors(), size);
    }
    // Also reached when the actor is too faint, which makes the aura look again one period later.
    // Overshoot is not carried over, so one long step emits once.
    countdown_ = period_;
}

resident_aura_t::resident_aura_t(const std::shared_ptr<resident_aura_t>& self,
                                 advancer::container_t& advancers,
                                 const std::shared_ptr<actor_t>& actor, aura_factors_t factors,
                                 std::int32_t singly_id)
    : aura_t(actor, factors, aura_extent(actor, singly_id).first,
             aura_extent(actor, singly_id).second) {
    const singlyinf_t record = find_singlyinf(singly_id);
    gpu::Vector3 point;
    float size = 0.0f;
    double opacity = 0.0;
    // Without a record or an actor there is no effect and the aura never joins the advancers;
    // tick() then returns at once.
    if (record && locate(point, size, opacity) != 0) {
        size *= factors.first;
        const float at[3] = {point.x, point.y, point.z};
        {
            // The inner braces end the hold right after the effect is created.
            const effect_hold_t hold(!unit_flag());
            effect_ = CreateEffectById(MakeEffectRequest(record.effect(), at, size, nullptr));
        }
        if (effect_ != nullptr) {
            registered_ = (effect_->flags & CEffect::kRegistered) != 0;
            // The engine only lets go of a finished effect that it is told
            // the aura keeps; the aura deletes it.
            if (registered_) effect_->flags |= CEffect::kKept;
            // Kept beside the pointer so that tick() can ask the engine about this very effect
            // before touching it.
            serial_ = effect_->serial;
            effect_->SetParam3(alpha_byte(opacity));
        }
        ptr_container::push_weak(advancers, std::shared_ptr<advancer::node_t>(self));
    }
    if (unit_flag()) enter_warmup(self);
}

resident_aura_t::~resident_aura_t() {
    drop_effect();
}

void resident_aura_t::drop_effect() {
    // Deleting null does nothing, and clearing the pointer lets the destructor run after an
    // earlier drop without deleting twice.
    delete effect_;
    effect_ = nullptr;
}

void resident_aura_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    double dt = info.dt;
    if (!registered_ && unit_flag()) {
        const std::shared_ptr<actor_t> owner = actor();
        // Zero time instead of a return: the stopped unit's effect does not age, but still follows
        // its position and opacity.
        if (owner && owner->passive_stopped()) dt = 0.0;
    }
    tick(dt);
}

void resident_aura_t::tick(double dt) {
    if (effect_ == nullptr) return;
    // This has to precede the calls on the effect below, because a registered effect can finish
    // between two steps.
    if (registered_ && !effects_alive(effect_, serial_)) {
        drop_effect();
        return;
    }
    gpu::Vector3 point;
    float size = 0.0f;
    double opacity = 0.0;
    const int located = locate(point, size, opacity);
    if (located == 0) {
        drop_effect();
        return;
    }
    // Also done for a faint actor, whose effect fades while keeping its last position and size:
    // opacity 0.1 gives 25.
    effect_->SetParam3(alpha_byte(opacity));
    if (located == 1) {
        const float at[3] = {point.x, point.y, point.z};
        effect_->SetPosition(at);
        // The parameter is a 32-bit integer carrying the bits of a float, so 1.0f travels as
        // 0x3F800000. A plain conversion would pass 1.
        effect_->SetParam1(std::bit_cast<std::uint32_t>(size * factors().first));
    }
    // Only an unregistered effect is stepped here. Its time moves forward before Update(), and a
    // false result means it has finished.
    if (registered_) return;
    effect_->time += dt;
    if (!effect_->Update(dt)) drop_effect();
}

std::int32_t element_variant_of(std::int32_t kind) {
    if (kind < 14 || kind > 21) return -1;
    return kind == 21 ? 12 : kind - 14;
}

std::shared_ptr<aura_t> make_aura(advancer::container_t& advancers, std::int32_t kind,
                                  const std::shared_ptr<actor_t>& actor, aura_factors_t factors) {
    switch (kind) {
        case 1:
            return make<spray_aura_t>(advancers, actor, factors, &kSmokeSpray);
        case 2:
            return make<spray_aura_t>(advancers, actor, factors, &kWaterySpray);
        case 3:
            return make<spray_aura_t>(advancers, actor, factors, &kSecondSmokeSpray);
        case 4:
            return make<twinkle_aura_t>(advancers, actor, factors);
        case 5:
            return make<spray_aura_t>(advancers, actor, factors, &kRedSpray);
        case 6:
            // The template arguments are the colour and the record, and the colours do not follow
            // the kinds: 6, 7 and 9 use colours 4, 1 and 3.
            return make<pulse2_aura_t<4, 91>>(advancers, actor, factors);
        case 7:
            return make<pulse2_aura_t<1, 92>>(advancers, actor, factors);
        case 8:
            return make<angry_aura_t>(advancers, actor, factors);
        case 9:
            return make<pulse2_aura_t<3, 93>>(advancers, actor, factors);
        case 10:
            return make<pulse2_aura_t<2, 94>>(advancers, actor, factors);
        case 11:
            return make<pulse2_aura_t<6, 95>>(advancers, actor, factors);
        case 12:
            return make<pulse2_aura_t<7, 96>>(advancers, actor, factors);
        case 13:
            return make<spray_aura_t>(advancers, actor, factors, &kEvasionSpray);
        default:
            break;
    }
    // Kinds without a case above land here: 16 becomes variant 2, while 0 or 22 gives -1 and so no
    // aura.
    const std::int32_t variant = element_variant_of(kind);
    if (variant < 0) return nullptr;
    return make<element_aura_t>(advancers, actor, factors, variant);
}

std::vector<std::weak_ptr<aura_i>>& aura_warmup_list() {
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialised.
    static std::vector<std::weak_ptr<aura_i>> list;
    return list;
}

void actor_auras_t::set(advancer::container_t& advancers, const std::shared_ptr<actor_t>& actor,
                        const aura_spec_t& spec, bool on) {
    // Only 22 slots: a kind outside them is no aura of any actor.
    if (spec.kind < 0 || spec.kind >= kAuraKinds) return;
    std::shared_ptr<aura_t>& slot = slots_[static_cast<std::size_t>(spec.kind)];
    if (!on) {
        // Releases the slot's share; a resident aura deletes its effect when the last share goes.
        // factors_ keeps the last request's values.
        slot.reset();
        return;
    }
    factors_ = {spec.size_factor, spec.particle_factor};
    // The new aura is complete before the assignment releases the old one, so both exist for a
    // moment. Kind 0 yields null and empties its slot, though the factors are stored.
    slot = make_aura(advancers, spec.kind, actor, factors_);
}

const std::shared_ptr<aura_t>& actor_auras_t::slot(std::int32_t kind) const {
    // A lasting empty pointer, since the function returns a reference and an out-of-range kind has
    // no slot to refer to.
    static const std::shared_ptr<aura_t> none;
    if (kind < 0 || kind >= kAuraKinds) return none;
    return slots_[static_cast<std::size_t>(kind)];
}

}  // namespace vessik::Interface
