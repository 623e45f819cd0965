// Everything the game tells the player in words: posting to the AI's message
// ring, speaking new entries, the chat lines between network players, and
// the message window's state.
#pragma once

#include <cstdint>

void vxSendGameMessage(int id);
void vxSendGameMessage2(int id, int value);
void vxSendWingmanSelection();
void vxReportAmmo();
// Speaks the entries from the read index to the write index and advances it.
void vxPollGameMessages();
// The three speech numbers of an entry (second and third -1 when none).
void vxSpeechOf(int id, const int32_t param[4], int speech[3]);
// Formats "[name]:A|T:text" (at most 239 characters) and sends it; the line sent.
const char* vxSendChat(int recipient, const char* text);
void vxPollChat();
// The player-name slot of this machine in the AI's table.
extern int32_t vxOwnPlayerSlot;

struct MessageWindowState {
  int32_t enabled = 1;
  int32_t height = 46;
  int32_t scroll = 0;
  int32_t redraw = 0;
  int32_t drawn = 0;
  int32_t chatOpen = 0;
};
extern MessageWindowState messageWindow;
