// The save-game streams.
#include "game/SaveGame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/geometry/Bounds.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/Heap.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/UsercmdGen.h"
#include "framework/files/File.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "game/physics/ClipModel.h"

vxSaveGame::vxSaveGame(vxFile* savefile) : file(savefile), objects(16) { objects.Append(nullptr); }

vxSaveGame::~vxSaveGame() {}

void vxSaveGame::AddObject(const vxClass* obj) {
    for (int i = 0; i < objects.Num(); i++) {
        if (objects[i] == obj) {
            return;
        }
    }
    objects.Append(obj);
}

void vxSaveGame::WriteObjectTable() {
    WriteInt(objects.Num() - 1);
    for (int i = 1; i < objects.Num(); i++) {
        WriteString(objects[i]->ClassName());
    }
}

void vxSaveGame::Write(const void* buffer, int len) { file->Write(buffer, len); }

void vxSaveGame::WriteInt(int value) { file->WriteInt(value); }

void vxSaveGame::WriteShort(short value) { file->WriteShort(value); }

void vxSaveGame::WriteByte(unsigned char value) { file->Write(&value, 1); }

void vxSaveGame::WriteFloat(float value) { file->WriteFloat(value); }

void vxSaveGame::WriteBool(bool value) { file->WriteBool(value); }

void vxSaveGame::WriteString(const char* string) { file->WriteString(string); }

void vxSaveGame::WriteVec3(const vxVec3& vec) { file->WriteVec3(vec); }

// Six floats in element order.
void vxSaveGame::WriteVec6(const vxVec6& vec) {
    for (int i = 0; i < 6; i++) {
        WriteFloat(vec[i]);
    }
}

void vxSaveGame::WriteMat3(const vxMat3& mat) { file->WriteMat3(mat); }

void vxSaveGame::WriteObject(const vxClass* obj) {
    for (int i = 0; i < objects.Num(); i++) {
        if (objects[i] == obj) {
            WriteInt(i);
            return;
        }
    }
    vxLib::DeveloperPrintf("vxSaveGame::WriteObject - WriteObject FindIndex failed\n");
    WriteInt(0);
}

void vxSaveGame::WriteBuildNumber() { WriteInt(BUILD_NUMBER); }

void vxSaveGame::WriteBounds(const vxBounds& bounds) {
    WriteVec3(bounds[0]);
    WriteVec3(bounds[1]);
}

void vxSaveGame::WriteMaterial(const vxMaterial* material) {
    WriteString(material ? gameLocal->MaterialName(material) : "");
}

void vxSaveGame::WriteTraceModel(const vxTraceModel& trace) {
    WriteInt(trace.type);
    WriteInt(trace.numVertices);
    for (int i = 0; i < MAX_TRACE_MODEL_VERTICES; i++) {
        WriteVec3(trace.vertices[i]);
    }
    WriteInt(trace.numEdges);
    for (int i = 0; i < MAX_TRACE_MODEL_EDGES + 1; i++) {
        WriteInt(trace.edges[i].vertex[0]);
        WriteInt(trace.edges[i].vertex[1]);
        WriteVec3(trace.edges[i].normal);
    }
    WriteInt(trace.numPolygons);
    for (int i = 0; i < MAX_TRACE_MODEL_POLYGONS; i++) {
        const vxTraceModelPolygon& polygon = trace.polygons[i];
        WriteVec3(polygon.normal);
        WriteFloat(polygon.dist);
        WriteBounds(polygon.bounds);
        WriteInt(polygon.numEdges);
        for (int j = 0; j < MAX_TRACE_MODEL_POLYGON_EDGES; j++) {
            WriteInt(polygon.edges[j]);
        }
    }
    WriteVec3(trace.offset);
    WriteBounds(trace.bounds);
    WriteBool(trace.convex);
    const unsigned char pad[3] = {0, 0, 0};
    Write(pad, sizeof(pad));
}

void vxSaveGame::WriteContactInfo(const vxContactInfo& contact) {
    WriteInt(contact.type);
    WriteVec3(contact.point);
    WriteVec3(contact.normal);
    WriteFloat(contact.dist);
    WriteInt(contact.contents);
    WriteMaterial(contact.material);
    WriteInt(contact.modelFeature);
    WriteInt(contact.trmFeature);
    WriteInt(contact.entityNum);
    WriteInt(contact.id);
}

void vxSaveGame::WriteClipModel(const vxClipModel* clipModel) {
    WriteBool(clipModel != nullptr);
    if (clipModel) {
        clipModel->Save(this);
    }
}

void vxSaveGame::WriteAngles(const vxAngles& angles) {
    WriteFloat(angles.pitch);
    WriteFloat(angles.yaw);
    WriteFloat(angles.roll);
}

void vxSaveGame::WriteUserCmd(const vxUsercmd& usercmd) {
    WriteInt(usercmd.gameFrame);
    WriteInt(usercmd.gameTime);
    WriteInt(usercmd.duplicateCount);
    WriteByte(usercmd.buttons);
    WriteByte(static_cast<unsigned char>(usercmd.forwardMove));
    WriteByte(static_cast<unsigned char>(usercmd.rightMove));
    WriteByte(static_cast<unsigned char>(usercmd.upMove));
    for (int i = 0; i < 3; i++) {
        WriteShort(usercmd.angles[i]);
    }
    WriteShort(usercmd.mouseX);
    WriteShort(usercmd.mouseY);
    WriteByte(static_cast<unsigned char>(usercmd.impulse));
    WriteByte(usercmd.flags);
    WriteInt(usercmd.sequence);
}

void vxSaveGame::WriteTraceResult(const vxTraceResult& trace) {
    WriteFloat(trace.fraction);
    WriteVec3(trace.endpos);
    WriteMat3(trace.endAxis);
    WriteContactInfo(trace.c);
}

vxRestoreGame::vxRestoreGame(vxFile* savefile) : buildNumber(0), file(savefile), objects(16) {}

vxRestoreGame::~vxRestoreGame() {}

void vxRestoreGame::ReadBuildNumber() { ReadInt(buildNumber); }

int vxRestoreGame::Remaining() {
    int left = file->Length() - file->Tell();
    return left > 0 ? left : 0;
}

void vxRestoreGame::CreateObjects() {
    int num;
    ReadInt(num);
    // Every entry names its class in at least four bytes.
    if (num < 0 || num > Remaining() / 4) {
        Error("vxRestoreGame::CreateObjects: invalid object count %d", num);
    }
    objects.SetNum(num + 1);
    for (int i = 0; i <= num; i++) {
        objects[i] = nullptr;
    }
    vxStr classname;
    for (int i = 1; i <= num; i++) {
        ReadString(classname);
        const vxClassRecord* type = vxClassRecord::FindByName(classname.c_str());
        if (!type) {
            Error("vxRestoreGame::CreateObjects: Unknown class '%s'", classname.c_str());
        }
        objects[i] = type->CreateInstance();
    }
}

void vxRestoreGame::DeleteObjects() {
    for (int i = 1; i < objects.Num(); i++) {
        delete objects[i];
    }
    objects.Clear();
}

void vxRestoreGame::Error(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    DeleteObjects();
    gameLocal->RaiseError("%s", text);
    abort();  // RaiseError never returns
}

void vxRestoreGame::CheckRead(int got, int wanted) {
    if (got != wanted) {
        Error("vxRestoreGame: the save game ends early");
    }
}

void vxRestoreGame::Read(void* buffer, int len) { CheckRead(file->Read(buffer, len), len); }

void vxRestoreGame::ReadInt(int& value) { CheckRead(file->ReadInt(value), 4); }

void vxRestoreGame::ReadShort(short& value) { CheckRead(file->ReadShort(value), 2); }

void vxRestoreGame::ReadByte(unsigned char& value) { CheckRead(file->Read(&value, 1), 1); }

void vxRestoreGame::ReadFloat(float& value) { CheckRead(file->ReadFloat(value), 4); }

void vxRestoreGame::ReadBool(bool& value) { CheckRead(file->ReadBool(value), 1); }

void vxRestoreGame::ReadString(vxStr& string) {
    int len;
    ReadInt(len);
    if (len < 0 || len > Remaining()) {
        Error("vxRestoreGame::ReadString: invalid length");
    }
    char* text = static_cast<char*>(Mem_Alloc(len + 1));
    int got = file->Read(text, len);
    text[got > 0 ? got : 0] = '\0';
    string = text;
    Mem_Free(text);
    CheckRead(got, len);
}

void vxRestoreGame::ReadVec3(vxVec3& vec) { CheckRead(file->ReadVec3(vec), 12); }

void vxRestoreGame::ReadVec6(vxVec6& vec) {
    for (int i = 0; i < 6; i++) {
        ReadFloat(vec[i]);
    }
}

void vxRestoreGame::ReadMat3(vxMat3& mat) { CheckRead(file->ReadMat3(mat), 36); }

void vxRestoreGame::ReadBounds(vxBounds& bounds) {
    ReadVec3(bounds[0]);
    ReadVec3(bounds[1]);
}

void vxRestoreGame::ReadMaterial(const vxMaterial*& material) {
    vxStr name;
    ReadString(name);
    material = name.Length() ? gameLocal->FindMaterial(name.c_str()) : nullptr;
}

void vxRestoreGame::ReadTraceModel(vxTraceModel& trace) {
    int value;
    ReadInt(value);
    if (value < TRACEMODEL_INVALID || value > TRACEMODEL_CUSTOM) {
        Error("vxRestoreGame::ReadTraceModel: invalid trace model type %d", value);
    }
    trace.type = static_cast<traceModel_t>(value);
    ReadInt(trace.numVertices);
    for (int i = 0; i < MAX_TRACE_MODEL_VERTICES; i++) {
        ReadVec3(trace.vertices[i]);
    }
    ReadInt(trace.numEdges);
    for (int i = 0; i < MAX_TRACE_MODEL_EDGES + 1; i++) {
        ReadInt(trace.edges[i].vertex[0]);
        ReadInt(trace.edges[i].vertex[1]);
        ReadVec3(trace.edges[i].normal);
    }
    ReadInt(trace.numPolygons);
    for (int i = 0; i < MAX_TRACE_MODEL_POLYGONS; i++) {
        vxTraceModelPolygon& polygon = trace.polygons[i];
        ReadVec3(polygon.normal);
        ReadFloat(polygon.dist);
        ReadBounds(polygon.bounds);
        ReadInt(polygon.numEdges);
        for (int j = 0; j < MAX_TRACE_MODEL_POLYGON_EDGES; j++) {
            ReadInt(polygon.edges[j]);
        }
    }
    ReadVec3(trace.offset);
    ReadBounds(trace.bounds);
    ReadBool(trace.convex);
    unsigned char pad[3];
    Read(pad, sizeof(pad));
    // The collision code indexes by these numbers: a damaged record must not reach it.
    bool valid = trace.numVertices >= 0 && trace.numVertices <= MAX_TRACE_MODEL_VERTICES && trace.numEdges >= 0 &&
                 trace.numEdges <= MAX_TRACE_MODEL_EDGES && trace.numPolygons >= 0 &&
                 trace.numPolygons <= MAX_TRACE_MODEL_POLYGONS;
    for (int i = 1; valid && i <= trace.numEdges; i++) {
        for (int k = 0; k < 2; k++) {
            valid &= trace.edges[i].vertex[k] >= 0 && trace.edges[i].vertex[k] < trace.numVertices;
        }
    }
    for (int i = 0; valid && i < trace.numPolygons; i++) {
        const vxTraceModelPolygon& polygon = trace.polygons[i];
        valid &= polygon.numEdges >= 0 && polygon.numEdges <= MAX_TRACE_MODEL_POLYGON_EDGES;
        for (int j = 0; valid && j < polygon.numEdges; j++) {
            valid &= polygon.edges[j] != 0 && polygon.edges[j] >= -trace.numEdges && polygon.edges[j] <= trace.numEdges;
        }
    }
    if (!valid) {
        Error("vxRestoreGame::ReadTraceModel: damaged trace model");
    }
}

void vxRestoreGame::ReadContactInfo(vxContactInfo& contact) {
    ReadInt(contact.type);
    ReadVec3(contact.point);
    ReadVec3(contact.normal);
    ReadFloat(contact.dist);
    ReadInt(contact.contents);
    ReadMaterial(contact.material);
    ReadInt(contact.modelFeature);
    ReadInt(contact.trmFeature);
    ReadInt(contact.entityNum);
    ReadInt(contact.id);
}

void vxRestoreGame::ReadAngles(vxAngles& angles) {
    ReadFloat(angles.pitch);
    ReadFloat(angles.yaw);
    ReadFloat(angles.roll);
}

void vxRestoreGame::ReadUserCmd(vxUsercmd& usercmd) {
    ReadInt(usercmd.gameFrame);
    ReadInt(usercmd.gameTime);
    ReadInt(usercmd.duplicateCount);
    unsigned char bytes[4];
    for (unsigned char& b : bytes) {
        ReadByte(b);
    }
    usercmd.buttons = bytes[0];
    usercmd.forwardMove = static_cast<int8_t>(bytes[1]);
    usercmd.rightMove = static_cast<int8_t>(bytes[2]);
    usercmd.upMove = static_cast<int8_t>(bytes[3]);
    short shorts[5];
    for (short& value : shorts) {
        ReadShort(value);
    }
    for (int i = 0; i < 3; i++) {
        usercmd.angles[i] = shorts[i];
    }
    usercmd.mouseX = shorts[3];
    usercmd.mouseY = shorts[4];
    unsigned char impulse;
    ReadByte(impulse);
    usercmd.impulse = static_cast<int8_t>(impulse);
    ReadByte(usercmd.flags);
    ReadInt(usercmd.sequence);
}

void vxRestoreGame::ReadTraceResult(vxTraceResult& trace) {
    ReadFloat(trace.fraction);
    ReadVec3(trace.endpos);
    ReadMat3(trace.endAxis);
    ReadContactInfo(trace.c);
}

void vxRestoreGame::ReadClipModel(vxClipModel*& clipModel) {
    bool present;
    ReadBool(present);
    if (!present) {
        clipModel = nullptr;
        return;
    }
    // The owner holds the model before it is read, so a restore that stops inside frees it.
    clipModel = new vxClipModel;
    clipModel->Restore(this);
}

void vxRestoreGame::ReadObject(vxClass*& obj) {
    int index;
    ReadInt(index);
    if (index < 0 || index >= objects.Num()) {
        Error("vxRestoreGame::ReadObject: invalid object index");
    }
    obj = objects[index];
}
