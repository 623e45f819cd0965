/*
 * Draws the tactical map's side pages straight from the game's records into a MapTarget, taking
 * nearly all fixed wording by number from mapai::text. Drawing is not free of side effects: the
 * message page moves the message ring's read index up to the write index, and the artillery page
 * rebuilds the tables that tie its rows to strikes, so a row's meaning dates from the last draw.
 * The platoon page draws its rows first and then the component panel of the chosen row, which
 * therefore lies on top of them.
 */
#include "SidePages.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "BriefingMap.h"
#include "MapInput.h"
#include "MapScreen.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/GameMessages.h"
#include "engine/render/Font.h"

namespace {

constexpr int kFrameFont = 1, kGlyphFont = 2, kDamagedFont = 3, kTextFont = 4;
constexpr int kComponents = 32;

void text(const MapTarget& t, int32_t x, int32_t y, const std::string& s, int font = kTextFont) {
  vxMapText(t, x, y, s.c_str(), font);
}

void message(const MapTarget& t, int32_t x, int32_t y, int id, int font = kTextFont) {
  vxMapText(t, x, y, mapai::text(id), font);
}

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut, since vsnprintf keeps the last byte of the buffer for the
// terminator.
std::string format(const char* f, ...) {
  char out[512];
  va_list args;
  va_start(args, f);
  std::vsnprintf(out, sizeof out, f, args);
  va_end(args);
  return out;
}

// The display string of a game message: its colour byte shows as a space.
std::string displayString(const GAMEMESSAGE& m) {
  // The string starts at the colour byte itself and runs on into the text behind it. The length
  // limit is the rest of the record, so a message without a terminator ends with the record.
  const char* start = reinterpret_cast<const char*>(&m.Colour);
  std::string s(start, strnlen(start, sizeof(GAMEMESSAGE) - offsetof(GAMEMESSAGE, Colour)));
  // The cast matters where char is signed: a byte of 0xF0 would read as -16 and the test would
  // fail.
  if (!s.empty() && static_cast<unsigned char>(s[0]) >= 0xF0) s[0] = ' ';
  return s;
}

// The newest messages at the bottom of the box, word-wrapped, going up.
void drawMessageLines(const MapTarget& t, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  TGameMessages& ring = _GameMessages;
  // Both indices count modulo 256, so a write index of 256 equals a read index of 0. This runs
  // before the pixel check, so the ring catches up even when there is nothing to draw on.
  if ((ring.WriteIndex & 255) != (ring.ReadIndex & 255)) {
    vxPollGameMessages();
    messageWindow.scroll = 0;
    ring.ReadIndex = ring.WriteIndex & 255;
  }
  if (!t.pixels) return;
  int32_t baseline = bottom - 5;
  for (int n = 1; n <= 32; ++n) {
    // n = 1 is the newest entry. The mask wraps backwards: with a read index of 0 it picks entry
    // 255.
    const GAMEMESSAGE& m = ring.Entry[(ring.ReadIndex - n) & 255];
    if (m.ID == 0) continue;
    const std::string s = displayString(m);
    // With 0 as its last argument the call only measures, starting from y 0. Three lines give 20,
    // so the baseline moves up by 30 before the same text is drawn with 1.
    const int32_t last = vxDrawTextWrapped(t.pitch, t.lastRow + 1, t.pixels, left, 0, right - left, 10, s.c_str(),
                                           kTextFont, 0);
    baseline -= last + 10;
    // A message that would start above the box is left out whole, and so is everything older.
    if (baseline < top) break;
    vxDrawTextWrapped(t.pitch, t.lastRow + 1, t.pixels, left, baseline, right - left, 10, s.c_str(), kTextFont, 1);
  }
}

// The result is added to 770 to pick a text. A 3 also makes the platoon page leave out the
// member's status line.
int standingOf(int member) {
  const int info = vxPlatoonPanelInfo(member);
  if (info == 0 || info == 2) return 1;
  return info == 3 ? 3 : 2;
}

// Packs three separate code ranges into offsets 0 to 12 from text 744: 13 to 21 become 0 to 8, 29
// to 31 become 9 to 11, and 42 becomes 12. Code 30 thus shows text 754; an unlisted code shows the
// same text as 13.
int statusMessageOffset(int32_t code) {
  if (code >= 13 && code <= 21) return code - 13;
  if (code >= 29 && code <= 31) return code - 20;
  return code == 42 ? 12 : 0;
}

// The player's platoon: the player's unit first. The host fills the list
// when it makes the units' actors.
int platoonCount() { return bridge.platoonCount < 0 ? 0 : (bridge.platoonCount > 8 ? 8 : bridge.platoonCount); }

}  // namespace

void vxDrawMessagePage(const MapTarget& t) {
  // A step of 1 draws along a row and a step of t.pitch down a column.
  vxDrawPixelRun(t, 360, 87, 1, 240, 0, 0, 255);
  vxDrawPixelRun(t, 360, 327, 1, 240, 0, 0, 255);
  vxDrawPixelRun(t, 360, 347, 1, 240, 0, 0, 255);
  vxDrawPixelRun(t, 360, 87, t.pitch, 260, 0, 0, 255);
  vxDrawPixelRun(t, 600, 87, t.pitch, 260, 0, 0, 255);
  drawMessageLines(t, 361, 88, 599, 326);
  for (int i = 0; i < 3; ++i) {
    vxMapGlyph(t, 380, 362 + 16 * i, 8 * mapChat.chatOptionHover[i] + mapChat.chatOption[i] + 6, kGlyphFont);
    message(t, 400, 360 + 16 * i, 810 + i);
  }
  text(t, 370, 330, mapChat.mapChatText);
  if (commands.chatTyping)
    vxDrawPixelRun(t, 372 + vxTextWidth(mapChat.mapChatText.c_str(), kTextFont), 330, t.pitch, 16, 0, 0, 0);
}

void vxDrawArtilleryPage(const MapTarget& t) {
  ArtilleryOrders& o = artilleryOrders;
  // Cleared on each draw so that a used-up strike leaves no old row or letter behind.
  for (int k = 0; k < kStrikesPerSide; ++k) o.strikeOfRow[k] = o.strikeLetter[k] = -1;
  const int side = vxPlayerSide();
  int k = 0;
  for (int j = 0; j < kStrikesPerSide; ++j) {
    const TArtillery* strike = vxSideStrike(side, j);
    // Skipped strikes take no row: if just strikes 2 and 4 have rounds left, they become rows A
    // and B.
    if (!strike || strike->Count == 0) continue;
    o.strikeOfRow[k] = j;
    o.strikeLetter[j] = k;
    const GUNCSV* gun = strike->Gun;
    const std::string gunName = gun ? std::string(gun->LongName, strnlen(gun->LongName, sizeof gun->LongName)) : "";
    const int32_t y = 123 + 16 * k;
    text(t, 400, y, vxFormatMessage(mapai::text(816), "ds", static_cast<int>(strike->Count), gunName.c_str()));
    // The position follows the row k but the button state follows the strike j, so an order stays
    // with its strike when the rows close up.
    vxMapGlyph(t, 360, 125 + 16 * k, 8 * o.hoverA[j] + o.strikeButtonA[j] + 6, kGlyphFont);
    vxMapGlyph(t, 380, 125 + 16 * k, 8 * o.hoverB[j] + o.strikeButtonB[j] + 6, kGlyphFont);
    const char letter[2] = {static_cast<char>('A' + k), 0};
    text(t, 340, y, letter);
    ++k;
  }
  if (k > 0) {
    message(t, 360, 87, 815);
    message(t, 360, 105, 802);
    message(t, 380, 105, 804);
  } else {
    message(t, 360, 87, 818);
  }
}

void vxDrawPlatoonPage(const MapTarget& t) {
  const int base = vxPlayerSide() == 0 ? 719 : 724;
  const MYCREWMEMBER* crew = vxPlayerCrew();
  const int count = platoonCount();
  for (int k = 0; k < count; ++k) {
    const int u = bridge.platoonMembers[k];
    const TUnit* unit = vxUnitRecord(u);
    const int32_t y = 87 + 70 * k;
    int32_t a[8] = {};
    vxUnitAmmoCounts(u, &a[0], &a[1], &a[2], &a[3], &a[4]);
    if (unit) a[5] = unit->FuelLevel, a[7] = unit->CurPlatoonState;
    const int s = standingOf(k);
    const std::string member =
        k == 0 && crew ? std::string(crew->Name, strnlen(crew->Name, sizeof crew->Name)) : mapai::text(base + k);
    const UNITCSV* type = vxUnitTypeRecord(u);
    const std::string typeName = type ? std::string(type->LongName, strnlen(type->LongName, sizeof type->LongName)) : "";
    text(t, 356, y, format("%s, %s, %s", member.c_str(), typeName.c_str(), mapai::text(770 + s)));
    message(t, 356, y + 12, 715);
    text(t, 476, y + 12, format("%s %d %s %d", mapai::text(800), a[0], mapai::text(801), a[1]));
    text(t, 476, y + 24,
         format("%s %d %s %d %s %d", mapai::text(802), a[2], mapai::text(803), a[3], mapai::text(804), a[4]));
    message(t, 356, y + 36, 757);
    text(t, 476, y + 36, format("%d%c", a[5], '%'));
    if (k == 0) {
      message(t, 356, y + 48, 717);
      message(t, 476, y + 48, 740 + vxPlayerPlatoonMode());
    } else if (s != 3) {
      message(t, 356, y + 48, 718);
      message(t, 476, y + 48, 744 + statusMessageOffset(a[7]));
    }
  }
  // The chosen row counts from 1, so 0 means no panel.
  const int row = mapChat.mapPlatoonRow;
  if (row >= 1 && row <= count) vxDrawComponentPanel(t, row - 1, bridge.platoonMembers[row - 1]);
}

void vxDrawComponentPanel(const MapTarget& t, int row, int unit) {
  const int32_t x = 8, y = 24 + 70 * row, width = 576, height = 176;
  // A panel that does not fit the target is not drawn.
  if (!t.pixels || y < 0 || y + height > t.lastRow + 1 || x + width > t.pitch) return;
  VxRect inner{};
  vxDrawFrame(1, t.pitch, t.pixels, x, y, width, height, kFrameFont, 0, 0, &inner, nullptr, nullptr, nullptr);
  const int32_t cw = (inner.right - inner.left) / 3;
  int shown = 0;
  for (int n = 0; n < kComponents; ++n) {
    const char* label = mapai::text(840 + n);
    // A label starting with '!' hides its component; shown is not advanced, so the three columns
    // fill without gaps.
    if (label[0] == '!') continue;
    const int status = vxUnitPartStatus(unit, n) & 3;
    const int font = status == 0 ? kTextFont : kDamagedFont;
    const int column = shown % 3, line = shown / 3;
    const int32_t ly = inner.top + 12 * line;
    vxMapText(t, inner.left + column * cw, ly, label, font);
    // The mask above keeps status within 0 to 3, so components 0 to 4 use texts 764 to 767 and the
    // others 836 to 839.
    const char* state = mapai::text(n <= 4 ? 764 + status : 836 + status);
    vxMapText(t, inner.left + (column + 1) * cw - vxTextWidth(state, font) - 16, ly, state, font);
    ++shown;
  }
}

void vxDrawGoalsPage(const MapTarget& t) {
  int32_t y = 87;
  for (int g = 0; g <= 3; ++g) {
    // Groups 0 to 2 list each defined goal of the player's nation; group 3 lists a goal only while
    // its state is 1.
    auto counts = [g](const TMissionGoal& goal) {
      return goal.Nation == _PlayerNat && goal.Defined && goal.Priority == g && (g != 3 || goal.GoalState == 1);
    };
    bool any = false;
    for (const TMissionGoal& goal : _MissionGoal) any = any || counts(goal);
    if (!any) continue;
    message(t, 332, y, 565 + g);
    y += 16;
    for (const TMissionGoal& goal : _MissionGoal) {
      if (!counts(goal)) continue;
      const std::string line = std::string(mapai::text(730 + (goal.GoalState & 3))) + ": " +
                               std::string(goal.Text, strnlen(goal.Text, sizeof goal.Text));
      // The call returns the y of the last line drawn, so a goal that starts at 103 and takes two
      // lines leaves y at 135.
      if (t.pixels)
        y = vxDrawTextWrapped(t.pitch, t.lastRow + 1, t.pixels, 356, y, 244, 16, line.c_str(), kTextFont, 1) + 16;
    }
    y += 20;
  }
}
