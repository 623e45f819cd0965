// The editor's windows as one set: created together in the program's order
// before any is shown, and reachable from each other by name.
#pragma once

#include <QString>
#include <string>

class THauptFormular;
class TMapForm;
class TToolForm;
class TWeatherForm;
class TBorderForm;
class TSelUnitForm;
class TPathForm;
class TAreaForm;
class TComSetForm;
class TSPointSetForm;
class TForm1;
class TCGScriptForm;
class TCGScriptList;
class TComGroForm;
class TBSListForm;
class TBehSetForm;
class TGlobalSetForm;

struct EditorForms {
  THauptFormular* HauptFormular = nullptr;
  TWeatherForm* WeatherForm = nullptr;
  TSelUnitForm* SelUnitForm = nullptr;
  TToolForm* ToolForm = nullptr;
  TBorderForm* BorderForm = nullptr;
  TMapForm* MapForm = nullptr;
  TPathForm* PathForm = nullptr;
  TAreaForm* AreaForm = nullptr;
  TComSetForm* ComSetForm = nullptr;
  TSPointSetForm* SPointSetForm = nullptr;
  TForm1* PickerForm = nullptr;
  TCGScriptForm* ScriptForm = nullptr;
  TCGScriptList* ScriptList = nullptr;
  TComGroForm* ComGroForm = nullptr;
  TBSListForm* BSListForm = nullptr;
  TBehSetForm* BehSetForm = nullptr;
  TGlobalSetForm* GlobalSetForm = nullptr;
};
EditorForms& Forms();

// Creates the windows in the program's order; none is shown.
void CreateEditorForms();
void DestroyEditorForms();

// Boxes of the platform layer shown as Qt message boxes.
void InstallQtMessageBoxes();

// The system's texts are Windows-1252.
QString FromCp1252(const std::string& text);
std::string ToCp1252(const QString& text);
