// Recording a mission frame by frame and playing it back, with the engine's
// view state handed over through _VideoData.
#pragma once

#include <cstdint>

#include "platform/Export.h"

constexpr const char* kReplayFileName = "BrannochVideo.brv";
constexpr int kReplayMaxFrames = 512;
constexpr int kReplayMaxEvents = 32;
constexpr int kReplayMaxImpacts = 63;
constexpr int kReplayEngineDataMax = 2048;
constexpr int kReplayFrameBlock = 804;

// Reads the whole file of data directory 0; 1, or 0 when it cannot be opened.
int LoadReplayFile(const char* fileName);
// Appends this tick's frame; the number of frames written so far (0 when the
// file could not be opened).
int RecordReplayFrame();
// Poses the units for the mission time; 1 once the time lies outside the
// recorded span.
int PlayReplayFrame(int32_t time);
void AddReplayEvent(int unit, int slot, int value);
int ReplayFrameCount();
void ResetReplay();

extern "C" BR_EXPORT int _VideoData(uint32_t* length, void* buffer);
