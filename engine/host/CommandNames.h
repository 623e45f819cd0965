// The names of the key layout files: the 206 user commands with their repeat
// flags, the 8 modifiers and the 168 inputs. Generated tables; index = value.
#pragma once

#include <array>
#include <cstdint>

// One row of the three tables below. What the number means differs between them: a repeat flag for
// commands, the modifier number for modifiers and the input code for inputs.
struct NamedValue {
  // Points to a string literal, which lives as long as the program. Compare the text, not the
  // pointer.
  const char* name;
  // For commands this is the repeat flag, 0 or 1, and the command number is the row's index. For
  // inputs it is the code, which differs from the index: VK_A is row 40 with code 65.
  int32_t value;
};

// Also the size of the command table. Too many rows fail to compile, but too few leave trailing
// rows with a null name, so change it together with the rows.
constexpr int kCommandCount = 206;
constexpr int kModifierCount = 8;
// Counts the rows, not the codes: the codes go up to 306 with gaps, so an array indexed by input
// code needs more than 168 entries.
constexpr int kInputNameCount = 168;

// {name, repeat flag}: a repeating command runs every frame its input is held.
constexpr std::array<NamedValue, kCommandCount> kCommandNames = {{
    {"UC_", 0},  // 0
    {"UC_STOP", 0},  // 1
    {"UC_SPEED_1OF10", 0},  // 2
    {"UC_SPEED_2OF10", 0},  // 3
    {"UC_SPEED_3OF10", 0},  // 4
    {"UC_SPEED_4OF10", 0},  // 5
    {"UC_SPEED_5OF10", 0},  // 6
    {"UC_SPEED_6OF10", 0},  // 7
    {"UC_SPEED_7OF10", 0},  // 8
    {"UC_SPEED_8OF10", 0},  // 9
    {"UC_SPEED_9OF10", 0},  // 10
    {"UC_SPEED_10OF10", 0},  // 11
    {"UC_SPEED_UP", 1},  // 12
    {"UC_SPEED_DOWN", 1},  // 13
    {"UC_SPEED_UP_SMALL", 1},  // 14
    {"UC_SPEED_DOWN_SMALL", 1},  // 15
    {"UC_DIR_LEFT", 1},  // 16
    {"UC_DIR_RIGHT", 1},  // 17
    {"UC_DIR_LEFT_SMALL", 1},  // 18
    {"UC_DIR_RIGHT_SMALL", 1},  // 19
    {"UC_SMOKE_LEFT", 1},  // 20
    {"UC_SMOKE_RIGHT", 1},  // 21
    {"UC_SMOKE_HATCH", 0},  // 22
    {"UC_MG1_LEFT", 1},  // 23
    {"UC_MG1_RIGHT", 1},  // 24
    {"UC_MG1_UP", 1},  // 25
    {"UC_MG1_DOWN", 1},  // 26
    {"UC_MG1_SHOOT", 1},  // 27
    {"UC_TURM_LEFT", 1},  // 28
    {"UC_TURM_RIGHT", 1},  // 29
    {"UC_TURM_LEFT_SMALL", 1},  // 30
    {"UC_TURM_RIGHT_SMALL", 1},  // 31
    {"UC_KANNON_UP", 1},  // 32
    {"UC_KANNON_DOWN", 1},  // 33
    {"UC_KANNON_UP_SMALL", 1},  // 34
    {"UC_KANNON_DOWN_SMALL", 1},  // 35
    {"UC_KANNON_SHOOT", 0},  // 36
    {"UC_CAMERA_LEFT", 1},  // 37
    {"UC_CAMERA_RIGHT", 1},  // 38
    {"UC_CAMERA_SIDE", 1},  // 39
    {"UC_SMOKE_POS1", 0},  // 40
    {"UC_SMOKE_POS2", 0},  // 41
    {"UC_SMOKE_POS3", 0},  // 42
    {"UC_SMOKE_POS4", 0},  // 43
    {"UC_SMOKE_POS5", 0},  // 44
    {"UC_SMOKE_POS6", 0},  // 45
    {"UC_HATCH_SWITCH", 0},  // 46
    {"UC_VIEW_MODE1", 0},  // 47
    {"UC_VIEW_MODE2", 0},  // 48
    {"UC_VIEW_MODE3", 0},  // 49
    {"UC_VIEW_MODE4", 0},  // 50
    {"UC_DEBUG_SWITCH", 0},  // 51
    {"UC_COLLISION_SWITCH", 0},  // 52
    {"UC_AI_SWITCH", 0},  // 53
    {"UC_PARTICEL_SWITCH", 0},  // 54
    {"UC_SAVE_SCREEN", 0},  // 55
    {"UC_CVIEW_FRONT", 1},  // 56
    {"UC_CVIEW_BACK", 1},  // 57
    {"UC_CVIEW_LEFT", 1},  // 58
    {"UC_CVIEW_RIGHT", 1},  // 59
    {"UC_CVIEW_UP", 1},  // 60
    {"UC_CVIEW_DOWN", 1},  // 61
    {"UC_CVIEW_TOP", 1},  // 62
    {"UC_CVIEW_BUTTON", 1},  // 63
    {"UC_PVIEW_COMMANDER", 0},  // 64
    {"UC_PVIEW_LOADER", 0},  // 65
    {"UC_PVIEW_GUNNER", 0},  // 66
    {"UC_PVIEW_DRIVER", 0},  // 67
    {"UC_PVIEW_RADIOOP", 0},  // 68
    {"UC_PVIEW_EXTERN", 0},  // 69
    {"UC_VIEW_LEFT", 0},  // 70
    {"UC_VIEW_RIGHT", 0},  // 71
    {"UC_VIEW_FRONT", 0},  // 72
    {"UC_VIEW_BACK", 0},  // 73
    {"UC_VIEW_EXTRNLEFT", 0},  // 74
    {"UC_VIEW_EXTRNRIGHT", 0},  // 75
    {"UC_VIEW_EXTRNFRONT", 0},  // 76
    {"UC_VIEW_EXTRNBACK", 0},  // 77
    {"UC_A_SPEED", 1},  // 78
    {"UC_A_DIR", 1},  // 79
    {"UC_A_TURM", 1},  // 80
    {"UC_A_KANNON", 1},  // 81
    {"UC_A_CAMERA", 1},  // 82
    {"UC_A_CAMERADIST", 1},  // 83
    {"UC_ENGINE_SWITCH", 0},  // 84
    {"UC_GEAR_UP", 0},  // 85
    {"UC_GEAR_DOWN", 0},  // 86
    {"UC_SWITCH_AUTOMATIC", 0},  // 87
    {"UC_KEYMODE_1", 0},  // 88
    {"UC_FORMATION_LINE", 0},  // 89
    {"UC_FORMATION_ECHOLEFT", 0},  // 90
    {"UC_FORMATION_ECHORIGHT", 0},  // 91
    {"UC_FORMATION_COLUMN", 0},  // 92
    {"UC_SELECTWM1", 0},  // 93
    {"UC_SELECTWM2", 0},  // 94
    {"UC_SELECTWM3", 0},  // 95
    {"UC_SELECTWM4", 0},  // 96
    {"UC_SELECTWM5", 0},  // 97
    {"UC_CEASEFIRE", 0},  // 98
    {"UC_FIREATWILL", 0},  // 99
    {"UC_HELPPLAYER", 0},  // 100
    {"UC_DEFENDUNIT", 0},  // 101
    {"UC_DEFENDPLATOON", 0},  // 102
    {"UC_ATTACKUNIT", 0},  // 103
    {"UC_ATTACKPLATOON", 0},  // 104
    {"UC_IGNOREUNIT", 0},  // 105
    {"UC_IGNOREPLATOON", 0},  // 106
    {"UC_STOREWMG1", 0},  // 107
    {"UC_STOREWMG2", 0},  // 108
    {"UC_STOREWMG3", 0},  // 109
    {"UC_SELECTWMG1", 0},  // 110
    {"UC_SELECTWMG2", 0},  // 111
    {"UC_SELECTWMG3", 0},  // 112
    {"UC_SELECTCONVOI", 0},  // 113
    {"UC_MARKTHREAT", 0},  // 114
    {"UC_MARKTARGET", 0},  // 115
    {"UC_NEXTTARGET", 0},  // 116
    {"UC_PREVIOUSTARGET", 0},  // 117
    {"UC_MARKCENTERTARGET", 0},  // 118
    {"UC_GOTOLOCATION", 0},  // 119
    {"UC_WINGMENWAIT", 0},  // 120
    {"UC_WINGMENCONTINUE", 0},  // 121
    {"UC_BINOCULAR", 0},  // 122
    {"UC_SWITCH_MSGWIN", 0},  // 123
    {"UC_SCROLL_UP_MSGWIN", 0},  // 124
    {"UC_SCROLL_DOWN_MSGWIN", 0},  // 125
    {"UC_SIZE_UP_MSGWIN", 0},  // 126
    {"UC_SIZE_DOWN_MSGWIN", 0},  // 127
    {"UC_LOADER_LOADAP", 0},  // 128
    {"UC_LOADER_LOADHE", 0},  // 129
    {"UC_LOADER_LOADAP_SP", 0},  // 130
    {"UC_LOADER_LOADHE_SP", 0},  // 131
    {"UC_LOADER_LOADSMOKE", 0},  // 132
    {"UC_GUNNER_MODE", 0},  // 133
    {"UC_RADIOOP_SHOOT", 1},  // 134
    {"UC_RADIOOP_FIREATWILL", 0},  // 135
    {"UC_LOADER_INFO", 0},  // 136
    {"UC_ZOOM_GUNNER", 0},  // 137
    {"UC_SCOPE_LEFT", 1},  // 138
    {"UC_SCOPE_RIGHT", 1},  // 139
    {"UC_SCOPE_MG", 0},  // 140
    {"UC_MAP", 0},  // 141
    {"UC_LIGHT_X_SMALL", 0},  // 142
    {"UC_LIGHT_X_BIG", 0},  // 143
    {"UC_LIGHT_Y_SMALL", 0},  // 144
    {"UC_LIGHT_Y_BIG", 0},  // 145
    {"UC_LIGHT_Z_SMALL", 0},  // 146
    {"UC_LIGHT_Z_BIG", 0},  // 147
    {"UC_VIEW_EXTRNLEFTFRONT", 0},  // 148
    {"UC_VIEW_EXTRNLEFTBACK", 0},  // 149
    {"UC_VIEW_EXTRNRIGHTFRONT", 0},  // 150
    {"UC_VIEW_EXTRNRIGHTBACK", 0},  // 151
    {"UC_VIEW_EXTRNTURM", 0},  // 152
    {"UC_PVIEW_GUNNEROP", 0},  // 153
    {"UC_PVIEW_EXTERNW1", 0},  // 154
    {"UC_PVIEW_EXTERNW2", 0},  // 155
    {"UC_PVIEW_EXTERNW3", 0},  // 156
    {"UC_PVIEW_EXTERNW4", 0},  // 157
    {"UC_SWITCH_CAMMOVE", 0},  // 158
    {"UC_MG2_SHOOT", 1},  // 159
    {"UC_WIRE_SWITCH", 0},  // 160
    {"UC_GUNNER_DIRECT", 0},  // 161
    {"UC_MG_DIRECT", 0},  // 162
    {"UC_DRIVER_DIRECT", 0},  // 163
    {"UC_KANNON_CENTER", 0},  // 164
    {"UC_SPEEDSWITCH", 0},  // 165
    {"UC_BOXES_SWITCH", 0},  // 166
    {"UC_ATTACKUNITSTAY", 0},  // 167
    {"UC_FIREATWILLSTAY", 0},  // 168
    {"UC_MAP_UP", 1},  // 169
    {"UC_MAP_DOWN", 1},  // 170
    {"UC_MAP_LEFT", 1},  // 171
    {"UC_MAP_RIGHT", 1},  // 172
    {"UC_MAP_EXIT", 0},  // 173
    {"UC_CHAT_SWITCH", 0},  // 174
    {"UC_POPUP", 0},  // 175
    {"UC_SWITCH_DRAG", 1},  // 176
    {"UC_SELECT_ALLW", 0},  // 177
    {"UC_EXIT_GAME", 0},  // 178
    {"UC_EXIT_TOTAL", 0},  // 179
    {"UC_POPUP_EXIT", 0},  // 180
    {"UC_REPLAY_GAME", 0},  // 181
    {"UC_FORMATIONWIDTHP", 0},  // 182
    {"UC_FORMATIONWIDTHM", 0},  // 183
    {"UC_RESTART", 0},  // 184
    {"UC_UNSELECT", 0},  // 185
    {"UC_SWITCH_MTANK", 0},  // 186
    {"UC_FORMATION_DIAMOND", 0},  // 187
    {"UC_FORMATION_WEDGE", 0},  // 188
    {"UC_FORMATION_INVWEDGE", 0},  // 189
    {"UC_KANNON_DIRECT", 0},  // 190
    {"UC_PAUSED", 0},  // 191
    {"UC_MORTAR_HE", 0},  // 192
    {"UC_MORTAR_SM", 0},  // 193
    {"UC_ADJUST_UP", 1},  // 194
    {"UC_ADJUST_DOWN", 1},  // 195
    {"UC_PAN_L", 1},  // 196
    {"UC_PAN_R", 1},  // 197
    {"UC_PAN_T", 1},  // 198
    {"UC_PAN_D", 1},  // 199
    {"UC_PAN_LT", 1},  // 200
    {"UC_PAN_LD", 1},  // 201
    {"UC_PAN_RT", 1},  // 202
    {"UC_PAN_RD", 1},  // 203
    {"UC_REVERSE", 0},  // 204
    {"UC_LIGHT_SCOPES", 0},  // 205
}};

// Here the value equals the index, so a modifier number can be used directly to find its name.
constexpr std::array<NamedValue, kModifierCount> kModifierNames = {{
    {"FUNC_NO", 0}, {"FUNC_IGNORE", 1}, {"FUNC_CONTROL", 2}, {"FUNC_SHIFT", 3},
    {"FUNC_MENU", 4}, {"FUNC_MBRIGHT", 5}, {"FUNC_MBLEFT", 6}, {"FUNC_MODE1", 7}}};

// VK_ rows carry the Windows virtual-key codes, which fit in one byte. VDI_ codes start at 256, so
// the two groups cannot collide. The VDI_JB numbers are split: 1 to 8 are 259 + n, giving 260 to
// 267, while 9 to 32 are 274 + n, giving 283 to 306.
constexpr std::array<NamedValue, kInputNameCount> kInputNames = {{
    {"VK_LBUTTON", 1},
    {"VK_RBUTTON", 2},
    {"VK_CANCEL", 3},
    {"VK_MBUTTON", 4},
    {"VK_BACK", 8},
    {"VK_TAB", 9},
    {"VK_CLEAR", 12},
    {"VK_RETURN", 13},
    {"VK_SHIFT", 16},
    {"VK_CONTROL", 17},
    {"VK_MENU", 18},
    {"VK_PAUSE", 19},
    {"VK_CAPITAL", 20},
    {"VK_ESCAPE", 27},
    {"VK_SPACE", 32},
    {"VK_PRIOR", 33},
    {"VK_NEXT", 34},
    {"VK_END", 35},
    {"VK_HOME", 36},
    {"VK_LEFT", 37},
    {"VK_UP", 38},
    {"VK_RIGHT", 39},
    {"VK_DOWN", 40},
    {"VK_SELECT", 41},
    {"VK_PRINT", 42},
    {"VK_EXECUTE", 43},
    {"VK_SNAPSHOT", 44},
    {"VK_INSERT", 45},
    {"VK_DELETE", 46},
    {"VK_HELP", 47},
    {"VK_0", 48},
    {"VK_1", 49},
    {"VK_2", 50},
    {"VK_3", 51},
    {"VK_4", 52},
    {"VK_5", 53},
    {"VK_6", 54},
    {"VK_7", 55},
    {"VK_8", 56},
    {"VK_9", 57},
    {"VK_A", 65},
    {"VK_B", 66},
    {"VK_C", 67},
    {"VK_D", 68},
    {"VK_E", 69},
    {"VK_F", 70},
    {"VK_G", 71},
    {"VK_H", 72},
    {"VK_I", 73},
    {"VK_J", 74},
    {"VK_K", 75},
    {"VK_L", 76},
    {"VK_M", 77},
    {"VK_N", 78},
    {"VK_O", 79},
    {"VK_P", 80},
    {"VK_Q", 81},
    {"VK_R", 82},
    {"VK_S", 83},
    {"VK_T", 84},
    {"VK_U", 85},
    {"VK_V", 86},
    {"VK_W", 87},
    {"VK_X", 88},
    {"VK_Y", 89},
    {"VK_Z", 90},
    {"VK_LWIN", 91},
    {"VK_RWIN", 92},
    {"VK_APPS", 93},
    {"VK_NUMPAD0", 96},
    {"VK_NUMPAD1", 97},
    {"VK_NUMPAD2", 98},
    {"VK_NUMPAD3", 99},
    {"VK_NUMPAD4", 100},
    {"VK_NUMPAD5", 101},
    {"VK_NUMPAD6", 102},
    {"VK_NUMPAD7", 103},
    {"VK_NUMPAD8", 104},
    {"VK_NUMPAD9", 105},
    {"VK_MULTIPLY", 106},
    {"VK_ADD", 107},
    {"VK_SEPARATOR", 108},
    {"VK_SUBTRACT", 109},
    {"VK_DECIMAL", 110},
    {"VK_DIVIDE", 111},
    {"VK_F1", 112},
    {"VK_F2", 113},
    {"VK_F3", 114},
    {"VK_F4", 115},
    {"VK_F5", 116},
    {"VK_F6", 117},
    {"VK_F7", 118},
    {"VK_F8", 119},
    {"VK_F9", 120},
    {"VK_F10", 121},
    {"VK_F11", 122},
    {"VK_F12", 123},
    {"VK_F13", 124},
    {"VK_F14", 125},
    {"VK_F15", 126},
    {"VK_F16", 127},
    {"VK_F17", 128},
    {"VK_F18", 129},
    {"VK_F19", 130},
    {"VK_F20", 131},
    {"VK_F21", 132},
    {"VK_F22", 133},
    {"VK_F23", 134},
    {"VK_F24", 135},
    {"VK_NUMLOCK", 144},
    {"VK_SCROLL", 145},
    {"VK_LSHIFT", 160},
    {"VK_RSHIFT", 161},
    {"VK_LCONTROL", 162},
    {"VK_RCONTROL", 163},
    {"VK_LMENU", 164},
    {"VK_RMENU", 165},
    {"VDI_MBLEFT", 256},
    {"VDI_MBRIGHT", 257},
    {"VDI_MBMID", 258},
    {"VDI_MBOPTION", 259},
    {"VDI_JB1", 260},
    {"VDI_JB2", 261},
    {"VDI_JB3", 262},
    {"VDI_JB4", 263},
    {"VDI_JB5", 264},
    {"VDI_JB6", 265},
    {"VDI_JB7", 266},
    {"VDI_JB8", 267},
    {"VDI_JP1", 268},
    {"VDI_JP2", 269},
    {"VDI_JP3", 270},
    {"VDI_JP4", 271},
    {"VDI_JP5", 272},
    {"VDI_JP6", 273},
    {"VDI_JP7", 274},
    {"VDI_JP8", 275},
    {"VDI_MA1", 276},
    {"VDI_MA2", 277},
    {"VDI_MA3", 278},
    {"VDI_JA1", 279},
    {"VDI_JA2", 280},
    {"VDI_JA3", 281},
    {"VDI_JA4", 282},
    {"VDI_JB9", 283},
    {"VDI_JB10", 284},
    {"VDI_JB11", 285},
    {"VDI_JB12", 286},
    {"VDI_JB13", 287},
    {"VDI_JB14", 288},
    {"VDI_JB15", 289},
    {"VDI_JB16", 290},
    {"VDI_JB17", 291},
    {"VDI_JB18", 292},
    {"VDI_JB19", 293},
    {"VDI_JB20", 294},
    {"VDI_JB21", 295},
    {"VDI_JB22", 296},
    {"VDI_JB23", 297},
    {"VDI_JB24", 298},
    {"VDI_JB25", 299},
    {"VDI_JB26", 300},
    {"VDI_JB27", 301},
    {"VDI_JB28", 302},
    {"VDI_JB29", 303},
    {"VDI_JB30", 304},
    {"VDI_JB31", 305},
    {"VDI_JB32", 306},
}};

// Command numbers the code names.
enum Command : int32_t {
  // Row 0 of the table, where the name is the bare prefix UC_. Each value in this enum must equal
  // the row index of its name in kCommandNames; nothing here checks that, so a shifted row would
  // give a command its neighbour's name and repeat flag.
  UC_NONE = 0,
  UC_STOP = 1,
  // The ten steps are consecutive, so step n is n + 1: 1OF10 is 2 and 10OF10 is 11. None of them
  // repeats.
  UC_SPEED_1OF10 = 2,
  UC_SPEED_2OF10 = 3,
  UC_SPEED_3OF10 = 4,
  UC_SPEED_4OF10 = 5,
  UC_SPEED_5OF10 = 6,
  UC_SPEED_6OF10 = 7,
  UC_SPEED_7OF10 = 8,
  UC_SPEED_8OF10 = 9,
  UC_SPEED_9OF10 = 10,
  UC_SPEED_10OF10 = 11,
  // Start of the first repeating run: rows 12 to 21 have flag 1, so these commands run in every
  // frame while the input is held.
  UC_SPEED_UP = 12,
  UC_SPEED_DOWN = 13,
  UC_SPEED_UP_SMALL = 14,
  UC_SPEED_DOWN_SMALL = 15,
  UC_DIR_LEFT = 16,
  UC_DIR_RIGHT = 17,
  UC_DIR_LEFT_SMALL = 18,
  UC_DIR_RIGHT_SMALL = 19,
  UC_SMOKE_LEFT = 20,
  UC_SMOKE_RIGHT = 21,
  // Flag 0, unlike the two commands before it, so holding the input does not run it frame after
  // frame.
  UC_SMOKE_HATCH = 22,
  // Rows 23 to 35 repeat, the small variants included.
  UC_MG1_LEFT = 23,
  UC_MG1_RIGHT = 24,
  UC_MG1_UP = 25,
  UC_MG1_DOWN = 26,
  UC_MG1_SHOOT = 27,
  UC_TURM_LEFT = 28,
  UC_TURM_RIGHT = 29,
  UC_TURM_LEFT_SMALL = 30,
  UC_TURM_RIGHT_SMALL = 31,
  UC_KANNON_UP = 32,
  UC_KANNON_DOWN = 33,
  UC_KANNON_UP_SMALL = 34,
  UC_KANNON_DOWN_SMALL = 35,
  // Does not repeat, whereas UC_MG1_SHOOT, UC_MG2_SHOOT and UC_RADIOOP_SHOOT do. Setting its flag
  // to 1 would run it in every frame while the input is held.
  UC_KANNON_SHOOT = 36,
  // This and the next two repeat; rows 40 to 55 after them do not.
  UC_CAMERA_LEFT = 37,
  UC_CAMERA_RIGHT = 38,
  UC_CAMERA_SIDE = 39,
  // Position n is 39 + n, for n from 1 to 6.
  UC_SMOKE_POS1 = 40,
  UC_SMOKE_POS2 = 41,
  UC_SMOKE_POS3 = 42,
  UC_SMOKE_POS4 = 43,
  UC_SMOKE_POS5 = 44,
  UC_SMOKE_POS6 = 45,
  UC_HATCH_SWITCH = 46,
  // Mode n is 46 + n, for n from 1 to 4.
  UC_VIEW_MODE1 = 47,
  UC_VIEW_MODE2 = 48,
  UC_VIEW_MODE3 = 49,
  UC_VIEW_MODE4 = 50,
  UC_DEBUG_SWITCH = 51,
  UC_COLLISION_SWITCH = 52,
  UC_AI_SWITCH = 53,
  // The spelling matches the table's string. Layout files refer to the command by that string, so
  // correcting it there would break files that use it.
  UC_PARTICEL_SWITCH = 54,
  UC_SAVE_SCREEN = 55,
  // Rows 56 to 63 repeat, the one ending in BUTTON included.
  UC_CVIEW_FRONT = 56,
  UC_CVIEW_BACK = 57,
  UC_CVIEW_LEFT = 58,
  UC_CVIEW_RIGHT = 59,
  UC_CVIEW_UP = 60,
  UC_CVIEW_DOWN = 61,
  UC_CVIEW_TOP = 62,
  UC_CVIEW_BUTTON = 63,
  // From here to row 77 nothing repeats: one run selects a view, and running it again each frame
  // is not needed.
  UC_PVIEW_COMMANDER = 64,
  UC_PVIEW_LOADER = 65,
  UC_PVIEW_GUNNER = 66,
  UC_PVIEW_DRIVER = 67,
  UC_PVIEW_RADIOOP = 68,
  UC_PVIEW_EXTERN = 69,
  // These four and the next four share the order left, right, front, back, so the EXTRN form of a
  // view is its number plus 4: 70 becomes 74.
  UC_VIEW_LEFT = 70,
  UC_VIEW_RIGHT = 71,
  UC_VIEW_FRONT = 72,
  UC_VIEW_BACK = 73,
  UC_VIEW_EXTRNLEFT = 74,
  UC_VIEW_EXTRNRIGHT = 75,
  UC_VIEW_EXTRNFRONT = 76,
  UC_VIEW_EXTRNBACK = 77,
  // The six UC_A_ commands, 78 to 83, have flag 1 and so run in every frame while their input is
  // held.
  UC_A_SPEED = 78,
  UC_A_DIR = 79,
  UC_A_TURM = 80,
  UC_A_KANNON = 81,
  UC_A_CAMERA = 82,
  UC_A_CAMERADIST = 83,
  // Start of the longest run without repetition, rows 84 to 133.
  UC_ENGINE_SWITCH = 84,
  UC_GEAR_UP = 85,
  UC_GEAR_DOWN = 86,
  UC_SWITCH_AUTOMATIC = 87,
  UC_KEYMODE_1 = 88,
  // Four formations sit here and three more at 187 to 189, so a range test on 89 to 92 does not
  // cover them all.
  UC_FORMATION_LINE = 89,
  UC_FORMATION_ECHOLEFT = 90,
  UC_FORMATION_ECHORIGHT = 91,
  UC_FORMATION_COLUMN = 92,
  // Number n is 92 + n, for n from 1 to 5.
  UC_SELECTWM1 = 93,
  UC_SELECTWM2 = 94,
  UC_SELECTWM3 = 95,
  UC_SELECTWM4 = 96,
  UC_SELECTWM5 = 97,
  UC_CEASEFIRE = 98,
  UC_FIREATWILL = 99,
  UC_HELPPLAYER = 100,
  UC_DEFENDUNIT = 101,
  UC_DEFENDPLATOON = 102,
  UC_ATTACKUNIT = 103,
  UC_ATTACKPLATOON = 104,
  UC_IGNOREUNIT = 105,
  UC_IGNOREPLATOON = 106,
  // Store n is 106 + n and the matching select is 109 + n, so the two are 3 apart: 107 goes with
  // 110.
  UC_STOREWMG1 = 107,
  UC_STOREWMG2 = 108,
  UC_STOREWMG3 = 109,
  UC_SELECTWMG1 = 110,
  UC_SELECTWMG2 = 111,
  UC_SELECTWMG3 = 112,
  UC_SELECTCONVOI = 113,
  UC_MARKTHREAT = 114,
  UC_MARKTARGET = 115,
  UC_NEXTTARGET = 116,
  UC_PREVIOUSTARGET = 117,
  UC_MARKCENTERTARGET = 118,
  UC_GOTOLOCATION = 119,
  UC_WINGMENWAIT = 120,
  UC_WINGMENCONTINUE = 121,
  UC_BINOCULAR = 122,
  UC_SWITCH_MSGWIN = 123,
  UC_SCROLL_UP_MSGWIN = 124,
  UC_SCROLL_DOWN_MSGWIN = 125,
  UC_SIZE_UP_MSGWIN = 126,
  UC_SIZE_DOWN_MSGWIN = 127,
  // The _SP forms lie 2 above the plain ones: 128 pairs with 130 and 129 with 131.
  // UC_LOADER_LOADSMOKE has no such partner.
  UC_LOADER_LOADAP = 128,
  UC_LOADER_LOADHE = 129,
  UC_LOADER_LOADAP_SP = 130,
  UC_LOADER_LOADHE_SP = 131,
  UC_LOADER_LOADSMOKE = 132,
  UC_GUNNER_MODE = 133,
  // A single repeating row between rows that do not repeat; UC_RADIOOP_FIREATWILL next to it has
  // flag 0.
  UC_RADIOOP_SHOOT = 134,
  UC_RADIOOP_FIREATWILL = 135,
  UC_LOADER_INFO = 136,
  UC_ZOOM_GUNNER = 137,
  // Left and right repeat, but UC_SCOPE_MG after them does not.
  UC_SCOPE_LEFT = 138,
  UC_SCOPE_RIGHT = 139,
  UC_SCOPE_MG = 140,
  UC_MAP = 141,
  // The six values come in pairs by axis, small first: counting X, Y, Z as 0, 1, 2, the small form
  // is 142 + 2 * axis and the big form is one more. Z big is therefore 147. Unlike the small speed
  // and direction steps, they do not repeat.
  UC_LIGHT_X_SMALL = 142,
  UC_LIGHT_X_BIG = 143,
  UC_LIGHT_Y_SMALL = 144,
  UC_LIGHT_Y_BIG = 145,
  UC_LIGHT_Z_SMALL = 146,
  UC_LIGHT_Z_BIG = 147,
  // These continue the EXTRN views that begin at 74, so code that handles those views has to cover
  // both ranges.
  UC_VIEW_EXTRNLEFTFRONT = 148,
  UC_VIEW_EXTRNLEFTBACK = 149,
  UC_VIEW_EXTRNRIGHTFRONT = 150,
  UC_VIEW_EXTRNRIGHTBACK = 151,
  UC_VIEW_EXTRNTURM = 152,
  UC_PVIEW_GUNNEROP = 153,
  // Number n is 153 + n, for n from 1 to 4; the form without a number is far away at 69.
  UC_PVIEW_EXTERNW1 = 154,
  UC_PVIEW_EXTERNW2 = 155,
  UC_PVIEW_EXTERNW3 = 156,
  UC_PVIEW_EXTERNW4 = 157,
  UC_SWITCH_CAMMOVE = 158,
  // Repeats like UC_MG1_SHOOT, although the rows on both sides of it do not.
  UC_MG2_SHOOT = 159,
  UC_WIRE_SWITCH = 160,
  UC_GUNNER_DIRECT = 161,
  UC_MG_DIRECT = 162,
  UC_DRIVER_DIRECT = 163,
  UC_KANNON_CENTER = 164,
  UC_SPEEDSWITCH = 165,
  UC_BOXES_SWITCH = 166,
  UC_ATTACKUNITSTAY = 167,
  UC_FIREATWILLSTAY = 168,
  // The four directions, 169 to 172, repeat; UC_MAP_EXIT after them does not.
  UC_MAP_UP = 169,
  UC_MAP_DOWN = 170,
  UC_MAP_LEFT = 171,
  UC_MAP_RIGHT = 172,
  UC_MAP_EXIT = 173,
  UC_CHAT_SWITCH = 174,
  UC_POPUP = 175,
  // The one command with SWITCH in its name that has repeat flag 1, so it runs in every frame
  // while the input is held.
  UC_SWITCH_DRAG = 176,
  // Rows 177 to 193 do not repeat, so the exit and restart commands in this range are not run
  // again frame after frame by a held input.
  UC_SELECT_ALLW = 177,
  UC_EXIT_GAME = 178,
  UC_EXIT_TOTAL = 179,
  UC_POPUP_EXIT = 180,
  UC_REPLAY_GAME = 181,
  // A width change that does not repeat, unlike the speed steps: holding the input does not keep
  // changing it.
  UC_FORMATIONWIDTHP = 182,
  UC_FORMATIONWIDTHM = 183,
  UC_RESTART = 184,
  UC_UNSELECT = 185,
  UC_SWITCH_MTANK = 186,
  // Continues the formations from 89 to 92.
  UC_FORMATION_DIAMOND = 187,
  UC_FORMATION_WEDGE = 188,
  UC_FORMATION_INVWEDGE = 189,
  UC_KANNON_DIRECT = 190,
  UC_PAUSED = 191,
  UC_MORTAR_HE = 192,
  UC_MORTAR_SM = 193,
  // Start of the last repeating run, rows 194 to 203.
  UC_ADJUST_UP = 194,
  UC_ADJUST_DOWN = 195,
  // Four single directions come first, followed at 200 to 203 by the four whose names combine two
  // letters.
  UC_PAN_L = 196,
  UC_PAN_R = 197,
  UC_PAN_T = 198,
  UC_PAN_D = 199,
  UC_PAN_LT = 200,
  UC_PAN_LD = 201,
  UC_PAN_RT = 202,
  UC_PAN_RD = 203,
  // Flag 0 again, as for the last row, so a held input does not run it in every frame.
  UC_REVERSE = 204,
  // The last number, one below kCommandCount. A new command is best appended here, with its row at
  // the end of kCommandNames and the count raised by one; inserting it earlier would renumber the
  // commands behind it.
  UC_LIGHT_SCOPES = 205,
};
