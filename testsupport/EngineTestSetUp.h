// Shared set-up of the engine's tests: the render core's tables, made once
// per test program, and a record of the engine's log lines. Header only: the
// test programs that include it link the engine layers they test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/render/vxrender.h"

namespace testsupport {

// Colour format, surface mode and trigonometry tables. False when the
// tables could not be made.
inline bool renderCoreReady() {
  static const bool ready = [] {
    vxResetColourFormat();
    vxInitSurfaceMode();
    return vxInitTrigTables() == 0;
  }();
  return ready;
}

// Every line the engine logs while the record lives, as (tag, text).
struct EngineLogRecord {
  std::vector<std::pair<std::string, std::string>> lines;
  EngineLogRecord() {
    vxSetLogObserver([this](const char* tag, const char* text) { lines.emplace_back(tag, text); });
  }
  ~EngineLogRecord() { vxSetLogObserver(nullptr); }
  EngineLogRecord(const EngineLogRecord&) = delete;
  EngineLogRecord& operator=(const EngineLogRecord&) = delete;

  // Lines with this tag, and with this text too when one is given.
  int count(const std::string& tag, const std::string& text = "") const {
    int n = 0;
    for (const auto& [t, x] : lines) n += t == tag && (text.empty() || x == text);
    return n;
  }
  int countText(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines) n += line.second == text;
    return n;
  }
};

}  // namespace testsupport
