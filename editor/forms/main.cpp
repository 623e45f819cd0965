// The editor's program: the editor directory is the working directory, every
// window is built before any shows, and the tracer ends after the last one.
#include <QApplication>
#include <QDir>
#include <clocale>
#include <cstdio>
#include <exception>

#include "EditorForms.h"
#include "HauptFormular.h"
#include "editor/document/CommandTable.h"
#include "ProjectForms.h"
#include "platform/Platform.h"
#include "ai/SarvathAI.h"
#include "editor/landscape/LoadLandscape.h"

int main(int argc, char** argv) {
  std::string editorDir = QDir::currentPath().toStdString();
  InitAllocTracer(editorDir.c_str());
  int result = 0;
  {
    QApplication app(argc, argv);
    // Qt takes the user's locale; numbers stay in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    // The strike and behaviour-set windows' lists; a missing file ends the
    // program here, its box shown by the platform layer (no window exists yet).
    LoadStartUpData(editorDir);
    InstallQtMessageBoxes();
    CreateEditorForms();
    // The picker's vocabulary; without it the editor cannot edit scripts and ends.
    scn::ReadCombatScriptFileOrExit(editorDir);
    Forms().HauptFormular->show();
    try {
      result = app.exec();
    } catch (const std::exception& error) {
      plat::messageBox(error.what(), "Missionsmith");
    }
    DestroyEditorForms();
  }
  land::FreeLandscape();
  ShutDownAllocTracer();
  return result;
}
