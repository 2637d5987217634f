// How a projectile reaches network clients and save games: its snapshot and the client's replay
// of the server's state, the impact effect's network event, and its save-game record.
#include <cmath>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameEdit.h"
#include "game/SaveGame.h"
#include "game/entities/SmokeParticles.h"
#include "game/items/Projectile.h"

namespace {

// Packs a projectile's owner, state and motion into a delta message and unpacks it on the client,
// where the state is not copied but reached by running the launch, fizzle and explode code step by
// step. The motion follows the state in the message, so it replaces the placeholder values used by
// that replay. Another path turns a damage-effect event into a local collision for the effect
// code. Save and Restore carry a fuller record, then rebuild the light and the physics links. Both
// pairs of writer and reader must keep the same fields, widths and order.
int FloatBits(float f) {
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(int bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Raw bits from a message can spell a NaN or an infinity, and one such component would spread
// through later vector maths, so a vector passes whole or not at all.
bool IsFinite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The local index of a material the server named; -1 for one this client cannot map, which a
// peer's bad index must not turn into a game error.
int LocalMaterialIndex(int index) {
    const int client = gameLocal->localClientNum;
    if (index < 0 || client < 0 || client >= MAX_CLIENTS) {
        return -1;
    }
    const vxList<int>& remap = gameLocal->clientDeclRemap[client][DECL_MATERIAL];
    // Without a remap table the server's index is used as it stands; the caller still checks it
    // against the number of materials.
    if (remap.Num() == 0) {
        return index;
    }
    // With a table of {4, 7, 2}, index 1 gives 7 and index 3 gives -1.
    return index < remap.Num() ? remap[index] : -1;
}

// With a sign bit these fill the 16 bits that the delta calls pass per component; changing either
// means changing that width in both snapshot methods.
const int VELOCITY_EXPONENT_BITS = 5;
const int VELOCITY_MANTISSA_BITS = 10;

}  // namespace

// Mirrors the low eight flags, bit 0 going to 0x80 and bit 7 to 0x01, so flags 0x05 are stored as
// 0xA0. Higher flags are dropped.
unsigned char vxProjectile::FlagsToSaveByte(int flags) {
    unsigned char byte = 0;
    for (int bit = 0; bit < 8; bit++) {
        if (flags & (1 << bit)) {
            byte |= static_cast<unsigned char>(0x80 >> bit);
        }
    }
    return byte;
}

// Mirroring twice gives the first value back: 0xA0 becomes 0x05 again.
int vxProjectile::FlagsFromSaveByte(unsigned char byte) { return FlagsToSaveByte(byte); }

void vxProjectile::WriteToSnapshot(vxBitMsgDelta& msg) const {
    msg.WriteBits(owner.GetSpawnId(), 32);
    msg.WriteBits(state, 3);
    msg.WriteBits(IsHidden() ? 1 : 0, 1);
    msg.WriteBits(fullPhysicsSync ? 1 : 0, 1);
    // The bit just written tells the reader which of the two layouts follows.
    if (fullPhysicsSync) {
        physicsObj.WriteToSnapshot(msg);
        return;
    }
    const vxVec3& origin = physicsObj.GetOrigin();
    const vxVec3& velocity = physicsObj.GetLinearVelocity();
    // The deltas are taken against an encoded zero, not the last velocity, so the reader can
    // compute the same base by itself.
    const int zero = vxMath::FloatToBits(0.0f, VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(FloatBits(origin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(zero, vxMath::FloatToBits(velocity[i], VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS), 16);
    }
}

// One step of the client's replay towards the server's state.
void vxProjectile::StepTowardsState(int newState) {
    // The launch arguments are placeholders, since the snapshot's motion is read after the replay.
    // The longest chain is four steps: from FIZZLED through SPAWNED, CREATED and LAUNCHED to
    // EXPLODED.
    switch (state) {
        case SPAWNED: PrepareLaunch(owner.GetEntity(), vxVec3(0.0f, 0.0f, 0.0f), vxVec3(1.0f, 0.0f, 0.0f)); break;
        case CREATED:
            Launch(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(1.0f, 0.0f, 0.0f), vxVec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 1.0f);
            break;
        case LAUNCHED:
            // Going back to an earlier state also passes through Explode: from LAUNCHED to CREATED
            // the steps are EXPLODED, SPAWNED, CREATED.
            if (newState == FIZZLED) {
                Fizzle();
            } else {
                Explode(SynthesisedCollision(), nullptr);
            }
            break;
        default:
            StopSound(4, false);
            // The projectile's own keys: through the game's checked parse, not the tools' one.
            if (gameEdit) {
                gameEditLocal.ParseEntitySpawnArgs(&spawnArgs, &renderEntity);
            }
            state = SPAWNED;
            break;
    }
}

void vxProjectile::ReadFromSnapshot(vxBitMsgDelta& msg) {
    const int ownerRef = msg.ReadBits(32);
    // The owner is settled before the replay because PrepareLaunch is given it. A handle that
    // finds no entity here leaves the old owner in place.
    if (ownerRef != owner.GetSpawnId() && gameLocal->EntityFromHandle(ownerRef)) {
        owner.SetSpawnId(ownerRef);
    }
    const int newState = msg.ReadBits(3);
    if (msg.ReadBits(1)) {
        Hide();
    } else {
        Show();
    }
    // Only the five states exist: any other value would never be reached.
    if (newState <= EXPLODED) {
        // Each step leaves the state it started from, so the chain ends within five steps.
        for (int steps = 0; state != newState && steps < 8; steps++) {
            StepTowardsState(newState);
        }
    } else {
        // The state stays as it was, but reading goes on, so the motion fields are still taken
        // from their proper place in the message.
        gameLocal->PrintWarning("projectile '%s': snapshot state %d refused", Name(), newState);
    }

    if (msg.ReadBits(1)) {
        physicsObj.ReadFromSnapshot(msg);
    } else {
        vxVec3 origin;
        vxVec3 velocity;
        const int zero = vxMath::FloatToBits(0.0f, VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
        for (int i = 0; i < 3; i++) {
            origin[i] = BitsFloat(msg.ReadBits(32));
        }
        for (int i = 0; i < 3; i++) {
            velocity[i] = vxMath::BitsToFloat(msg.ReadDelta(zero, 16), VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
        }
        if (IsFinite(origin)) {
            physicsObj.SetOrigin(origin);
        }
        if (IsFinite(velocity)) {
            physicsObj.SetLinearVelocity(velocity);
            vxVec3 dir = velocity;
            // At zero velocity there is no direction: the result is either not finite or of zero
            // length, and the test below then keeps the old axis.
            dir *= vxMath::RSqrt(dir.LengthSqr());
            if (IsFinite(dir) && dir.LengthSqr() > 0.0f) {
                physicsObj.SetAxis(LaunchFrame(dir));
            }
        }
    }
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
}

bool vxProjectile::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    if (event != EVENT_DAMAGE_EFFECT) {
        return vxEntity::ClientReceiveEvent(event, time, msg);
    }
    // Zeroed first, so the material stays null when the index is -1 or cannot be mapped.
    vxTraceResult collision{};
    collision.c.point.x = msg.ReadFloat();
    collision.c.point.y = msg.ReadFloat();
    collision.c.point.z = msg.ReadFloat();
    collision.c.normal = msg.ReadDir(24);
    const int index = msg.ReadBits(32);
    if (index != -1 && declManager) {
        const int local = LocalMaterialIndex(index);
        // An index the table does not hold means no material.
        if (local >= 0 && local < declManager->GetNumDecls(DECL_MATERIAL)) {
            collision.c.material = declManager->MaterialByIndex(local, false);
        }
    }
    vxVec3 velocity;
    velocity.x = msg.ReadFloat(VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
    velocity.y = msg.ReadFloat(VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
    velocity.z = msg.ReadFloat(VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
    // Tested after the whole payload is read. The event counts as handled even though no effect is
    // drawn, while a bad velocity merely becomes zero.
    if (!IsFinite(collision.c.point)) {
        return true;
    }
    if (!IsFinite(velocity)) {
        velocity.Zero();
    }
    DefaultDamageEffect(this, DamageDict(), collision, velocity);
    return true;
}

void vxProjectile::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(owner.GetSpawnId());
    savefile->WriteByte(FlagsToSaveByte(projectileFlags));
    savefile->WriteFloat(thrust);
    savefile->WriteInt(thrustEnd);
    savefile->WriteRenderLight(light);
    savefile->WriteRenderHandle(lightHandle);
    savefile->WriteVec3(lightOffset);
    savefile->WriteInt(lightStartTime);
    savefile->WriteInt(lightEndTime);
    savefile->WriteVec3(lightColor);
    savefile->WriteParticle(flySmoke);
    savefile->WriteInt(flySmokeTime);
    savefile->WriteInt(state);
    savefile->WriteFloat(damageScale);
    savefile->WriteStaticObject(physicsObj);
    savefile->WriteStaticObject(thrustForce);
}

void vxProjectile::Restore(vxRestoreGame* savefile) {
    int ownerRef = 0;
    savefile->ReadInt(ownerRef);
    owner.SetSpawnId(ownerRef);
    unsigned char flags = 0;
    savefile->ReadByte(flags);
    projectileFlags = FlagsFromSaveByte(flags);
    savefile->ReadFloat(thrust);
    savefile->ReadInt(thrustEnd);
    savefile->ReadRenderLight(light);
    savefile->ReadInt(lightHandle);
    savefile->ReadVec3(lightOffset);
    savefile->ReadInt(lightStartTime);
    savefile->ReadInt(lightEndTime);
    savefile->ReadVec3(lightColor);
    savefile->ReadParticle(flySmoke);
    savefile->ReadInt(flySmokeTime);
    savefile->ReadInt(state);
    // Checked because StepTowardsState and other code branch on this value.
    if (state < SPAWNED || state > EXPLODED) {
        savefile->Error("vxProjectile::Restore: state %d of '%s' out of range", state, Name());
    }
    savefile->ReadFloat(damageScale);
    savefile->ReadStaticObject(physicsObj);
    savefile->ReadStaticObject(thrustForce);

    // The saved number belonged to the render world of the saving game; it tells no more than that
    // a light existed, so a new one is added from the restored definition.
    if (lightHandle != -1) {
        lightHandle = gameRenderWorld ? gameRenderWorld->AddLightDef(&light) : -1;
    }
    // These links are pointers and must be set again, once both objects have been read.
    StorePhysicsObject(&physicsObj);
    thrustForce.SetPhysics(&physicsObj);
    if (flySmoke && gameLocal->smokeParticles) {
        gameLocal->smokeParticles->EmitSmoke(flySmoke, gameLocal->time, gameLocal->random.RandomFloat(),
                                             physicsObj.GetOrigin(), physicsObj.GetAxis());
    }
    // Save writes neither the name nor the dictionary, so both are derived again from the spawn
    // arguments. A name of zero length skips the lookup.
    damageDefName = spawnArgs.GetString("def_damage", "");
    damageDef = damageDefName.Length() == 0 ? nullptr : gameLocal->LookupEntityDefDict(damageDefName.c_str(), true);
}
