// The save-game streams.
#include "game/SaveGame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/lib/Heap.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/files/File.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"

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

void vxRestoreGame::ReadMat3(vxMat3& mat) { CheckRead(file->ReadMat3(mat), 36); }

void vxRestoreGame::ReadObject(vxClass*& obj) {
    int index;
    ReadInt(index);
    if (index < 0 || index >= objects.Num()) {
        Error("vxRestoreGame::ReadObject: invalid object index");
    }
    obj = objects[index];
}
