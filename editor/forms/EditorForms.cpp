// The set of editor windows and the Qt side of the platform's boxes.
#include "EditorForms.h"

#include <QApplication>
#include <QMessageBox>

#include "HauptFormular.h"
#include "MapForm.h"
#include "PathAreaForms.h"
#include "GroupSettingsForms.h"
#include "PickerForm.h"
#include "ScriptForms.h"
#include "ComGroForm.h"
#include "BSListForms.h"
#include "GlobalSetForm.h"
#include "SelUnitForm.h"
#include "SettingsForms.h"
#include "ToolForm.h"
#include "platform/Platform.h"
#include "editor/document/ScenarioDocument.h"

// Holds the editor's windows as one static set, reached through Forms(), and creates and destroys
// them in a fixed order. The set is built on first use with null pointers, so code that may run
// before creation or after destruction has to test a pointer first. The rest gives the platform
// and document layers their message boxes in Qt and converts texts between Windows-1252 and Qt
// strings.
EditorForms& Forms() {
  static EditorForms forms;
  return forms;
}

QString FromCp1252(const std::string& text) { return QString::fromStdString(plat::cp1252ToUtf8(text)); }

std::string ToCp1252(const QString& text) { return text.toLatin1().toStdString(); }

void InstallQtMessageBoxes() {
  plat::setMessageBoxHandler([](const char* text, const char* caption, plat::BoxButtons buttons) {
    // With no active window this is null and the box opens without a parent.
    QWidget* parent = QApplication::activeWindow();
    if (buttons == plat::BoxButtons::YesNo)
      return QMessageBox::question(parent, FromCp1252(caption), FromCp1252(text), QMessageBox::Yes | QMessageBox::No) ==
                     QMessageBox::Yes
                 ? plat::kIdYes
                 : plat::kIdNo;
    QMessageBox::warning(parent, FromCp1252(caption), FromCp1252(text));
    return plat::kIdOk;
  });
  auto& services = scn::ScenarioDocument.Services;
  // Answers 1 for Save, 2 for Save As, 3 for Cancel and 4 for Don't Save. Closing the box also
  // ends as 3, since none of the other buttons was clicked. Save As stays available when
  // saveEnabled is false.
  services.ShowSaveQueryDialog = [](const std::string& label, bool saveEnabled) {
    QMessageBox box(QMessageBox::Question, "Missionsmith", FromCp1252(label));
    QPushButton* save = box.addButton("Save", QMessageBox::AcceptRole);
    QPushButton* saveAs = box.addButton("Save As", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    QPushButton* dontSave = box.addButton("Don't Save", QMessageBox::DestructiveRole);
    save->setEnabled(saveEnabled);
    box.exec();
    QAbstractButton* chosen = box.clickedButton();
    if (chosen == save) return 1;
    if (chosen == saveAs) return 2;
    if (chosen == dontSave) return 4;
    (void)cancel;
    return 3;
  };
}

// The cursors and pictures linked into this library.
static void InitFormResources() { Q_INIT_RESOURCE(forms); }

// A pointer is set only once its constructor has returned, so a window being built still finds its
// own entry and the later ones null.
void CreateEditorForms() {
  InitFormResources();
  EditorForms& f = Forms();
  // In the program's order; a later window's creation may use the earlier ones.
  f.HauptFormular = new THauptFormular;
  f.WeatherForm = new TWeatherForm;
  f.SelUnitForm = new TSelUnitForm;
  f.ToolForm = new TToolForm;
  f.BorderForm = new TBorderForm;
  f.MapForm = new TMapForm;
  f.PathForm = new TPathForm;
  f.AreaForm = new TAreaForm;
  f.ComSetForm = new TComSetForm;
  f.SPointSetForm = new TSPointSetForm;
  f.PickerForm = new TForm1;
  f.ScriptForm = new TCGScriptForm;
  f.ScriptList = new TCGScriptList;
  f.ComGroForm = new TComGroForm;
  f.BSListForm = new TBSListForm;
  f.BehSetForm = new TBehSetForm;
  f.GlobalSetForm = new TGlobalSetForm;
}

// Runs in the reverse of the creation order, so a destructor can still reach the windows made
// before its own.
void DestroyEditorForms() {
  EditorForms& f = Forms();
  delete f.GlobalSetForm;
  delete f.BehSetForm;
  delete f.BSListForm;
  delete f.ComGroForm;
  delete f.ScriptList;
  delete f.ScriptForm;
  delete f.PickerForm;
  delete f.SPointSetForm;
  delete f.ComSetForm;
  delete f.AreaForm;
  delete f.PathForm;
  delete f.MapForm;
  delete f.BorderForm;
  delete f.ToolForm;
  delete f.SelUnitForm;
  delete f.WeatherForm;
  delete f.HauptFormular;
  // Turns the deleted pointers back to null, which keeps later null tests on Forms() valid.
  f = EditorForms{};
}
