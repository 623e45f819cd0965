/*
 * Passes words and sounds between the game and the AI. Outgoing messages and chat lines go through
 * AI entry points looked up by name at the call, and a failed lookup skips the send. Incoming
 * traffic is polled: vxPollGameMessages walks the ring from read to write index and turns entries
 * into report sounds and speech, while vxPollChat logs and empties the chat slots. Sounds pass
 * through hostNeighbours, so they are dropped while no sound group is installed.
 */
#include "GameMessages.h"

#include <cstdio>
#include <cstring>

#include "HostNeighbours.h"
#include "ai/SarvathAI.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"

MessageWindowState messageWindow;
int32_t vxOwnPlayerSlot = 0;

namespace {

using SendGameMessage = int (*)(int, int, int, int, int, int, int, int);
using SendLogMessage = int (*)(int, const char*, ...);
using SendChatMsg = int (*)(int, const char*);

void post(int kind, int id, int p1, int p2, int p3, int p4) {
  if (auto send = vxAIFunction<SendGameMessage>("_SendGameMessage")) send(kind, 0, id, 0, p1, p2, p3, p4);
}

// Messages in these ranges make sound only as the newest entry in the ring; when others follow
// them in the same poll they are passed over.
bool silentWhenEarlier(int id) {
  return id == 543 || (id >= 400 && id <= 428) || (id >= 500 && id <= 512) || (id >= 950 && id <= 965);
}

void report(int n) { vxNeighbour(hostNeighbours.sound.playReport, n); }
void speak(int n) { vxNeighbour(hostNeighbours.sound.playSpeech, n); }

char g_chatLine[240];

}  // namespace

void vxSendGameMessage(int id) { post(5, id, 0, 0, 0, 0); }
void vxSendGameMessage2(int id, int value) { post(5, id, value, 0, 0, 0); }

void vxSendWingmanSelection() {
  // Bit k stands for wingman k and bit 0 stays clear: wingmen 1 and 3 selected give 2 + 8 = 10.
  int mask = 0;
  for (int k = 1; k <= 4; ++k)
    if (vxIsWingmanSelected(k)) mask |= 1 << k;
  post(7, 400, mask, 0, 0, 0);
}

void vxReportAmmo() {
  int32_t ap = 0, apds = 0, he = 0, hes = 0, smoke = 0;
  vxUnitAmmoCounts(vxPlayerUnit, &ap, &apds, &he, &hes, &smoke);
  post(0, 600, ap, apds, he, hes);
  post(0, 601, smoke, 0, 0, 0);
}

void vxSpeechOf(int id, const int32_t p[4], int speech[3]) {
  // For id 530 with p[0] = 3 and p[1] = 730 the result is 340, 353 and 377, since (730 - 50) / 100
  // is 6 and 371 + 6 is 377.
  speech[0] = id;
  speech[1] = speech[2] = -1;
  switch (id) {
    case 530: speech[0] = 340, speech[1] = p[0] + 350, speech[2] = p[1]; break;
    case 531: speech[0] = 341, speech[1] = p[1] + 350, speech[2] = p[2]; break;
    case 542: speech[0] = 342, speech[1] = p[0] + 350, speech[2] = p[1]; break;
    case 543: speech[0] = 343, speech[1] = p[1] + 350, speech[2] = p[2]; break;
    default: return;
  }
  // The third value is a distance: one of 21 spoken ranges.
  int32_t band = (speech[2] - 50) / 100;
  // Distances under 150 fall in band 0 and those from 2050 up in band 20, which keeps the number
  // within 371 to 391.
  band = band < 0 ? 0 : band > 20 ? 20 : band;
  speech[2] = 371 + band;
}

void vxPollGameMessages() {
  TGameMessages& ring = _GameMessages;
  // Both indices wrap at 256, and equal indices mean that nothing is waiting.
  int32_t read = ring.ReadIndex & 0xFF;
  const int32_t write = ring.WriteIndex & 0xFF;
  while (read != write) {
    GAMEMESSAGE& e = ring.Entry[read];
    if (e.Colour) e.Colour = ' ';
    const bool last = ((read + 1) & 0xFF) == write;
    if (last || !silentWhenEarlier(e.ID)) {
      const int id = e.ID;
      if (id == 480 || id == 482) report(33);
      else if (id >= 970 && id <= 973) report(24);
      else if (id == 974) report(25);
      else if (id == 690 || id == 691) report(9);
      // The first entry that gets this far resets the player's marks, so report 32 sounds once for
      // them, and it takes the place of report 31.
      bool cleared = false;
      if (TUnit* u = vxUnitRecord(vxPlayerUnit)) {
        auto* marks = reinterpret_cast<int8_t*>(u) + 8060;
        for (int k = 0; k < 5; ++k)
          if (marks[k] != -1) marks[k] = -1, cleared = true;
      }
      if (cleared) report(32);
      else if (id >= 940 && id <= 944) report(31);
      int speech[3];
      vxSpeechOf(id, e.Param, speech);
      for (int s : speech)
        if (s >= 0) speak(s);
    }
    read = (read + 1) & 0xFF;
  }
  ring.ReadIndex = read;
}

const char* vxSendChat(int recipient, const char* text) {
  // A slot outside the 32 names falls back to slot 0 instead of indexing past the table.
  const int slot = vxOwnPlayerSlot >= 0 && vxOwnPlayerSlot < 32 ? vxOwnPlayerSlot : 0;
  std::snprintf(g_chatLine, sizeof g_chatLine, "[%.51s]:%c:%s", _mg.PlayerName[slot], recipient == 1 ? 'A' : 'T',
                text ? text : "");
  if (auto send = vxAIFunction<SendChatMsg>("_SendChatMsg")) send(recipient, g_chatLine);
  // The buffer is shared by all calls, so the returned line lasts only until the next vxSendChat.
  return g_chatLine;
}

void vxPollChat() {
  const int own = 128 + vxPlayerSide();
  bool posted = false;
  auto log = vxAIFunction<SendLogMessage>("_SendLogMessage");
  for (TChatSlot& slot : _mChatMsg.Slot) {
    if (slot.Target == 1 || slot.Target == own) {
      char text[128];
      std::memcpy(text, slot.Text, 127);  // a text without its terminator is cut at 127
      text[127] = 0;
      if (log) log(15, "%s", text);
      posted = true;
    }
    // Slots addressed to others are emptied too, so each line is looked at once.
    slot.Target = 0;
  }
  if (posted) report(34);
}
