// What the map-entity tests share: a render world that records portals and debug boxes, a sound
// world whose emitters record their calls, a player that records the teleport operations, and
// a fixture that spawns map classes by their records and runs game frames on a fake clock.
#ifndef VX_TESTS_GAME_ENTITIES_MAPENTITYTESTSUPPORT_H
#define VX_TESTS_GAME_ENTITIES_MAPENTITYTESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/player/Player.h"
#include "sound/SoundWorld.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/player/BarePlayer.h"
#include "tests/support/NullSound.h"

class vxMapRecordingWorld : public vxEntityDefRecordingWorld {
public:
    static bool Overlap(const vxBounds& a, const vxBounds& b) {
        for (int i = 0; i < 3; i++) {
            if (a[0][i] > b[1][i] || b[0][i] > a[1][i]) {
                return false;
            }
        }
        return true;
    }

    std::vector<std::string> mapCalls;
    std::vector<vxBounds> portalBounds;  // by handle - 1
    std::vector<int> portalStates;
    int areaOfPoints = 0;

    int NumPortals() const override { return static_cast<int>(portalBounds.size()); }
    int PortalForBounds(const vxBounds& bounds) override {
        for (size_t i = 0; i < portalBounds.size(); i++) {
            if (Overlap(portalBounds[i], bounds)) {
                return static_cast<int>(i) + 1;
            }
        }
        return 0;
    }
    void SetPortalState(int portal, int bits) override {
        mapCalls.push_back("portal " + std::to_string(portal) + " " + std::to_string(bits));
        if (portal > 0 && portal <= NumPortals()) {
            portalStates[portal - 1] = bits;
        }
    }
    int GetPortalState(int portal) override {
        return portal > 0 && portal <= NumPortals() ? portalStates[portal - 1] : 0;
    }
    int PointInArea(const vxVec3&) const override { return areaOfPoints; }
    void DebugBounds(const vxVec4& color, const vxBounds& bounds, const vxVec3& org, const int lifetime) override;
};

// Emitters note what they are asked; playing is what CurrentlyPlaying answers.
class vxRecordingEmitter : public vxSoundEmitter {
public:
    std::vector<std::string>* log = nullptr;
    bool playing = false;
    int length = 0;  // ms a started sound lasts
    void Free(bool) override { Note("free"); }
    void UpdateEmitter(const vxVec3&, int, const vxSoundShaderParms*) override {}
    int StartSound(const vxSoundShader*, int channel, float, int, bool) override;
    void ModifySound(int, const vxSoundShaderParms*) override {}
    void StopSound(int channel) override;
    void FadeSound(int channel, float to, float over) override;
    bool CurrentlyPlaying() const override { return playing; }
    float CurrentAmplitude() override { return 0.0f; }
    int Index() const override { return 1; }

private:
    void Note(const std::string& text) {
        if (log) {
            log->push_back(text);
        }
    }
};

class vxRecordingSoundWorld : public vxNullSoundWorld {
public:
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<vxRecordingEmitter>> emitters;
    int soundLength = 0;

    vxSoundEmitter* AllocSoundEmitter() override;
    int NumEmitters() const override { return static_cast<int>(emitters.size()); }
    void FadeSoundClasses(int soundClass, float to, float over) override;
};

// A player that notes the teleport operations; its record is the player's.
class vxRecordingPlayer : public vxPlayer {
public:
    std::vector<std::string> calls;
    vxVec3 teleportOrigin;
    vxAngles teleportAngles;
    vxEntity* teleportDestination = nullptr;

    void Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity* destination) override;
    void SetExternalCamera(vxEntity* camera) override;
    void ChangeInfluenceLevel(int level) override;
    void SetInfluenceVisuals(const char* material, float radius, const vxDeclSkin* skin, vxEntity* ent) override;
    void FadeScreenToClear(const vxVec4& color, int time) override;
};

class MapEntityTest : public EntityTest {
protected:
    MapEntityTest();
    // The entities go before the worlds their emitters and handles belong to.
    ~MapEntityTest() override;

    // Spawns the class of that record name with the keys.
    vxEntity* SpawnClass(const char* spawnclass, vxDict keys);
    template <class T>
    T* Spawn(vxDict keys) {
        return static_cast<T*>(SpawnClass(T::Type.classname, keys));
    }
    vxRecordingPlayer* SpawnPlayer(vxDict keys = vxDict());
    // Advances the clock by ms and services the events that fall due.
    void Advance(int ms);
    // Game frames of 16 ms: events, then the thinks of the given entity.
    void Frames(vxEntity* ent, int count);

    vxMapRecordingWorld mapWorld;
    vxRecordingSoundWorld sounds;

private:
    vxScopedGlobal<vxRenderWorld> installedMapWorld;
    vxScopedGlobal<vxSoundWorld> installedSounds;
};

// The time of the first queued event of the definition for the object; -1 when none is queued.
int PostedAt(const vxClass* obj, const vxEventDef* def);

// The bits an entity writes to a snapshot, read back as fields after skipping a prefix.
struct vxSnapshotBits {
    byte buffer[1024] = {};
    vxBitMsg msg;

    template <class T>
    explicit vxSnapshotBits(const T& ent) {
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        vxBitMsgDelta writer;
        writer.InitWriting(nullptr, nullptr, &msg);
        ent.WriteToSnapshot(writer);
    }
    int Bits() const { return msg.GetNumBitsWritten(); }
    // Reads it into another entity.
    template <class T>
    void ReadInto(T& ent) const {
        msg.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(nullptr, nullptr, &msg);
        ent.ReadFromSnapshot(reader);
    }
};

// The entity's own save record (after an empty object table) as bytes.
template <class T>
std::vector<char> SavedRecord(const T& ent) {
    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        ent.T::Save(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

// Restores the bytes into the entity; the record's own errors reach the caller.
template <class T>
void RestoreRecord(T& ent, const std::vector<char>& bytes) {
    vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    ent.T::Restore(&restore);
}

#endif
