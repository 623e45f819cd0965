// The "[Messages]" chunk of the language text file:
//   "[Messages]", one "%03d:%s" line per message in list order, "[ChunkEnd]".
// Reading renumbers by order; the number before the colon is not used.
#include "MessageList.h"

#include <cctype>
#include <cstdio>
#include <fstream>

#include "DocumentEdit.h"
#include "ScenarioDocument.h"
#include "platform/Platform.h"

namespace scn {

namespace {

// Only the head is compared, so anything after it on the line, such as a carriage return, does not
// matter: "[messages]\r" matches "[Messages]". A line shorter than the head fails. The casts are
// needed because tolower is undefined for negative char values.
bool BeginsWithIgnoringCase(const std::string& line, const char* head) {
  for (size_t i = 0; head[i]; ++i)
    if (i >= line.size() || std::tolower(static_cast<unsigned char>(line[i])) !=
                                std::tolower(static_cast<unsigned char>(head[i])))
      return false;
  return true;
}

void Log(const char* tag, const std::string& text) { std::fprintf(stderr, "[editor] %s: %s\n", tag, text.c_str()); }

// A text the AI library reads back whole: one line, at most 249 characters.
bool Fits(const std::string& text) {
  // Length is counted in bytes. A line break inside a text would turn one message into two on the
  // next load, because each line is read as its own message, and every later number would shift.
  if (text.size() > kMaxMessageChars || text.find_first_of("\r\n") != std::string::npos) {
    plat::messageBox("A message may have at most 249 characters on one line.", "MsgSelForm");
    return false;
  }
  return true;
}

}  // namespace

MessageListState& MessageList() {
  static MessageListState state;
  return state;
}

bool saveMsgList(const std::string& path) {
  // Append mode keeps what the file already holds, so the other language text has to be written
  // before this call. Binary mode keeps the line ends as a bare "\n" on every platform.
  std::ofstream out(plat::resolvePath(path), std::ios::app | std::ios::binary);
  if (!out) {
    Log("saveMsgList", "can\xb4t open " + path + " for writing");
    plat::messageBox(("Can\xb4t open " + path + " for writing").c_str(), "saveMsgList");
    return false;
  }
  out << "[Messages]\n";
  const auto& texts = MessageList().texts;
  for (size_t i = 0; i < texts.size(); ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d:", static_cast<int>(i));
    out << number << texts[i] << "\n";
  }
  out << "[ChunkEnd]\n";
  // Output is buffered, so a full disk may only show once the buffer is written; flushing first
  // lets the check below see it.
  out.flush();
  if (!out) {
    plat::messageBox(("Can\xb4t write " + path).c_str(), "saveMsgList");
    return false;
  }
  return true;
}

bool LoadMsgList(const std::string& path) {
  std::ifstream in(plat::resolvePath(path), std::ios::binary);
  if (!in) {
    Log("LoadMsgList", "can\xb4t open " + path + " for reading");
    return false;
  }
  std::string line;
  bool found = false;
  while (!found && std::getline(in, line)) found = BeginsWithIgnoringCase(line, "[Messages]");
  if (!found) {
    Log("LoadMsgList", "[Messages] not found");
    return false;
  }
  std::vector<std::string> texts;
  // The end of the file also ends the list, so a chunk without its end line still loads.
  while (std::getline(in, line) && !BeginsWithIgnoringCase(line, "[ChunkEn")) {
    // Only a line end is dropped: the file's last line may have none.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    // Cutting at the first colon keeps later ones: "012:Time: 5" gives "Time: 5". A line without a
    // colon is taken whole.
    texts.push_back(colon == std::string::npos ? line : line.substr(colon + 1));
  }
  // An empty chunk still yields entry 0, which OpenEditor selects.
  if (texts.empty()) texts.push_back(kNoMessage);
  // The list is replaced only here, after the chunk was found, so both failures above leave the
  // old one in place.
  MessageList().texts = std::move(texts);
  MessageList().languageDataChanged = false;
  return true;
}

void UseMessageListServices() {
  auto& services = ScenarioDocument.Services;
  services.SaveMessageList = [](const std::string& file) { saveMsgList(file); };
  services.LoadMessageList = [](const std::string& file) { LoadMsgList(file); };
}

// The row must be a valid index, as it is not checked here. The send values are working copies
// that reach the script row only through Ok.
void MessageWindow::OpenForRow(int r) {
  row = r;
  const TScriptRow& s = ScenarioDocument.ScriptRows[static_cast<size_t>(r)];
  sendTime = s.SendTime;
  sendTo = s.SendTo;
  Click(s.MessageID);
}

void MessageWindow::OpenEditor() {
  // Row -1 makes Ok close without storing anything.
  row = -1;
  sendTime = sendTo = 0;
  Click(0);
}

void MessageWindow::Click(int position) {
  const auto& texts = MessageList().texts;
  idLabel = "MsgID: " + std::to_string(position);
  // A position outside the list clears the selection, which makes Ok refuse; the label still shows
  // the number and the edit keeps its former text.
  if (position < 0 || position >= static_cast<int>(texts.size())) {
    selected = -1;
    return;
  }
  selected = position;
  edit = texts[static_cast<size_t>(position)];
}

bool MessageWindow::AddMessage(const std::string& text) {
  auto& list = MessageList();
  if (static_cast<int>(list.texts.size()) >= kMaxMessages) {
    plat::messageBox("A scenario holds at most 1000 messages (000-999).", "MsgSelForm");
    return false;
  }
  if (!Fits(text)) return false;
  list.languageDataChanged = true;
  list.texts.push_back(text);
  selected = static_cast<int>(list.texts.size()) - 1;
  return true;
}

bool MessageWindow::ChangeMessage(const std::string& text) {
  auto& list = MessageList();
  if (!Fits(text)) return false;
  list.languageDataChanged = true;
  // Entry 0 and a missing selection change no text, yet the call still returns true.
  if (selected >= 1 && selected < static_cast<int>(list.texts.size()))
    list.texts[static_cast<size_t>(selected)] = text;
  return true;
}

bool MessageWindow::Ok() {
  if (selected < 0) return false;
  if (row >= 0 && row < MaxScriptRows) {
    ApplyEdit("Row message", [&](TScenarioDocument& doc) {
      TScriptRow& s = doc.ScriptRows[static_cast<size_t>(row)];
      s.SendTo = static_cast<int8_t>(sendTo);
      s.SendTime = static_cast<int8_t>(sendTime);
      s.MessageID = selected;
    });
  }
  return true;
}

}  // namespace scn
