// The movement tests' world (fixture landscape, demo tables, 64 units) with
// the random tables under the test's control and the damage-time table of
// the demo data.
#pragma once

#include <cstring>

#include "ai/core/ProfileRandom.h"
#include "ai/units/tests/UnitsTestEnv.h"

struct CombatTest : UnitsTest {
  void SetUp() override {
    UnitsTest::SetUp();
    _GameType = GAME_SINGLE;
    _mg.ScenarioDate = 4407;
    _GameMessages.WriteIndex = _GameMessages.ReadIndex = 0;
    dice(7);
    percent(50);
  }
  // Every two-dice roll and every percent draw gives v from now on.
  static void dice(int v) { std::memset(RandomTables.Dice, v, sizeof RandomTables.Dice); }
  static void percent(int v) { std::memset(RandomTables.Percent, v, sizeof RandomTables.Percent); }

  static int messagesSent() { return _GameMessages.WriteIndex; }
  static bool sent(int id) {
    for (int i = 0; i < _GameMessages.WriteIndex && i < 256; ++i)
      if (_GameMessages.Entry[i].ID == id) return true;
    return false;
  }
};
