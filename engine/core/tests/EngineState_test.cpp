/*
 * Exercises the two global state records: clearing the scenario must zero engineScenario yet leave
 * engineProcess alone, and the frame counter must step by one and wrap. The tests work on the live
 * globals, so they put engineProcess back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/EngineState.h"

namespace {

TEST(EngineState, ClearingTheScenarioKeepsTheProcessRecord) {
  const EngineProcessState saved = engineProcess;
  engineProcess.displayModeFlags = 5;
  engineProcess.messageWindowHeight = 174;
  engineProcess.renderFrameNumber = 4242;
  engineScenario.scenarioStarted = 1;
  // A non-zero fill, so the zero check below cannot pass on bytes that were zero beforehand.
  std::fill(std::begin(engineScenario.realismSettings), std::end(engineScenario.realismSettings), 0x5A);

  vxClearScenarioState();

  EXPECT_EQ(engineScenario.scenarioStarted, 0);
  EXPECT_TRUE(std::all_of(std::begin(engineScenario.realismSettings), std::end(engineScenario.realismSettings),
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(engineProcess.displayModeFlags, 5u);
  EXPECT_EQ(engineProcess.messageWindowHeight, 174);
  EXPECT_EQ(engineProcess.renderFrameNumber, 4242u);
  engineProcess = saved;
}

TEST(EngineState, TheFrameCounterStartsAt1000AndStepsByOne) {
  EXPECT_EQ(EngineProcessState{}.renderFrameNumber, 1000u);
  EXPECT_EQ(EngineProcessState{}.messageWindowHeight, 46);
  const uint32_t before = engineProcess.renderFrameNumber;
  EXPECT_EQ(vxStepRenderFrame(), before + 1);
  EXPECT_EQ(engineProcess.renderFrameNumber, before + 1);
  // The largest 32-bit value: one more step gives 0.
  engineProcess.renderFrameNumber = 0xFFFFFFFFu;
  EXPECT_EQ(vxStepRenderFrame(), 0u) << "the counter wraps";
  engineProcess.renderFrameNumber = before;
}

}  // namespace
