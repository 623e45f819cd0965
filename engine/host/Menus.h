// The in-game menus: 16 menus of up to 32 lines from the game INI, drawn as
// framed boxes over the 3-D view, up to three open at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct Viewport;

constexpr int kMenuCount = 16;
constexpr int kMenuLines = 32;
constexpr int kMenuOpenBoxes = 3;

struct MenuLine {
  int32_t left, top, right, bottom;
  int32_t separator;  // 2 for a separator line
  int32_t highlight;
  char text[48];
  char hint[16];
  int32_t command;  // -1 none
  int32_t subMenu;  // -1 none
};
static_assert(sizeof(MenuLine) == 96);
static_assert(offsetof(MenuLine, text) == 24);
static_assert(offsetof(MenuLine, hint) == 72);
static_assert(offsetof(MenuLine, command) == 88);
static_assert(offsetof(MenuLine, subMenu) == 92);

struct Menu {
  int32_t left, top, width, height;
  int32_t hintColumn;
  int32_t lineCount;
  MenuLine lines[kMenuLines];
};
static_assert(sizeof(Menu) == 3096);
static_assert(offsetof(Menu, lines) == 24);

struct MenuBox {
  int32_t menu, x, y;
};

struct MenuSystem {
  Menu menus[kMenuCount];
  MenuBox boxes[kMenuOpenBoxes];
  int32_t boxCount;
  int32_t state;  // 0 closed, 1 open
  int32_t missionEndCountdown;  // the vehicle simulation's; 1 holds the menus open
};
extern MenuSystem menuSystem;

void vxLoadMenus();
void vxOpenMenuBox(int menu, int32_t x, int32_t y);
void vxSetMenuState(int state);
int vxGetMenuState();
void vxOpenGameMenu(int menu);
void vxDrawMenus(Viewport* viewport);
int vxMenuMouse(int32_t x, int32_t y, int mode);
void vxSetMenuLine(int menu, int line, const char* text);
void vxFillMenuLines();
// Restores the cursor captures that opening a menu or the map released.
void vxUpdateCursorCapture();
