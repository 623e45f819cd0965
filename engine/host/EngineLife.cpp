// The engine's start and end: the initialiser both hosts share, the scenario
// start with its INI settings, landscape and texture libraries, and the
// release and quit paths.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "EngineExit.h"
#include "DeviceModules.h"
#include "engine/host/sim/Simulation.h"
#include "engine/host/map/MapScreen.h"
#include "engine/host/map/MouseTank.h"
#include "EngineHost.h"
#include "SceneLife.h"
#include "HalSettings.h"
#include "HostNeighbours.h"
#include "OptionWords.h"
#include "ai/SarvathAI.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/DataPaths.h"
#include "engine/core/vxcore.h"
#include "engine/pipeline/CameraView.h"
#include "engine/pipeline/ShotTrace.h"
#include "engine/pipeline/TerrainMesh.h"
#include "engine/pipeline/vxpipeline.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"

// Brings the engine up in layers and takes it down again. _vxScapeStart settles folders and
// options, calls vxInitEngine for tables, scene, camera and frame buffer, then _vxScapeTest for
// the landscape and the AI, and finally loads the textures; _vxInitRender stops after the engine
// layer. engineHost carries the paths, options and owned objects between these steps. Two flags,
// scenarioStarted and engineUp, tell _vxReleaseRender which layers there are to undo, so each is
// set only when its layer can be released.
EngineHostState engineHost;

namespace {

// The position is the section number EngineFrame.cpp passes to the profiler: 5 covers weather and
// particles, 14 the menus and the map. Inserting a name would shift the labels of the sections
// after it.
constexpr const char* kSectionNames[16] = {
    "ALL",          "TEXTANIMATION", "SNDMANAGE",  "RUNGAMEAI",         "RUNSCAPEOBJECT",
    "DOPARTICEL",   "CLEARMAP",      "RENDER",     " Transform",        "   TransformMap",
    "     TransformActor", "   TransformFlatplan", " MakeFace", " DoDraw", "MOUSEMAP",
    "UPDATESCREEN",
};

// The landscape detail table: view-array size per detail and sight zoom, and the three factors per zoom.
constexpr int32_t kViewArraySize[3][3] = {{20, 32, 44}, {36, 48, 64}, {40, 68, 80}};
constexpr double kFirstFactor[3] = {0.75, 0.4, 0.2};
constexpr double kOtherFactor[3] = {0.55, 0.3, 0.15};

// Stays true through a release, so a second vxInitEngine in the same process does not install the
// pipeline again.
bool g_pipelineInstalled = false;

// When the folder cannot be read the result is ".", and changing to that later leaves the process
// where it is.
std::string currentFolder() {
  std::vector<char> dir(4096);
  return ::getcwd(dir.data(), dir.size()) ? dir.data() : ".";
}

int32_t iniInt(const char* section, const char* key, int def, const std::string& file) {
  return static_cast<int32_t>(plat::iniGetInt(section, key, def, file.c_str()));
}

// The value passes through a zeroed buffer of room bytes, so the result is an empty string when
// nothing is written into it. The sky names use 79 bytes, the other keys 256.
std::string iniString(const char* section, const char* key, const char* def, const std::string& file,
                      size_t room = 256) {
  std::vector<char> value(room);
  plat::iniGetString(section, key, def, value.data(), value.size(), file.c_str());
  return value.data();
}

// A key read with a sentinel the key never holds in use: the sentinel coming
// back means "missing", and the real default is stored and written back.
int32_t keyWithWriteBack(const char* section, const char* key, int sentinel, int def, const std::string& file) {
  // With CRATER missing the read gives 10000, "0" is written to the file and 0 is returned; the
  // next start finds the 0. A file that really holds the sentinel is treated as missing too and
  // gets the default.
  const int32_t v = iniInt(section, key, sentinel, file);
  if (v != sentinel) return v;
  char text[16];
  std::snprintf(text, sizeof text, "%d", def);
  plat::iniWriteString(section, key, text, file.c_str());
  return def;
}

// Each sentinel has to differ from the default of its key, which is why they vary from call to
// call. The sky records are read plainly, with 1 for a missing number, and are not written back.
void readGameIni(GameOptions& o, const std::string& file) {
  o.artilleryDelay = keyWithWriteBack("ARTILLERY", "DELAY", 1, 10000, file);
  o.crater = keyWithWriteBack("OPTION", "CRATER", 10000, 0, file);
  o.aimScale1 = keyWithWriteBack("OPTION", "AIMSCALE1", 0, 65536, file);
  o.aimScale2 = keyWithWriteBack("OPTION", "AIMSCALE2", 0, 65536, file);
  o.motionScale = keyWithWriteBack("OPTION", "MOTIONSCALE", 0, 65536, file);
  o.skyXY = keyWithWriteBack("OPTION", "SKYXY", 1, 20000, file);
  o.skyZ1 = keyWithWriteBack("OPTION", "SKYZ1", 1, 0, file);
  o.skyZ2 = keyWithWriteBack("OPTION", "SKYZ2", 1, 2000, file);
  for (int n = 0; n < 5; ++n) {
    char key[24];
    SkyRecord& s = o.sky[n];
    // Formats into the key buffer shared with the other sky keys, so each name is used before the
    // next one is built. Only the low 8 bits of the value are kept: 256 becomes 0.
    auto byteKey = [&](const char* fmt) {
      std::snprintf(key, sizeof key, fmt, n);
      return static_cast<uint8_t>(iniInt("OPTION", key, 1, file));
    };
    std::snprintf(key, sizeof key, "SKY%dSTART", n);
    s.start = iniInt("OPTION", key, 1, file);
    std::snprintf(key, sizeof key, "SKY%dEND", n);
    s.end = iniInt("OPTION", key, 1, file);
    s.colour0[0] = byteKey("SKY%dC0RED");
    s.colour0[1] = byteKey("SKY%dC0GREEN");
    s.colour0[2] = byteKey("SKY%dC0BLUE");
    s.colour1[0] = byteKey("SKY%dC1RED");
    s.colour1[1] = byteKey("SKY%dC1GREEN");
    s.colour1[2] = byteKey("SKY%dC1BLUE");
    std::snprintf(key, sizeof key, "SKY%dNAME", n);
    s.name = iniString("OPTION", key, "", file, 79);
  }
  o.mouseViewMode = keyWithWriteBack("OPTION", "MOUSEVIEWMODE", 128, 0, file);
}

// Only the whole word counts, in upper or lower case; a missing key arrives as an empty string and
// means no.
bool yes(const std::string& v) { return !strcasecmp(v.c_str(), "YES"); }

// Missing keys take their defaults here without being written back, unlike in readGameIni.
void readMenuIni(GameOptions& o, const std::string& file) {
  o.sound = yes(iniString("MenuSystem", "Sound", "", file));
  o.soundDelay = iniInt("SOUND", "DELAY", 4096, file);
  o.musicVolume = iniInt("OPTIONS", "Music_Volume", 50, file);
  o.soundVolume = iniInt("OPTIONS", "Sound_Volume", 50, file);
  o.mouseView = 1;
  // The second key is read last and wins: with both set mouseView is 0, with neither it stays 1.
  if (iniInt("OPTIONS", "MausView_1", 0, file)) o.mouseView = 1;
  if (iniInt("OPTIONS", "MausView_2", 0, file)) o.mouseView = 0;
  o.invertX = iniInt("OPTIONS", "MausInverseX", 0, file) != 0;
  o.invertY = iniInt("OPTIONS", "MausInverseY", 0, file) != 0;
  o.panValue = iniInt("OPTIONS", "PanValue", 2048, file);
  o.forceFeedback = iniInt("OPTIONS", "Joystick_Enable_FF", 0, file);
  o.maxForce = iniInt("OPTIONS", "Joystick_MaxForce", 100, file);
  o.debug = yes(iniString("MenuSystem", "Debug", "", file));
  o.deadCenter = iniInt("Options", "Joystick_DeadCenter", 50, file);
  o.sensitivity = iniInt("Options", "Mouse_Sensivity", 50, file);
}

// The background hook vxSetupFrameBuffer gives the viewport. It reads the colour at each call, so
// a change of backgroundColour needs no new installation.
void clearViewport(Surface* surface, Viewport*) {
  if (surface) vxFillSurface(surface, engineHost.backgroundColour);
}

// The function is looked up by name at each call; when the AI does not offer it, the message is
// dropped.
void sendGameMessage(int id) {
  using Send = int (*)(int, int, int, int, int, int, int, int);
  if (auto send = vxAIFunction<Send>("_SendGameMessage")) send(5, 0, id, 0, 0, 0, 0, 0);
}

// Assigning an empty picture frees the file bytes and makes loaded() false again.
void releaseLoadingPictures() {
  for (auto& p : engineHost.progressPictures) p = LoadingPicture{};
  for (auto& p : engineHost.animationPictures) p = LoadingPicture{};
}

// Slots 0 to 5 and 7 take numbered files of the theatre: with the base Normandy, slot 0 loads
// Normandy1.tlb and slot 7 Normandy8.tlb. Slot 6 belongs to the player's vehicle and comes from
// folder 5 under its own name. The caller runs pass 0 over all the slots before pass 1.
void loadTextureLibraries(int pass) {
  for (int slot = 0; slot < 8; ++slot) {
    std::string path;
    if (slot == 6) {
      const char* name = vxPlayerTextureLibName();
      if (!name || !*name) continue;  // a player without a type has no library of its own
      path = vxFolderWithFallback(5) + name + ".tlb";
    } else {
      path = engineHost.textureBase + std::to_string(slot == 7 ? 8 : slot + 1) + ".tlb";
    }
    vxLoadTextureLib(path.c_str(), slot, pass);
  }
}

// The clip limits are inclusive, so 640 x 480 stores 639 and 479. On failure, what was already
// allocated stays, as the caller goes on to end the process.
bool allocateStart() {
  engineHost.clipRecord.assign(72, 0);
  engineHost.clipRecord[2] = renderSize.width - 1;
  engineHost.clipRecord[3] = renderSize.height - 1;
  if (vxInitTrigTables() != 0 || vxInitRasterTables(64000) != 0) return false;
  engineHost.gamePalette = static_cast<ColourList*>(vxAlloc(sizeof(ColourList), ID_GAMEPALETTE));
  if (!engineHost.gamePalette) return false;
  std::memset(engineHost.gamePalette, 0, sizeof(ColourList));
  engineHost.gamePalette->count = 256;
  return true;
}

// The lambdas read the state when they are called, not now. That matters for the player's unit, as
// the AI starts only after this installation.
void installScapeNeighbours() {
  scapeNeighbours.modelFolder = [] { return engineHost.modelFolder; };
  scapeNeighbours.dataFolder0 = [] { return vxDataPath(0); };
  scapeNeighbours.craterOption = [] { return engineHost.options.crater; };
  scapeNeighbours.playerUnit = [] { return vxPlayerUnit; };
}

// The name is tried with and without the leading underscore; the result is null when the AI has
// neither.
const char* messageText(int32_t id) {
  using GetMsgString = const char* (*)(int);
  auto get = vxAIFunction<GetMsgString>("_GetMsgString");
  if (!get) get = vxAIFunction<GetMsgString>("GetMsgString");
  return get ? get(id) : nullptr;
}

// The target labels of the 3-D view: unit data through the record accessors, texts from the AI.
void installLabelServices() {
  // None of the services captures anything; they look units up when asked, so they can be
  // installed before the AI is running.
  LabelServices labels;
  labels.unitOfActor = [](const ScapeActor* actor) -> int32_t {
    // A linear search over all the units, skipping those without a moving object; -1 tells the
    // caller that the actor is no unit.
    for (int u = 0; u < kUnitCount; ++u) {
      void* object = vxUnitMovingObject(u);
      if (object && vxNeighbour(hostNeighbours.scene.actorOf, object) == actor) return u;
    }
    return -1;
  };
  // A negative kind is reported as false, with 0 stored so that the caller's variable is still
  // defined. The pointer may be null.
  labels.unitTypeKind = [](int32_t unit, int32_t* kind) {
    const int k = vxUnitTypeKind(unit);
    if (kind) *kind = k < 0 ? 0 : k;
    return k >= 0;
  };
  labels.playerKnowsUnit = [](int32_t unit) { return vxUnitSpotted(vxPlayerUnit, unit) != 0; };
  labels.unitLabel = [](int32_t unit) { return vxUnitLabel(unit, messageText); };
  labels.unitTypeName = [](int32_t unit) { return vxUnitTypeName(unit, nullptr); };
  labels.messageText = [](int32_t id) { return messageText(id); };
  vxInstallLabelServices(std::move(labels));
}

// A map object alone is not enough: one with zero width or height counts as not loaded.
bool landscapeLoaded() { return scapeMap && scapeMap->width > 0 && scapeMap->height > 0; }

// vxGuardedExit returns when the exit is already disarmed, so callers have to leave their function
// after this call.
void startFailed() {
  vxAddToLog("Error vxInitEngine", "out of memory");
  vxGuardedExit(3);
}

}  // namespace

// ---------------------------------------------------------------- frame buffer

void vxSetupFrameBuffer(int32_t width, int32_t height, int keep) {
  // With keep set, the existing pixel buffer stays while the sizes change, so it must already hold
  // width x height 16-bit pixels. The viewport is rebuilt in either case.
  vxSetRenderSize(width, height);
  if (!keep) {
    // The size_t cast makes the product 64-bit where size_t is. For 640 x 480 the buffer takes 40
    // + 614400 bytes.
    engineHost.frameBitmap.assign(40 + size_t(width) * height * 2, 0);
    uint8_t* h = engineHost.frameBitmap.data();
    // The header has the layout of a Windows BITMAPINFOHEADER, where a negative height means that
    // the top row comes first. Only the first three fields are copied; bytes 12 to 15 hold two
    // 16-bit values, set below.
    const int32_t fields[4] = {40, width, -height, 0};
    std::memcpy(h, fields, 12);
    h[12] = 1;   // planes
    h[14] = 16;  // bits
    // Points into frameBitmap, so whatever resizes or clears that vector must also reset this
    // pointer.
    screenFrame.pixels = reinterpret_cast<uint16_t*>(h + 40);
  }
  screenFrame.width = width;
  screenFrame.height = height;
  screenFrame.rowFactor = 1;
  screenFrame.pitch = 2 * width;
  vxSetScreenSize(width, height);
  // The values are 16.16 fixed point: 640 x 480 gives 320, 640 and 240, each times 65536. Rounding
  // absorbs the small error that dividing by 6.0 and multiplying again can leave.
  if (engineHost.camera)
    vxSetCameraProjection(engineHost.camera, static_cast<Fixed>(std::lround(width / 2.0 * 65536.0)),
                          static_cast<Fixed>(std::lround(width / 6.0 * 6 * 65536.0)),
                          static_cast<Fixed>(std::lround(height / 2.0 * 65536.0)));
  vxFreeViewport(engineHost.viewport);
  engineHost.viewport = vxCreateViewport(0, width, height);
  if (engineHost.viewport) {
    vxViewportSetScene(engineHost.viewport, engineHost.scene);
    vxViewportSetCamera(engineHost.viewport, engineHost.camera);
    vxViewportSetClear(engineHost.viewport, 1);
    vxViewportSetBackground(engineHost.viewport, nullptr, clearViewport);
  }
}

// ---------------------------------------------------------------- start

void vxInitEngine(int keep, const char* line) {
  (void)keep;
  (void)line;
  // Comes first, before allocateStart takes memory; _vxReleaseRender stops the tracer as its last
  // step.
  vxStartAllocTracer();
  vxInstallDeviceModules();
  vxInstallSimulation();
  vxInstallMapScreen();
  // Runs before the first vxDataPath call below, which builds the folder for the key layout, the
  // palette and the fonts.
  vxReadPathOverrides();
  installScapeNeighbours();
  vxInstallSceneLife();
  const std::string data = vxDataPath(0);
  vxNeighbour(hostNeighbours.input.loadKeyLayout, (data + "layout.txt").c_str(), (data + "keytable.txt").c_str());
  std::memset(engineHost.input, 0, sizeof engineHost.input);
  std::memset(engineHost.previousInput, 0, sizeof engineHost.previousInput);
  std::memset(engineHost.pan, 0, sizeof engineHost.pan);
  // Leaving here keeps engineUp false, so a later release skips the engine's part.
  if (!allocateStart()) return startFailed();
  vxLoadPalette((data + "MISC\\elea.pal").c_str(), engineHost.gamePalette);
  vxInitSurfaceMode();
  vxResetColourFormat();
  vxSetSystemPalette(engineHost.gamePalette);
  engineHost.backgroundColour = 0;
  vxNeighbour(hostNeighbours.scene.loadSky);
  vxLoadingProgress(0);
  vxLoadEngineFonts(data);
  for (int step = 1; step <= 5; ++step) vxLoadingProgress(step);
  vxLoadingProgress(6);
  engineHost.scene = vxCreateScene();
  if (!engineHost.scene) return startFailed();
  // In 16.16 this is about 0.95, -0.24, 0.21, a vector of nearly unit length.
  engineHost.worldLight = FixVector{static_cast<Fixed>(0xF333), static_cast<Fixed>(-0x3D70), static_cast<Fixed>(0x35C2)};
  // Indexing from x relies on the three components lying one after another. engineProcess gets a
  // copy, so a later change of the light has to be made in both places.
  for (int k = 0; k < 3; ++k) engineProcess.worldLight[k] = (&engineHost.worldLight.x)[k];
  engineHost.camera = vxAddNamedCamera(engineHost.scene, "cam01");
  scapeScene = engineHost.scene;
  installLabelServices();
  if (!g_pipelineInstalled) {
    vxInstallRenderPipeline();
    g_pipelineInstalled = true;
  }
  vxInstallScapeServices();
  // Needs the scene and the camera made above, because the new viewport is tied to both.
  vxSetupFrameBuffer(renderSize.width, renderSize.height, 0);
  if (!engineHost.viewport) return startFailed();
  vxInitEditView(engineHost.scene);
  vxLoadingProgress(7);
  vxNeighbour(hostNeighbours.scene.loadParticleSystem);
  vxNeighbour(hostNeighbours.scene.resetWeather);
  vxLoadingProgress(8);
  vxProfilerInit(&renderProfiler);
  for (int n = 0; n < 16; ++n) vxProfilerName(&renderProfiler, n, kSectionNames[n]);
  // Set last, so only a complete start is taken down by _vxReleaseRender.
  engineHost.engineUp = true;
}

std::string vxFolderWithFallback(int n) {
  // The error_code form returns false for a missing folder instead of throwing. The unresolved
  // path is returned, as callers append names to it and resolve the result when they open a file.
  const std::string target = vxDataPath(n);
  std::error_code ec;
  if (std::filesystem::is_directory(plat::resolvePath(target), ec)) return target;
  return vxSourcePath(n);
}

std::string vxScenarioDataFile(const char* scenario) {
  // A null scenario is treated as an empty name, which gives ".dat".
  const std::string name = std::string(scenario ? scenario : "") + ".dat";
  const std::string folder = vxPickDataPath(8, name.c_str());
  const std::string full = folder + name;
  // The archive reader looks the name up in the landscape folder itself.
  if (FILE* f = std::fopen(plat::resolvePath(full).c_str(), "rb")) {
    // The file is opened only to see that it exists.
    std::fclose(f);
    return name;
  }
  // The fallback is the lower-case name without its country ending: "Hill-GER" becomes "hill.dat",
  // and "Hill-US" the same. A name with neither ending is logged and still returned in lower case.
  std::string lower = scenario ? scenario : "";
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("-ger") != std::string::npos && lower.size() >= 4) lower.resize(lower.size() - 4);
  else if (lower.find("-us") != std::string::npos && lower.size() >= 3) lower.resize(lower.size() - 3);
  else vxAddToLog("No Scenario", "Error");
  return lower + ".dat";
}

// Needs a finished vxInitEngine. The x and y place the view only while loading; the viewpoint in
// bridge replaces them after the AI start. A landscape that does not load ends the process with
// code 2.
extern "C" BR_EXPORT void _vxScapeTest(const char* scenario, int x, int y) {
  HostNeighbours& n = hostNeighbours;
  vxNeighbour(n.mapScreen.initMapCursors);
  vxNeighbour(n.mapScreen.clearImpacts);
  vxLoadingProgress(12);
  vxNeighbour(n.input.initJoystick);
  std::memset(engineScenario.viewCameraTable, 0, sizeof engineScenario.viewCameraTable);
  // Height -24 and pitch about -0.0125 in 16.16. The same pair is kept in engineHost, from where
  // vxPresetViewCamera gets it at the end.
  engineScenario.viewCameraTable[0][2] = -24 * 65536;
  engineScenario.viewCameraTable[0][3] = -0x333;
  engineHost.presetHeight = -24 * 65536;
  engineHost.presetPitch = -0x333;
  vxLoadingProgress(13);
  // The detail must be 0 to 2, as it indexes the table. Detail 1 without zoom gives a size of 36
  // and so a view range of 36 * 156 = 5616, which also limits the shot steps.
  const int d = engineHost.detail;
  const int32_t size = kViewArraySize[d][0];
  vxSetupScape(size, size, static_cast<float>(kFirstFactor[0]), static_cast<float>(kOtherFactor[0]),
               static_cast<float>(kOtherFactor[0]));
  engineHost.viewRange = size * 156;
  vxShotStepLimit = size * 156;
  const std::string dataFile = vxScenarioDataFile(scenario);
  vxLoadingProgress(14);
  vxLoadingProgress(15);
  vxLoadScapeFile(dataFile.c_str());
  if (!landscapeLoaded()) {
    // An empty map must never reach the AI.
    vxAddToLog("No Scenario", ("landscape " + dataFile + " not loaded").c_str());
    vxGuardedExit(2);
    // Still needed after the exit call, which returns when the exit is disarmed.
    return;
  }
  engineHost.viewX = x;
  engineHost.viewY = y;
  vxLoadingProgress(16);
  vxResetViewArray(x, y);
  vxLoadingProgress(17);
  vxAllocShadowCache(5);
  vxNeighbour(n.scene.clearEmitters);
  // Set only once the landscape is known to be loaded, so the early return above leaves no
  // scenario for _vxReleaseRender to stop. From here on the frame code takes its in-game path.
  engineScenario.scenarioStarted = 1;
  // One pixel at the centre: 319, 239, 320, 240 for 640 x 480.
  const plat::CursorRect capture{renderSize.width / 2 - 1, renderSize.height / 2 - 1, renderSize.width / 2,
                                 renderSize.height / 2};
  // Only mouse view mode 0 hides the cursor and holds it in that pixel; the other modes leave it
  // visible and free.
  engineHost.mouseCapture = engineHost.options.mouseViewMode == 0;
  if (engineHost.mouseCapture) {
    plat::showCursor(false);
    plat::clipCursor(&capture);
    plat::setCursorPos(capture.left, capture.top);
  } else {
    plat::showCursor(true);
    plat::clipCursor(nullptr);
  }
  vxLoadingProgress(18);
  vxNeighbour(n.mapScreen.initMouseTank, engineHost.viewport, (engineHost.modelFolder + "mtank.vxf").c_str());
  vxLoadingProgress(19);
  vxStartAI(scenario, engineHost.selfTest ? 1 : 0);
  engineHost.backgroundColour = 0;
  vxNeighbour(n.scene.loadScenarioSky);
  vxLoadingProgress(20);
  vxNeighbour(n.vehicles.buildPhysicsTable);
  vxLoadingProgress(21);
  // The argument 1 marks the sync as part of loading; the frame code passes 0.
  vxSyncUnits(1);
  vxResetViewArray(bridge.viewpointStartX, bridge.viewpointStartY);
  vxPresetViewCamera(engineHost.presetHeight, engineHost.presetPitch);
  vxLoadingProgress(22);
  vxNeighbour(n.vehicles.setupPlayerVehicle);
}

// Returns null when the line names no theatre, otherwise the address of engineHost. The INI files
// are read before vxInitEngine, and the textures are loaded after _vxScapeTest.
extern "C" BR_EXPORT void* _vxScapeStart(void* instance, const char* scenario, const char* line) {
  (void)instance;
  engineHost.currentView = engineHost.previousView = ViewTriple{};
  // Remembered so that the process can be put back into this folder once the data folders are
  // found.
  const std::string entryFolder = currentFolder();
  engineHost.commandLine = line ? line : "";
  engineHost.selfTest = vxHasOption(line, "-Self");
  engineHost.screenMode = vxHasOption(line, "-Screen");
  if (engineHost.screenMode) plat::screenSize(&engineHost.screenWidth, &engineHost.screenHeight);
  engineHost.language = vxReadLanguage();
  engineHost.textureRoot = vxFolderWithFallback(5);
  engineHost.cockpitFolder = engineHost.textureRoot + "cockpit\\";
  struct Theatre {
    const char* option;
    int folder;
    const char* base;
  };
  static constexpr Theatre kTheatres[] = {{"-Normandy", 3, "Normandy"}, {"-Italy", 2, "Italy"}, {"-Sarvath", 1, "Sarvath"}};
  const Theatre* theatre = nullptr;
  // The order of the table decides, not that of the line: with both -Italy and -Normandy given,
  // Normandy is taken.
  for (const Theatre& t : kTheatres)
    if (vxHasOption(line, t.option)) {
      theatre = &t;
      break;
    }
  // Leaves before vxInitEngine, so no engine memory has been taken yet.
  if (!theatre) return nullptr;
  engineHost.modelFolder = vxFolderWithFallback(theatre->folder);
  // A prefix, not a folder: loadTextureLibraries appends a number and ".tlb".
  engineHost.textureBase = engineHost.textureRoot + theatre->base;
  if (::chdir(entryFolder.c_str()) != 0) vxAddToLog("Error vxScapeStart", "folder changed");
  const std::string data = vxDataPath(0);
  engineHost.gameIni = data + "BR_GAME.INI";
  engineHost.campaignIni = data + "BR_CAMPAIGN.INI";
  engineHost.menuIni = data + "BR_MENUSYSTEM.INI";
  readGameIni(engineHost.options, engineHost.gameIni);
  engineHost.options.canSkip = iniInt("CAMPAIGN", "CAN_SKIP", 1, engineHost.campaignIni);
  vxInstallMouseTank();
  vxNeighbour(hostNeighbours.mapScreen.loadMouseTankPos);
  readMenuIni(engineHost.options, engineHost.menuIni);
  vxLoadHalSettings(line);
  engineHost.ownWindow = 0;
  _vxLoadMaterialList();
  vxInitEngine(0, line);
  vxLoadingProgress(9);
  // Depends on readMenuIni above, which sets the sound switch.
  if (engineHost.options.sound) {
    vxNeighbour(hostNeighbours.sound.init, 32);
    vxNeighbour(hostNeighbours.sound.changeView, 0);
  }
  for (int slot = 0; slot < shadePaletteCount; ++slot) vxBuildShadeLevels(slot);
  vxLoadingProgress(10);
  vxRegisterTextureLibs();
  vxLoadingProgress(11);
  _vxScapeTest(scenario, 30, 30);
  vxLoadingProgress(12);
  vxNeighbour(hostNeighbours.menus.loadMenus);
  // Comes after _vxScapeTest has started the AI, since slot 6 asks for the library of the player's
  // vehicle. The libraries are registered between the two passes, and the remapping and the
  // material table follow once both are done.
  loadTextureLibraries(0);
  vxRegisterTextureLibs();
  loadTextureLibraries(1);
  vxRemapAllTextures(texturePartTable);
  vxBuildMaterialTextureTable();
  vxLoadingProgress(13);
  vxBuildTextureAnims();
  vxPlaceUnitActors();
  sendGameMessage(833);
  // currentView is set to the same triple as the view module, so that a recording starts with the
  // view really shown.
  if (engineScenario.realismSettings[46]) {
    vxNeighbour(hostNeighbours.scene.changeView, 0, 0, 1);
    engineHost.currentView = ViewTriple{0, 0, 1};
  }
  if (engineScenario.realismSettings[11]) vxNeighbour(hostNeighbours.vehicles.zeroSightRanges);
  return &engineHost;
}

// The start for a host without a scenario: scenarioStarted stays 0, so frames show the edit
// overlays and take their camera from the caller's index.
extern "C" BR_EXPORT void _vxInitRender() { vxInitEngine(0, ""); }

extern "C" BR_EXPORT void _vxScapeWindowInfo(void* instance, plat::Window* window) {
  engineHost.instance = instance;
  engineHost.window = window;
}

// ---------------------------------------------------------------- end

extern "C" BR_EXPORT void _vxReleaseRender() {
  // The cursor is freed first, whatever was started, because a scenario may have locked it to the
  // screen centre. A second call does no more than this, as both flags are then cleared.
  plat::showCursor(true);
  plat::clipCursor(nullptr);
  HostNeighbours& n = hostNeighbours;
  if (engineScenario.scenarioStarted) {
    if (engineHost.options.sound) vxNeighbour(n.sound.off);
    using Debriefing = int (*)();
    // Has to run before vxStopAI, as the function belongs to the AI.
    if (auto debriefing = vxAIFunction<Debriefing>("_CreateDebriefingINI")) debriefing();
    vxStopAI();
    vxNeighbour(n.scene.releaseEmitters);
    vxNeighbour(n.input.releaseJoystick);
    // The position is saved before the mouse tank is released.
    vxNeighbour(n.mapScreen.saveMouseTankPos);
    vxNeighbour(n.mapScreen.releaseMouseTank);
    engineScenario.scenarioStarted = 0;
  }
  if (!engineHost.engineUp) return;
  vxFreeViewport(engineHost.viewport);
  engineHost.viewport = nullptr;
  vxFreeShadowCache();
  vxReleaseQuadCache();
  vxFreeMapObjects();
  vxFreeScapeData();
  vxFreeVisibilityTables();
  vxReleaseSceneLife();
  vxNeighbour(n.vehicles.releaseCrewStations);
  // scapeScene is a second pointer to the scene, so it is cleared before the scene goes. The
  // camera was added to that scene and is only set to null, not freed by itself.
  scapeScene = nullptr;
  vxFreeScene(engineHost.scene);
  engineHost.scene = nullptr;
  engineHost.camera = nullptr;
  vxNeighbour(n.scene.resetParticles);
  vxNeighbour(n.scene.freeSky);
  releaseLoadingPictures();
  vxReleaseSurfaceMode();
  // What the release hooks leave: the palettes, the texture store and the frame bitmap.
  vxFree(systemPalette);
  systemPalette = nullptr;
  vxFree(engineHost.gamePalette);
  engineHost.gamePalette = nullptr;
  vxFreeShadePalettes();
  vxReleaseTextureMemory();
  vxFreeTextureAnims();
  // The pixels lie inside frameBitmap, so the pointer goes before the vector is cleared; present
  // returns early while it is null.
  screenFrame.pixels = nullptr;
  engineHost.frameBitmap.clear();
  engineHost.clipRecord.clear();
  vxReleaseEngineFonts();
  vxFreeRasterTables();
  vxFreeTrigTables();
  engineHost.engineUp = false;
  // Stopped after the last release step, so the frees above still happen while it runs.
  vxStopAllocTracer();
}

// The code is ignored and the process ends with 0. The release has to come before vxGuardedExit,
// which does not return while the exit is armed.
extern "C" BR_EXPORT void _vxQuitGame(int code) {
  (void)code;
  if (!engineHost.menuIni.empty()) plat::iniWriteString("MenuSystem", "Leaves_Ok", "1", engineHost.menuIni.c_str());
  plat::showCursor(true);
  plat::clipCursor(nullptr);
  _vxReleaseRender();
  vxGuardedExit(0);
}

// Phases 0 and 1 move the loading bar, phase 2 closes the loading screen, and other values only
// let the window handle its events.
extern "C" BR_EXPORT void _vxSyncPlayer(int phase) {
  plat::pumpEvents();
  if (phase == 0) vxLoadingProgress(19);
  else if (phase == 1) vxLoadingProgress(21);
  else if (phase == 2) vxEndLoadingScreen();
}

extern "C" BR_EXPORT void _vxDirectXStart(void* instance) {
  (void)instance;
  // The engine draws into the host's window only; an own full-screen window is not offered.
  vxAddToLog("DIRECT X", " no own window ");
}

extern "C" BR_EXPORT void _vxDirectXStop() { engineHost.ownWindow = 0; }

// ---------------------------------------------------------------- materials and hit boxes

extern "C" BR_EXPORT void _vxLoadMaterialList() {
  // The file must give the full 3520 bytes, 3328 skipped and three arrays of 64; when it is
  // missing or shorter, the material table is left as it was.
  const std::string path = vxDataPath(0) + "MISC\\MTYPE.DAT";
  FILE* f = std::fopen(plat::resolvePath(path).c_str(), "rb");
  std::vector<uint8_t> bytes(3520);
  const size_t got = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
  if (f) std::fclose(f);
  if (got != bytes.size()) {
    vxAddToLog("Error MTYPE.DAT", "Error MTYPE.DAT");
    return;
  }
  //   0 .. 3327  skipped; 3328 A[16], 3392 B[16], 3456 C[16] (ints)
  auto intAt = [&bytes](size_t offset) {
    // The ints are stored low byte first. The top byte is made unsigned before the shift, so that
    // a value of 128 or more does not overflow a signed int.
    return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
  };
  // Material 1 takes its values from 3332, 3396 and 3460. The arrays hold 16 ints each, so a
  // kMaterialCount above 16 would read into the next array.
  for (int i = 0; i < kMaterialCount; ++i)
    globalMaterialTable[i] = MaterialLighting{intAt(3328 + 4 * i), intAt(3392 + 4 * i), intAt(3456 + 4 * i)};
}

extern "C" BR_EXPORT void* _vxGetHitBox(int type) { return vxGetHitBoxRecord(type); }

extern "C" BR_EXPORT void _vxActivateSwitch(int active) { (void)active; }
