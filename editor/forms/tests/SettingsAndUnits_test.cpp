/*
 * Checks that the weather, border and unit selection windows agree with the scenario document in
 * both directions. Input made in the weather and border windows goes straight into the settings
 * and from there into the saved text, while a change made directly in the document needs a
 * notification or a refill call before a window shows it. The unit tests fill the selection form
 * from the type catalogue first and then look at its labels, its colours and the effect of its
 * buttons.
 */
#include <QTest>

#include "editor/document/DocumentEdit.h"
#include "editor/document/UnitTypes.h"
#include "editor/forms/SelUnitForm.h"
#include "editor/forms/SettingsForms.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

class SettingsWindowsTest : public FormsTest {};

TEST_F(SettingsWindowsTest, ANewWeatherWindowShowsNothingAndBlueSky) {
  TWeatherForm& weather = *Forms().WeatherForm;
  for (QComboBox* row : weather.EventBoxes) EXPECT_EQ(row->currentText(), "nothing");
  EXPECT_EQ(weather.cbClouds->currentText(), "none - blue Sky");
  EXPECT_EQ(weather.EventEdits[0][0]->maxLength(), 6);
  // What the designer types is what the file gets.
  weather.EventBoxes[2]->setCurrentIndex(3);
  // Real key events are used so that the edit signals fire as they do for a user; these carry the
  // text into the settings.
  QTest::keyClicks(weather.EventEdits[2][0], "00:10");
  QTest::keyClicks(weather.edDefWindForce, "5");
  const auto& s = scn::ScenarioDocument.Settings;
  EXPECT_EQ(s.Weather[2].EventIndex, 3);
  EXPECT_EQ(s.Weather[2].Start, "00:10");
  EXPECT_EQ(s.DefWindForce, "5");
  // An event is written as its name, then a semicolon and its start time. Index 3 is the snow
  // entry.
  std::string text = scn::ScenarioText();
  EXPECT_NE(text.find("Snow (Intensity / Thickness);00:10"), std::string::npos);
}

TEST_F(SettingsWindowsTest, BorderBoxesSaveTheirMiddles) {
  TBorderForm& border = *Forms().BorderForm;
  EXPECT_EQ(border.size(), QSize(127, 178));
  // This box is a fixed tick: it is checked and cannot be changed.
  EXPECT_FALSE(border.CheckBox17->isEnabled());
  EXPECT_TRUE(border.CheckBox17->isChecked());
  for (int i : {0, 1, 2}) border.Boxes[i]->setChecked(true);  // N, NE, E
  std::string file = scratch.file("border.scn");
  ASSERT_TRUE(scn::SaveScenario(file));
  std::string text = testsupport::readFile(file);
  EXPECT_NE(text.find("BorderMid0:1"), std::string::npos);
  EXPECT_NE(text.find("BorderMid1:5"), std::string::npos);
  EXPECT_NE(text.find("Border2:1"), std::string::npos);
  // A loaded file shows in the boxes.
  scn::ScenarioDocument.Settings.Border = {};
  // Assigning the settings does not reach the window by itself; this event makes it read them
  // again.
  scn::NotifyDocument(scn::DocumentEvent::SettingsChanged);
  EXPECT_FALSE(border.Boxes[0]->isChecked());
}

class UnitSelectionTest : public FormsTest {
 protected:
  TSelUnitForm& Form() { return *Forms().SelUnitForm; }
};

TEST_F(UnitSelectionTest, CatalogueOfTheDemoTables) {
  const auto& list = scn::ScenarioDocument.UnitTypeList;
  ASSERT_GT(list.GermanCount, 0);
  ASSERT_GT(list.AmericanCount, 0);
  EXPECT_EQ(Form().ComboBox1->count(), list.GermanCount);
  EXPECT_EQ(Form().ComboBox1->itemText(0), "PzIVH  (Panzer IV Ausf. H)");
  // The first argument is the nation: 0 German, 1 American, 2 British. Each call refills the box,
  // and an empty list also disables OK.
  Form().CreateComboBoxList(1, 0);
  EXPECT_EQ(Form().ComboBox1->count(), list.AmericanCount);
  EXPECT_TRUE(Form().ComboBox1->itemText(0).contains("  ("));
  EXPECT_TRUE(Form().ButtonOK->isEnabled());
  Form().CreateComboBoxList(2, 0);  // no british types
  EXPECT_EQ(Form().ComboBox1->count(), 0);
  EXPECT_FALSE(Form().ButtonOK->isEnabled());
  // The main gun of the first German type.
  Form().CreateComboBoxList(0, 0);
  EXPECT_TRUE(Form().GunLabels[0]->text().startsWith("1x KwK40L48, ")) << Form().GunLabels[0]->text().toStdString();
  // Gun places without a weapon show dashes.
  EXPECT_EQ(Form().GunLabels[4]->text(), "---");
}

TEST_F(UnitSelectionTest, TemplateDatesAndFreeOptions) {
  auto& type = scn::ScenarioDocument.UnitTypeList.Types[0];
  // Dates are two-digit year * 100 + month, so 4406 is June 1944 and 4505 is May 1945. July 1942
  // gives 4207, which lies before the range and turns the label red; January 1945 gives 4501,
  // which lies inside it.
  type.AvailableFrom = 4406;
  type.AvailableTo = 4505;
  // 255 marks an option slot as unused. It is shown as free with its number counted from 1,
  // disabled and unticked.
  for (auto& m : type.Modification) m = 255;
  scn::ScenarioDocument.Settings.Date = "28.07.1942";
  Form().CreateComboBoxList(0, 0);
  EXPECT_EQ(Form().AvailDate->text(), "Available: 6.44 .. 5.45");
  EXPECT_EQ(Form().AvailDate->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(Form().ScenDate->text(), "ScenDate: 7.42");
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Form().Options[i]->text(), QString("free %1").arg(i + 1));
    EXPECT_FALSE(Form().Options[i]->isEnabled());
    EXPECT_FALSE(Form().Options[i]->isChecked());
  }
  scn::ScenarioDocument.Settings.Date = "01.01.1945";
  // The labels are worked out when a unit is shown, so the new date needs this call.
  Form().ShowUnitData(0);
  EXPECT_NE(Form().AvailDate->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(UnitSelectionTest, CancelOnAModifiedUnitChangesNothingAndABadScoreKeepsTheDialogOpen) {
  auto& doc = scn::ScenarioDocument;
  // Group, tree entry and unit have to agree: group 0 has one unit, the tree lists unit 0 under
  // slot 0, and the unit names group 0 in turn.
  scn::SetText(doc.CombatGroups[0].Name, "Alpha");
  doc.CombatGroups[0].NrUnits = 1;
  scn::TreeGroupNode group;
  group.Slot = 0;
  group.Units = {{0, "PzIVH (Panzer IV Ausf. H)", 9, 9}};
  doc.Tree.GetNationalityNode(0).Groups.push_back(group);
  doc.Units[0] = doc.UnitTypeList.Types[0];
  doc.Units[0].Experience = 1;
  doc.Units[0].ID = 0x8123;
  doc.Units[0].LookAtNode = -1;
  doc.Units[0].CombatGroup = 0;
  scn::CurrentUnitEdit() = {0, 0, 0, 0, false};
  Form().CreateComboBoxList(0, 1);
  // A copy by value, taken after the form is filled, so it keeps the old state whatever the dialog
  // writes.
  const scn::TUnits before = doc.Units[0];

  WhenModalShows([this](QWidget*) { Form().ButtonCancel->click(); });
  // Cancel ends this dialog with 2, not with Qt's usual 0 for a rejected one.
  EXPECT_EQ(Form().exec(), 2);
  EXPECT_STREQ(doc.Units[0].Name, before.Name);
  EXPECT_EQ(doc.Units[0].Experience, 1);
  EXPECT_EQ(doc.Units[0].ID, 0x8123);
  EXPECT_EQ(doc.Units[0].FuelLevel, before.FuelLevel);

  // A score that is no number: OK keeps the dialog open and stores nothing.
  bool stillOpen = false;
  WhenModalShows([&](QWidget*) {
    Form().Score->setText("12x");
    Form().ButtonOK->click();
    stillOpen = Form().isVisible();
    // The refused OK leaves the dialog open, so exec would not return without this click.
    Form().ButtonCancel->click();
  });
  Form().exec();
  EXPECT_TRUE(stillOpen);
  EXPECT_STREQ(doc.Units[0].Name, before.Name);
  // The single message comes from the bad score; the plain cancel before it raised none.
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
}  // namespace formstest
