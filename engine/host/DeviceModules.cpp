/*
 * Joins the input, menu, sound and sprite code to the rest of the engine by filling tables of
 * callables, through which the host and the landscape code then reach them. Fonts are handled
 * apart from that, by a load and a release that form a pair. Text needs the alpha blend tables,
 * which the particle system may have built already, so one flag records whether the font loader
 * built them and has to free them.
 */
#include "DeviceModules.h"

#include "Commands.h"
#include "EngineHost.h"
#include "HostNeighbours.h"
#include "Joystick.h"
#include "Menus.h"
#include "MouseInput.h"
#include "Sound.h"
#include "SpriteDrawer.h"
#include "engine/core/EngineLog.h"
#include "engine/render/ColourTables.h"
#include "engine/scape/ScapeNeighbours.h"
#include "ext/soundlib/soundlib.h"
#include "engine/render/Font.h"

namespace {
// True only while the blend tables in place were built by the font loader; tables found ready stay
// with their maker.
bool g_madeBlendTables = false;
}  // namespace

void vxLoadEngineFonts(const std::string& data) {
  static constexpr const char* kFonts[kFontSlots] = {"MISC\\courier-fonts-10.chr", "MISC\\dialog-titles.chr",
                                                     "MISC\\notepad.chr", "MISC\\hatten-fonts.chr",
                                                     "MISC\\courier-fonts-12.chr"};
  // Text blends through the alpha sprites' tables: made here when the
  // particle system has not made them yet.
  if (!blendSplitTable) g_madeBlendTables = vxBuildBlendTables();
  // The names are appended to data as they stand, so data must end with its separator. A font that
  // fails does not stop the loop, and the later slots still load.
  for (int slot = 0; slot < kFontSlots; ++slot)
    if (vxLoadFont(slot, (data + kFonts[slot]).c_str()) != 0) vxAddToLog("Charset error!", "Charset error!");
}

void vxReleaseEngineFonts() {
  for (int slot = 0; slot < kFontSlots; ++slot) vxFreeFont(slot);
  if (g_madeBlendTables) vxFreeBlendTables();
  g_madeBlendTables = false;
}

void vxInstallDeviceModules() {
  InputNeighbours input;
  input.loadKeyLayout = [](const char* layout, const char* keys) { vxLoadKeyLayout(layout, keys); };
  input.scanKeyboard = [] { vxScanKeyboard(); };
  input.initJoystick = vxInitJoystick;
  input.releaseJoystick = vxReleaseJoystick;
  input.keyboardInput = vxKeyboardInput;
  input.mouseDown = [](int x, int y, int code) { vxMouseDownInput(x, y, code); };
  input.mouseMove = [](int x, int y, int code) { vxMouseMoveInput(x, y, code); };
  input.mouseUp = [](int x, int y, int code) { vxMouseUpInput(x, y, code); };
  vxInstallInputNeighbours(std::move(input));

  MenuNeighbours menus;
  menus.loadMenus = vxLoadMenus;
  menus.drawMenus = vxDrawMenus;
  vxInstallMenuNeighbours(std::move(menus));

  vxInstallSound();
  scapeNeighbours.playPositionedSound = [](int32_t n, int32_t x, int32_t y, int32_t z, int32_t volume) {
    vxPlayPositionedSound(n, x, y, z, volume);
  };
  scapeNeighbours.playReport = [](int32_t n) { vxPlayReport(n); };
  scapeNeighbours.playTerrainSound = [](int32_t n) { vxPlayTerrainSound(n); };
  scapeNeighbours.stopSound = [](int32_t n) { vxStopSound(n); };
  // With sound off the view change is dropped here and not kept for later.
  scapeNeighbours.changeSoundView = [](int32_t inside) {
    if (soundState.on) _sndChangeView(inside);
  };
  vxInstallParticleSpriteDrawer();

  // Only empty entries are filled, so a handler set before this call stays in place.
  if (!commandServices.releaseRender) commandServices.releaseRender = [] { _vxReleaseRender(); };
  if (!commandServices.reloadPlayerModel) commandServices.reloadPlayerModel = vxReloadUnitModel;
}
