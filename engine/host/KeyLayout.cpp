// The key layout files and the frame's key scan.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Commands.h"
#include "EngineHost.h"
#include "Joystick.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"

// Kept in file order, duplicates included: vxFindKeyBinding reports the first entry of a command,
// while vxScanKeyboard runs each entry that is satisfied.
std::vector<KeyBinding> keyBindings;
// Indexed by input codes 0-255. An empty name makes the menu hints fall back to the key's
// character.
std::string keyDisplayNames[256];

namespace {

// layout.txt: a decimal count n, then n lines of three blank-separated words:
//   command (UC_ name)   key ('c, $XX or an input name)   modifier (FUNC_ name)
// keytable.txt: lines holding [input name] and "display name".
constexpr int kWordLimit = 63;       // longer words are cut
constexpr int kKeyTableLine = 240;   // longer lines read as several

constexpr uint8_t kDown = 0x80;
bool down(int code) { return (engineHost.input[code] & kDown) != 0; }

// Expects an upper-case digit; any other character counts as 0, so vxKeyWordCode raises the case
// first.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

void upper(char* s) {
  for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// The words of the rest of the file, each cut to the word limit.
std::vector<std::string> words(FILE* f) {
  std::vector<std::string> out;
  char word[kWordLimit + 1];
  // The 63 must match kWordLimit, as the buffer has just one more byte for the terminator.
  // Dropping the tail of a long word keeps it from being read as a second word, which would shift
  // all later groups of three.
  while (std::fscanf(f, "%63s", word) == 1) {
    out.emplace_back(word);
    // Skip what is left of an overlong word.
    int c;
    while ((c = std::fgetc(f)) != EOF && !std::isspace(c)) {}
  }
  return out;
}

// Fills in display names only; a missing file or an incomplete line just leaves names empty. A
// later line for the same key replaces the earlier one.
void readKeyTable(const char* path) {
  FILE* f = path ? std::fopen(plat::resolvePath(path).c_str(), "r") : nullptr;
  if (!f) return;
  char line[kKeyTableLine];
  while (std::fgets(line, sizeof line, f)) {
    char* open = std::strchr(line, '[');
    if (!open) continue;
    char* close = std::strchr(open + 1, ']');
    if (!close || close == open + 1) continue;
    std::string name(open + 1, close);
    upper(name.data());
    if (name[0] != 'V') continue;
    char* q1 = std::strchr(close + 1, '"');
    if (!q1) continue;
    char* q2 = std::strchr(q1 + 1, '"');
    if (!q2 || q2 == q1 + 1) continue;
    const int row = vxFindNameIndex(name.data(), kInputNames.data(), kInputNameCount);
    // Codes from 256 up are mouse and joystick inputs, which have no slot in the name table.
    if (row < 0 || kInputNames[size_t(row)].value > 255) continue;
    keyDisplayNames[kInputNames[size_t(row)].value] = std::string(q1 + 1, q2);
  }
  std::fclose(f);
}

// Modifier 0 wants no modifier key at all and 1 accepts any, while 2 ignores shift and 3 and 4
// ignore the other modifier keys. Shift with control therefore satisfies 1, 2 and 3 but not 0.
// While mode1 is on, 0-4 are blocked and 7 takes over. An unknown modifier, stored as -1, is never
// satisfied.
bool bindingSatisfied(const KeyBinding& b) {
  if (!down(b.input)) return false;
  const bool shift = down(plat::kVkShift), control = down(plat::kVkControl), menu = down(plat::kVkMenu);
  const bool mode1 = commands.mode1 == 1;
  switch (b.modifier) {
    case 0: return !shift && !menu && !control && !mode1;
    case 1: return !mode1;
    case 2: return control && !menu && !mode1;
    case 3: return shift && !mode1;
    case 4: return menu && !mode1;
    case 5: return down(257);
    case 6: return down(256);
    case 7: return mode1;
    default: return false;
  }
}

void captureCursor(bool on) {
  if (on) {
    const int cx = engineHost.screenWidth / 2, cy = engineHost.screenHeight / 2;
    // On an 800 by 600 screen the pointer is held between 399,299 and 401,301.
    const plat::CursorRect centre{cx - 1, cy - 1, cx + 1, cy + 1};
    plat::showCursor(false);
    plat::clipCursor(&centre);
    plat::setCursorPos(cx, cy);
  } else {
    plat::showCursor(true);
    plat::clipCursor(nullptr);
  }
}

}  // namespace

// Raises the caller's own buffer to upper case, so callers pass a copy. The first match wins; a
// miss is logged.
int vxFindNameIndex(char* name, const NamedValue* table, int count) {
  upper(name);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(table[i].name, name) == 0) return i;
  vxAddToLog(name, "Keylayout Error");
  return -1;
}

// 'a gives 97, as the case is kept, and $1b gives 1 * 16 + 11 = 27. A $ word of another length is
// looked up as a name, and an unknown name gives 0.
int32_t vxKeyWordCode(const char* word) {
  if (word[0] == '\'') return static_cast<unsigned char>(word[1]);
  if (word[0] == '$' && std::strlen(word) == 3) {
    const char hi = static_cast<char>(std::toupper(static_cast<unsigned char>(word[1])));
    const char lo = static_cast<char>(std::toupper(static_cast<unsigned char>(word[2])));
    return hexDigit(hi) * 16 + hexDigit(lo);
  }
  std::string name(word);
  const int row = vxFindNameIndex(name.data(), kInputNames.data(), kInputNameCount);
  return row < 0 ? 0 : kInputNames[size_t(row)].value;
}

extern "C" {

void vxLoadKeyLayout(const char* layoutPath, const char* keyTablePath) {
  for (std::string& n : keyDisplayNames) n.clear();
  // The old bindings go before the file is opened, so a failed load leaves none.
  keyBindings.clear();
  FILE* f = layoutPath ? std::fopen(plat::resolvePath(layoutPath).c_str(), "r") : nullptr;
  if (!f) {
    vxAddToLog("Layout not found!", "Error");
    return;
  }
  const std::vector<std::string> all = words(f);
  std::fclose(f);
  // The count holds only as far as whole lines follow it.
  long count = all.empty() ? 0 : std::strtol(all[0].c_str(), nullptr, 10);
  // With eight words in the file, (8 - 1) / 3 allows two lines even if the count says five.
  count = std::clamp<long>(count, 0, long((all.size() - (all.empty() ? 0 : 1)) / 3));
  for (long i = 0; i < count; ++i) {
    std::string command = all[size_t(1 + 3 * i)], modifier = all[size_t(3 + 3 * i)];
    KeyBinding b;
    // An unknown command is stored as -1, and the range check in vxScanKeyboard skips it.
    b.command = vxFindNameIndex(command.data(), kCommandNames.data(), kCommandCount);
    b.input = vxKeyWordCode(all[size_t(2 + 3 * i)].c_str());
    b.modifier = vxFindNameIndex(modifier.data(), kModifierNames.data(), kModifierCount);
    keyBindings.push_back(b);
  }
  readKeyTable(keyTablePath);
  commands.mode1 = 0;
  commands.mode1Countdown = 0;
}

int vxFindKeyBinding(const char* commandName, int32_t* command, int32_t* input, int32_t* modifier) {
  std::string name = commandName ? commandName : "";
  const int c = vxFindNameIndex(name.data(), kCommandNames.data(), kCommandCount);
  // Written even when the search fails: vxLoadMenus relies on this to keep a command that has no
  // key. The input and modifier are left untouched in that case.
  if (command) *command = c;
  for (const KeyBinding& b : keyBindings)
    if (b.command == c && c >= 0) {
      if (input) *input = b.input;
      if (modifier) *modifier = b.modifier;
      return 0;
    }
  return 1;
}

void vxScanKeyboard() {
  const uint8_t* keys = plat::keyState();
  for (int c = 0; c < 256; ++c) engineHost.input[c] |= keys[c];
  // The debug display of the keys that are down belongs to the debug text.
  if (engineHost.selfTest)
    for (int c = 0; c < 256; ++c)
      if (c != 27) engineHost.input[c] = 0;
  // Control with menu counts as alt alone; menu without control sets neither flag.
  if (down(plat::kVkControl)) {
    commands.alt = down(plat::kVkMenu) ? 1 : 0;
    commands.control = commands.alt ? 0 : 1;
  } else {
    commands.control = 0;
    commands.alt = 0;
  }
  if (!down(13)) commands.chatReturnLatch = 0;
  if (!commands.chatTyping && !commands.chatMode) {
    bool anyKey = false;
    // Runs before the poll and covers only codes 0-255, so mouse and joystick inputs and the three
    // modifier keys do not count as a key.
    for (int c = 0; c < 256; ++c)
      if (c != 16 && c != 17 && c != 18 && down(c)) anyKey = true;
    if (engineScenario.scenarioStarted) {
      // Must come before the bindings are tested, since it sets the codes from 256 up, and before
      // the right-button edges are read below.
      vxPollJoystick();
      const int view = engineHost.currentView.view;
      if (view != 8 && view != 14 && engineHost.options.mouseViewMode == 0) {
        if (vxMouseRightPressed()) captureCursor(true);
        if (vxMouseRightReleased()) captureCursor(false);
      }
    }
    // With chat armed, Return belongs to the chat and no binding runs in this scan.
    if (commands.chatArmed && down(13)) {
      if (commandServices.startChatTyping) commandServices.startChatTyping();
    } else {
      for (const KeyBinding& b : keyBindings) {
        if (b.command < 1 || b.command >= kCommandCount || b.input < 0 || b.input >= kInputCodes) continue;
        if (!bindingSatisfied(b)) continue;
        vxExecuteCommand(b.command, b.input, engineHost.previousInput[b.input]);
        if (b.input == 27) commands.escapeHold = 2;
      }
    }
    if (anyKey) {
      // Mode1 ends on the second scan with a key down. A held key counts again in each scan, and a
      // countdown set to 2 by a command above already drops to 1 here.
      if (commands.mode1Countdown == 2) {
        commands.mode1Countdown = 1;
      } else if (commands.mode1Countdown == 1) {
        commands.mode1Countdown = 0;
        commands.mode1 = 0;
      }
    }
  }
  // Set to 2 by a binding on code 27, this reaches 1 in the first scan with the key up and 0 in
  // the second.
  if (!down(27) && commands.escapeHold > 0) --commands.escapeHold;
}

}  // extern "C"
