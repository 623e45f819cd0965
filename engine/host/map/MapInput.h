// The tactical map's pointer and keys: scrolling, zoom, wide and normal
// mode, layer toggles, page tabs, the artillery order buttons with their
// draggable target cursors, the per-frame launch of due barrages, and the two
// chat lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ai/core/AIRecords.h"
#include "ai/data/CSVRecords.h"

constexpr int kStrikesPerSide = 5;
constexpr int kChatCharacters = 110;

struct ArtilleryOrders {
  int32_t strikeButtonA[kStrikesPerSide] = {};  // ammunition slot 1
  int32_t strikeButtonB[kStrikesPerSide] = {};  // ammunition slot 4
  int32_t hoverA[kStrikesPerSide] = {}, hoverB[kStrikesPerSide] = {};
  int32_t strikeOfRow[kStrikesPerSide] = {-1, -1, -1, -1, -1};
  int32_t strikeLetter[kStrikesPerSide] = {-1, -1, -1, -1, -1};
  int32_t draggedCursor = -1;
  int32_t dragX = 0, dragY = 0;
};
extern ArtilleryOrders artilleryOrders;

// The chat lines; the active flags and the send latch are the command
// state's (chatTyping: the map's line, chatMode: the in-game bar,
// chatReturnLatch: Enter held).
struct MapChatState {
  std::string mapChatText, gameChatText;
  int32_t chatOption[3] = {}, chatOptionHover[3] = {};
  int32_t mapPlatoonRow = 0;  // 1..5 the platoon row under the pointer
};
extern MapChatState mapChat;

// Where due barrages go: the timed impacts' barrage unless replaced (tests).
extern std::function<void(int nation, GUNCSV* gun, AMMOCSV* ammo, int salvos, int shells, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1)>
    vxBarrageLauncher;

// Strike j (0..4) of a side, null outside the table.
TArtillery* vxSideStrike(int side, int strike);

int vxMapScreenMouse(int32_t x, int32_t y, int mode);
void vxMapScrollUp();
void vxMapScrollDown();
void vxMapScrollLeft();
void vxMapScrollRight();
void vxChatInput(int key);
void vxChatOn();
void vxChatOff();
void vxLaunchArtillery();
void vxResetMapInput();
