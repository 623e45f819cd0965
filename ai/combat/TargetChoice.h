// Target choice of a unit's gunner: whom to fight, with which gun and
// ammunition, where on the target to aim and where to drive for a line of fire.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "ai/SarvathAI.h"

// The last two armours asked and what was worked out for each; a new armour
// replaces the older of the two. Armours are compared bit for bit.
template <class V>
struct TArmourMemo {
  uint8_t known = 0;  // 0 to 2
  uint8_t next = 0;   // the entry the next new armour replaces
  uint32_t armour[2] = {};
  V value[2] = {};

  void forget() { known = next = 0; }
  // work(value) fills the value for an armour not kept.
  template <class Work>
  const V& get(float a, Work&& work) {
    const uint32_t bits = std::bit_cast<uint32_t>(a);
    for (int k = 0; k < known; ++k)
      if (armour[k] == bits) return value[k];
    const int k = next;
    armour[k] = bits;
    work(value[k]);
    next = static_cast<uint8_t>(1 - k);
    if (known < 2) ++known;
    return value[k];
  }
};

int AssignGunnerTarget(TUnit* unit);
int FindGunForAmmo(const TUnit* unit, int distance, int* slot, int kind);
int FindGunForAmmoMask(const TUnit* unit, int kindMask, int distance, int* slot, int* kind);
int FindSmokeGun(const TUnit* unit, int* slot, int* kind);
// 1 primary, 2 fallback (or the reach of a player-platoon target), 3 reach, 0 none.
// What a unit's guns can fire, taken once when many targets are weighed in a
// row: the ammunition checks depend on the unit only, not on the target.
struct TGunChoices {
  struct Gun {
    int8_t slot, kind;
    const AMMOCSV* ammo;
    int score;  // armoured targets: rounds left, + 1 for the wanted kind
    // The penetration ranges of the last two armours asked of this round (a
    // target's mean armour and the plate it turns to the gun): the targets
    // weighed in a row are mostly of a few kinds.
    mutable TArmourMemo<int> ranges;
    int maxPenetrationRange(float armour) const;
  };
  Gun armoured[5 * AMMOKINDS];  // slots 0..4, kinds 0..5, in that order
  int armouredCount;
  Gun soft[AMMOKINDS][3];  // per kind: slots 0, 2, 3 that may fire it
  int softCount[AMMOKINDS];
  // The ranges of all armoured choices against the last two armours a whole
  // choice was made for: a unit's contacts are mostly of a few kinds.
  mutable TArmourMemo<std::array<int, 5 * AMMOKINDS>> choiceRanges;
  const int* rangesAgainst(float armour) const;
};
void PrepareGunChoices(const TUnit* unit, TGunChoices* choices);
int ChooseGunAndAmmoFrom(const TGunChoices& choices, const TUnit* target, int distance, float armour, int* slot,
                         int* kind, int* slot2 = nullptr, int* kind2 = nullptr);
int ChooseGunAndAmmo(const TUnit* unit, const TUnit* target, int distance, float armour, int* slot, int* kind,
                     int* slot2 = nullptr, int* kind2 = nullptr);
void CalcTargetLeadPoint(const AMMOCSV* ammo, const TUnit* shooter, const TUnit* target, int32_t* x, int32_t* y);
void ChooseAimPoint(TUnit* shooter, const TUnit* target, int slot, int32_t* x, int32_t* y, int32_t* z);
int FindFireLinePos(TUnit* unit, int32_t* x, int32_t* y);
