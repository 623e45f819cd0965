// Message boxes: one function for every box, with the Windows answer codes.
#include <SDL.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "Platform.h"

namespace plat {

namespace {

// Both handler shapes end up in this one three-argument type; an empty function means none is
// installed.
MessageBoxButtonsHandler g_boxHandler;
MessageBoxButtonsHandler g_boxObserver;

// Unicode code points of Windows-1252 bytes 0x80-0x9F; the five unused bytes
// keep their own value, as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Encodes one code point in one to three bytes, which is enough because the largest value the
// table yields is 0x2122. For example, 0x20AC becomes E2 82 AC and 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Tells whether an answer belongs to one of the box's buttons: an OK box takes only 1, a Yes/No
// box only 6 or 7.
bool fits(int answer, BoxButtons buttons) {
  return buttons == BoxButtons::Ok ? answer == kIdOk : answer == kIdYes || answer == kIdNo;
}

int defaultAnswer(BoxButtons buttons) { return buttons == BoxButtons::Ok ? kIdOk : kIdNo; }

// The answer the environment names: a word or a code; 0 when it names none.
int answerFromEnvironment(const char* value) {
  struct Word {
    const char* name;
    int code;
  };
  constexpr Word kWords[] = {{"ok", kIdOk}, {"yes", kIdYes}, {"no", kIdNo}};
  for (const Word& w : kWords)
    if (strcasecmp(value, w.name) == 0) return w.code;
  char* end = nullptr;
  long code = std::strtol(value, &end, 10);
  // The whole value must be a number from 1 to 99: "6" gives 6, while "6x" and "100" give 0. Since
  // 0 fits no box, the caller then takes the default answer.
  return end != value && *end == 0 && code > 0 && code < 100 ? static_cast<int>(code) : 0;
}

bool displayAvailable() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // These SDL drivers put nothing on a screen, so they rule out a box even when DISPLAY is set.
  if (driver && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0))
    return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x11 && *x11) || (wayland && *wayland);
}

// Shows an SDL box; false when it cannot be shown. A box closed without a
// button gives the escape answer (No, or OK).
bool showSdlBox(const std::string& text, const std::string& caption, BoxButtons buttons,
                int* answer) {
  const SDL_MessageBoxButtonData ok[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"}};
  const SDL_MessageBoxButtonData yesNo[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"}};
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.buttons = buttons == BoxButtons::Ok ? ok : yesNo;
  data.numbuttons = buttons == BoxButtons::Ok ? 1 : 2;
  // SDL reports -1 when the box is closed without a button; that fits neither kind of box, so the
  // default answer replaces it.
  int hit = -1;
  // On failure *answer stays untouched and the caller goes on to the stderr path.
  if (SDL_ShowMessageBox(&data, &hit) != 0) return false;
  *answer = fits(hit, buttons) ? hit : defaultAnswer(buttons);
  return true;
}

const char* answerName(int answer) {
  switch (answer) {
    case kIdOk: return "OK";
    case kIdYes: return "Yes";
    case kIdNo: return "No";
    default: return "?";
  }
}

}  // namespace

std::string cp1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (unsigned char c : text) {
    // Only 0x80-0x9F need the table; every other byte equals its Unicode code point. The loop
    // variable is unsigned so that high bytes compare and index correctly.
    if (c >= 0x80 && c < 0xA0) appendUtf8(out, kCp1252High[c - 0x80]);
    else appendUtf8(out, c);
  }
  return out;
}

int messageBox(const char* text, const char* caption, BoxButtons buttons) {
  text = text ? text : "";
  caption = caption ? caption : "";
  // Runs before the handler so that it also sees the boxes a handler answers; its return value is
  // ignored.
  if (g_boxObserver) g_boxObserver(text, caption, buttons);
  // The handler gets the text still in Windows-1252, and its answer is returned as it is, without
  // a check against the buttons.
  if (g_boxHandler) return g_boxHandler(text, caption, buttons);

  const std::string utf8Text = cp1252ToUtf8(text), utf8Caption = cp1252ToUtf8(caption);
  int answer = 0;
  // A named answer means an unattended run: no box ever waits for a user.
  if (const char* named = std::getenv(kBoxAnswerVariable); named && *named) {
    answer = answerFromEnvironment(named);
    // "Yes" for an OK box gives 6, which does not fit, so the answer becomes 1; "OK" for a Yes/No
    // box becomes 7.
    if (!fits(answer, buttons)) answer = defaultAnswer(buttons);
  } else if (displayAvailable() && showSdlBox(utf8Text, utf8Caption, buttons, &answer)) {
    // The user has seen this box, so it is not repeated on stderr.
    return answer;
  } else {
    answer = defaultAnswer(buttons);
  }
  if (buttons == BoxButtons::Ok)
    std::fprintf(stderr, "[%s] %s\n", utf8Caption.c_str(), utf8Text.c_str());
  else
    std::fprintf(stderr, "[%s] %s (Yes/No: %s)\n", utf8Caption.c_str(), utf8Text.c_str(),
                 answerName(answer));
  return answer;
}

void setMessageBoxHandler(MessageBoxButtonsHandler handler) { g_boxHandler = std::move(handler); }

void setMessageBoxHandler(MessageBoxHandler handler) {
  // An empty function must not be wrapped: the lambda would make g_boxHandler look installed, and
  // calling it would throw std::bad_function_call.
  if (!handler) return setMessageBoxHandler(nullptr);
  g_boxHandler = [h = std::move(handler)](const char* text, const char* caption, BoxButtons) {
    return h(text, caption);
  };
}

// An exact match for a plain nullptr, which would otherwise be ambiguous between the two
// std::function overloads.
void setMessageBoxHandler(std::nullptr_t) { g_boxHandler = nullptr; }

void setMessageBoxObserver(MessageBoxButtonsHandler observer) { g_boxObserver = std::move(observer); }

void setMessageBoxObserver(MessageBoxHandler observer) {
  // As with the handler, an empty observer clears the slot instead of being wrapped.
  if (!observer) return setMessageBoxObserver(nullptr);
  g_boxObserver = [o = std::move(observer)](const char* text, const char* caption, BoxButtons) {
    return o(text, caption);
  };
}

void setMessageBoxObserver(std::nullptr_t) { g_boxObserver = nullptr; }

}  // namespace plat
