// Render demos: the render world's records in the session's demo file (the map it loaded, the
// definitions as views first saw them, the render views, portal changes) and their playback;
// a frame's views, crops, captures and 2D pictures are kept in order and drawn as one frame.
// Every record goes field by field through the demo file's little-endian typed writes, so the
// bytes are the same on every host; pointers travel as names, indexes or presence flags.
#include <cstring>
#include <vector>

#include "core/lib/Heap.h"
#include "core/math/JointTransform.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclSkin.h"
#include "framework/files/DemoFile.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/world/GuiSurfaceList.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "session/Session.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

// The load-map record: the format's version and the record sizes of the writer the format was
// made on, stored as these constants whatever this host's records measure.
static const int DEMO_LOADMAP_VERSION = 4;
// Written by WriteLoadMap and read back by ReadLoadMap, which compares only the version. A change
// in the layout of a record therefore has to show in the version, not here.
static const int DEMO_RENDER_ENTITY_SIZE = 216;
static const int DEMO_RENDER_LIGHT_SIZE = 208;
// The name field has a fixed length that includes the terminator, so at most 255 characters of a
// map name are kept.
static const int DEMO_MAP_NAME_BYTES = 256;
// A stored joint takes 12 floats, which is 48 bytes.
static const int DEMO_JOINT_FLOATS = 12;
// Joints are read in batches of this many, so a damaged count claims no more memory than the
// joints actually stored.
static const int DEMO_JOINT_BATCH = 1024;

// Reads a record's fixed fields and counts the bytes that arrived, so a record cut off by the
// end of the demo is told from one that holds zeros.
class vxDemoRecordReader {
public:
    // The demo file is borrowed; the reader keeps no position of its own, so direct reads from the
    // file can be mixed with reads through it.
    explicit vxDemoRecordReader(vxDemoFile* demo) : f(demo) {}
    void Int(int32_t& v) {
        int value = 0;
        Count(f->ReadInt(value), 4);
        v = value;
    }
    void Float(float& v) { Count(f->ReadFloat(v), 4); }
    void Bool(bool& v) { Count(f->ReadBool(v), 1); }
    // Steps over the filler that WriteRenderView puts behind its two bools.
    void Byte() {
        unsigned char ignored;
        Count(f->ReadUnsignedChar(ignored), 1);
    }
    // The expected sizes are those in the file: 3 floats make 12 bytes and 9 floats make 36.
    void Vec3(vxVec3& v) { Count(f->ReadVec3(v), 12); }
    void Mat3(vxMat3& m) { Count(f->ReadMat3(m), 36); }
    void Floats(float* v, int count) {
        for (int i = 0; i < count; i++) {
            Float(v[i]);
        }
    }
    void Bytes(void* buffer, int count) { Count(f->Read(buffer, count), count); }
    // Serves both for presence flags, where any value but zero means that a name or index follows,
    // and for stepping over pointer fields whose stored value is not used.
    int32_t Flag() {
        int32_t v = 0;
        Int(v);
        return v;
    }
    bool Complete() const { return complete; }

private:
    // One short read makes the result false for good, so a whole run of fields can be read and
    // checked once at its end. The reads after a failure still happen, which is why no value may
    // be used before that check.
    void Count(int got, int want) { complete = complete && got == want; }
    vxDemoFile* f;
    bool complete = true;
};

// Playback stops with an engine error; records are never read as the zeros past the end.
static void RequireComplete(const vxDemoRecordReader& reader, const char* record) {
    if (!reader.Complete()) {
        common->Error("%s: the demo ends inside the record", record);
    }
}

// The material must not be null; callers test it first, under the same condition as the flag they
// wrote.
static const char* MaterialName(const vxMaterial* material) { return material->GetName(); }

// A material or skin the record names: every declaration has a name, so an empty one is damage.
static const char* DeclarationName(vxDemoFile* demo, const char* record) {
    // To be called only when the record's flag says a name follows, since it consumes one string
    // from the demo.
    const char* name = demo->ReadHashString();
    if (!name[0]) {
        common->Error("%s: the demo names a material or skin without a name", record);
    }
    return name;
}

// Every record starts here. The result is null when no demo is being written or when this world is
// not the session's, and the Write methods then return without a byte written, so they can be
// called at any time.
vxDemoFile* vxRenderWorldLocal::BeginDemoCommand(int command) const {
    vxDemoFile* demo = R_DemoOut();
    if (!demo || !session || session->rw != this) {
        return nullptr;
    }
    // ProcessDemoCommand starts its reading at the command, so whoever calls it must have consumed
    // this leading 1 already.
    demo->WriteInt(1);
    demo->WriteInt(command);
    return demo;
}

void vxRenderWorldLocal::WriteLoadMap() {
    vxDemoFile* demo = BeginDemoCommand(DC_LOADMAP);
    if (!demo) {
        return;
    }
    demo->WriteInt(DEMO_LOADMAP_VERSION);
    demo->WriteInt(DEMO_RENDER_ENTITY_SIZE);
    demo->WriteInt(DEMO_RENDER_LIGHT_SIZE);
    char name[DEMO_MAP_NAME_BYTES];
    // The whole field goes to the file, so the part behind the name is cleared first; otherwise
    // stray stack bytes would make two recordings of the same map differ.
    memset(name, 0, sizeof(name));
    // The copy is cut to fit with its terminator, which is what ReadLoadMap checks for in the last
    // byte.
    vxStr::Copynz(name, mapFileName.c_str(), sizeof(name));
    demo->Write(name, sizeof(name));
}

// The DC_RENDERVIEW case of ProcessDemoCommand reads these fields in the same order and with the
// same widths. A field changed here must be changed there.
void vxRenderWorldLocal::WriteRenderView(const renderView_t& view) {
    vxDemoFile* demo = BeginDemoCommand(DC_RENDERVIEW);
    if (!demo) {
        return;
    }
    demo->WriteInt(view.viewId);
    demo->WriteInt(view.x);
    demo->WriteInt(view.y);
    demo->WriteInt(view.width);
    demo->WriteInt(view.height);
    demo->WriteFloat(view.fov_x);
    demo->WriteFloat(view.fov_y);
    demo->WriteVec3(view.viewOrigin);
    demo->WriteMat3(view.viewAxis);
    demo->WriteBool(view.cramZNear);
    demo->WriteBool(view.forceUpdate);
    // Two filler bytes bring the two bools up to four bytes; the reader skips them.
    demo->WriteUnsignedChar(0);
    demo->WriteUnsignedChar(0);
    demo->WriteInt(view.time);
    for (float parm : view.shaderParms) {
        demo->WriteFloat(parm);
    }
    demo->WriteInt(0);  // the global material does not travel
    if (r_showDemo.GetBool()) {
        common->Printf("write DC_RENDERVIEW: %i\n", view.time);
    }
}

// The fixed part comes first, with a flag for each pointer, and the names and indexes follow for
// the flags that are set. ReadRenderEntity mirrors this field by field, and as records carry no
// length, one field out of step would spoil all that follows.
void vxRenderWorldLocal::WriteRenderEntity(int handle, const renderEntity_t& re) {
    vxDemoFile* demo = BeginDemoCommand(DC_UPDATE_ENTITYDEF);
    if (!demo) {
        return;
    }
    demo->WriteInt(handle);
    demo->WriteInt(re.hModel ? 1 : 0);
    demo->WriteInt(re.entityNum);
    demo->WriteInt(re.bodyId);
    demo->WriteVec3(re.bounds[0]);
    demo->WriteVec3(re.bounds[1]);
    demo->WriteInt(0);  // callback
    demo->WriteInt(0);  // callbackData
    demo->WriteInt(re.suppressSurfaceInViewId);
    demo->WriteInt(re.suppressShadowInViewId);
    demo->WriteInt(re.suppressShadowInLightId);
    demo->WriteInt(re.allowSurfaceInViewId);
    demo->WriteVec3(re.origin);
    demo->WriteMat3(re.axis);
    demo->WriteInt(re.customShader ? 1 : 0);
    demo->WriteInt(re.referenceShader ? 1 : 0);
    demo->WriteInt(re.customSkin ? 1 : 0);
    demo->WriteInt(re.referenceSound ? 1 : 0);
    for (float parm : re.shaderParms) {
        demo->WriteFloat(parm);
    }
    // A GUI travels only as the fact that there is one. Playback makes a new one in its place,
    // without the state of the original.
    for (const vxUserInterface* gui : re.gui) {
        demo->WriteInt(gui ? 1 : 0);
    }
    demo->WriteInt(0);  // remoteRenderView
    // The count is written as it stands even without a joint array, and the reader relies on it to
    // know how many joints follow.
    demo->WriteInt(re.numJoints);
    demo->WriteInt(0);  // joints
    demo->WriteFloat(re.modelDepthHack);
    demo->WriteBool(re.noSelfShadow);
    demo->WriteBool(re.noShadow);
    demo->WriteBool(re.noDynamicInteractions);
    demo->WriteBool(re.weaponDepthHack);
    demo->WriteInt(re.forceUpdate);

    // The order of the names is not the order of the flags: the skin and the model come before
    // referenceShader. The reader follows the order used here.
    if (re.customShader) {
        demo->WriteHashString(MaterialName(re.customShader));
    }
    if (re.customSkin) {
        demo->WriteHashString(re.customSkin->GetName());
    }
    if (re.hModel) {
        demo->WriteHashString(re.hModel->Name());
    }
    if (re.referenceShader) {
        demo->WriteHashString(MaterialName(re.referenceShader));
    }
    if (re.referenceSound) {
        demo->WriteInt(re.referenceSound->Index());
    }
    // Without the joint array there are no joints to write, whatever the count says.
    const int numJoints = re.joints ? re.numJoints : 0;
    for (int i = 0; i < numJoints; i++) {
        const float* joint = re.joints[i].ToFloatPtr();
        for (int j = 0; j < DEMO_JOINT_FLOATS; j++) {
            demo->WriteFloat(joint[j]);
        }
    }
    // Zeros make up the joints the count has promised. A count of 3 without an array gives 36
    // floats, 144 bytes, and the next record still starts where the reader expects it.
    for (int i = numJoints; i < re.numJoints; i++) {
        for (int j = 0; j < DEMO_JOINT_FLOATS; j++) {
            demo->WriteFloat(0.0f);
        }
    }
    // These two come last because playback of demos below version 2 does not read them.
    demo->WriteInt(re.timeGroup);
    demo->WriteInt(re.xrayIndex);
    if (r_showDemo.GetBool()) {
        common->Printf("write DC_UPDATE_ENTITYDEF: %i = %s\n", handle, re.hModel ? re.hModel->Name() : "NULL");
    }
}

// UpdateEntityDef and FreeEntityDef call this for definitions the demo already holds. The handle
// alone is enough, as playback uses the same handles.
void vxRenderWorldLocal::WriteFreeEntity(int handle) {
    vxDemoFile* demo = BeginDemoCommand(DC_DELETE_ENTITYDEF);
    if (!demo) {
        return;
    }
    demo->WriteInt(handle);
    if (r_showDemo.GetBool()) {
        common->Printf("write DC_DELETE_ENTITYDEF: %i\n", handle);
    }
}

// Built like the entity record: fixed fields and flags, then the name of the prelight model, the
// name of the material and the index of the sound emitter, each only if present. ReadRenderLight
// must keep the same order.
void vxRenderWorldLocal::WriteRenderLight(int handle, const renderLight_t& light) {
    vxDemoFile* demo = BeginDemoCommand(DC_UPDATE_LIGHTDEF);
    if (!demo) {
        return;
    }
    demo->WriteInt(handle);
    demo->WriteMat3(light.axis);
    demo->WriteVec3(light.origin);
    demo->WriteInt(light.suppressLightInViewId);
    demo->WriteInt(light.allowLightInViewId);
    demo->WriteBool(light.noShadows);
    demo->WriteBool(light.noSpecular);
    demo->WriteBool(light.pointLight);
    demo->WriteBool(light.parallel);
    demo->WriteVec3(light.lightRadius);
    demo->WriteVec3(light.lightCenter);
    demo->WriteVec3(light.target);
    demo->WriteVec3(light.right);
    demo->WriteVec3(light.up);
    demo->WriteVec3(light.start);
    demo->WriteVec3(light.end);
    demo->WriteInt(light.prelightModel ? 1 : 0);
    demo->WriteInt(light.lightId);
    demo->WriteInt(light.shader ? 1 : 0);
    for (float parm : light.shaderParms) {
        demo->WriteFloat(parm);
    }
    demo->WriteInt(light.referenceSound ? 1 : 0);
    if (light.prelightModel) {
        demo->WriteHashString(light.prelightModel->Name());
    }
    if (light.shader) {
        demo->WriteHashString(MaterialName(light.shader));
    }
    if (light.referenceSound) {
        // The emitter is stored as its index and looked up by DemoEmitter in the sound world
        // present at playback.
        demo->WriteInt(light.referenceSound->Index());
    }
    if (r_showDemo.GetBool()) {
        common->Printf("write DC_UPDATE_LIGHTDEF: %i\n", handle);
    }
}

void vxRenderWorldLocal::WriteFreeLight(int handle) {
    vxDemoFile* demo = BeginDemoCommand(DC_DELETE_LIGHTDEF);
    if (!demo) {
        return;
    }
    demo->WriteInt(handle);
    if (r_showDemo.GetBool()) {
        common->Printf("write DC_DELETE_LIGHTDEF: %i\n", handle);
    }
}

void vxRenderWorldLocal::WritePortalState(int portal, int blockingBits) {
    vxDemoFile* demo = BeginDemoCommand(DC_SET_PORTAL_STATE);
    if (!demo) {
        return;
    }
    demo->WriteInt(portal);
    demo->WriteInt(blockingBits);
}

// The map record must come first, since playback loads the map from it and the portal records
// after it refer to that map's portals.
void vxRenderWorldLocal::StartWritingDemo(vxDemoFile*) {
    WriteLoadMap();
    // Playback starts with the same closed portals.
    for (int i = 0; i < numInterAreaPortals; i++) {
        // Portal handles count from 1 while the array counts from 0, so portalPairs[0] is written
        // as portal 1. Portals that block nothing need no record.
        if (portalPairs[i].blockingMask != 0) {
            WritePortalState(i + 1, portalPairs[i].blockingMask);
        }
    }
    // Every definition is written again when a view next sees it.
    for (int i = 0; i < lightDefs.Num(); i++) {
        // Clearing the flag only marks the light as unwritten; R_WriteDemoDefUpdates writes it and
        // sets the flag again.
        if (lightDefs[i]) {
            lightDefs[i]->archivedInDemo = false;
        }
    }
    for (int i = 0; i < entityDefs.Num(); i++) {
        if (entityDefs[i]) {
            entityDefs[i]->archivedInDemo = false;
        }
    }
}

// Nothing is left to finish here. Flags still set do no harm, as updates and frees also ask
// R_DemoOut, and StartWritingDemo clears them for the next recording.
void vxRenderWorldLocal::StopWritingDemo() {}

void R_WriteDemoDefUpdates(const viewDef_t* view) {
    vxRenderWorldLocal* world = view->world;
    // The same test as in BeginDemoCommand is needed here as well; without it the definitions of
    // another world would be marked as archived although nothing had been written for them.
    if (!world || !session || session->rw != world) {
        return;
    }
    for (const viewEntity_t* v = view->entityChain; v; v = v->next) {
        vxRenderEntityLocal* def = v->entity;
        // Only the first view that contains the entity writes it. UpdateEntityDef clears the flag
        // after a change, which leads to a new record here.
        if (def && !def->archivedInDemo) {
            world->WriteRenderEntity(def->index, def->parms);
            def->archivedInDemo = true;
        }
    }
    for (const viewLight_t* v = view->lightChain; v; v = v->next) {
        vxRenderLightLocal* light = v->light;
        if (light && !light->archivedInDemo) {
            world->WriteRenderLight(light->index, light->parms);
            light->archivedInDemo = true;
        }
    }
}

// Releases what ReadRenderEntity allocates for a definition. It is not for entities set up by
// other callers, whose GUIs remain theirs.
void R_FreeDemoEntityParms(renderEntity_t& re) {
    // Joints come from Mem_Alloc16 and must go back through its counterpart, not through Mem_Free.
    Mem_Free16(re.joints);
    re.joints = nullptr;
    Mem_Free(re.callbackData);
    re.callbackData = nullptr;
    for (vxUserInterface*& gui : re.gui) {
        delete gui;
        gui = nullptr;
    }
}

// The emitter a recorded index names in the session's sound world; none without one.
static vxSoundEmitter* DemoEmitter(int index) {
    vxSoundWorld* sounds = session ? session->sw : nullptr;
    return sounds ? sounds->EmitterForIndex(index) : nullptr;
}

// Joints as stored, grown batch by batch with the data that is really there.
static bool ReadDemoJoints(vxDemoFile* demo, int count, std::vector<float>& floats) {
    // The vector is refilled from the start, so a caller may pass one that was used before.
    floats.clear();
    for (int i = 0; i < count; i++) {
        if (i % DEMO_JOINT_BATCH == 0) {
            // A count of 2500 is read in batches of 1024, 1024 and 452. Memory for a batch is
            // reserved only once the joints before it have arrived.
            const int batch = count - i < DEMO_JOINT_BATCH ? count - i : DEMO_JOINT_BATCH;
            floats.reserve(floats.size() + static_cast<size_t>(batch) * DEMO_JOINT_FLOATS);
        }
        for (int j = 0; j < DEMO_JOINT_FLOATS; j++) {
            float v = 0.0f;
            // Stops at the first float that is cut off; the caller raises the error, as it knows
            // the entity.
            if (demo->ReadFloat(v) != 4) {
                return false;
            }
            floats.push_back(v);
        }
    }
    return true;
}

// Reads the record in the order of WriteRenderEntity into a local renderEntity_t and hands that to
// UpdateEntityDef. Allocation waits until everything has been read, so an error in a damaged
// record leaves no joints or GUIs behind.
void vxRenderWorldLocal::ReadRenderEntity(vxDemoFile* demo) {
    vxDemoRecordReader in(demo);
    int32_t handle = 0;
    in.Int(handle);
    // The handle is checked on its own, before its sign is tested, so a record that ends early is
    // reported as such.
    RequireComplete(in, "ReadRenderEntity");
    if (handle < 0) {
        common->Error("ReadRenderEntity: index < 0");
    }

    renderEntity_t ent;
    // Clearing leaves pointers the record does not restore as null, and also the padding, which
    // UpdateEntityDef includes when it compares whole records byte by byte.
    memset(&ent, 0, sizeof(ent));
    const int32_t hasModel = in.Flag();
    in.Int(ent.entityNum);
    in.Int(ent.bodyId);
    in.Vec3(ent.bounds[0]);
    in.Vec3(ent.bounds[1]);
    in.Flag();  // callback
    in.Flag();  // callbackData
    in.Int(ent.suppressSurfaceInViewId);
    in.Int(ent.suppressShadowInViewId);
    in.Int(ent.suppressShadowInLightId);
    in.Int(ent.allowSurfaceInViewId);
    in.Vec3(ent.origin);
    in.Mat3(ent.axis);
    const int32_t hasCustomShader = in.Flag();
    const int32_t hasReferenceShader = in.Flag();
    const int32_t hasCustomSkin = in.Flag();
    const int32_t hasReferenceSound = in.Flag();
    in.Floats(ent.shaderParms, MAX_ENTITY_SHADER_PARMS);
    int32_t hasGui[MAX_RENDERENTITY_GUI];
    for (int32_t& flag : hasGui) {
        flag = in.Flag();
    }
    in.Flag();  // remoteRenderView
    in.Int(ent.numJoints);
    in.Flag();  // joints
    in.Float(ent.modelDepthHack);
    in.Bool(ent.noSelfShadow);
    in.Bool(ent.noShadow);
    in.Bool(ent.noDynamicInteractions);
    in.Bool(ent.weaponDepthHack);
    in.Int(ent.forceUpdate);
    // The flags decide how much is read from here on, so the fixed part must be known to be
    // complete first.
    RequireComplete(in, "ReadRenderEntity");
    // Only a negative count is refused here. One that is too large fails in ReadDemoJoints when
    // the data runs out.
    if (ent.numJoints < 0) {
        common->Error("ReadRenderEntity: bad joint count %i for entity %i", ent.numJoints, handle);
    }

    // The strings follow in the writer's order: custom material, skin, model, reference material.
    // Reading them in the order of the flags would give the names to the wrong fields.
    if (hasCustomShader) {
        ent.customShader = declManager->FindMaterial(DeclarationName(demo, "ReadRenderEntity"), true);
    }
    if (hasCustomSkin) {
        ent.customSkin = declManager->FindSkin(DeclarationName(demo, "ReadRenderEntity"), true);
    }
    if (hasModel) {
        ent.hModel = renderModelManager->FindModel(demo->ReadHashString());
    }
    if (hasReferenceShader) {
        ent.referenceShader = declManager->FindMaterial(DeclarationName(demo, "ReadRenderEntity"), true);
    }
    if (hasReferenceSound) {
        int32_t index = 0;
        in.Int(index);
        RequireComplete(in, "ReadRenderEntity");
        ent.referenceSound = DemoEmitter(index);
    }
    std::vector<float> joints;
    if (!ReadDemoJoints(demo, ent.numJoints, joints)) {
        common->Error("ReadRenderEntity: the demo ends inside the %i joints of entity %i", ent.numJoints, handle);
    }
    // Older demos end the record after the joints. Reading two more values there would swallow the
    // start of the next record, so timeGroup and xrayIndex keep their zeros.
    if (session && session->renderDemoVersion >= 2) {
        in.Int(ent.timeGroup);
        in.Int(ent.xrayIndex);
        RequireComplete(in, "ReadRenderEntity");
    }

    // What is made here belongs to the definition from now on; an update that refuses the record
    // must not be handed any of it.
    const bool taken = ent.hModel && handle <= LUDICROUS_INDEX && !r_skipUpdates.GetBool();
    if (taken && ent.numJoints > 0) {
        ent.joints = static_cast<vxJointMat*>(Mem_Alloc16(ent.numJoints * static_cast<int>(sizeof(vxJointMat))));
        for (int i = 0; i < ent.numJoints; i++) {
            float* joint = ent.joints[i].ToFloatPtr();
            for (int j = 0; j < DEMO_JOINT_FLOATS; j++) {
                // The vector is flat, so float 5 of joint 2 is at 2 * 12 + 5 = 29.
                joint[j] = joints[static_cast<size_t>(i) * DEMO_JOINT_FLOATS + j];
            }
        }
    }
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        if (taken && hasGui[i] && userInterfaceManager) {
            ent.gui[i] = userInterfaceManager->Alloc();
        }
    }
    // The record is copied, so the local one may go out of scope. The joints and GUIs it points to
    // live on with the definition, and R_FreeDemoEntityParms is what releases them.
    UpdateEntityDef(handle, &ent);
    if (r_showDemo.GetBool()) {
        common->Printf("DC_UPDATE_ENTITYDEF: %i = %s\n", handle, ent.hModel ? ent.hModel->Name() : "NULL");
    }
}

// Does for lights what ReadRenderEntity does for entities. It allocates nothing for the
// definition, so UpdateLightDef may refuse the record without anything being lost.
void vxRenderWorldLocal::ReadRenderLight(vxDemoFile* demo) {
    vxDemoRecordReader in(demo);
    int32_t handle = 0;
    in.Int(handle);
    RequireComplete(in, "ReadRenderLight");
    if (handle < 0) {
        common->Error("ReadRenderLight: index < 0 ");
    }

    renderLight_t light;
    memset(&light, 0, sizeof(light));
    in.Mat3(light.axis);
    in.Vec3(light.origin);
    in.Int(light.suppressLightInViewId);
    in.Int(light.allowLightInViewId);
    in.Bool(light.noShadows);
    in.Bool(light.noSpecular);
    in.Bool(light.pointLight);
    in.Bool(light.parallel);
    in.Vec3(light.lightRadius);
    in.Vec3(light.lightCenter);
    in.Vec3(light.target);
    in.Vec3(light.right);
    in.Vec3(light.up);
    in.Vec3(light.start);
    in.Vec3(light.end);
    const int32_t hasPrelightModel = in.Flag();
    in.Int(light.lightId);
    const int32_t hasShader = in.Flag();
    in.Floats(light.shaderParms, MAX_ENTITY_SHADER_PARMS);
    const int32_t hasReferenceSound = in.Flag();
    // Both the strings below and the sound index depend on flags read above, so the fixed part
    // must have arrived whole.
    RequireComplete(in, "ReadRenderLight");

    if (hasPrelightModel) {
        light.prelightModel = renderModelManager->FindModel(demo->ReadHashString());
    }
    if (hasShader) {
        light.shader = declManager->FindMaterial(DeclarationName(demo, "ReadRenderLight"), true);
    }
    if (hasReferenceSound) {
        int32_t index = 0;
        in.Int(index);
        // The index lies behind the names, outside the first check, and needs one of its own
        // before it is used.
        RequireComplete(in, "ReadRenderLight");
        light.referenceSound = DemoEmitter(index);
    }
    UpdateLightDef(handle, &light);
    if (r_showDemo.GetBool()) {
        common->Printf("DC_UPDATE_LIGHTDEF: %i\n", handle);
    }
}

void vxRenderWorldLocal::ReadLoadMap(vxDemoFile* demo) {
    // The two sizes are read only to get past them; the version alone decides whether the demo can
    // be played.
    vxDemoRecordReader in(demo);
    int32_t version = 0;
    int32_t entitySize = 0;
    int32_t lightSize = 0;
    char name[DEMO_MAP_NAME_BYTES];
    in.Int(version);
    in.Int(entitySize);
    in.Int(lightSize);
    in.Bytes(name, sizeof(name));
    RequireComplete(in, "DC_LOADMAP");
    if (version != DEMO_LOADMAP_VERSION) {
        common->Error("Demo version mismatch.\n");
    }
    // The name is used as a string from here on. Without a zero in the last byte it could run past
    // the end of the buffer.
    if (name[DEMO_MAP_NAME_BYTES - 1] != '\0') {
        common->Error("DC_LOADMAP: the map name is not terminated");
    }
    if (r_showDemo.GetBool()) {
        common->Printf("DC_LOADMAP: %s\n", name);
    }
    // Comes last, when the record has been read and checked, so a bad one does not replace the
    // world already loaded.
    InitFromMap(name);
}

// Reads a record of two int32 values, the demo's whole record for the small commands.
static void ReadTwoInts(vxDemoFile* demo, const char* record, int32_t& a, int32_t& b) {
    // a and b are set even when the record is cut short, but the error is raised before the caller
    // can use them.
    vxDemoRecordReader in(demo);
    in.Int(a);
    in.Int(b);
    RequireComplete(in, record);
}

// Reads and carries out one command. The result is true only for DC_END_FRAME; false covers both a
// command done with more to come and a demo that has ended, so it does not tell the caller that
// playback is over.
bool vxRenderWorldLocal::ProcessDemoCommand(vxDemoFile* readDemo, renderView_t* renderView) {
    if (!readDemo) {
        return false;
    }
    int command = 0;
    if (readDemo->ReadInt(command) != 4) {
        return false;
    }
    // The frame list hears of every command before it is carried out, together with the world it
    // is for.
    tr.demoFrame.BeginCommand(this);
    const bool show = r_showDemo.GetBool();
    switch (command) {
        case DC_RENDERVIEW: {
            renderView_t view;
            memset(&view, 0, sizeof(view));
            vxDemoRecordReader in(readDemo);
            in.Int(view.viewId);
            in.Int(view.x);
            in.Int(view.y);
            in.Int(view.width);
            in.Int(view.height);
            in.Float(view.fov_x);
            in.Float(view.fov_y);
            in.Vec3(view.viewOrigin);
            in.Mat3(view.viewAxis);
            in.Bool(view.cramZNear);
            in.Bool(view.forceUpdate);
            in.Byte();
            in.Byte();
            in.Int(view.time);
            in.Floats(view.shaderParms, MAX_GLOBAL_SHADER_PARMS);
            in.Flag();  // globalMaterial
            RequireComplete(in, "DC_RENDERVIEW");
            // Refused here, not when the frame is drawn inside the screen update.
            if (!(view.fov_x > 0.0f && view.fov_y > 0.0f)) {
                // The test asks for values above zero and turns the answer round, so a NaN is
                // refused too; a test for zero or less would let it through.
                common->Error("DC_RENDERVIEW: bad FOVs: %f, %f", view.fov_x, view.fov_y);
            }
            view.globalMaterial = nullptr;
            // The caller may pass null when it has no use for the view; the view joins the frame
            // either way.
            if (renderView) {
                *renderView = view;
            }
            tr.demoFrame.AddView(view);
            if (show) {
                common->Printf("DC_RENDERVIEW: %i\n", view.time);
            }
            break;
        }
        case DC_UPDATE_ENTITYDEF: ReadRenderEntity(readDemo); break;
        case DC_DELETE_ENTITYDEF: {
            int32_t handle = 0;
            vxDemoRecordReader in(readDemo);
            in.Int(handle);
            RequireComplete(in, "DC_DELETE_ENTITYDEF");
            if (show) {
                common->Printf("DC_DELETE_ENTITYDEF: %i\n", handle);
            }
            // A handle that is out of range or already free only prints a message in
            // FreeEntityDef, so playback goes on.
            FreeEntityDef(handle);
            break;
        }
        case DC_UPDATE_LIGHTDEF: ReadRenderLight(readDemo); break;
        case DC_DELETE_LIGHTDEF: {
            int32_t handle = 0;
            vxDemoRecordReader in(readDemo);
            in.Int(handle);
            RequireComplete(in, "DC_DELETE_LIGHTDEF");
            if (show) {
                common->Printf("DC_DELETE_LIGHTDEF: %i\n", handle);
            }
            FreeLightDef(handle);
            break;
        }
        case DC_LOADMAP: ReadLoadMap(readDemo); break;
        case DC_CROP_RENDER: {
            if (show) {
                common->Printf("DC_CROP_RENDER\n");
            }
            // The record holds width, height and a flag, in that order. The sizes must be at least
            // 1, while any flag value but 0 counts as true.
            int32_t size[3] = {0, 0, 0};
            vxDemoRecordReader in(readDemo);
            for (int32_t& v : size) {
                in.Int(v);
            }
            RequireComplete(in, "DC_CROP_RENDER");
            if (size[0] < 1 || size[1] < 1) {
                common->Error("DC_CROP_RENDER: bad size %i x %i", size[0], size[1]);
            }
            // The screen keeps room for its own crop (r_screenFraction) under the frame's.
            if (tr.demoFrame.OpenCrops() >= MAX_RENDER_CROPS - 2) {
                // The test comes before the crop is added, so the number open never goes beyond
                // this limit.
                common->Error("DC_CROP_RENDER: more than %i crops open", MAX_RENDER_CROPS - 2);
            }
            tr.demoFrame.AddCrop(size[0], size[1], size[2] != 0);
            break;
        }
        case DC_UNCROP:
            if (show) {
                common->Printf("DC_UNCROP\n");
            }
            tr.demoFrame.AddUnCrop();
            break;
        case DC_CAPTURE_RENDER:
            if (show) {
                common->Printf("DC_CAPTURE_RENDER\n");
            }
            tr.demoFrame.AddCapture(readDemo->ReadHashString());
            break;
        case DC_END_FRAME: tr.demoFrame.EndFrame(); return true;
        case DC_DEFINE_MODEL: {
            // The world owns the model from the start, so an error inside its record leaks nothing.
            vxRenderModel* model = renderModelManager->AllocModel();
            procModels.Append(model);
            model->ReadFromDemoFile(readDemo);
            // The model is handed to the manager only after its data has been read.
            renderModelManager->AddModel(model);
            if (show) {
                common->Printf("DC_DEFINE_MODEL\n");
            }
            break;
        }
        case DC_SET_PORTAL_STATE: {
            int32_t portal = 0;
            int32_t bits = 0;
            ReadTwoInts(readDemo, "DC_SET_PORTAL_STATE", portal, bits);
            // The bits replace what the portal had, and the handle is the one counted from 1 that
            // StartWritingDemo wrote.
            SetPortalState(portal, bits);
            if (show) {
                common->Printf("DC_SET_PORTAL_STATE: %i %i\n", portal, bits);
            }
            break;
        }
        case DC_GUI_MODEL:
            if (show) {
                common->Printf("DC_GUI_MODEL\n");
            }
            // The model that receives the GUI surfaces belongs to the render system, so without it
            // the record cannot be read.
            if (!tr.demoGuiModel) {
                common->Error("DC_GUI_MODEL: the render system is not running");
            }
            tr.demoFrame.ReadGuiModel(readDemo, tr.demoGuiModel);
            break;
        // Records carry no length, so an unknown command cannot be skipped: where the next one
        // starts is not known.
        default: common->Error("Bad token in demo stream");
    }
    return false;
}
