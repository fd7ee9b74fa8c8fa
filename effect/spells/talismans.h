// The talisman caster's paper talismans: a "fuda" card flies in a straight
// line from the caster to its goal, and something happens there. Each effect
// owns its card (never handed to a billboard manager), moves and spins it
// from its own Update and draws it from its own Draw, with lighting off and
// the world at identity, both given back afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

// The base of the four: layer 2, draw mask 1, appended to the list at once;
// the card is released with the effect. A card whose picture does not load
// is not made: the effect then draws nothing and runs all the same.
class CTalismanCard : public CEffect {
public:
    bool Draw() override;

    std::unique_ptr<CBillboard> talisman;

protected:
    CTalismanCard();
    // Ages the card by dt and runs its channels; false without a card.
    bool StepCard(double dt);
    // Places the card; `angle` null leaves its angle alone.
    void PlaceCard(const std::array<float, 3>& at, const float* angle);
};

// Flies to its end and keeps the facing angle all the way.
class CTalismanAttack final : public CTalismanCard {
public:
    CTalismanAttack(const float* start, const float* end, float angle, double duration, float size);
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> start, end;
    float size;
};

// Flies up over the target, hangs there crackling while it turns three
// times ever faster, and calls down a lightning strike with a thunder ball
// at nine tenths of the hover.
class CTalismanGourai final : public CTalismanCard {
public:
    CTalismanGourai(const float* start, const float* end, float angle, double flightTime,
                    double hoverTime, float size);
    bool Update(double dt) override;
    // Where the card is at effect time `time`: on its way, then at `end`.
    std::array<float, 3> PathAt(double time) const;

    double duration;    // flight plus hover
    float flightShare;  // flight time / duration
    std::array<float, 3> start, end;
    float size;
    float angle;  // the card's base angle

private:
    void Crackle(double dt, float u);
    void Arrive() const;
};

// Flies to a point over the target turning three times, glows there and
// bursts into rings, smoke and a failure mark at 80 % of the hold.
class CTalismanHold : public CTalismanCard {
public:
    CTalismanHold(const float* start, const float* end, float angle, double flightTime,
                  double holdTime, float size);
    bool Update(double dt) override;

    double duration;  // flight plus hold
    double flightTime;
    double holdTime;
    float flightShare;
    std::array<float, 3> start, end;
    float size;
    float angle;

protected:
    // Only the fields the pink card needs; see CTalismanSexy.
    CTalismanHold(const float* start, const float* end, double duration);

private:
    void Arrive() const;
};

// The pink card of SpawnTalismanSexy: 0.3 s from start to end turning three
// times; it ends on arrival. Of the hold's fields it sets only `duration`,
// the two points, `size` 1 and `angle` 0.
class CTalismanSexy final : public CTalismanHold {
public:
    static constexpr double kFlight = 0.3;

    CTalismanSexy(const float* start, const float* end);
    bool Update(double dt) override;
};

}  // namespace efEffect

// The card's facing from `from` towards `to` on the ground: +-pi/2 when the
// x distance is at least the z distance (minus towards -x), else pi towards
// -z and 0 otherwise; 0 when the two points share x and z.
float TalismanFacing(const float* from, const float* to);

// Three pink cards thrown from `position` to the start of a circle of radius
// `scale`, hearts and pink glows running twice round it, and the sounds.
void SpawnTalismanSexy(const float* position, float scale);

namespace effect_rows {

CEffect* TalismanHoldRow(const EffectRequest& request);    // six cards at height 3
CEffect* TalismanSexyRow(const EffectRequest& request);    // SpawnTalismanSexy
CEffect* TalismanGouraiRow(const EffectRequest& request);  // seven cards at height 12
CEffect* TalismanAttackRow(const EffectRequest& request);  // one card at the target

}  // namespace effect_rows
