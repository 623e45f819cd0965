// The AI library's exported records. They are zero at load except where an
// initial value is given; the engine reads and writes several in place.
#include "ai/SarvathAI.h"

MYGLOBS _mg;
int32_t _Timing[TIMING_ENTRIES];
int32_t _GameType;
int32_t _NatSide[2] = {0, 1};
AISETTINGS _ai;
AISTATUS _AIStatus;

TUnit* _Unit;
TPlatoon* _Platoon;
MYCREWMEMBER* _Crew;
TNode* _Node;
TArea* _Area;
TCombatScript* _CombatScript;
TCombatScriptRow* _CombatScriptRow;
MULTIPLAYERAREA* _MArea;
int32_t _PlayerPlatoon = -1;
int32_t _PlayerNat;

TArtillery _Artillery[MAXARTILLERY];
TArtilleryStrikes _ArtilleryStrikes;
BLOCKTABAIDATA* _BlockTabAIData;
VXFOBJECT _vxfObject[MAXVXFOBJECT];
TGameMessages _GameMessages;
char** _GameMessageStrings;
TMissionGoal _MissionGoal[MAXMISSIONGOAL];
char _PlatoonStateToString[47][32];
char _PlatoonMemberDesc[4][28] = {"Platoon Leader", "Wingman Platoon Leader",
                                  "Wingman Platoon Sergeant", "Platoon Sergeant"};
int32_t _SpottingMatrix[MAXUNIT][MAXUNIT];
int32_t _SpottingMatrix2[MAXUNIT][MAXUNIT];
TImpactQueue _LocalImpact;
TImpactQueue _NetImpact;
MCHATMSG _mChatMsg;
TWeather _Weather;
TWind _Wind;
uint8_t _NatColor[2][5] = {{8, 4, 1, 8, 4}, {7, 3, 1, 7, 4}};
int32_t _vdColor;
AIWAYPOINT* _AIWayPoint;

TPath* Path;
TPathNode* PathNode;
TStrongPoint* StrongPoint;
TBehaviourSet BehaviourSet[MAXBEHAVIOURSET];
