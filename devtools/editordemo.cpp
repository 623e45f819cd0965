// Drives the editor without a screen the way a designer starts a test run:
// the editor starts in its folder (theatre Normandy), opens a project, and the
// "US" (or "German") button saves the temporary scenario, builds its final
// data and starts the test runner, which plays it to the end.
//   editordemo <editor folder> <project, relative to the editor folder> [US|German]
// Exit code 0 when the run went through; 1 with the boxes shown on stderr.
#include <QApplication>
#include <QPushButton>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/SarvathAI.h"
#include "editor/document/CommandTable.h"
#include "editor/forms/EditorForms.h"
#include "editor/forms/HauptFormular.h"
#include "editor/forms/ProjectForms.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ProjectFiles.h"
#include "platform/Platform.h"

namespace {

constexpr int kNormandy = 18;

int Usage() {
  std::fprintf(stderr, "usage: editordemo <editor folder> <project file> [US|German]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string side = argc > 3 ? argv[3] : "US";
  if (side != "US" && side != "German") return Usage();
  std::error_code ec;
  std::filesystem::current_path(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "editordemo: cannot enter %s: %s\n", argv[1], ec.message().c_str());
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string editorDir = std::filesystem::current_path().string();
  InitAllocTracer(editorDir.c_str());
  std::vector<std::string> boxes;
  plat::setMessageBoxHandler([&boxes](const char* text, const char* caption) {
    boxes.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
    std::fprintf(stderr, "box: %s\n", boxes.back().c_str());
    return plat::kIdOk;
  });
  int result = 1;
  {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    LoadStartUpData(editorDir);
    CreateEditorForms();
    scn::ReadCombatScriptFileOrExit(editorDir);
    g_campaignChoice = [] { return kNormandy; };
    Forms().HauptFormular->show();
    QApplication::processEvents();
    const std::string project = editorDir + "\\" + argv[2];
    std::printf("editordemo: opening %s\n", project.c_str());
    const size_t boxesBefore = boxes.size();
    if (!land::OpenByExtension(project)) {
      std::fprintf(stderr, "editordemo: the project did not open\n");
    } else {
      QPushButton* button = side == "US" ? Forms().HauptFormular->Button1 : Forms().HauptFormular->btGameTemp;
      std::printf("editordemo: pressing \"%s\"\n", button->text().toStdString().c_str());
      std::fflush(stdout);
      button->click();
      QApplication::processEvents();
      result = boxes.size() == boxesBefore ? 0 : 1;
    }
    DestroyEditorForms();
    g_campaignChoice = nullptr;
  }
  land::FreeLandscape();
  ShutDownAllocTracer();
  plat::setMessageBoxHandler(nullptr);
  std::printf("editordemo: %s\n", result == 0 ? "the test run went through" : "the test run failed");
  return result;
}
