// The entity's sounds on its emitter, the entity network events in both directions and the
// colour and GUI state the base offers to snapshots. Sounds and messages happen only in a
// frame's first run, so a client's predicted reruns never repeat them.
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

namespace {

// In milliseconds. An event exactly this old still plays; one millisecond more and it is dropped.
const int MAX_SOUND_EVENT_AGE = 1000;

// Clamps a colour channel to a byte.
int ColorByte(float value) {
    // Adding a half rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
    // cut to 255. Values outside 0 to 1 are clamped below.
    const int b = static_cast<int>(value * 255.0f + 0.5f);
    return b < 0 ? 0 : (b > 255 ? 255 : b);
}

}  // namespace

// The check of the frame lies here and the work in EmitSoundShader. The length is zeroed first, so
// it is defined on each way out.
bool vxEntity::StartSoundShader(const vxSoundShader* shader, int channel, int soundShaderFlags, bool broadcast,
                                int* length) {
    if (length) {
        *length = 0;
    }
    if (!shader) {
        return false;
    }
    // A rerun reports success without playing, and the length stays 0.
    if (!gameLocal->isNewFrame) {
        return true;
    }
    return EmitSoundShader(shader, channel, soundShaderFlags, broadcast, length);
}

// Does not test for a frame's first run itself: StartSoundShader, PlaySoundByKey and
// ClientReceiveEvent do so before calling. The clients are told before an emitter is sought, so a
// server without a sound world still has them play the sound.
bool vxEntity::EmitSoundShader(const vxSoundShader* shader, int channel, int soundShaderFlags, bool broadcast,
                               int* length) {
    if (gameLocal->isServer && broadcast) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        // 32 bits of index and 8 of channel, in the order ClientReceiveEvent reads them. The flags
        // are not sent; a client starts the sound with flags of 0.
        msg.WriteBits(gameLocal->ServerRemapDecl(-1, DECL_SOUND, shader->Index()), 32);
        msg.WriteBits(channel, 8);
        ServerSendEvent(EVENT_STARTSOUNDSHADER, &msg, false, -1);
    }
    // A negative diversity draws a fresh one for each start; the draw is the game's.
    float diversity = soundRef.diversity;
    // Drawn before the emitter is looked at, so the game's random sequence advances alike with or
    // without a sound world.
    if (diversity < 0.0f) {
        diversity = gameLocal->random.RandomFloat();
    }
    // Made at the first sound and reused for later ones until FreeSoundEmitter lets it go.
    if (!soundRef.referenceSound && gameSoundWorld) {
        soundRef.referenceSound = gameSoundWorld->AllocSoundEmitter();
    }
    if (!soundRef.referenceSound) {
        return false;
    }
    // Placed before the start, so the sound begins where the entity is now. UpdateSound does
    // nothing without an emitter, so it has to follow the allocation.
    UpdateSound();
    const int len = soundRef.referenceSound->StartSound(shader, channel, diversity, soundShaderFlags, true);
    if (length) {
        *length = len;
    }
    renderEntity.referenceSound = soundRef.referenceSound;
    return true;
}

bool vxEntity::PlaySoundByKey(const char* soundName, int channel, int soundShaderFlags, bool broadcast, int* length) {
    if (length) {
        *length = 0;
    }
    const char* shaderName = spawnArgs.GetString(soundName, "");
    // Tested before the frame, so a key that is absent or empty answers false in reruns too.
    if (!shaderName[0]) {
        return false;
    }
    // Reruns stop before the lookup of the declaration.
    if (!gameLocal->isNewFrame) {
        return true;
    }
    const vxSoundShader* shader = declManager ? declManager->FindSoundShader(shaderName) : nullptr;
    if (!shader) {
        return false;
    }
    return EmitSoundShader(shader, channel, soundShaderFlags, broadcast, length);
}

void vxEntity::StopSound(int channel, bool broadcast) {
    if (!gameLocal->isNewFrame) {
        return;
    }
    // The clients hear of it even when this side never made an emitter.
    if (gameLocal->isServer && broadcast) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteBits(channel, 8);
        ServerSendEvent(EVENT_STOPSOUNDSHADER, &msg, false, -1);
    }
    if (soundRef.referenceSound) {
        soundRef.referenceSound->StopSound(channel);
    }
}

void vxEntity::FadeSound(int channel, float to, float over) {
    // A script's NaN or infinite volume or time has no fade to make of it.
    if (!std::isfinite(to) || !std::isfinite(over)) {
        gameLocal->PrintWarning(
            "entity '%s': fadeSound to %g over %g seconds is not a fade; the sound is left as it is", Name(), to, over);
        return;
    }
    if (soundRef.referenceSound) {
        soundRef.referenceSound->FadeSound(channel, to, over);
    }
}

// Reaches a playing emitter only at the next UpdateSound, which hands the parameters over.
void vxEntity::SetSoundVolume(float volume) { soundRef.parms.volume = volume; }

// The sound reference and the render entity point to the same emitter, so both are cleared
// together. The next sound started allocates a new one.
void vxEntity::FreeSoundEmitter(bool immediate) {
    if (soundRef.referenceSound) {
        soundRef.referenceSound->Free(immediate);
        soundRef.referenceSound = nullptr;
    }
    renderEntity.referenceSound = nullptr;
}

void vxEntity::UpdateSound() {
    if (!soundRef.referenceSound) {
        return;
    }
    vxVec3 origin;
    vxMat3 axis;
    if (ComputeSoundOrigin(origin, axis)) {
        // The offset is turned by the axis before it is added to the physics origin. With an
        // identity axis, an offset of (0, 0, 32) at (100, 0, 0) puts the emitter at (100, 0, 32).
        origin = physics->GetOrigin() + origin * axis;
    } else {
        origin = physics->GetOrigin();
    }
    soundRef.referenceSound->UpdateEmitter(origin, soundRef.listenerId, &soundRef.parms);
}

namespace {

// The entity event message: type, handle, event, time, payload length and payload.
void BuildEventMessage(vxBitMsg& out, const vxEntity* ent, int eventId, const vxBitMsg* payload) {
    out.WriteByte(GAME_RELIABLE_MESSAGE_EVENT);
    out.WriteBits(gameLocal->EntityHandle(ent), 32);
    out.WriteByte(eventId);
    out.WriteLong(gameLocal->time);
    if (payload) {
        // The length takes one byte, so a payload may have at most 255. A sound start has 32 + 8
        // bits, thus a length of 5. A missing payload is written as length 0, just like an empty
        // one.
        out.WriteByte(payload->GetSize());
        out.WriteData(payload->GetReadData(), payload->GetSize());
    } else {
        out.WriteByte(0);
    }
}

}  // namespace

// Does nothing off the server or in a rerun. An excludeClient of -1 leaves nobody out; any other
// value names the one client that is skipped.
void vxEntity::ServerSendEvent(int eventId, const vxBitMsg* msg, bool saveEvent, int excludeClient) const {
    if (!gameLocal->isServer || !gameLocal->isNewFrame) {
        return;
    }
    assert(!msg || msg->GetSize() <= MAX_EVENT_PARAM_SIZE);
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    BuildEventMessage(out, this, eventId, msg);
    if (excludeClient != -1) {
        gameLocal->ServerSendReliableMessageExcluding(excludeClient, out);
    } else {
        gameLocal->ServerSendReliableMessage(-1, out);
    }
    if (saveEvent) {
        // Clients that join later receive it too.
        vxEntityNetEvent* event = gameLocal->savedEventQueue.NewEvent();
        // The saved event holds what the message carried: the handle, the event, the time and the
        // payload. The payload is copied because the caller's buffer is usually on its stack.
        event->spawnId = gameLocal->EntityHandle(this);
        event->event = eventId;
        event->time = gameLocal->time;
        event->paramsSize = msg ? msg->GetSize() : 0;
        if (msg && event->paramsSize > 0) {
            memcpy(event->paramsBuf, msg->GetReadData(), event->paramsSize);
        }
        gameLocal->savedEventQueue.Append(event);
    }
}

// The client's counterpart of ServerSendEvent, with the same message layout but nothing saved for
// later.
void vxEntity::ClientSendEvent(int eventId, const vxBitMsg* msg) const {
    if (!gameLocal->isClient || !gameLocal->isNewFrame) {
        return;
    }
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    BuildEventMessage(out, this, eventId, msg);
    gameLocal->ClientSendReliableMessage(out);
}

// True means the event is known here, even if it was too old, named no usable sound or came in a
// rerun. False is returned for events the base does not know.
bool vxEntity::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    switch (event) {
        case EVENT_STARTSOUNDSHADER: {
            // The time comes from the server: its age is taken in 64 bits and printed clamped.
            const long long age = static_cast<long long>(gameLocal->realClientTime) - time;
            // With a client time of 5000, an event of 3900 is 1100 ms old and dropped, while one
            // of 4200 is 800 ms old and plays. An event from ahead of the client's time has a
            // negative age and passes.
            if (age > MAX_SOUND_EVENT_AGE) {
                gameLocal->DeveloperPrint("ent 0x%x: start sound shader too old (%d ms)\n", entityNumber,
                                          age > INT_MAX ? INT_MAX : static_cast<int>(age));
                return true;
            }
            const int index = gameLocal->ClientRemapDecl(DECL_SOUND, msg.ReadLong());
            // The server's index is first mapped to this client's own. A result outside the
            // client's declarations is ignored, and the event still counts as handled.
            if (declManager && index >= 0 && index < declManager->GetNumDecls(DECL_SOUND)) {
                const vxSoundShader* shader =
                    static_cast<const vxSoundShader*>(declManager->SoundByIndex(index, false));
                const int channel = msg.ReadByte();
                if (gameLocal->isNewFrame) {
                    EmitSoundShader(shader, channel, 0, false, nullptr);
                }
            }
            return true;
        }
        case EVENT_STOPSOUNDSHADER: {
            const int channel = msg.ReadByte();
            // Without an emitter nothing was started here, so there is nothing to stop.
            if (gameLocal->isNewFrame && soundRef.referenceSound) {
                soundRef.referenceSound->StopSound(channel);
            }
            return true;
        }
        default: return false;
    }
}

// The base accepts no event from a client.
bool vxEntity::ServerReceiveEvent(int, int, const vxBitMsg&) { return false; }

void vxEntity::WriteColorToSnapshot(vxBitMsgDelta& msg) const {
    const float* parms = renderEntity.shaderParms;
    // Red is in the top byte and the fourth parameter in the lowest: 1, 0.5, 0, 1 packs to
    // 0xFF8000FF. The channels are made unsigned first, as 255 shifted by 24 does not fit a signed
    // int.
    const uint32_t color = static_cast<uint32_t>(ColorByte(parms[0])) << 24 |
                           static_cast<uint32_t>(ColorByte(parms[1])) << 16 |
                           static_cast<uint32_t>(ColorByte(parms[2])) << 8 | static_cast<uint32_t>(ColorByte(parms[3]));
    msg.WriteBits(static_cast<int>(color), 32);
}

void vxEntity::ReadColorFromSnapshot(vxBitMsgDelta& msg) {
    const uint32_t color = static_cast<uint32_t>(msg.ReadBits(32));
    for (int i = 0; i < 4; i++) {
        // The shifts are 24, 16, 8 and 0, the reverse of the packing. A channel comes back in
        // steps of 1/255: 0.5 was sent as 128 and returns as about 0.502.
        renderEntity.shaderParms[i] = static_cast<float>((color >> (24 - 8 * i)) & 0xff) / 255.0f;
    }
}

void vxEntity::WriteGuiToSnapshot(vxBitMsgDelta& msg) const {
    const vxUserInterface* gui = renderEntity.gui[0];
    // Without a GUI a 0 is still written, so the field takes 8 bits in either case and the reader
    // stays in step.
    msg.WriteBits(gui ? gui->GetStateInt("networkState", "0") : 0, 8);
}

void vxEntity::ReadGuiFromSnapshot(vxBitMsgDelta& msg) {
    // Read before the GUI is looked at: the bits must be consumed even if there is none here.
    const int state = msg.ReadBits(8);
    vxUserInterface* gui = renderEntity.gui[0];
    // Only a change raises the event, so repeated snapshots do not restart the GUI's reaction.
    // Without a GUI the last state stays untouched, and the value is still new to a GUI that
    // appears later.
    if (gui && state != lastNetworkState) {
        lastNetworkState = state;
        // Set before the event, so that the GUI's handler sees the new value.
        gui->SetStateInt("networkState", state);
        gui->HandleNamedEvent("networkState");
    }
}
