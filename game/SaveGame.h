// The typed save-game streams over an open file: every integer and float little-endian on
// any host, strings as a length and their characters, objects as indices into the save
// game's object table. The file is the caller's.
#ifndef VX_GAME_SAVEGAME_H
#define VX_GAME_SAVEGAME_H

#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxAngles;
class vxBounds;
class vxClass;
class vxClipModel;
class vxFile;
class vxMaterial;
class vxMat3;
class vxTraceModel;
class vxUsercmd;
class vxVec3;
class vxVec6;
struct vxContactInfo;
struct vxTraceResult;

const int BUILD_NUMBER = 1305;
// A trace model is always its whole fixed-size record in the file.
const int TRACE_MODEL_SAVE_SIZE = 2828;

class vxSaveGame {
public:
    explicit vxSaveGame(vxFile* savefile);
    ~vxSaveGame();

    vxSaveGame(const vxSaveGame&) = delete;
    vxSaveGame& operator=(const vxSaveGame&) = delete;

    // Objects other objects may reference, all before the table is written; index 0 is none.
    void AddObject(const vxClass* obj);
    void WriteObjectTable();

    void Write(const void* buffer, int len);
    void WriteInt(int value);
    void WriteShort(short value);
    void WriteByte(unsigned char value);
    void WriteFloat(float value);
    void WriteBool(bool value);
    void WriteString(const char* string);
    void WriteVec3(const vxVec3& vec);
    void WriteVec6(const vxVec6& vec);
    void WriteMat3(const vxMat3& mat);
    void WriteBounds(const vxBounds& bounds);
    void WriteObject(const vxClass* obj);
    void WriteMaterial(const vxMaterial* material);
    void WriteTraceModel(const vxTraceModel& trace);
    void WriteContactInfo(const vxContactInfo& contact);
    // A presence flag, then the clip model's own fields.
    void WriteClipModel(const vxClipModel* clipModel);
    void WriteBuildNumber();
    void WriteAngles(const vxAngles& angles);
    // The 32-byte command field by field: 3 ints, 4 bytes, 5 shorts, 2 bytes, an int.
    void WriteUserCmd(const vxUsercmd& usercmd);
    // Fraction, end position, end axis, then the contact.
    void WriteTraceResult(const vxTraceResult& trace);

private:
    vxFile* file;
    vxList<const vxClass*> objects;
};

class vxRestoreGame {
public:
    explicit vxRestoreGame(vxFile* savefile);
    ~vxRestoreGame();

    vxRestoreGame(const vxRestoreGame&) = delete;
    vxRestoreGame& operator=(const vxRestoreGame&) = delete;

    void ReadBuildNumber();
    int GetBuildNumber() const { return buildNumber; }

    // Makes (constructs only) every object of the table.
    void CreateObjects();
    // Destroys the objects made, for a load that stops before they are restored.
    void DeleteObjects();

    // Every read consumes exactly what its write produced; a damaged or short file ends the
    // load through Error.
    void Read(void* buffer, int len);
    void ReadInt(int& value);
    void ReadShort(short& value);
    void ReadByte(unsigned char& value);
    void ReadFloat(float& value);
    void ReadBool(bool& value);
    void ReadString(vxStr& string);
    void ReadVec3(vxVec3& vec);
    void ReadVec6(vxVec6& vec);
    void ReadMat3(vxMat3& mat);
    void ReadBounds(vxBounds& bounds);
    void ReadObject(vxClass*& obj);
    void ReadMaterial(const vxMaterial*& material);
    // Refuses counts and edge or vertex numbers outside the record.
    void ReadTraceModel(vxTraceModel& trace);
    void ReadContactInfo(vxContactInfo& contact);
    // A new clip model when one was saved, linked again when it was linked; else null.
    void ReadClipModel(vxClipModel*& clipModel);
    void ReadAngles(vxAngles& angles);
    void ReadUserCmd(vxUsercmd& usercmd);
    void ReadTraceResult(vxTraceResult& trace);

    // Destroys the table's objects and raises the game error. Never returns.
    [[noreturn]] void Error(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);

    int NumObjects() const { return objects.Num(); }
    // Bytes left in the file: readers bound the counts they read by it.
    int Remaining();

private:
    void CheckRead(int got, int wanted);

    int buildNumber;
    vxFile* file;
    vxList<vxClass*> objects;
};

#endif
