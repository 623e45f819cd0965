// The global-settings window, its six mission-text windows and the language
// chooser.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <vector>

#include "editor/document/LanguageChoice.h"

class TEditTextForm : public QWidget {
 public:
  TEditTextForm(int textIndex, const char* caption);
  // Shows the document's text pair.
  void ShowText();
  // Pastes the insert-object picker's answer into the active memo.
  void Object1Click();

  QPlainTextEdit *Memo1, *Memo2;
  QLabel *Label1, *Label2;

 private:
  void Store(bool allied);
  int index_;
  bool filling_ = false;
};

class TChooseLanguageForm : public QDialog {
 public:
  TChooseLanguageForm();
  // The chosen entry of the offer, or -1 when closed other than by OK.
  int Choose(const scn::LanguageOffer& offer);

  std::vector<QRadioButton*> Entries;
  QPushButton* Button1;
};

class TGlobalSetForm : public QWidget {
 public:
  TGlobalSetForm();
  ~TGlobalSetForm() override;
  void ShowSettings();
  void btLoadLanguageClick();
  void btSaveLanguageClick();

  QLineEdit *edScenarioName, *edVarA, *edVarB, *edVarC, *edDate, *edTime, *edDuration, *edFilenameBriefingMap,
      *edLanguage;
  QPushButton *Button1, *btGoalsTxt, *btBriefTxt, *btAidTxt, *btSuccessTxt, *btFailTxt, *btLoadLanguage,
      *btSaveLanguage, *btEditMessages;
  std::array<TEditTextForm*, 6> TextForms{};
  TChooseLanguageForm* ChooseLanguageForm;

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void Store();
  bool filling_ = false;
  int observer_ = 0;
};
