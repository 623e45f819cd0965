// The number tables of HitTable.CSV and AmmoInit.CSV.
#pragma once

#include "ai/SarvathAI.h"

extern CSVTABLE HitTab, SpotTab, SpotModifierTab, HitModifierTab, HitModifierAmmoTab,
    InfantryFireTab, ShotDelayModifierTab, TargetValueTab, DamageTimeTab;
extern CSVTABLE AmmoInitTab[3];  // row = experience level, columns 1..6 = ammunition kinds 0..5

// Reads one section of a UnitData file; rows are placed by their label in
// indexSection of StrToInd.CSV, or in file order when it is null.
void LoadTable16x16CSV(const char* fileName, CSVTABLE* table, const char* section,
                       const char* indexSection);
// A value by row and column key: interpolated, or the column at or above the
// key (roundUp), or the column at or below it.
double LookupCSVTableValue(const CSVTABLE* table, int row, int key, int interpolate, int roundUp);
void LoadDamageTimeTab();
void LoadHitTableCSV();  // the nine HitTable.CSV sections and the damage times
void LoadAmmoInitCSV();
