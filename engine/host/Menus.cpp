/*
 * Loads the menus from the game's ini file, shows them as a stack of boxes and turns clicks into
 * commands. The key layout has to be loaded before vxLoadMenus, because the hints come from the
 * bindings and key display names. A nonzero state means a menu is open; all boxes are drawn, but
 * only the last one opened reacts to the mouse. Opening a menu frees a captured cursor, and
 * running a command or clicking outside takes the capture back and closes the whole stack.
 */
#include "Menus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Commands.h"
#include "EngineHost.h"
#include "HalSettings.h"
#include "MouseInput.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/render/Font.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"

MenuSystem menuSystem;

namespace {

constexpr int kMenuFont = 4;
constexpr int kFrameFont = 1;
constexpr int kArrowGlyph = 12;

// Copies a text into a fixed field, cut to fit with its terminator.
template <size_t N>
void copyCut(char (&field)[N], const char* text) {
  // Passing the text through "%s" keeps a percent sign in it from being read as a format; null
  // clears the field.
  std::snprintf(field, N, "%s", text ? text : "");
}

// Gives an empty string when the AI library lacks the function or returns null, so callers can
// read the first character without a check.
const char* messageText(int id) {
  using GetMsg = const char* (*)(int);
  const char* text = nullptr;
  if (auto f = vxAIFunction<GetMsg>("GetMsgString")) text = f(id);
  return text ? text : "";
}

std::string iniString(const char* section, const char* key) {
  char value[256] = {};
  plat::iniGetString(section, key, "", value, sizeof value, engineHost.gameIni.c_str());
  return value;
}

// The key hint of a bound command: the modifier's word and the key's name.
void buildHint(MenuLine& line, int32_t input, int32_t modifier) {
  // The first letter of the modifier's text picks the form: F shows the key alone, N shows a fixed
  // A, and anything else shows word+key. Changing those message texts therefore changes the hints.
  // A display name is preferred to the character, and a space stands in when there is neither.
  const char* word = modifier >= 0 ? messageText(880 + modifier) : "";
  const std::string& display = input >= 0 && input < 256 ? keyDisplayNames[input] : std::string();
  const int ch = input >= 0 && input < 256 ? vxKeyToChar(input) : 0;
  char hint[64];
  if (word[0] == 'F') {
    if (!display.empty()) std::snprintf(hint, sizeof hint, "%s", display.c_str());
    else std::snprintf(hint, sizeof hint, "%c", ch ? ch : ' ');
  } else if (word[0] == 'N') {
    std::snprintf(hint, sizeof hint, "A");
  } else if (!display.empty()) {
    std::snprintf(hint, sizeof hint, "%s+%s", word, display.c_str());
  } else {
    std::snprintf(hint, sizeof hint, "%s+%c", word, ch ? ch : ' ');
  }
  copyCut(line.hint, hint);
}

// Records in restoreCapture that the cursor was captured, so vxUpdateCursorCapture takes it back
// only if it was taken away here.
void releaseCaptures() {
  if (commands.captured) {
    plat::showCursor(true);
    plat::clipCursor(nullptr);
    commands.captured = 0;
    commands.restoreCapture = 1;
  }
}

// Both ends are drawn and clipped to the buffer. The pitch counts pixels, not bytes, and doubles
// as the right edge.
void hline(uint16_t* buffer, int32_t pitch, int32_t height, int32_t x0, int32_t x1, int32_t y, uint16_t colour) {
  if (y < 0 || y >= height) return;
  for (int32_t x = std::max(0, x0); x <= std::min(x1, pitch - 1); ++x) buffer[size_t(y) * pitch + x] = colour;
}

void vline(uint16_t* buffer, int32_t pitch, int32_t height, int32_t x, int32_t y0, int32_t y1, uint16_t colour) {
  if (x < 0 || x >= pitch) return;
  for (int32_t y = std::max(0, y0); y <= std::min(y1, height - 1); ++y) buffer[size_t(y) * pitch + x] = colour;
}

}  // namespace

void vxLoadMenus() {
  for (int m = 0; m < kMenuCount; ++m) {
    Menu& menu = menuSystem.menus[m];
    menu = Menu{};
    char section[16];
    std::snprintf(section, sizeof section, "MENUE%d", m);
    int32_t widestText = 0, widestHint = 0;
    int n = 0;
    for (; n < kMenuLines; ++n) {
      char key[32];
      std::snprintf(key, sizeof key, "ENTRY%dNAME", n);
      const std::string name = iniString(section, key).substr(0, 47);
      // The first empty name ends the menu, so entries after a gap in the numbering are not read.
      if (name.empty()) break;
      MenuLine& line = menu.lines[n];
      copyCut(line.text, name.c_str());
      line.separator = name[0] == '-' ? 2 : 0;
      line.command = -1;
      std::snprintf(key, sizeof key, "ENTRY%dFUNC", n);
      const std::string func = iniString(section, key);
      if (!func.empty()) {
        int32_t command = -1, input = 0, modifier = -1;
        // A command without a key still gets its index here, so the line works but shows no hint;
        // an unknown name leaves -1.
        if (vxFindKeyBinding(func.c_str(), &command, &input, &modifier) == 0) buildHint(line, input, modifier);
        line.command = command;
      }
      std::snprintf(key, sizeof key, "ENTRY%dSUBNO", n);
      const auto sub = static_cast<int32_t>(plat::iniGetInt(section, key, -1, engineHost.gameIni.c_str()));
      // A number outside the menu table becomes -1, which drawing and clicking take as no submenu.
      line.subMenu = sub >= 0 && sub < kMenuCount ? sub : -1;
      line.left = 0, line.top = 10 * n, line.right = 128, line.bottom = 10 * n + 9;
      line.highlight = 0;
      widestText = std::max(widestText, vxTextWidth(line.text, kMenuFont));
      widestHint = std::max(widestHint, vxTextWidth(line.hint, kMenuFont));
    }
    menu.lineCount = n;
    // With a widest text of 60 and a widest hint of 30, hints start at 82 and the box is 116 wide.
    // Text is drawn at 12, which leaves 10 pixels before the hints and 4 after them.
    menu.hintColumn = widestText + 22;
    menu.width = widestText + widestHint + 26;
    for (int k = 0; k < n; ++k) menu.lines[k].right = menu.width;
    menu.height = n * 10 + 8;
  }
}

void vxOpenMenuBox(int menu, int32_t x, int32_t y) {
  if (menuSystem.boxCount >= kMenuOpenBoxes || menu < 0 || menu >= kMenuCount) return;
  Menu& m = menuSystem.menus[menu];
  for (MenuLine& line : m.lines) line.highlight = 0;
  // A box 116 wide opened at 700 on a width of 800 moves to 684. Only the right and bottom edges
  // are adjusted.
  if (x + m.width >= renderSize.width) x = renderSize.width - m.width;
  if (y + m.height >= renderSize.height) y = renderSize.height - m.height;
  menuSystem.boxes[menuSystem.boxCount++] = {menu, x, y};
}

void vxSetMenuState(int state) {
  menuSystem.state = state;
  if (state == 0) menuSystem.boxCount = 0;
}

int vxGetMenuState() { return menuSystem.state; }

void vxOpenGameMenu(int menu) {
  // A menu that is already open stays as it is, which is why vxMenuMouse closes its menu before it
  // runs a command.
  if (menuSystem.state != 0) return;
  releaseCaptures();
  vxSetMenuState(1);
  vxOpenMenuBox(menu, pointerX, pointerY);
}

void vxUpdateCursorCapture() {
  if (!commands.restoreCapture) return;
  commands.restoreCapture = 0;
  commands.captured = 1;
  plat::showCursor(false);
}

void vxDrawMenus(Viewport* viewport) {
  if (menuSystem.state == 0 || !viewport || !viewport->surface) return;
  Surface* surface = viewport->surface;
  uint16_t* buffer = surface->pixels16();
  const int32_t pitch = surface->width, height = viewport->height;
  const uint16_t ink = static_cast<uint16_t>(vxPackColour(0xC8E6E6));
  // Drawn in opening order, so a submenu covers the box it came from.
  for (int b = 0; b < menuSystem.boxCount; ++b) {
    const MenuBox& box = menuSystem.boxes[b];
    const Menu& m = menuSystem.menus[box.menu];
    VxRect inner, up, down, bar;
    vxDrawFrame(1, pitch, buffer, box.x, box.y, m.width, m.height, kFrameFont, 0, 0, &inner, &up, &down, &bar);
    for (int n = 0; n < m.lineCount; ++n) {
      const MenuLine& l = m.lines[n];
      const int32_t x0 = box.x + l.left, y0 = box.y + l.top, x1 = box.x + l.right;
      if (l.subMenu >= 0) vxDrawGlyph(pitch, buffer, x1 - 15, y0 + 4, kArrowGlyph, kFrameFont);
      // Only a line that leads to a submenu or a command gets the frame, although the mouse
      // highlights any line but a separator.
      if (l.highlight && (l.subMenu >= 0 || l.command >= 0)) {
        hline(buffer, pitch, height, x0 + 4, x1 - 4, y0 + 5, ink);
        hline(buffer, pitch, height, x0 + 4, x1 - 4, y0 + 15, ink);
        vline(buffer, pitch, height, x0 + 4, y0 + 5, y0 + 15, ink);
        vline(buffer, pitch, height, x1 - 4, y0 + 5, y0 + 15, ink);
      }
      if (l.separator == 2) {
        hline(buffer, pitch, height, x0 + 8, x1 - 8, y0 + 8, ink);
      } else {
        vxDrawText(pitch, height, buffer, x0 + 12, y0, l.text, kMenuFont);
        vxDrawText(pitch, height, buffer, box.x + m.hintColumn, y0, l.hint, kMenuFont);
      }
    }
  }
}

// Mode 1 acts on the line under the pointer; other modes only highlight it. The result is 0 only
// if no menu was open on entry, so a click that closes the menu still returns 1.
int vxMenuMouse(int32_t x, int32_t y, int mode) {
  if (menuSystem.state == 0) return 0;
  if (menuSystem.boxCount == 0) return 1;
  // A copy, because a submenu opened below adds a box; the inside test at the end must still use
  // the box that was clicked.
  const MenuBox box = menuSystem.boxes[menuSystem.boxCount - 1];
  Menu& m = menuSystem.menus[box.menu];
  // While this holds, the exit command and clicks outside the box are ignored.
  const bool held = menuSystem.missionEndCountdown == 1;
  for (MenuLine& l : m.lines) l.highlight = 0;
  for (int n = 0; n < m.lineCount; ++n) {
    MenuLine& l = m.lines[n];
    if (l.separator == 2) continue;
    const bool hit = box.x + l.left < x && x < box.x + l.right && box.y + l.top + 6 <= y && y <= box.y + l.bottom + 6;
    if (!hit) continue;
    l.highlight = 1;
    if (mode != 1) continue;
    if (l.subMenu >= 0) {
      vxOpenMenuBox(l.subMenu, (2 * box.x + l.left + l.right) / 2, (2 * box.y + l.top + l.bottom + 12) / 2);
    } else if (l.command >= 0) {
      if (held && l.command == UC_POPUP_EXIT) continue;
      // The capture is restored and the menu closed before the command runs, so the command finds
      // the state at 0 and can open a menu itself.
      const int32_t command = l.command;
      vxUpdateCursorCapture();
      vxSetMenuState(0);
      vxExecuteCommand(command, 0, 0);
      return 1;
    }
  }
  const bool inside = box.x <= x && x <= box.x + m.width && box.y <= y && y <= box.y + m.height;
  if (mode == 1 && !inside && !held) {
    vxUpdateCursorCapture();
    vxSetMenuState(0);
  }
  return 1;
}

// Replaces the text only; hint, column and box width stay as measured by vxLoadMenus.
void vxSetMenuLine(int menu, int line, const char* text) {
  if (menu < 0 || menu >= kMenuCount || line < 0 || line >= kMenuLines) return;
  copyCut(menuSystem.menus[menu].lines[line].text, text);
}

void vxFillMenuLines() {
  int k = commandServices.gameMode ? commandServices.gameMode() : 0;
  // Modes 0 and 2 share message 763 when skipping is off; otherwise mode 1, for example, shows
  // 761.
  if (engineHost.options.canSkip == 0 && (k == 0 || k == 2)) k = 3;
  vxSetMenuLine(3, 2, messageText(760 + k));
  struct Row {
    int line, label, part;
  } rows[] = {{5, 844, 4}, {6, 840, 0}, {7, 842, 2}, {8, 843, 3}, {9, 841, 1}};
  for (const Row& r : rows) {
    char text[128];
    // The mask keeps the status message within 764-767: a status of 5 shows 765.
    std::snprintf(text, sizeof text, "%s : %s", messageText(r.label), messageText(764 + (vxPlayerPartStatus(r.part) & 3)));
    vxSetMenuLine(3, r.line, text);
  }
  vxOpenGameMenu(3);
}
