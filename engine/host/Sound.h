// The engine's sound: which WAV file plays, where and how loud. The mixing
// is the sound library's; this side picks speech by scenario and nation,
// places effects relative to the camera, keeps the looping sounds' handles
// and cross-fades the viewpoint vehicle's engine loops by engine speed.
#pragma once

#include <cstdint>

constexpr int kReportCount = 39;
constexpr int32_t kSlotFree = -1;
constexpr int32_t kSlotMissing = -2;  // the file is missing; never tried again

struct SoundState {
  int32_t on = 0;
  int32_t fxVolume = 50;      // percent
  int32_t speechVolume = 50;  // percent
  float listener[3] = {};
  int32_t slots[kReportCount];
  int32_t lastSpeech = -1;
  int32_t engineLock = 0;
  int32_t engineRunning = 1;
  int32_t engineStartTime = 0;
  // The player vehicle's engine speed value, kept by the drivetrain.
  int32_t playerEngineSpeed = 0;
  SoundState() {
    for (int32_t& s : slots) s = kSlotFree;
  }
};
extern SoundState soundState;

extern const char* const kReportFiles[kReportCount];

int32_t vxScaleFxVolume(int32_t v);
int32_t vxScaleSpeechVolume(int32_t v);
int vxFileExists(const char* name);
void vxPlaySpeech(int n);
void vxPlayPositionedSound(int n, int32_t x, int32_t y, int32_t z, int32_t volume);
void vxPlayReport(int n);
void vxPlayTerrainSound(int n);
void vxStopSound(int n);
void vxClearSoundSlots();
void vxTickSoundTimer();
// One engine loop of the viewpoint vehicle: kinds 0-3 German, 4-7 US.
void vxUpdateEngineSound(int32_t* handle, int32_t x, int32_t y, int32_t z, int32_t value, int32_t distance, int kind);
void vxSetListenerPosition(float x, float y, float z);
// The viewpoint vehicle's four loops (kinds 0-3 for nation 0, 4-7 for nation 1)
// in its moving object's sound handles, then the listener at its actor.
struct vxMovingObject;
void vxUpdateViewpointSounds(vxMovingObject* object, int nation);
// The two volumes an engine loop of this kind gets for an engine value (both 0: silent).
void vxEngineLoopVolumes(int kind, int32_t value, int32_t* first, int32_t* second);

// Switches sound on with the menu-system volumes and starts the library;
// installs the sound group of the host's neighbour table.
void vxInstallSound();
