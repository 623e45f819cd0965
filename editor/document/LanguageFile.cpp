// The language text file of a scenario: its display name and the six mission
// texts in a German and an Allied version, in the chunk syntax.
#include <fstream>

#include "platform/Platform.h"
#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {

// Reads and writes the language text file and takes edited mission texts into the document.
// Loading reads the scenario's name from the first chunk, then searches the file from its start
// for each text; saving checks all the texts, builds the file in memory and writes it in one go.
// Lines that the reader would take for a section mark are refused both when a text is entered and
// before a save. The message list is left to service hooks, which run after the texts are done.
constexpr const char* kLoadTextCaption = "TGlobalSetForm.LoadText";

// Lines of a text file with the end test of the text loader: at the end when
// nothing more can be read.
class LineStream {
 public:
  explicit LineStream(std::istream& in) : in_(in) {}
  // peek sees the end as soon as the last line has been taken, so the final line break yields no
  // extra empty line. It also means that AtEnd can be true while the last line still waits to be
  // examined.
  bool AtEnd() { return in_.peek() == std::char_traits<char>::eof(); }
  std::string Next() {
    std::string line;
    if (!std::getline(in_, line)) return {};
    // LoadLanguage opens the file in binary, so a "\r" before the line break arrives here; left in
    // place, it would make every header comparison fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

 private:
  std::istream& in_;
};

bool IsEndMark(const std::string& line) {
  std::string lower = line;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return lower == "[chunkend]";
}

// Finds the header from the current line on and reads the text up to its end
// mark; false (with the loader's message) when either is missing.
bool ReadTextSection(LineStream& lines, std::string& current, const std::string& header,
                     std::vector<std::string>& text) {
  const std::string& file = ScenarioDocument.Language.LanguageFileName;
  while (current != header && !lines.AtEnd()) current = lines.Next();
  // The line decides, not the end of the stream: a header on the very last line has been found
  // although AtEnd is already true.
  if (current != header) {
    plat::messageBox((header + " not found in File: " + file).c_str(), kLoadTextCaption);
    return false;
  }
  current = lines.Next();
  while (!lines.AtEnd()) {
    if (IsEndMark(current)) break;
    text.push_back(current);
    current = lines.Next();
  }
  // An end mark on the file's last line leaves the loop through AtEnd before the loop can test it,
  // so it is tested again here. When it is missing, the lines gathered so far stay in the text.
  if (!IsEndMark(current)) {
    plat::messageBox(("Unexpected end of File: " + file).c_str(), kLoadTextCaption);
    return false;
  }
  return true;
}

void ClearModifiedMarks() {
  auto& language = ScenarioDocument.Language;
  language.MemoModified.fill(false);
  language.TextsModified = false;
}

void ShowCurrentLanguage() {
  auto& language = ScenarioDocument.Language;
  int index = language.CurrentLanguage;
  language.LanguageField =
      index >= 0 && index < static_cast<int>(LanguageNames.size()) ? LanguageNames[index] : "";
}

// "BriefingText German" for the messages.
std::string TextName(int textIndex, bool allied) {
  // Skips the first seven characters of the section header to leave the bare text name, so each
  // entry of TextSections must be at least that long.
  return std::string(TextSections[static_cast<size_t>(textIndex)] + 7) + (allied ? " Allied" : " German");
}

std::string CannotHoldMessage(int textIndex, bool allied, const std::string& line) {
  return "The line \"" + line + "\" of the text " + TextName(textIndex, allied) +
         " would read as a section of the language file. Change the line.";
}

// The result points into the given vector and holds only as long as that is unchanged; null when
// no line breaks the file.
const std::string* FirstBreakingLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (BreaksLanguageFile(line)) return &line;
  return nullptr;
}

void WriteTextLines(ChunkWriter& w, const std::vector<std::string>& lines) {
  // Works on a copy of each line, so the document keeps its text. A line break inside a line would
  // come back as two lines, so each such character is written as a space.
  for (std::string line : lines) {
    for (char& c : line)
      if (c == '\r' || c == '\n') c = ' ';
    w.RawLine(line);
  }
}

}  // namespace

void LoadText(std::istream& file, int textIndex, const std::string& section) {
  TTextPair& text = ScenarioDocument.Language.Texts[static_cast<size_t>(textIndex)];
  // Both versions are emptied first, so a section that is not found leaves an empty text and not
  // the one of the file before.
  text.German.clear();
  text.Allied.clear();
  LineStream lines(file);
  std::string current;
  if (!ReadTextSection(lines, current, section + "German]", text.German)) return;
  // Goes on from the German end mark, so the Allied section must stand behind the German one. When
  // the German section fails, this one is not looked for.
  ReadTextSection(lines, current, section + "US]", text.Allied);
}

bool BreaksLanguageFile(const std::string& line) {
  std::string lower = line;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // "[chunk" counts only at the start of a line, "[messages]" anywhere in it: "see [Messages]" is
  // refused, "see [Chunk" is not.
  return lower.starts_with("[chunk") || lower.find("[messages]") != std::string::npos;
}

bool EnterMissionText(int textIndex, bool allied, const std::vector<std::string>& lines) {
  if (textIndex < 0 || textIndex >= TextCount) return false;
  if (const std::string* line = FirstBreakingLine(lines)) {
    plat::messageBox(CannotHoldMessage(textIndex, allied, *line).c_str(), "TEditTextForm");
    return false;
  }
  // The language texts are not among ScenarioParts, so this edit takes no undo snapshot; ApplyEdit
  // sets TextsModified if the new lines differ from the old ones.
  ApplyEdit("Edit text", [&](TScenarioDocument& doc) {
    TTextPair& text = doc.Language.Texts[static_cast<size_t>(textIndex)];
    (allied ? text.Allied : text.German) = lines;
    doc.Language.MemoModified[static_cast<size_t>(textIndex)] = true;
  });
  return true;
}

bool SaveLanguage(const std::string& fileName) {
  auto& doc = ScenarioDocument;
  // A text that still holds such a line (read from an older file) would come
  // back cut or in the wrong place: nothing is written until it is changed.
  for (int t : LanguageFileOrder) {
    const TTextPair& text = doc.Language.Texts[static_cast<size_t>(t)];
    for (bool allied : {false, true}) {
      if (const std::string* line = FirstBreakingLine(allied ? text.Allied : text.German)) {
        std::string message = CannotHoldMessage(t, allied, *line) + " " + fileName + " was not saved.";
        plat::messageBox(message.c_str(), "TFileIO.SaveLanguage");
        return false;
      }
    }
  }
  ChunkWriter w;
  w.Header("ScenarioName");
  w.Key("Name", doc.Settings.ScenarioName);
  w.End();
  for (int t : LanguageFileOrder) {
    const TTextPair& text = doc.Language.Texts[static_cast<size_t>(t)];
    w.RawLine(std::string(TextSections[t]) + "German]");
    WriteTextLines(w, text.German);
    w.End();
    w.RawLine(std::string(TextSections[t]) + "US]");
    WriteTextLines(w, text.Allied);
    w.End();
  }
  std::string error;
  // A failed write returns before the modified marks are cleared, so the texts still count as
  // unsaved.
  if (!WriteFileAtomically(plat::resolvePath(fileName), w.Text(), error)) {
    std::string message = "Can\xB4t open " + fileName + " for writing";
    plat::messageBox(message.c_str(), "TFileIO.SaveLanguage");
    return false;
  }
  if (!w.Changes().empty()) {
    std::string message = "Some values did not fit the language file and were written changed:";
    for (const std::string& change : w.Changes()) message += "\n" + change;
    plat::messageBox(message.c_str(), "TFileIO.SaveLanguage");
  }
  // Runs after the write, which puts a whole new file under this name.
  if (doc.Services.SaveMessageList) doc.Services.SaveMessageList(fileName);
  ClearModifiedMarks();
  ShowCurrentLanguage();
  return true;
}

bool LoadLanguage(const std::string& fileName) {
  // "-" is the name ChooseLanguageFile stores when no language is on offer. There is nothing to
  // read, the texts stay as they are, and this counts as success.
  if (fileName == "-") return true;
  auto& doc = ScenarioDocument;
  std::ifstream in(plat::resolvePath(fileName), std::ios::binary);
  if (!in) {
    std::string message = "Can\xB4t open " + fileName + " for reading";
    plat::messageBox(message.c_str(), "TFileIO.LoadLanguage");
    return false;
  }
  // Holds the two events below until the function returns. They are raised before anything is
  // replaced, but the observers then see the finished texts.
  DocumentEventBatch batch;
  // The texts and the scenario's name are replaced.
  NotifyDocument(DocumentEvent::TextsChanged);
  NotifyDocument(DocumentEvent::SettingsChanged);
  ShowCurrentLanguage();
  // A faulty first chunk costs only the scenario's name: the message is shown and the texts are
  // still read.
  try {
    ChunkReader reader(in);
    reader.ReadChunk();
    doc.Settings.ScenarioName = GetChunkString("Name:");
  } catch (const ChunkError& error) {
    plat::messageBox(error.what(), "TFileIO.LoadLanguage");
  }
  for (int t : LanguageFileOrder) {
    // The search before may have run into the end of the file, and seekg does nothing while the
    // stream is in a failed state. Starting over for each text makes the order of the texts in the
    // file irrelevant.
    in.clear();
    in.seekg(0);
    LoadText(in, t, TextSections[t]);
  }
  in.close();
  if (doc.Services.LoadMessageList) doc.Services.LoadMessageList(fileName);
  ClearModifiedMarks();
  return true;
}

}  // namespace scn
