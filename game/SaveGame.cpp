// The save-game streams.
#include "game/SaveGame.h"

#include <cstdarg>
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

void vxSaveGame::WriteObject(const vxClass* obj) {
    const int index = FindObject(obj);
    if (index < 0) {
        // The reference comes back as none: say so where it is lost.
        gameLocal->PrintWarning("vxSaveGame::WriteObject - WriteObject FindIndex failed (%s)", obj->ClassName());
        WriteInt(0);
        return;
    }
    WriteInt(index);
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

void vxSaveGame::WriteDecl(const vxDecl* decl) { WriteString(decl ? decl->GetName() : ""); }

void vxSaveGame::WriteMaterial(const vxMaterial* material) {
    WriteString(material ? gameLocal->MaterialName(material) : "");
}

void vxSaveGame::WriteSkin(const vxDeclSkin* skin) { WriteDecl(skin); }

void vxSaveGame::WriteParticle(const vxDeclParticle* particle) { WriteDecl(particle); }

void vxSaveGame::WriteFX(const vxDeclFX* fx) { WriteDecl(fx); }

void vxSaveGame::WriteModelDef(const vxDeclModelDef* modelDef) { WriteDecl(modelDef); }

void vxSaveGame::WriteSoundShader(const vxSoundShader* shader) { WriteDecl(shader); }

void vxSaveGame::WriteModel(const vxRenderModel* model) { WriteString(model ? model->Name() : ""); }

void vxSaveGame::WriteUserInterface(const vxUserInterface* gui, bool unique) {
    if (!gui) {
        WriteString("");
        return;
    }
    WriteString(gui->Name());
    WriteBool(unique);
    if (!gui->WriteToSaveGame(file)) {
        gameLocal->RaiseError("vxSaveGame::WriteUserInterface: ui failed to write properly\n");
    }
}

void vxSaveGame::WriteSoundEmitter(const vxSoundEmitter* emitter) { WriteInt(emitter ? emitter->Index() : 0); }

void vxSaveGame::WriteRenderHandle(int handle) { WriteInt(handle >= 0 ? 0 : -1); }

void vxSaveGame::WriteRenderEntity(const renderEntity_t& renderEntity) {
    WriteModel(renderEntity.hModel);
    {
        vxSaveRun run(this);
        run.WriteInt(renderEntity.entityNum);
        run.WriteInt(renderEntity.bodyId);
        run.WriteVec3(renderEntity.bounds[0]);
        run.WriteVec3(renderEntity.bounds[1]);
        run.WriteInt(renderEntity.suppressSurfaceInViewId);
        run.WriteInt(renderEntity.suppressShadowInViewId);
        run.WriteInt(renderEntity.suppressShadowInLightId);
        run.WriteInt(renderEntity.allowSurfaceInViewId);
        run.WriteVec3(renderEntity.origin);
        run.WriteMat3(renderEntity.axis);
    }
    WriteMaterial(renderEntity.customShader);
    WriteMaterial(renderEntity.referenceShader);
    WriteSkin(renderEntity.customSkin);
    WriteSoundEmitter(renderEntity.referenceSound);
    {
        vxSaveRun run(this);
        run.WriteFloats(renderEntity.shaderParms, MAX_ENTITY_SHADER_PARMS);
    }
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
    {
        vxSaveRun run(this);
        run.WriteVec3(soundRef.origin);
        run.WriteInt(soundRef.listenerId);
    }
    WriteSoundShader(soundRef.shader);
    vxSaveRun run(this);
    run.WriteFloat(soundRef.diversity);
    run.WriteBool(soundRef.waitfortrigger);
    run.WriteFloat(soundRef.parms.minDistance);
    run.WriteFloat(soundRef.parms.maxDistance);
    run.WriteFloat(soundRef.parms.volume);
    run.WriteFloat(soundRef.parms.shakes);
    run.WriteInt(soundRef.parms.soundShaderFlags);
    run.WriteInt(soundRef.parms.soundClass);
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

void vxRestoreGame::Read(void* buffer, int len) { CheckRead(file->ReadValueBytes(buffer, len), len); }

namespace {

// A string read whole: names and keys are short, so most need no heap of their own on the way.
struct vxReadBuffer {
    char small[256];
    char* text = small;
    ~vxReadBuffer() { Release(); }
    void Release() {
        if (text != small) {
            Mem_Free(text);
        }
        text = small;
    }
};

}  // namespace

void vxRestoreGame::ReadString(vxStr& string) {
    vxReadBuffer read;
    read.text = ReadText(read.small, sizeof(read.small));
    // Most names in a save are empty.
    if (read.text[0] == '\0') {
        string.MakeEmpty();
        return;
    }
    string = read.text;
}

// A length past the end of the file is damage. A short text shows it by coming up short, so
// only a long one asks the file what is left, before its block is allocated.
char* vxRestoreGame::ReadText(char* small, int smallSize) {
    int len;
    ReadInt(len);
    if (len < 0 || (len >= smallSize && len > Remaining())) {
        Error("vxRestoreGame::ReadString: invalid length");
    }
    char* text = len < smallSize ? small : static_cast<char*>(Mem_Alloc(len + 1));
    const int got = len > 0 ? file->ReadValueBytes(text, len) : 0;
    text[got > 0 ? got : 0] = '\0';
    if (got != len) {
        if (text != small) {
            Mem_Free(text);
            EndsEarly();
        }
        Error("vxRestoreGame::ReadString: invalid length");
    }
    return text;
}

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
    if (num > Remaining() / 8) {
        Error("vxRestoreGame::ReadDict: invalid pair count %d", num);
    }
    dict.Clear();
    // Read as ReadString reads, into buffers of their own: the pair goes straight to the pool.
    vxReadBuffer key;
    vxReadBuffer value;
    for (int i = 0; i < num; i++) {
        key.Release();
        key.text = ReadText(key.small, sizeof(key.small));
        value.Release();
        value.text = ReadText(value.small, sizeof(value.small));
        dict.Set(key.text, value.text);
    }
}

void vxRestoreGame::ReadDeclName(vxStr& name) { ReadString(name); }

void vxRestoreGame::ReadMaterial(const vxMaterial*& material) {
    vxStr name;
    ReadDeclName(name);
    material = name.Length() ? gameLocal->FindMaterial(name.c_str()) : nullptr;
}

void vxRestoreGame::ReadSkin(const vxDeclSkin*& skin) {
    vxStr name;
    ReadDeclName(name);
    skin = name.Length() && declManager ? declManager->FindSkin(name.c_str(), true) : nullptr;
}

void vxRestoreGame::ReadParticle(const vxDeclParticle*& particle) {
    vxStr name;
    ReadDeclName(name);
    particle = name.Length() && declManager
                   ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, name.c_str(), true))
                   : nullptr;
}

void vxRestoreGame::ReadFX(const vxDeclFX*& fx) {
    vxStr name;
    ReadDeclName(name);
    fx = name.Length() && declManager ? static_cast<const vxDeclFX*>(declManager->FindType(DECL_FX, name.c_str(), true))
                                      : nullptr;
}

void vxRestoreGame::ReadModelDef(const vxDeclModelDef*& modelDef) {
    vxStr name;
    ReadDeclName(name);
    modelDef = name.Length() && declManager
                   ? static_cast<const vxDeclModelDef*>(declManager->FindType(DECL_MODELDEF, name.c_str(), false))
                   : nullptr;
}

void vxRestoreGame::ReadSoundShader(const vxSoundShader*& shader) {
    vxStr name;
    ReadDeclName(name);
    shader = name.Length() && declManager ? declManager->FindSoundShader(name.c_str(), true) : nullptr;
}

void vxRestoreGame::ReadModel(vxRenderModel*& model) {
    vxStr name;
    ReadString(name);
    model = name.Length() && renderModelManager ? renderModelManager->FindModel(name.c_str()) : nullptr;
}

void vxRestoreGame::ReadUserInterface(vxUserInterface*& gui) {
    vxStr name;
    ReadString(name);
    gui = nullptr;
    if (!name.Length()) {
        return;
    }
    bool unique;
    ReadBool(unique);
    gui = userInterfaceManager ? userInterfaceManager->FindGui(name.c_str(), true, unique, false) : nullptr;
    // The GUI's own state follows and only the GUI knows its length: without the GUI the rest
    // of the file cannot be read.
    if (!gui) {
        Error("vxRestoreGame::ReadUserInterface: gui '%s' not found", name.c_str());
    }
    if (!gui->ReadFromSaveGame(file)) {
        Error("vxSaveGame::ReadUserInterface: ui failed to read properly\n");
    }
    // The windows take the restored state; the GUI's time stays the saved one, which no frame of
    // the saved game had moved.
    gui->StateChanged(gui->GetTime(), false);
}

void vxRestoreGame::ReadSoundEmitter(vxSoundEmitter*& emitter) {
    int index;
    ReadInt(index);
    emitter = nullptr;
    if (index == 0) {
        return;
    }
    if (!gameSoundWorld || index < 0 || index >= gameSoundWorld->NumEmitters()) {
        Error("vxRestoreGame::ReadSoundEmitter: invalid emitter index %d", index);
    }
    emitter = gameSoundWorld->EmitterForIndex(index);
}

void vxRestoreGame::ReadRenderEntity(renderEntity_t& renderEntity) {
    ReadModel(renderEntity.hModel);
    {
        // Two numbers, the bounds, four view ids, the origin and the axis.
        vxRestoreRun run(this, (2 + 6 + 4 + 3 + 9) * 4);
        run.ReadInt(renderEntity.entityNum);
        run.ReadInt(renderEntity.bodyId);
        run.ReadVec3(renderEntity.bounds[0]);
        run.ReadVec3(renderEntity.bounds[1]);
        run.ReadInt(renderEntity.suppressSurfaceInViewId);
        run.ReadInt(renderEntity.suppressShadowInViewId);
        run.ReadInt(renderEntity.suppressShadowInLightId);
        run.ReadInt(renderEntity.allowSurfaceInViewId);
        run.ReadVec3(renderEntity.origin);
        run.ReadMat3(renderEntity.axis);
    }
    renderEntity.callback = nullptr;
    renderEntity.callbackData = nullptr;
    ReadMaterial(renderEntity.customShader);
    ReadMaterial(renderEntity.referenceShader);
    ReadSkin(renderEntity.customSkin);
    ReadSoundEmitter(renderEntity.referenceSound);
    {
        vxRestoreRun run(this, MAX_ENTITY_SHADER_PARMS * 4);
        run.ReadFloats(renderEntity.shaderParms, MAX_ENTITY_SHADER_PARMS);
    }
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
    {
        vxRestoreRun run(this, 3 * 4 + 4);
        run.ReadVec3(soundRef.origin);
        run.ReadInt(soundRef.listenerId);
    }
    ReadSoundShader(soundRef.shader);
    // The diversity, a flag, four floats and two numbers.
    vxRestoreRun run(this, 4 + 1 + 4 * 4 + 2 * 4);
    run.ReadFloat(soundRef.diversity);
    run.ReadBool(soundRef.waitfortrigger);
    run.ReadFloat(soundRef.parms.minDistance);
    run.ReadFloat(soundRef.parms.maxDistance);
    run.ReadFloat(soundRef.parms.volume);
    run.ReadFloat(soundRef.parms.shakes);
    run.ReadInt(soundRef.parms.soundShaderFlags);
    run.ReadInt(soundRef.parms.soundClass);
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
    if (index < 0 || index >= objects.Num()) {
        Error("vxRestoreGame::ReadObject: invalid object index");
    }
    obj = objects[index];
}
