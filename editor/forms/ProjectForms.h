// The theatre choice at start-up, the engine's start for the object preview,
// the start-up data of the strike, behaviour-set and message windows, and
// the main window's project, test-run and final-data commands.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "editor/document/ArtAirStrikes.h"
#include "editor/document/BehaviourSetEditor.h"

class QPushButton;

// The modal theatre choice: each button ends it with its number (18-24).
class TCampaignSelect : public QDialog {
 public:
  explicit TCampaignSelect(QWidget* parent = nullptr);
  QPushButton* Button(int result) const;
};

// Shows the choice (or asks the replacement in tests), sets the theatre and
// starts the engine with its texture libraries. False when the window was
// closed without a choice.
bool SelectCampaign(QWidget* parent);
// Replacements for the window tests: the theatre chosen, and the engine's
// start (unset: InitRender).
extern std::function<int()> g_campaignChoice;
extern std::function<void(const std::string& textureBase)> g_renderStart;

// The engine's start: the render core and the theatre's texture libraries;
// then the object-block preview draws through the engine.
void InitRender(const std::string& textureBase);
void BindPreviewEngine();

// Reads ArtAir.txt (missing: exit 0) and BehaviourSet.txt (missing: exit 1)
// below the editor folder and hooks the message list into the language file.
void LoadStartUpData(const std::string& editorDir);
scn::ArtAirForm& StrikeForm();
scn::BehSetEditor& BehaviourSetForm();

// Wires the project and test-run hooks to the main window.
void InstallProjectHooks();
// The install's data folders as the editor sees them.
std::string EditorDataPath(int folder);
