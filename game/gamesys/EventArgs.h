// The argument memory of queued events and the stored form of a trace argument. Private to
// the event system's sources.
#ifndef VX_GAME_GAMESYS_EVENTARGS_H
#define VX_GAME_GAMESYS_EVENTARGS_H

#include "core/lib/BlockHeap.h"
#include "game/gamesys/Event.h"

struct vxTraceResult;

// 16384-byte base blocks; a free block is split off once 256 usable bytes and its header fit.
typedef vxBlockHeap<unsigned char, 16384, 256> vxEventArgumentHeap;
extern vxEventArgumentHeap eventArgumentHeap;

// Every pool event is in one of these or, while it is being made or run, in neither.
extern vxLinkList<vxEvent> FreeEvents;
extern vxLinkList<vxEvent> EventQueue;

// The trace's 108-byte stored form, fields in record order in the host's byte order, the
// contact material as 1 when there is one, else 0 (it travels by name beside the record).
void PackEventTrace(unsigned char* record, const vxTraceResult& trace);
void UnpackEventTrace(const unsigned char* record, vxTraceResult& trace);
bool EventTraceHasMaterial(const unsigned char* record);
void SetEventTraceMaterial(unsigned char* record, bool hasMaterial);

#endif
