// The Qt application and a private install with the demo data for the window
// tests; every test gets a fresh set of windows over a fresh document.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/forms/EditorForms.h"
#include "editor/forms/ProjectForms.h"
#include "editor/document/ScenarioDocument.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace formstest {

// Answers the next modal dialog or box once it shows.
template <class F>
void WhenModalShows(F answer) {
  QTimer::singleShot(0, [answer] {
    for (int i = 0; i < 100; ++i) {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        answer(modal);
        return;
      }
      QApplication::processEvents();
    }
  });
}

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scn::ResetDocument();
    scn::ClearScenario();
    boxes.clear();
    plat::setMessageBoxHandler([this](const char* text, const char* caption) {
      boxes.push_back(std::string(caption) + ": " + text);
      return plat::kIdOk;
    });
    // Normandy, without starting the engine: the render start is recorded.
    g_campaignChoice = [] { return 18; };
    g_renderStart = [this](const std::string& base) { renderStarts.push_back(base); };
    CreateEditorForms();
  }
  void TearDown() override {
    DestroyEditorForms();
    g_campaignChoice = nullptr;
    g_renderStart = nullptr;
    plat::setMessageBoxHandler(nullptr);
  }
  std::vector<std::string> boxes;
  std::vector<std::string> renderStarts;
  testsupport::ScratchDir scratch{"forms-"};
};

}  // namespace formstest
