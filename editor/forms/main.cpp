// The editor's program: the editor directory is the working directory, every
// window is built before any shows, and the tracer ends after the last one.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>

#include "EditorForms.h"
#include "HauptFormular.h"
#include "platform/Platform.h"
#include "ai/SarvathAI.h"

int main(int argc, char** argv) {
  std::string editorDir = QDir::currentPath().toStdString();
  InitAllocTracer(editorDir.c_str());
  int result = 0;
  {
    QApplication app(argc, argv);
    InstallQtMessageBoxes();
    CreateEditorForms();
    Forms().HauptFormular->show();
    try {
      result = app.exec();
    } catch (const std::exception& error) {
      plat::messageBox(error.what(), "Missionsmith");
    }
    DestroyEditorForms();
  }
  // The landscape is freed here (FreeLandscape).
  ShutDownAllocTracer();
  return result;
}
