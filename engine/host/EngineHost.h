// The engine as a host sees it: start and release, the frame, the 16-bit
// frame buffer with its presentation on a device context, the loading
// screen, screenshots, the palette file and the AI bridge. One engine per
// process; all of it runs on the host's thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/FixedMath.h"
#include "engine/render/Surface.h"

struct Scene;
struct NamedCamera;
struct Viewport;
struct ScapeActor;
struct ModelImage;
namespace plat {
struct Window;
struct DeviceContext;
}  // namespace plat

constexpr int kInputCodes = 307;
constexpr int kLoadingSteps = 22;

struct SkyRecord {
  int32_t start = 1, end = 1;
  uint8_t colour0[3] = {1, 1, 1}, colour1[3] = {1, 1, 1};
  std::string name;
};

// The values of the game, campaign and menu-system INI files a start reads.
struct GameOptions {
  int32_t artilleryDelay = 10000, crater = 0, aimScale1 = 65536, aimScale2 = 65536, motionScale = 65536;
  int32_t skyXY = 20000, skyZ1 = 0, skyZ2 = 2000, mouseViewMode = 0;
  std::array<SkyRecord, 5> sky;
  int32_t canSkip = 1;
  bool sound = false, debug = false;
  int32_t soundDelay = 4096, musicVolume = 50, soundVolume = 50;
  int32_t mouseView = 1, invertX = 0, invertY = 0, panValue = 2048;
  int32_t forceFeedback = 0, maxForce = 100, deadCenter = 50, sensitivity = 50;
};

struct ViewTriple {
  int32_t direction = -1, view = 5, mode = -1;
  bool operator==(const ViewTriple&) const = default;
};

struct LoadingPicture {
  std::vector<uint8_t> file;  // the whole .bmp
  int32_t width = 0, height = 0, stride = 0;
  uint32_t pixelOffset = 0;
  bool loaded() const { return !file.empty(); }
};

struct EngineHostState {
  void* instance = nullptr;
  plat::Window* window = nullptr;
  std::string commandLine;
  bool selfTest = false, screenMode = false;
  int32_t screenWidth = 0, screenHeight = 0;
  int32_t language = 0;
  std::string textureRoot, cockpitFolder, modelFolder, textureBase;
  std::string gameIni, campaignIni, menuIni;
  GameOptions options;
  int32_t ownWindow = 0;
  ViewTriple currentView, previousView;

  Scene* scene = nullptr;
  NamedCamera* camera = nullptr;
  Viewport* viewport = nullptr;
  ColourList* gamePalette = nullptr;
  std::vector<int32_t> clipRecord;     // 288 bytes: 0, 0, width - 1, height - 1, ...
  std::vector<uint8_t> frameBitmap;    // 40-byte header, then width x height pixels
  bool engineUp = false;

  uint8_t input[kInputCodes] = {}, previousInput[kInputCodes] = {};
  int32_t pan[3] = {};
  int32_t paused = 0, aiSwitch = 0, particleSwitch = 0, mouseTankSwitch = 1;
  int32_t holdCount = 4;
  float frameFactor = 0.16f;
  int32_t selfTestFrames = 0;
  plat::DeviceContext* currentDC = nullptr;
  uint32_t backgroundColour = 0;
  FixVector worldLight{};  // the light of the scene, turned into view space each frame
  int32_t active = 1;

  int32_t loadingCounter = 0, loadingStep = 0;
  std::array<LoadingPicture, 16> progressPictures;
  std::array<LoadingPicture, 20> animationPictures;

  int32_t detail = 1, viewRange = 0, viewX = 0, viewY = 0;
  int32_t presetHeight = 0, presetPitch = 0;
  bool mouseCapture = true;
};
extern EngineHostState engineHost;

// ---------------------------------------------------------------- exports
extern "C" {
void _vxInitRender();
void _vxScapeWindowInfo(void* instance, plat::Window* window);
void* _vxScapeStart(void* instance, const char* scenario, const char* line);
void _vxScapeTest(const char* scenario, int x, int y);
void _vxReleaseRender();
void _vxQuitGame(int code);
void _vxSyncPlayer(int phase);
void _vxDisplayRender(plat::DeviceContext* dc);
void _vxDisplayRenderCamera(plat::DeviceContext* dc, int camera);
void _vxLoadMaterialList();
void* _vxGetHitBox(int type);
void _vxActivateSwitch(int active);
void _vxGetKeyboardInput(int key);
void _vxGetMouseDownInput(int x, int y, int code);
void _vxGetMouseMoveInput(int x, int y, int code);
void _vxGetMouseUpInput(int x, int y, int code);
}

// ---------------------------------------------------------------- life cycle
void vxSetupFrameBuffer(int32_t width, int32_t height, int keep);
void vxInitEngine(int keep, const char* line);
void vxLoadingProgress(int step);
void vxEndLoadingScreen();
void vxHoldFrames(int n);
// The frame-time factor of an AI time step (1/1024 s): t / 1024 for 0 < t < 512, else 0.5.
float vxFrameFactorOf(int32_t step);
int vxLoadingPictureOfStep(int step);
int vxLoadPicture(LoadingPicture* picture, int number, const char* name);
// Writes "<prefix>NNN.bmp" for the first free NNN; the file's name, empty on failure.
std::string vxSaveScreenshot(const char* prefix);
// 0, or -1 when the file does not open or is shorter than 768 bytes.
int vxLoadPalette(const char* path, ColourList* palette);
int vxReadLanguage();
// A data folder where the Target folder exists, else the Source folder.
std::string vxFolderWithFallback(int n);
// The landscape data file a scenario loads, by name in the landscape folder (or the fallback name).
std::string vxScenarioDataFile(const char* scenario);

// ---------------------------------------------------------------- AI bridge
void vxStartAllocTracer();
void vxStopAllocTracer();
void vxStartAI(const char* scenario, int selfTest);
void vxStopAI();
void vxSyncUnits(int loading);
void vxUpdateSpottedState();
void vxReloadUnitModel(int unit);
void vxUnitDestructionStep(int unit, void* movingObject);
void vxStoreUnitTurretParts(int unit);
int vxUnitPartCheck(int unit, int code);
void vxPlaceUnitActors();
void vxSetSightInfo(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int vxWriteVideoData(int32_t length, void* buffer);
int vxReadVideoData(int32_t* length, void* buffer);
void* vxUnitMovingObject(int unit);
int vxActorCreated(int unit);

// The turret flight: 64 rows {x, y, z, a, b, c}, 16.16 and 0x20000 = full turn.
extern const int32_t turretFlightTable[64][6];

struct BridgeState {
  void** actorTable = nullptr;   // 64 moving objects
  uint8_t* actorCreated = nullptr;
  int32_t knockedOutView = 0;
  int32_t playerModel = -1;
  void* playerVehicle = nullptr;
  int32_t platoonCount = 0;
  uint8_t platoonMembers[8] = {};
  int32_t viewpointOther = 0;
  void* viewpointObject = nullptr;
  int32_t viewpointStartX = 0, viewpointStartY = 0;
  int32_t rotationStart = 0;
  int32_t engineSoundHold = 5;
  int32_t spotted = 0;
  uint64_t targetingMask = 0;
};
extern BridgeState bridge;
