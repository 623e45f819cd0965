// The theatre the designer chooses at start-up: it fixes the object folder,
// the texture set, the engine's texture libraries, the option test runs pass
// and the project folder until the editor ends.
#pragma once

#include <functional>
#include <string>

namespace land {

struct TheatreRow {
  int result;               // the choice window's modal result
  int objectFolder;         // data folder of the models; -1: "<root><name>\"
  const char* textureSet;   // texture-set name
  const char* textureName;  // texture base below the texture folder
  const char* option;       // the test runner's theatre option
  const char* projectFolder;
  const char* projectKey;   // how a project path inside the folder reads
};

inline constexpr TheatreRow kTheatres[] = {
    {18, 3, "NormandyS", "Normandy", " -Normandy", "Normandy", "\\normandy\\"},
    {19, 2, "ItalyS", "Italy", " -Italy", "Italy", "\\italy\\"},
    {20, 1, "Default", "Sarvath", " -Sarvath", "Sarvath", "\\sarvath\\"},
    {22, -1, "CustomA", "CustomA", " -CustomA", "CustomA", "\\CustomA\\"},
    {23, -1, "CustomB", "CustomB", " -CustomB", "CustomB", "\\CustomB\\"},
    {24, -1, "CustomC", "CustomC", " -CustomC", "CustomC", "\\CustomC\\"},
};
constexpr int kTextureFolder = 5;
constexpr int kInstallRoot = 35;

// The values of the chosen theatre; all empty before (or without) a choice.
struct TheatreState {
  int result = 0;
  std::string objectDir, textureSetName, textureBase, option, projectFolder, projectKey;
};
extern TheatreState g_theatre;

// The row of a modal result; null for any other value (the window closed).
const TheatreRow* FindTheatre(int result);
// Sets the theatre's values (and the landscape's object folder and texture
// set) from the install's data folders; false, nothing changed, for a result
// that names no theatre.
bool ChooseTheatre(int result, const std::function<std::string(int folder)>& dataPath);

}  // namespace land
