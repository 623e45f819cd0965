// One frame of the engine: input, the simulation step with the AI tick, the
// scene update, rendering, the overlays and the presentation on the host's
// device context. Each stage is a profiler section.
#include <cmath>
#include <cstring>

#include "EditorExports.h"
#include "EngineHost.h"
#include "HalSettings.h"
#include "HostNeighbours.h"
#include "SceneLife.h"
#include "Views.h"
#include "engine/pipeline/CameraView.h"
#include "ai/SarvathAI.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/vxcore.h"
#include "engine/pipeline/vxpipeline.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"

// Carries one frame from input to screen for whatever device context the host passes in. Once a
// scenario has started, the units, emitters and map screen move on first; before that only the
// scene actors are updated and the edit overlays are drawn. A fresh renderFrame is then filled,
// the viewport rendered and the result copied out of screenFrame. engineHost holds what passes
// between frames: the input arrays, the view triples, the hold count and the frame factor.
void vxPollChat();

namespace {

// _vxScapeTest sets this word once the landscape is loaded and _vxReleaseRender clears it.
bool started() { return engineScenario.scenarioStarted != 0; }

// The number indexes the names vxInitEngine registers, so 3 is timed as RUNGAMEAI; each begin
// needs an end with the same number.
void section(int n, bool begin) {
  if (begin) vxProfileBegin(&renderProfiler, n);
  else vxProfileEnd(&renderProfiler, n);
}

// The length goes in as 12, the size of the block, and a result of zero or less means no view for
// this frame. The view module is called only when the triple differs from the last one.
void playbackView() {
  int32_t block[3];
  int32_t length = sizeof block;
  vxReadVideoData(&length, block);
  if (length <= 0) return;
  const ViewTriple v{block[0], block[1], block[2]};
  if (v == engineHost.previousView) return;
  engineHost.previousView = v;
  engineHost.currentView = v;
  vxNeighbour(hostNeighbours.scene.changeView, v.direction, v.view, v.mode);
}

// Writes the three values in the order in which playbackView reads them.
void recordView() {
  int32_t block[3] = {engineHost.currentView.direction, engineHost.currentView.view, engineHost.currentView.mode};
  vxWriteVideoData(sizeof block, block);
  engineHost.previousView = engineHost.currentView;
}

// A hold count of 4 keeps this frame and the next three off the screen, although they are still
// rendered. In screen mode the picture is centred: 640 x 480 on 1024 x 768 goes to 192, 144.
void present(plat::DeviceContext* dc) {
  if (engineHost.holdCount != 0 || !screenFrame.pixels) return;
  if (engineHost.viewport) vxBlitViewport(engineHost.viewport, 0, 0);
  if (!dc) return;
  int x = 0, y = 0;
  if (engineHost.screenMode) {
    x = (engineHost.screenWidth - renderSize.width) / 2;
    y = (engineHost.screenHeight - renderSize.height) / 2;
  }
  plat::setBitsToDevice(dc, x, y, screenFrame.width, screenFrame.height, screenFrame.pixels);
}

}  // namespace

// A step of 160 gives 0.15625; 0, negative steps and 512 or more all give 0.5.
float vxFrameFactorOf(int32_t step) { return step > 0 && step < 512 ? static_cast<float>(step) / 1024.0f : 0.5f; }

extern "C" BR_EXPORT void _vxDisplayRenderCamera(plat::DeviceContext* dc, int camera) {
  HostNeighbours& n = hostNeighbours;
  vxProfileFrameBegin(&renderProfiler);
  section(0, true);
  engineHost.currentDC = dc;
  if (started()) {
    vxNeighbour(n.input.scanKeyboard);
    vxPollChat();
    vxNeighbour(n.mapScreen.drainNetImpacts);
    if (vxIsVideoPlayback()) playbackView();
    if (vxIsVideoRecording()) recordView();
  }
  // The copy has to come before the clear, or previousInput would hold only zeros.
  std::memcpy(engineHost.previousInput, engineHost.input, sizeof engineHost.input);
  std::memset(engineHost.input, 0, sizeof engineHost.input);
  std::memset(engineHost.pan, 0, sizeof engineHost.pan);

  const bool network = vxIsNetworkGame() != 0;
  const bool mapOpen = vxNeighbour(n.mapScreen.isOpen);
  // A network game runs on with the map open or the game paused; a single-player game stops here.
  if (network || (!mapOpen && !engineHost.paused)) {
    if (started()) {
      section(1, true);
      vxNeighbour(n.scene.updateEmitters);
      section(1, false);
      section(2, true);
      if (engineHost.options.sound)
        vxNeighbour(n.sound.manageSpeak, _Timing[TIM_MISSION_TIME] - engineHost.options.soundDelay);
      section(2, false);
      section(3, true);
      if (!engineHost.aiSwitch) vxSyncUnits(0);
      section(3, false);
    }
    section(4, true);
    vxUpdateSceneActors(started());
    section(4, false);
  }
  section(5, true);
  // This stands outside the pause test, so weather and particles move on in a paused game. A
  // factor of 0.16 becomes 160.
  if (started() && !engineHost.particleSwitch) {
    vxNeighbour(n.scene.updateWeather);
    vxNeighbour(n.scene.updateParticles, static_cast<int32_t>(std::lround(engineHost.frameFactor * 1000.0f)));
  }
  section(5, false);
  // Starting from defaults keeps values of the last frame out, such as a viewer matrix that is set
  // only for a landscape view.
  renderFrame = RenderFrame{};
  renderFrame.landscapeView = started() && scapeReady;
  renderFrame.mapScreenOpen = vxNeighbour(n.mapScreen.isOpen);
  // The light is kept in world space; the camera turns it into the view.
  renderFrame.viewLightVector = engineHost.worldLight;
  // The cockpit in front of the camera and the viewer transform the camera placed.
  renderFrame.cockpitActor = vxNeighbour(viewNeighbours.cockpitActor);
  renderFrame.viewType = engineScenario.viewType;
  if (renderFrame.landscapeView) renderFrame.viewerMatrix = vxNeighbour(viewNeighbours.viewerMatrix);
  // Before a game (the editor's preview) the frame's camera index picks the pose.
  vxSetupCameraView(engineHost.camera, started() ? engineScenario.viewType : camera);
  if (started()) vxCollectSceneSprites();
  section(6, true);
  if (engineHost.viewport) vxClearViewport(engineHost.viewport);
  section(6, false);
  section(7, true);
  if (engineHost.viewport) vxRenderViewport(engineHost.viewport);
  if (!started()) vxDrawEditOverlays();
  section(7, false);
  section(14, true);
  // The overlays are drawn after the scene, so they lie on top of it.
  if (started()) {
    vxNeighbour(n.menus.drawMenus, engineHost.viewport);
    vxNeighbour(n.mapScreen.draw, engineHost.viewport);
    if (!vxNeighbour(n.mapScreen.isOpen) && engineHost.mouseTankSwitch)
      vxNeighbour(n.mapScreen.drawMouseTank, engineHost.viewport);
  }
  section(14, false);
  section(15, true);
  present(dc);
  section(15, false);
  engineHost.currentDC = nullptr;
  // Set after drawing, so the new factor serves the next frame.
  engineHost.frameFactor = vxFrameFactorOf(_Timing[TIM_STEP]);
  // The count rises only during a self test, and the 601st such frame closes the window.
  if (engineHost.selfTest && ++engineHost.selfTestFrames > 600) {
    if (!engineHost.menuIni.empty()) plat::iniWriteString("MenuSystem", "Leaves_Ok", "1", engineHost.menuIni.c_str());
    engineHost.selfTest = false;  // the window goes once
    plat::destroyWindow(engineHost.window);
  }
  section(0, false);
  vxProfileFrameEnd(&renderProfiler);
  // Lowered after present has tested it, so a count of 1 still hides the current frame.
  if (engineHost.holdCount > 0) --engineHost.holdCount;
}

extern "C" BR_EXPORT void _vxDisplayRender(plat::DeviceContext* dc) { _vxDisplayRenderCamera(dc, 0); }

// Input reaches the input module, which runs the bound commands.
extern "C" BR_EXPORT void _vxGetKeyboardInput(int key) { vxNeighbour(hostNeighbours.input.keyboardInput, key); }
// Mouse events are dropped until a scenario runs, while keys are passed on at any time.
extern "C" BR_EXPORT void _vxGetMouseDownInput(int x, int y, int code) {
  if (started()) vxNeighbour(hostNeighbours.input.mouseDown, x, y, code);
}
extern "C" BR_EXPORT void _vxGetMouseMoveInput(int x, int y, int code) {
  if (started()) vxNeighbour(hostNeighbours.input.mouseMove, x, y, code);
}
extern "C" BR_EXPORT void _vxGetMouseUpInput(int x, int y, int code) {
  if (started()) vxNeighbour(hostNeighbours.input.mouseUp, x, y, code);
}
