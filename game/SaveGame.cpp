// The save-game streams.
#include "game/SaveGame.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/geometry/Bounds.h"
#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/lib/Dict.h"
#include "core/lib/Heap.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/UsercmdGen.h"
#include "framework/decls/DeclFX.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "framework/decls/DeclSkin.h"
#include "framework/files/File.h"
#include "game/GameServices.h"
#include "game/SaveRun.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/physics/ClipModel.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "sound/SoundShader.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

namespace {

// Pointers keyed by their address bits above the allocation alignment.
int PointerKey(const vxClass* obj) {
    const uintptr_t bits = reinterpret_cast<uintptr_t>(obj);
    return static_cast<int>((bits >> 4) ^ (bits >> 20));
}

// Runs of consecutive 32-bit fields (ints and floats) of the records, each stored as one block of
// words: the two numbers and the bounds, the four view ids with the origin and the axis, the
// sound's origin with its listener, and the sound parameters.
const int RENDER_ENTITY_HEAD_WORDS = 2 + 6;
const int RENDER_ENTITY_PLACE_WORDS = 4 + 3 + 9;
const int SOUND_REFERENCE_PLACE_WORDS = 3 + 1;
const int SOUND_PARMS_WORDS = 4 + 2;
static_assert(offsetof(renderEntity_t, bounds) + sizeof(vxBounds) - offsetof(renderEntity_t, entityNum) ==
                  RENDER_ENTITY_HEAD_WORDS * 4,
              "the render entity's numbers and bounds are one run of words");
static_assert(offsetof(renderEntity_t, axis) + sizeof(vxMat3) - offsetof(renderEntity_t, suppressSurfaceInViewId) ==
                  RENDER_ENTITY_PLACE_WORDS * 4,
              "the render entity's view ids, origin and axis are one run of words");
static_assert(offsetof(soundReference_t, listenerId) + sizeof(int) - offsetof(soundReference_t, origin) ==
                  SOUND_REFERENCE_PLACE_WORDS * 4,
              "the sound's origin and listener are one run of words");
static_assert(sizeof(vxSoundShaderParms) == SOUND_PARMS_WORDS * 4, "the sound parameters are one run of words");
static_assert(RENDER_ENTITY_PLACE_WORDS <= vxFile::MAX_WORD_RUN && MAX_ENTITY_SHADER_PARMS <= vxFile::MAX_WORD_RUN,
              "every run fits one WriteWords");

// The record's bytes from a field on, to take a run of its fields as one block.
const byte* RecordBytes(const void* record, size_t offset) { return static_cast<const byte*>(record) + offset; }
byte* RecordBytes(void* record, size_t offset) { return static_cast<byte*>(record) + offset; }

}  // namespace

vxSaveGame::vxSaveGame(vxFile* savefile) : file(savefile), objects(16), objectHash(4096, 4096) {
    objects.Append(nullptr);
    objectHash.Add(PointerKey(nullptr), 0);
    // A value at a time through a virtual call each is most of a save's cost.
    if (file) {
        file->BeginValueWindow();
    }
}

vxSaveGame::~vxSaveGame() {
    if (file) {
        file->EndValueWindow();
    }
    objects.Clear();
}

int vxSaveGame::FindObject(const vxClass* obj) const {
    for (int i = objectHash.First(PointerKey(obj)); i != -1; i = objectHash.Next(i)) {
        if (objects[i] == obj) {
            return i;
        }
    }
    return -1;
}

void vxSaveGame::AddObject(const vxClass* obj) {
    if (FindObject(obj) >= 0) {
        return;
    }
    objectHash.Add(PointerKey(obj), objects.Append(obj));
}

void vxSaveGame::WriteObjectTable() {
    WriteInt(objects.Num() - 1);
    for (int i = 1; i < objects.Num(); i++) {
        WriteString(objects[i]->ClassName());
    }
}

void vxSaveGame::Finish() {
    WriteSoundWorld();
    vxClipModel::SaveTraceModels(this);
    for (int i = 1; i < objects.Num(); i++) {
        objects[i]->GetType()->RunSaveChain(objects[i], this);
    }
    objects.Clear();
    objectHash.Clear();
}

void vxSaveGame::WriteVec2(const vxVec2& vec) { WriteWords(vec.ToFloatPtr(), 2); }
void vxSaveGame::WriteVec3(const vxVec3& vec) { WriteWords(vec.ToFloatPtr(), 3); }
void vxSaveGame::WriteVec4(const vxVec4& vec) { WriteWords(vec.ToFloatPtr(), 4); }
void vxSaveGame::WriteVec6(const vxVec6& vec) { WriteWords(vec.ToFloatPtr(), 6); }
void vxSaveGame::WriteMat3(const vxMat3& mat) { WriteWords(mat.ToFloatPtr(), 9); }

void vxSaveGame::WriteAngles(const vxAngles& angles) {
    WriteFloat(angles.pitch);
    WriteFloat(angles.yaw);
    WriteFloat(angles.roll);
}

void vxSaveGame::WriteBounds(const vxBounds& bounds) {
    WriteVec3(bounds[0]);
    WriteVec3(bounds[1]);
}

void vxSaveGame::WriteWinding(const vxWinding& winding) {
    WriteInt(winding.GetNumPoints());
    for (int i = 0; i < winding.GetNumPoints(); i++) {
        for (int j = 0; j < 5; j++) {
            WriteFloat(winding[i][j]);
        }
    }
}

int vxSaveGame::ObjectIndex(const vxClass* obj) const {
    // None is always the table's first entry; most references are none.
    if (obj == nullptr) {
        return 0;
    }
    const int index = FindObject(obj);
    if (index < 0) {
        // The reference comes back as none: say so where it is lost.
        gameLocal->PrintWarning("vxSaveGame::WriteObject - WriteObject FindIndex failed (%s)", obj->ClassName());
        return 0;
    }
    return index;
}

void vxSaveGame::WriteStaticObject(const vxClass& obj) { obj.GetType()->RunSaveChain(&obj, this); }

void vxSaveGame::WriteDict(const vxDict* dict) {
    if (!dict) {
        WriteInt(-1);
        return;
    }
    WriteInt(dict->GetNumKeyVals());
    // With the lengths the pooled strings know.
    for (int i = 0; i < dict->GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict->GetKeyVal(i);
        WriteText(kv->GetKey().c_str(), kv->GetKey().Length());
        WriteText(kv->GetValue().c_str(), kv->GetValue().Length());
    }
}

void vxSaveGame::WriteText(const char* text, int length) {
    file->WriteInt(length);
    // No bytes need no call: a save holds many empty names.
    if (length > 0) {
        file->WriteValueBytes(text, length);
    }
}

// None is the empty name, its length alone: most records hold several.
void vxSaveGame::WriteDecl(const vxDecl* decl) {
    if (!decl) {
        WriteInt(0);
        return;
    }
    WriteString(decl->GetName());
}

void vxSaveGame::WriteMaterialName(const vxMaterial* material) { WriteString(gameLocal->MaterialName(material)); }

void vxSaveGame::WriteSkinName(const vxDeclSkin* skin) { WriteString(skin->GetName()); }

void vxSaveGame::WriteParticle(const vxDeclParticle* particle) { WriteDecl(particle); }

void vxSaveGame::WriteFX(const vxDeclFX* fx) { WriteDecl(fx); }

void vxSaveGame::WriteModelDef(const vxDeclModelDef* modelDef) { WriteDecl(modelDef); }

void vxSaveGame::WriteSoundShaderName(const vxSoundShader* shader) { WriteString(shader->GetName()); }

void vxSaveGame::WriteModelName(const vxRenderModel* model) { WriteString(model->Name()); }

void vxSaveGame::WriteUserInterfaceState(const vxUserInterface* gui, bool unique) {
    WriteString(gui->Name());
    WriteBool(unique);
    if (!gui->WriteToSaveGame(file)) {
        gameLocal->RaiseError("vxSaveGame::WriteUserInterface: ui failed to write properly\n");
    }
}

int vxSaveGame::EmitterIndex(const vxSoundEmitter* emitter) { return emitter->Index(); }

void vxSaveGame::WriteRenderHandle(int handle) { WriteInt(handle >= 0 ? 0 : -1); }

void vxSaveGame::WriteRenderEntity(const renderEntity_t& renderEntity) {
    WriteModel(renderEntity.hModel);
    WriteWords(RecordBytes(&renderEntity, offsetof(renderEntity_t, entityNum)), RENDER_ENTITY_HEAD_WORDS);
    WriteWords(RecordBytes(&renderEntity, offsetof(renderEntity_t, suppressSurfaceInViewId)),
               RENDER_ENTITY_PLACE_WORDS);
    WriteMaterial(renderEntity.customShader);
    WriteMaterial(renderEntity.referenceShader);
    WriteSkin(renderEntity.customSkin);
    WriteSoundEmitter(renderEntity.referenceSound);
    WriteWords(renderEntity.shaderParms, MAX_ENTITY_SHADER_PARMS);
    for (const vxUserInterface* gui : renderEntity.gui) {
        WriteUserInterface(gui, gui ? gui->IsUniqued() : false);
    }
    vxSaveRun run(this);
    run.WriteFloat(renderEntity.modelDepthHack);
    run.WriteBool(renderEntity.noSelfShadow);
    run.WriteBool(renderEntity.noShadow);
    run.WriteBool(renderEntity.noDynamicInteractions);
    run.WriteBool(renderEntity.weaponDepthHack);
    run.WriteInt(renderEntity.forceUpdate);
}

void vxSaveGame::WriteRenderLight(const renderLight_t& renderLight) {
    WriteMat3(renderLight.axis);
    WriteVec3(renderLight.origin);
    WriteInt(renderLight.suppressLightInViewId);
    WriteInt(renderLight.allowLightInViewId);
    WriteBool(renderLight.noShadows);
    WriteBool(renderLight.noSpecular);
    WriteBool(renderLight.pointLight);
    WriteBool(renderLight.parallel);
    WriteVec3(renderLight.lightRadius);
    WriteVec3(renderLight.lightCenter);
    WriteVec3(renderLight.target);
    WriteVec3(renderLight.right);
    WriteVec3(renderLight.up);
    WriteVec3(renderLight.start);
    WriteVec3(renderLight.end);
    WriteInt(renderLight.lightId);
    WriteMaterial(renderLight.shader);
    for (float parm : renderLight.shaderParms) {
        WriteFloat(parm);
    }
    WriteSoundEmitter(renderLight.referenceSound);
}

void vxSaveGame::WriteSoundReference(const soundReference_t& soundRef) {
    WriteSoundEmitter(soundRef.referenceSound);
    WriteWords(RecordBytes(&soundRef, offsetof(soundReference_t, origin)), SOUND_REFERENCE_PLACE_WORDS);
    WriteSoundShader(soundRef.shader);
    {
        vxSaveRun run(this);
        run.WriteFloat(soundRef.diversity);
        run.WriteBool(soundRef.waitfortrigger);
    }
    WriteWords(&soundRef.parms, SOUND_PARMS_WORDS);
}

void vxSaveGame::WriteRenderView(const renderView_t& view) {
    WriteInt(view.viewId);
    WriteInt(view.x);
    WriteInt(view.y);
    WriteInt(view.width);
    WriteInt(view.height);
    WriteFloat(view.fov_x);
    WriteFloat(view.fov_y);
    WriteVec3(view.viewOrigin);
    WriteMat3(view.viewAxis);
    WriteBool(view.cramZNear);
    WriteInt(view.time);
    for (float parm : view.shaderParms) {
        WriteFloat(parm);
    }
}

void vxSaveGame::WriteUserCmd(const vxUsercmd& usercmd) {
    WriteInt(usercmd.gameFrame);
    WriteInt(usercmd.gameTime);
    WriteInt(usercmd.duplicateCount);
    WriteByte(usercmd.buttons);
    WriteSignedChar(usercmd.forwardMove);
    WriteSignedChar(usercmd.rightMove);
    WriteSignedChar(usercmd.upMove);
    WriteShort(usercmd.angles[0]);
    WriteShort(usercmd.angles[1]);
    WriteShort(usercmd.angles[2]);
    WriteShort(usercmd.mouseX);
    WriteShort(usercmd.mouseY);
    WriteSignedChar(usercmd.impulse);
    WriteByte(usercmd.flags);
    WriteInt(usercmd.sequence);
}

void vxSaveGame::WriteBuildNumber() { WriteInt(BUILD_NUMBER); }

void vxSaveGame::WriteSoundWorld() {
    if (gameSoundWorld) {
        gameSoundWorld->WriteToSaveGame(file);
    }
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

void vxSaveGame::WriteTraceResult(const vxTraceResult& trace) {
    WriteFloat(trace.fraction);
    WriteVec3(trace.endpos);
    WriteMat3(trace.endAxis);
    WriteContactInfo(trace.c);
}

void vxSaveGame::WriteClipModel(const vxClipModel* clipModel) {
    WriteBool(clipModel != nullptr);
    if (clipModel) {
        clipModel->Save(this);
    }
}

vxRestoreGame::vxRestoreGame(vxFile* savefile) : buildNumber(0), file(savefile), objects(16) {
    if (file) {
        file->BeginValueWindow();
    }
}

vxRestoreGame::~vxRestoreGame() {
    if (file) {
        file->EndValueWindow();
    }
}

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
        try {
            objects[i] = type->CreateInstance();
        } catch (...) {
            // An abstract class raises the class system's error: what was made goes with it.
            DeleteObjects();
            throw;
        }
    }
}

void vxRestoreGame::RestoreObjects() {
    ReadSoundWorld();
    vxClipModel::RestoreTraceModels(this);
    for (int i = 1; i < objects.Num(); i++) {
        objects[i]->GetType()->RunRestoreChain(objects[i], this);
    }
    RefuseLinkCycles();
    // Render entities and lights are not in the file: presenting brings them back.
    for (int i = 1; i < objects.Num(); i++) {
        if (objects[i]->IsOfClass(vxEntity::Type)) {
            static_cast<vxEntity*>(objects[i])->PresentRestored();
        }
    }
}

void vxRestoreGame::RefuseLinkCycles() {
    // A chain longer than the table holds objects has come back to one of them.
    const int longest = objects.Num();
    for (int i = 1; i < objects.Num(); i++) {
        if (!objects[i]->IsOfClass(vxEntity::Type)) {
            continue;
        }
        const vxEntity* ent = static_cast<const vxEntity*>(objects[i]);
        int steps = 0;
        for (const vxEntity* link = ent; link && steps <= longest; link = link->GetNextTeamEntity()) {
            steps++;
        }
        if (steps > longest) {
            Error("vxRestoreGame::RestoreObjects: the bind team of '%s' is a loop", ent->Name());
        }
        steps = 0;
        for (const vxEntity* link = ent; link && steps <= longest; link = link->GetBindMaster()) {
            steps++;
        }
        if (steps > longest) {
            Error("vxRestoreGame::RestoreObjects: the bind masters of '%s' make a loop", ent->Name());
        }
    }
}

void vxRestoreGame::DeleteObjects() {
    // Taken from the table first: a destructor that reads the table finds it empty.
    vxList<vxClass*> doomed = objects;
    objects.Clear();
    for (int i = 1; i < doomed.Num(); i++) {
        if (doomed[i] && doomed[i]->IsOfClass(vxEntity::Type)) {
            static_cast<vxEntity*>(doomed[i])->ForgetRestoredLinks();
        }
    }
    // An owner's destructor may delete an object of the table itself (a player its weapon): the
    // watch empties that entry, so every object is deleted exactly once.
    vxClass::WatchDestruction(&doomed);
    for (int i = 1; i < doomed.Num(); i++) {
        vxClass* obj = doomed[i];
        doomed[i] = nullptr;
        delete obj;
    }
    vxClass::WatchDestruction(nullptr);
}

void vxRestoreGame::Error(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // The error ends the game's map at once: the game must hold no link into the table first.
    gameLocal->ForgetRestore(this);
    DeleteObjects();
    gameLocal->RaiseError("%s", text);
    abort();  // RaiseError never returns
}

void vxRestoreGame::EndsEarly() { Error("vxRestoreGame: the save game ends early"); }

void vxRestoreGame::TextBuffer::Release() {
    if (text != small) {
        Mem_Free(text);
    }
    text = small;
}

void vxRestoreGame::ReadString(vxStr& string) {
    TextBuffer read;
    const char* text = ReadName(read);
    // Most names in a save are empty.
    if (text[0] == '\0') {
        string.MakeEmpty();
        return;
    }
    string = text;
}

// Most names in a save are empty: their length is all there is, and the checks and calls of the
// rest would cost more than the read.
const char* vxRestoreGame::ReadName(TextBuffer& buffer) {
    int len;
    ReadInt(len);
    if (len == 0 && buffer.text == buffer.small) {
        buffer.small[0] = '\0';
        return buffer.small;
    }
    return ReadNameText(buffer, len);
}

// A length past the end of the file is damage. A short text shows it by coming up short, so
// only a long one asks the file what is left, before its block is allocated.
const char* vxRestoreGame::ReadNameText(TextBuffer& buffer, int len) {
    buffer.Release();
    char* text = buffer.text;
    const int smallSize = static_cast<int>(sizeof(buffer.small));
    if (len < 0 || (len >= smallSize && len > Remaining())) {
        Error("vxRestoreGame::ReadString: invalid length");
    }
    if (len >= smallSize) {
        buffer.text = static_cast<char*>(Mem_Alloc(len + 1));
        text = buffer.text;
    }
    const int got = len > 0 ? file->ReadValueBytes(text, len) : 0;
    text[got > 0 ? got : 0] = '\0';
    if (got != len) {
        if (text != buffer.small) {
            buffer.Release();
            EndsEarly();
        }
        Error("vxRestoreGame::ReadString: invalid length");
    }
    return text;
}

void vxRestoreGame::ReadVec2(vxVec2& vec) { ReadWords(vec.ToFloatPtr(), 2); }
void vxRestoreGame::ReadVec3(vxVec3& vec) { ReadWords(vec.ToFloatPtr(), 3); }
void vxRestoreGame::ReadVec4(vxVec4& vec) { ReadWords(vec.ToFloatPtr(), 4); }
void vxRestoreGame::ReadVec6(vxVec6& vec) { ReadWords(vec.ToFloatPtr(), 6); }
void vxRestoreGame::ReadMat3(vxMat3& mat) { ReadWords(mat.ToFloatPtr(), 9); }

void vxRestoreGame::ReadAngles(vxAngles& angles) {
    ReadFloat(angles.pitch);
    ReadFloat(angles.yaw);
    ReadFloat(angles.roll);
}

void vxRestoreGame::ReadBounds(vxBounds& bounds) {
    ReadVec3(bounds[0]);
    ReadVec3(bounds[1]);
}

void vxRestoreGame::ReadWinding(vxWinding& winding) {
    int num;
    ReadInt(num);
    // Every point takes 20 bytes; a fixed winding cannot grow past its storage.
    if (num < 0 || num > Remaining() / 20 || !winding.EnsureCapacity(num, true)) {
        Error("vxRestoreGame::ReadWinding: invalid point count %d", num);
    }
    winding.SetNumPoints(num);
    for (int i = 0; i < num; i++) {
        for (int j = 0; j < 5; j++) {
            ReadFloat(winding[i][j]);
        }
    }
}

void vxRestoreGame::ReadStaticObject(vxClass& obj) { obj.GetType()->RunRestoreChain(&obj, this); }

void vxRestoreGame::ReadDict(vxDict& dict) {
    int num;
    ReadInt(num);
    if (num < 0) {
        return;
    }
    // Every pair takes at least two empty strings.
    if (num > SMALL_COUNT && num > Remaining() / 8) {
        Error("vxRestoreGame::ReadDict: invalid pair count %d", num);
    }
    dict.Clear();
    // Read as ReadString reads, into buffers of their own: the pair goes straight to the pool.
    // A text stops at its first NUL, as it would as a string.
    // Each text comes with the length of the next in one read; the last value has none behind it
    // that is the dictionary's.
    if (num == 0) {
        return;
    }
    TextBuffer keyBuffer;
    TextBuffer valueBuffer;
    int len;
    ReadInt(len);
    for (int i = 0; i < num; i++) {
        const char* key = ReadTextThenLength(keyBuffer, len, len);
        const char* value = i + 1 < num ? ReadTextThenLength(valueBuffer, len, len) : ReadNameText(valueBuffer, len);
        // A read text is terminated after its stored length; only a damaged save holds a NUL
        // before that.
        dict.Set(key, static_cast<int>(strlen(key)), value, static_cast<int>(strlen(value)));
    }
}

const char* vxRestoreGame::ReadTextThenLength(TextBuffer& buffer, int len, int& nextLength) {
    const int smallSize = static_cast<int>(sizeof(buffer.small));
    if (len < 0 || len + 4 >= smallSize) {
        // A long or damaged length: the text as ReadName reads it, then the length.
        const char* text = ReadNameText(buffer, len);
        ReadInt(nextLength);
        return text;
    }
    buffer.Release();
    char* text = buffer.text;
    const int got = file->ReadValueBytes(text, len + 4);
    // Short of the text is a bad length, as for a text alone; short of the length behind it
    // ends the file early.
    if (got < len) {
        Error("vxRestoreGame::ReadString: invalid length");
    }
    if (got != len + 4) {
        EndsEarly();
    }
    nextLength = static_cast<int>(ReadLittleUInt32(reinterpret_cast<const byte*>(text + len)));
    text[len] = '\0';
    return text;
}

const vxMaterial* vxRestoreGame::ReadNamedMaterial(int len) {
    TextBuffer buffer;
    const char* name = ReadLookupName(buffer, len);
    return name ? gameLocal->FindMaterial(name) : nullptr;
}

const vxDeclSkin* vxRestoreGame::ReadNamedSkin(int len) {
    TextBuffer buffer;
    const char* name = ReadLookupName(buffer, len);
    return name && declManager ? declManager->FindSkin(name, true) : nullptr;
}

void vxRestoreGame::ReadParticle(const vxDeclParticle*& particle) {
    TextBuffer buffer;
    const char* name = ReadLookupName(buffer, ReadNameLength());
    particle = name && declManager
                   ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, name, true))
                   : nullptr;
}

void vxRestoreGame::ReadFX(const vxDeclFX*& fx) {
    TextBuffer buffer;
    const char* name = ReadLookupName(buffer, ReadNameLength());
    fx = name && declManager ? static_cast<const vxDeclFX*>(declManager->FindType(DECL_FX, name, true)) : nullptr;
}

void vxRestoreGame::ReadModelDef(const vxDeclModelDef*& modelDef) {
    TextBuffer buffer;
    const char* name = ReadLookupName(buffer, ReadNameLength());
    modelDef = name && declManager
                   ? static_cast<const vxDeclModelDef*>(declManager->FindType(DECL_MODELDEF, name, false))
                   : nullptr;
}

const vxSoundShader* vxRestoreGame::ReadNamedSoundShader(int len) {
    TextBuffer buffer;
    const char* name = ReadLookupName(buffer, len);
    return name && declManager ? declManager->FindSoundShader(name, true) : nullptr;
}

vxRenderModel* vxRestoreGame::ReadNamedModel(int len) {
    TextBuffer buffer;
    const char* name = ReadLookupName(buffer, len);
    return name && renderModelManager ? renderModelManager->FindModel(name) : nullptr;
}

vxUserInterface* vxRestoreGame::ReadNamedUserInterface(int len) {
    TextBuffer buffer;
    const char* name = ReadLookupName(buffer, len);
    if (!name) {
        return nullptr;
    }
    bool unique;
    ReadBool(unique);
    vxUserInterface* gui = userInterfaceManager ? userInterfaceManager->FindGui(name, true, unique, false) : nullptr;
    // The GUI's own state follows and only the GUI knows its length: without the GUI the rest
    // of the file cannot be read.
    if (!gui) {
        Error("vxRestoreGame::ReadUserInterface: gui '%s' not found", name);
    }
    if (!gui->ReadFromSaveGame(file)) {
        // A unique GUI was made for this restore and nothing holds it yet: the manager would keep
        // it until the next map loads, so every refused load would leave one behind.
        if (unique) {
            userInterfaceManager->DeAlloc(gui);
        }
        Error("vxSaveGame::ReadUserInterface: ui failed to read properly\n");
    }
    // The windows take the restored state; the GUI's time stays the saved one, which no frame of
    // the saved game had moved.
    gui->StateChanged(gui->GetTime(), false);
    return gui;
}

vxSoundEmitter* vxRestoreGame::EmitterAt(int index) {
    if (!gameSoundWorld || index < 0 || index >= gameSoundWorld->NumEmitters()) {
        Error("vxRestoreGame::ReadSoundEmitter: invalid emitter index %d", index);
    }
    return gameSoundWorld->EmitterForIndex(index);
}

void vxRestoreGame::ReadRenderEntity(renderEntity_t& renderEntity) {
    ReadModel(renderEntity.hModel);
    ReadWords(RecordBytes(&renderEntity, offsetof(renderEntity_t, entityNum)), RENDER_ENTITY_HEAD_WORDS);
    ReadWords(RecordBytes(&renderEntity, offsetof(renderEntity_t, suppressSurfaceInViewId)), RENDER_ENTITY_PLACE_WORDS);
    renderEntity.callback = nullptr;
    renderEntity.callbackData = nullptr;
    ReadMaterial(renderEntity.customShader);
    ReadMaterial(renderEntity.referenceShader);
    ReadSkin(renderEntity.customSkin);
    ReadSoundEmitter(renderEntity.referenceSound);
    ReadWords(renderEntity.shaderParms, MAX_ENTITY_SHADER_PARMS);
    for (vxUserInterface*& gui : renderEntity.gui) {
        ReadUserInterface(gui);
    }
    renderEntity.remoteRenderView = nullptr;
    renderEntity.numJoints = 0;
    renderEntity.joints = nullptr;
    // The depth hack, four flags and the update count.
    vxRestoreRun run(this, 4 + 4 + 4);
    run.ReadFloat(renderEntity.modelDepthHack);
    run.ReadBool(renderEntity.noSelfShadow);
    run.ReadBool(renderEntity.noShadow);
    run.ReadBool(renderEntity.noDynamicInteractions);
    run.ReadBool(renderEntity.weaponDepthHack);
    run.ReadInt(renderEntity.forceUpdate);
}

void vxRestoreGame::ReadRenderLight(renderLight_t& renderLight) {
    ReadMat3(renderLight.axis);
    ReadVec3(renderLight.origin);
    ReadInt(renderLight.suppressLightInViewId);
    ReadInt(renderLight.allowLightInViewId);
    ReadBool(renderLight.noShadows);
    ReadBool(renderLight.noSpecular);
    ReadBool(renderLight.pointLight);
    ReadBool(renderLight.parallel);
    ReadVec3(renderLight.lightRadius);
    ReadVec3(renderLight.lightCenter);
    ReadVec3(renderLight.target);
    ReadVec3(renderLight.right);
    ReadVec3(renderLight.up);
    ReadVec3(renderLight.start);
    ReadVec3(renderLight.end);
    renderLight.prelightModel = nullptr;
    ReadInt(renderLight.lightId);
    ReadMaterial(renderLight.shader);
    for (float& parm : renderLight.shaderParms) {
        ReadFloat(parm);
    }
    ReadSoundEmitter(renderLight.referenceSound);
}

void vxRestoreGame::ReadSoundReference(soundReference_t& soundRef) {
    ReadSoundEmitter(soundRef.referenceSound);
    ReadWords(RecordBytes(&soundRef, offsetof(soundReference_t, origin)), SOUND_REFERENCE_PLACE_WORDS);
    ReadSoundShader(soundRef.shader);
    {
        // The diversity and a flag.
        vxRestoreRun run(this, 4 + 1);
        run.ReadFloat(soundRef.diversity);
        run.ReadBool(soundRef.waitfortrigger);
    }
    ReadWords(&soundRef.parms, SOUND_PARMS_WORDS);
}

void vxRestoreGame::ReadRenderView(renderView_t& view) {
    ReadInt(view.viewId);
    ReadInt(view.x);
    ReadInt(view.y);
    ReadInt(view.width);
    ReadInt(view.height);
    ReadFloat(view.fov_x);
    ReadFloat(view.fov_y);
    ReadVec3(view.viewOrigin);
    ReadMat3(view.viewAxis);
    ReadBool(view.cramZNear);
    ReadInt(view.time);
    for (float& parm : view.shaderParms) {
        ReadFloat(parm);
    }
}

void vxRestoreGame::ReadUserCmd(vxUsercmd& usercmd) {
    ReadInt(usercmd.gameFrame);
    ReadInt(usercmd.gameTime);
    ReadInt(usercmd.duplicateCount);
    ReadByte(usercmd.buttons);
    ReadSignedChar(usercmd.forwardMove);
    ReadSignedChar(usercmd.rightMove);
    ReadSignedChar(usercmd.upMove);
    ReadShort(usercmd.angles[0]);
    ReadShort(usercmd.angles[1]);
    ReadShort(usercmd.angles[2]);
    ReadShort(usercmd.mouseX);
    ReadShort(usercmd.mouseY);
    ReadSignedChar(usercmd.impulse);
    ReadByte(usercmd.flags);
    ReadInt(usercmd.sequence);
}

void vxRestoreGame::ReadSoundWorld() {
    if (gameSoundWorld) {
        gameSoundWorld->StopAllSounds();
        gameSoundWorld->ReadFromSaveGame(file);
    }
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
    obj = ObjectAt(index);
}

void vxRestoreGame::BadObjectIndex() { Error("vxRestoreGame::ReadObject: invalid object index"); }
