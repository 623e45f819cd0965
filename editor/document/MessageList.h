// The scenario's game messages: the numbered list, its chunk at the end of
// the language text file, and the message window's rules.
#pragma once

#include <string>
#include <vector>

namespace scn {

constexpr const char* kNoMessage = "---- No Message ----";
// What the AI library's reader takes: numbers 000-999, lines of 254 characters.
constexpr int kMaxMessages = 1000;
constexpr size_t kMaxMessageChars = 249;

struct MessageListState {
  std::vector<std::string> texts{kNoMessage};
  bool languageDataChanged = false;
};
MessageListState& MessageList();

// Appends the "[Messages]" chunk; false (with a box) when the file cannot be written.
bool saveMsgList(const std::string& path);
// Replaces the list from the file's chunk; false, list unchanged, without one.
bool LoadMsgList(const std::string& path);
// Installs the two as the language file's message-list services.
void UseMessageListServices();

// The message window (modal): opened for a script row or for the list alone.
class MessageWindow {
 public:
  void OpenForRow(int row);
  void OpenEditor();
  void Click(int position);
  // "Add Message" / "Change Message" with the edit's text; false (with a box)
  // when the text or the list would not fit the reader.
  bool AddMessage(const std::string& text);
  bool ChangeMessage(const std::string& text);
  // "OK": false (window stays open) without a selection; stores into the row.
  bool Ok();

  int row = -1;
  int selected = -1;
  int sendTime = 0, sendTo = 0;
  std::string edit, idLabel;
};

}  // namespace scn
