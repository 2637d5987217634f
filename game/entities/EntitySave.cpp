// The entity base's save-game record: its fields in a fixed order, and the render handles a
// restore adds again at its end.
#include "game/SaveGame.h"
#include "game/SaveRun.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptTypes.h"

void vxEntity::Save(vxSaveGame* savefile) const {
    {
        vxSaveRun run(savefile);
        run.WriteInt(entityNumber);
        run.WriteInt(entityDefNumber);
        run.WriteInt(snapshotSequence);
        run.WriteInt(snapshotBits);
    }
    savefile->WriteDict(&spawnArgs);
    savefile->WriteText(name.c_str(), name.Length());
    scriptObject.Save(savefile);
    {
        // The think state, the camera, health, targets and flags: one run of values.
        vxSaveRun run(savefile);
        run.WriteInt(thinkFlags);
        run.WriteInt(dormantStart);
        run.WriteBool(cinematic);
        run.WriteInt(savefile->ObjectIndex(cameraTarget.GetEntity()));
        run.WriteInt(health);
        run.WriteInt(targets.Num());
        for (int i = 0; i < targets.Num(); i++) {
            run.WriteInt(targets[i].GetSpawnId());
        }
        const uint32_t flags = entityFlags.ToWord();
        run.WriteByte(static_cast<unsigned char>(flags >> 24));
        run.WriteByte(static_cast<unsigned char>(flags >> 16));
    }

    savefile->WriteRenderEntity(renderEntity);
    savefile->WriteRenderHandle(modelDefHandle);
    savefile->WriteRenderHandle(postModelDefHandle);
    savefile->WriteMaterial(postShader);
    savefile->WriteSoundReference(soundRef);

    {
        vxSaveRun run(savefile);
        run.WriteInt(savefile->ObjectIndex(bindMaster));
        run.WriteInt(bindJoint);
        run.WriteInt(bindBody);
        run.WriteInt(savefile->ObjectIndex(teamMaster));
        run.WriteInt(savefile->ObjectIndex(teamChain));
    }
    savefile->WriteStaticObject(defaultPhysicsObj);

    {
        // The render areas, then the signal table's presence and, with no table, the network
        // state that ends the record.
        vxSaveRun run(savefile);
        run.WriteInt(numPVSAreas);
        for (int area : PVSAreas) {
            run.WriteInt(area);
        }
        run.WriteBool(signals != nullptr);
        if (!signals) {
            run.WriteInt(lastNetworkState);
            return;
        }
    }
    for (int i = 0; i < MAX_SIGNALS; i++) {
        const vxList<signal_t>& list = signals->signal[i];
        savefile->WriteInt(list.Num());
        for (int j = 0; j < list.Num(); j++) {
            savefile->WriteInt(list[j].threadnum);
            savefile->WriteString(list[j].function->Name());
        }
    }
    savefile->WriteInt(lastNetworkState);
}

void vxEntity::ForgetRestoredLinks() {
    bindMaster.Forget();
    teamMaster = nullptr;
    teamChain = nullptr;
    physics = &defaultPhysicsObj;
    // The restored owner may be another object of the table.
    defaultPhysicsObj.SetSelf(nullptr);
}

void vxEntity::Restore(vxRestoreGame* savefile) {
    int number;
    {
        vxRestoreRun head(savefile, 4 * 4);
        head.ReadInt(number);
        head.ReadInt(entityDefNumber);
        head.ReadInt(snapshotSequence);
        head.ReadInt(snapshotBits);
    }
    // The game's table gave a saved entity its slot already; a number that disagrees, or one
    // outside the table, is a damaged record.
    const bool registered = entityNumber != ENTITYNUM_NONE;
    if ((registered && number != entityNumber) || number < 0 || number > ENTITYNUM_NONE) {
        savefile->Error("vxEntity::Restore: entity number %d does not fit slot %d", number, entityNumber);
    }
    savefile->ReadDict(spawnArgs);
    {
        vxRestoreGame::TextBuffer savedName;
        SetName(savefile->ReadName(savedName));
    }
    scriptObject.Restore(savefile);
    int numTargets;
    {
        // The think state, the camera, health and the target count.
        vxRestoreRun run(savefile, 4 + 4 + 1 + 4 + 4 + 4);
        int camera;
        run.ReadInt(thinkFlags);
        run.ReadInt(dormantStart);
        run.ReadBool(cinematic);
        run.ReadInt(camera);
        run.ReadInt(health);
        run.ReadInt(numTargets);
        cameraTarget = EntityObjectAt(savefile, camera);
    }
    RestoreTargets(savefile, numTargets);

    unsigned char flagBytes[2];
    savefile->Read(flagBytes, sizeof(flagBytes));
    entityFlags.FromWord(static_cast<uint32_t>(flagBytes[0]) << 24 | static_cast<uint32_t>(flagBytes[1]) << 16);

    savefile->ReadRenderEntity(renderEntity);
    int savedModelDefHandle;
    int savedPostModelDefHandle;
    savefile->ReadInt(savedModelDefHandle);
    savefile->ReadInt(savedPostModelDefHandle);
    savefile->ReadMaterial(postShader);
    savefile->ReadSoundReference(soundRef);

    {
        // The bind master, joint and body, the team master and the next in the team.
        vxRestoreRun run(savefile, 5 * 4);
        int master;
        int team;
        int next;
        run.ReadInt(master);
        run.ReadInt(bindJoint);
        run.ReadInt(bindBody);
        run.ReadInt(team);
        run.ReadInt(next);
        bindMaster = EntityObjectAt(savefile, master);
        teamMaster = EntityObjectAt(savefile, team);
        teamChain = EntityObjectAt(savefile, next);
    }
    savefile->ReadStaticObject(defaultPhysicsObj);
    physics = &defaultPhysicsObj;

    const int areaSlots = static_cast<int>(sizeof(PVSAreas) / sizeof(PVSAreas[0]));
    bool hasSignals;
    {
        // The render areas and the signal table's presence.
        vxRestoreRun run(savefile, 4 + areaSlots * 4 + 1);
        run.ReadInt(numPVSAreas);
        for (int& area : PVSAreas) {
            run.ReadInt(area);
        }
        run.ReadBool(hasSignals);
    }
    if (numPVSAreas < -1 || numPVSAreas > areaSlots) {
        const int num = numPVSAreas;
        numPVSAreas = -1;
        savefile->Error("vxEntity::Restore: invalid render area count %d", num);
    }

    RestoreSignals(savefile, hasSignals);
    savefile->ReadInt(lastNetworkState);

    // The render world's entries were not saved: add them again where there were some.
    modelDefHandle = -1;
    postModelDefHandle = -1;
    if (gameRenderWorld && savedModelDefHandle != -1) {
        modelDefHandle = gameRenderWorld->AddEntityDef(&renderEntity);
        if (postShader && savedPostModelDefHandle != -1) {
            renderEntity_t post = renderEntity;
            post.customShader = postShader;
            postModelDefHandle = gameRenderWorld->AddEntityDef(&post);
        }
    }
}

void vxEntity::RestoreTargets(vxRestoreGame* savefile, int num) {
    // Each target takes four bytes: a count beyond the file is damage, not a size to allocate.
    if (num < 0 || (num > vxRestoreGame::SMALL_COUNT && num > savefile->Remaining() / 4)) {
        savefile->Error("vxEntity::Restore: invalid target count %d", num);
    }
    // Every slot is written below, so the list keeps its storage.
    targets.SetNum(num);
    // One at a time: most entities have a target or two, fewer than a run's setup costs.
    for (int i = 0; i < num; i++) {
        int handle;
        savefile->ReadInt(handle);
        targets[i].SetSpawnId(handle);
    }
}

void vxEntity::RestoreSignals(vxRestoreGame* savefile, bool present) {
    delete signals;
    signals = nullptr;
    if (!present) {
        return;
    }
    signals = new signalList_t;
    vxStr funcName;
    for (int i = 0; i < MAX_SIGNALS; i++) {
        int num;
        savefile->ReadInt(num);
        // A handler takes a thread number and a name of at least four bytes.
        if (num < 0 || num > MAX_HANDLERS_PER_SIGNAL || num > savefile->Remaining() / 8) {
            savefile->Error("vxEntity::Restore: invalid handler count %d for signal %d", num, i);
        }
        vxList<signal_t>& list = signals->signal[i];
        for (int j = 0; j < num; j++) {
            signal_t sig;
            savefile->ReadInt(sig.threadnum);
            savefile->ReadString(funcName);
            sig.function = gameLocal->program ? gameLocal->program->FindFunction(funcName.c_str()) : nullptr;
            if (!sig.function) {
                savefile->Error("Function '%s' not found", funcName.c_str());
            }
            list.Append(sig);
        }
    }
}
