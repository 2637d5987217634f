// The typed save-game streams over an open file: every integer and float little-endian on
// any host, strings as a length and their characters, objects as indices into the save
// game's object table, declarations and models by name, sound emitters by their index in the
// game's sound world. The file is the caller's.
#ifndef VX_GAME_SAVEGAME_H
#define VX_GAME_SAVEGAME_H

#include <cstring>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/files/File.h"

class vxAngles;
class vxBounds;
class vxClass;
class vxClipModel;
class vxDecl;
class vxDeclFX;
class vxDeclModelDef;
class vxDeclParticle;
class vxDeclSkin;
class vxDict;
class vxMaterial;
class vxMat3;
class vxRenderModel;
class vxSoundEmitter;
class vxSoundShader;
class vxTraceModel;
class vxUserInterface;
class vxUsercmd;
class vxVec2;
class vxVec3;
class vxVec4;
class vxVec6;
class vxWinding;
struct renderEntity_t;
struct renderLight_t;
struct renderView_t;
struct soundReference_t;
struct vxContactInfo;
struct vxTraceResult;

const int BUILD_NUMBER = 1305;
// Files of this build number or older carry no header beyond it.
const int BUILD_NUMBER_WITHOUT_HEADER = 1304;
// A trace model is always its whole fixed-size record in the file.
const int TRACE_MODEL_SAVE_SIZE = 2828;

class vxSaveGame {
public:
    explicit vxSaveGame(vxFile* savefile);
    // Frees the table only: a save that stopped on an error writes nothing more.
    ~vxSaveGame();

    vxSaveGame(const vxSaveGame&) = delete;
    vxSaveGame& operator=(const vxSaveGame&) = delete;

    // Objects other objects may reference, all before the table is written; index 0 is none.
    // An object added twice keeps its first index.
    void AddObject(const vxClass* obj);
    void WriteObjectTable();
    // The sound world, the trace-model cache, then every table object's class chain.
    void Finish();
    int NumObjects() const { return objects.Num(); }

    // Plain values.
    void Write(const void* buffer, int len) { file->WriteValueBytes(buffer, len); }
    void WriteInt(int value) { file->WriteInt(value); }
    void WriteJoint(int value) { file->WriteInt(value); }
    void WriteShort(short value) { file->WriteShort(value); }
    void WriteByte(unsigned char value) { file->WriteUnsignedChar(value); }
    void WriteSignedChar(signed char value) { file->WriteChar(static_cast<char>(value)); }
    void WriteFloat(float value) { file->WriteFloat(value); }
    void WriteBool(bool value) { file->WriteBool(value); }
    // As the file writes a string: its length, then its bytes.
    void WriteString(const char* string) { WriteText(string, static_cast<int>(strlen(string))); }
    void WriteVec2(const vxVec2& vec);
    void WriteVec3(const vxVec3& vec);
    void WriteVec4(const vxVec4& vec);
    void WriteVec6(const vxVec6& vec);
    void WriteMat3(const vxMat3& mat);
    void WriteAngles(const vxAngles& angles);
    void WriteBounds(const vxBounds& bounds);
    void WriteWinding(const vxWinding& winding);
    // A run of consecutive 32-bit fields of a record (ints and floats), as WriteInt and
    // WriteFloat would store them one by one; at most vxFile::MAX_WORD_RUN.
    void WriteWords(const void* words, int count) {
        VX_ASSERT(count > 0 && count <= vxFile::MAX_WORD_RUN);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The words are their own stored bytes here: a copy of a size the caller knows, inline,
        // where the file's general run would call the C library for every vector.
        file->WriteValueBytes(words, count * 4);
#else
        file->WriteWords(words, count);
#endif
    }

    // References.
    void WriteObject(const vxClass* obj) { WriteInt(ObjectIndex(obj)); }
    // What WriteObject stores for an object, for a run of values that holds a reference: its
    // table index, 0 for none or for an object outside the table (with a warning).
    int ObjectIndex(const vxClass* obj) const;
    // An object embedded by value: its class chain, where its owner writes it.
    void WriteStaticObject(const vxClass& obj);
    // -1 for none.
    void WriteDict(const vxDict* dict);
    // A string whose length the caller knows, written as WriteString writes it.
    void WriteText(const char* text, int length);
    // None is the empty name, its length alone: records hold many, which take no call.
    void WriteMaterial(const vxMaterial* material) {
        if (!material) {
            WriteInt(0);
            return;
        }
        WriteMaterialName(material);
    }
    void WriteSkin(const vxDeclSkin* skin) {
        if (!skin) {
            WriteInt(0);
            return;
        }
        WriteSkinName(skin);
    }
    void WriteParticle(const vxDeclParticle* particle);
    void WriteFX(const vxDeclFX* fx);
    void WriteModelDef(const vxDeclModelDef* modelDef);
    void WriteSoundShader(const vxSoundShader* shader) {
        if (!shader) {
            WriteInt(0);
            return;
        }
        WriteSoundShaderName(shader);
    }
    void WriteModel(const vxRenderModel* model) {
        if (!model) {
            WriteInt(0);
            return;
        }
        WriteModelName(model);
    }
    void WriteUserInterface(const vxUserInterface* gui, bool unique) {
        if (!gui) {
            WriteInt(0);
            return;
        }
        WriteUserInterfaceState(gui, unique);
    }
    // 0 for none.
    void WriteSoundEmitter(const vxSoundEmitter* emitter) { WriteInt(emitter ? EmitterIndex(emitter) : 0); }
    // Whether a render-world definition is held: 0, or -1 for none. The number itself follows
    // the render world's order of additions, which a load does not repeat, so it is not saved.
    void WriteRenderHandle(int handle);

    // Records.
    void WriteRenderEntity(const renderEntity_t& renderEntity);
    void WriteRenderLight(const renderLight_t& renderLight);
    void WriteSoundReference(const soundReference_t& soundRef);
    void WriteRenderView(const renderView_t& view);
    void WriteUserCmd(const vxUsercmd& usercmd);
    void WriteContactInfo(const vxContactInfo& contact);
    void WriteTraceResult(const vxTraceResult& trace);
    void WriteTraceModel(const vxTraceModel& trace);
    // A presence flag, then the clip model's own fields.
    void WriteClipModel(const vxClipModel* clipModel);

    // Whole-game values.
    void WriteSoundWorld();
    void WriteBuildNumber();

private:
    void WriteDecl(const vxDecl* decl);
    // The rest of the writers above for something present.
    void WriteMaterialName(const vxMaterial* material);
    void WriteSkinName(const vxDeclSkin* skin);
    void WriteSoundShaderName(const vxSoundShader* shader);
    void WriteModelName(const vxRenderModel* model);
    void WriteUserInterfaceState(const vxUserInterface* gui, bool unique);
    static int EmitterIndex(const vxSoundEmitter* emitter);
    // The table index of an object, -1 when it is not in the table.
    int FindObject(const vxClass* obj) const;

    vxFile* file;
    vxList<const vxClass*> objects;
    // Table indices by pointer, so that references cost no search of the table.
    vxHashIndex objectHash;
};

class vxRestoreGame {
public:
    explicit vxRestoreGame(vxFile* savefile);
    // Frees the table only: the restored objects belong to the game.
    ~vxRestoreGame();

    vxRestoreGame(const vxRestoreGame&) = delete;
    vxRestoreGame& operator=(const vxRestoreGame&) = delete;

    void ReadBuildNumber();
    int GetBuildNumber() const { return buildNumber; }

    // Makes (constructs only) every object of the table.
    void CreateObjects();
    // The sound world, the trace-model cache, every object's class chain, then every entity
    // refreshed and presented.
    void RestoreObjects();
    // Destroys the objects made, for a load that stops before they are restored.
    void DeleteObjects();

    // Every read consumes exactly what its write produced; a damaged or short file ends the
    // load through Error.
    void Read(void* buffer, int len) { CheckRead(file->ReadValueBytes(buffer, len), len); }
    void ReadInt(int& value) { CheckRead(file->ReadInt(value), 4); }
    void ReadJoint(int& value) { ReadInt(value); }
    void ReadShort(short& value) { CheckRead(file->ReadShort(value), 2); }
    void ReadByte(unsigned char& value) { CheckRead(file->ReadUnsignedChar(value), 1); }
    void ReadSignedChar(signed char& value) {
        char c;
        CheckRead(file->ReadChar(c), 1);
        value = static_cast<signed char>(c);
    }
    void ReadFloat(float& value) { CheckRead(file->ReadFloat(value), 4); }
    void ReadBool(bool& value) { CheckRead(file->ReadBool(value), 1); }
    void ReadString(vxStr& string);
    // A string read whole by ReadName: names and keys are short, so most need no heap block of their own.
    struct TextBuffer {
        char small[256];
        char* text = small;
        TextBuffer() = default;
        TextBuffer(const TextBuffer&) = delete;
        TextBuffer& operator=(const TextBuffer&) = delete;
        ~TextBuffer() {
            if (text != small) {
                Release();
            }
        }
        // Frees a long text's block.
        void Release();
    };
    // The next string, terminated, in the buffer: ReadString for a reader that keeps only what it
    // makes of the text.
    const char* ReadName(TextBuffer& buffer);
    void ReadVec2(vxVec2& vec);
    void ReadVec3(vxVec3& vec);
    void ReadVec4(vxVec4& vec);
    void ReadVec6(vxVec6& vec);
    void ReadMat3(vxMat3& mat);
    void ReadAngles(vxAngles& angles);
    void ReadBounds(vxBounds& bounds);
    // Refuses more points than the winding can hold or the file has left.
    void ReadWinding(vxWinding& winding);
    // The run WriteWords stored.
    void ReadWords(void* words, int count) {
        VX_ASSERT(count > 0 && count <= vxFile::MAX_WORD_RUN);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // As the file's run reads them: zeros where the file ends early.
        const int size = count * 4;
        const int got = file->ReadValueBytes(words, size);
        if (got != size) {
            memset(words, 0, static_cast<size_t>(size));
            EndsEarly();
        }
#else
        CheckRead(file->ReadWords(words, count), count * 4);
#endif
    }

    void ReadObject(vxClass*& obj);
    // The object a reference read in a run of values names; a damaged index ends the load.
    vxClass* ObjectAt(int index) {
        if (index < 0 || index >= objects.Num()) {
            BadObjectIndex();
        }
        return objects[index];
    }
    void ReadStaticObject(vxClass& obj);
    // A stored "none" leaves the dictionary as it is.
    void ReadDict(vxDict& dict);
    // Most names are empty, for none: their length is all there is, read without a call.
    void ReadMaterial(const vxMaterial*& material) {
        const int len = ReadNameLength();
        material = len != 0 ? ReadNamedMaterial(len) : nullptr;
    }
    void ReadSkin(const vxDeclSkin*& skin) {
        const int len = ReadNameLength();
        skin = len != 0 ? ReadNamedSkin(len) : nullptr;
    }
    void ReadParticle(const vxDeclParticle*& particle);
    void ReadFX(const vxDeclFX*& fx);
    void ReadModelDef(const vxDeclModelDef*& modelDef);
    void ReadSoundShader(const vxSoundShader*& shader) {
        const int len = ReadNameLength();
        shader = len != 0 ? ReadNamedSoundShader(len) : nullptr;
    }
    void ReadModel(vxRenderModel*& model) {
        const int len = ReadNameLength();
        model = len != 0 ? ReadNamedModel(len) : nullptr;
    }
    void ReadUserInterface(vxUserInterface*& gui) {
        const int len = ReadNameLength();
        gui = nullptr;
        if (len != 0) {
            gui = ReadNamedUserInterface(len);
        }
    }
    void ReadSoundEmitter(vxSoundEmitter*& emitter) {
        int index;
        ReadInt(index);
        emitter = index != 0 ? EmitterAt(index) : nullptr;
    }

    void ReadRenderEntity(renderEntity_t& renderEntity);
    void ReadRenderLight(renderLight_t& renderLight);
    void ReadSoundReference(soundReference_t& soundRef);
    void ReadRenderView(renderView_t& view);
    void ReadUserCmd(vxUsercmd& usercmd);
    void ReadContactInfo(vxContactInfo& contact);
    void ReadTraceResult(vxTraceResult& trace);
    // Refuses counts and edge or vertex numbers outside the record.
    void ReadTraceModel(vxTraceModel& trace);
    // A new clip model when one was saved, linked again when it was linked; else null.
    void ReadClipModel(vxClipModel*& clipModel);

    void ReadSoundWorld();

    // Has the game forget the table's objects, destroys them and raises the game error. Never
    // returns.
    [[noreturn]] void Error(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);

    int NumObjects() const { return objects.Num(); }
    vxClass* GetObject(int index) const { return objects[index]; }
    // Bytes left in the file: readers bound the counts they read by it.
    int Remaining();
    // A count up to this needs no asking of the file what is left: what it makes is small, and a
    // file that ends inside its items ends the load where they are read.
    static const int SMALL_COUNT = 64;

private:
    int ReadNameLength() {
        int len;
        ReadInt(len);
        return len;
    }
    // The name of len characters that follows, or null when it is the empty text after all.
    const char* ReadLookupName(TextBuffer& buffer, int len) {
        const char* name = ReadNameText(buffer, len);
        return name[0] != '\0' ? name : nullptr;
    }
    // The rest of the readers above for a name of len characters, or a table index.
    const vxMaterial* ReadNamedMaterial(int len);
    const vxDeclSkin* ReadNamedSkin(int len);
    const vxSoundShader* ReadNamedSoundShader(int len);
    vxRenderModel* ReadNamedModel(int len);
    vxUserInterface* ReadNamedUserInterface(int len);
    vxSoundEmitter* EmitterAt(int index);
    // The rest of ReadName for a text of len characters.
    const char* ReadNameText(TextBuffer& buffer, int len);
    // The same, and the length of the text after it in the same read.
    const char* ReadTextThenLength(TextBuffer& buffer, int len, int& nextLength);
    void CheckRead(int got, int wanted) {
        if (got != wanted) {
            EndsEarly();
        }
    }
    [[noreturn]] void EndsEarly();
    [[noreturn]] void BadObjectIndex();
    // A damaged file may link a bind team or a chain of bind masters into a loop, which every
    // walk of it would follow for ever.
    void RefuseLinkCycles();

    int buildNumber;
    vxFile* file;
    vxList<vxClass*> objects;
};

#endif
