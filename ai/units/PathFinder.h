// Long routes over the scenario's road and path network (a link matrix and a
// shortest-path search over it), and the turning of planned corner points
// into the unit's ring of drivable lines and arcs.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

constexpr int MESH_NODES = 1024;
constexpr int MESH_SLOTS = 32;
constexpr int MESH_RESERVED = 10;
// Road nodes beyond this are left out, so that the reserved nodes still fit.
constexpr int MESH_MAX_ROAD_NODES = 1013;
constexpr int MESH_NONE = 1023;
constexpr int NODE_SPLIT_FIRST = 2038;
constexpr int NODE_ROUTE_START = 2046;
constexpr int NODE_ROUTE_GOAL = 2047;

struct TMeshSlot {
  int32_t Neighbour;  // -1 free
  int32_t Cost;       // (kind << 16) | length
};

// MESHMATRIX, 0x61000 bytes:
//   0x00000 int32        count of mesh nodes in use, the ten reserved ones included
//   0x00004 int32[1023]  _Node index of mesh node i at entry i + 1
//   0x01000 bits         link bit i × 1024 + j: a link from mesh node i to j
//   0x21000 slots        per mesh node 32 {neighbour, cost}; -1 in both = free
struct TMeshMatrix {
  int32_t Count;
  int32_t Node[MESH_NODES - 1];
  uint32_t LinkBits[MESH_NODES * MESH_NODES / 32];
  TMeshSlot Slot[MESH_NODES][MESH_SLOTS];
};
static_assert(sizeof(TMeshMatrix) == 0x61000);
static_assert(offsetof(TMeshMatrix, Node) == 0x4);
static_assert(offsetof(TMeshMatrix, LinkBits) == 0x1000);
static_assert(offsetof(TMeshMatrix, Slot) == 0x21000);

// The two meshes InitAI allocates: the road network and one scenario path.
extern TMeshMatrix* RoadMesh;
extern TMeshMatrix* SinglePathMesh;
void AllocPathMeshes();
void FreePathMeshes();

void SetMatrixLink(TMeshMatrix* mesh, int i, int j, int32_t cost);
// Cost of the link i -> j, 0 when there is none.
int32_t MeshLinkCost(const TMeshMatrix* mesh, int i, int j);
void RemoveMeshLink(TMeshMatrix* mesh, int i, int j);
void BuildRoadMesh(TMeshMatrix* mesh);
void BuildPathMesh(TMeshMatrix* mesh, int path);
// The cheapest route from start to goal (mesh nodes), written goal first;
// returns the index of its last entry (the start), 0 when none.
int SearchMesh(const TUnit* unit, const TMeshMatrix* mesh, int start, int goal, int32_t out[MESH_NODES], int routeKind);
int FindRoadPath(TUnit* unit, TMeshMatrix* mesh, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                 int routeKind, int list);

struct TCorner {
  float X, Y;  // cells
  int32_t Flags;
  int32_t Index;
};
void GeneratePathSection(TUnit* unit, const TCorner* corners, int count, int cursor);
