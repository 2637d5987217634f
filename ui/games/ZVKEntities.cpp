// The ZVK entities: the random numbers, the crosshair, the projection and hit test, each kind's
// Init, step and save record, and the six fixed pools.
#include "ui/games/ZVKEntities.h"

#include <cmath>
#include <cstdio>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "renderer/Material.h"
#include "ui/DeviceContext.h"
#include "ui/Rectangle.h"
#include "ui/games/GameSaveValues.h"
#include "ui/games/GameZVKWindow.h"

namespace {

// The reads succeed only when the full byte count comes back: 8 for two floats, 12 for three and
// 16 for four. A short read gives false and stops the caller's chain.
void PutVec2(vxFile* file, const vxVec2& v) { file->WriteVec2(v); }
bool GetVec2(vxFile* file, vxVec2& v) { return file->ReadVec2(v) == 8; }
void PutVec3(vxFile* file, const vxVec3& v) { file->WriteVec3(v); }
bool GetVec3(vxFile* file, vxVec3& v) { return file->ReadVec3(v) == 12; }
void PutVec4(vxFile* file, const vxVec4& v) { file->WriteVec4(v); }
bool GetVec4(vxFile* file, vxVec4& v) { return file->ReadVec4(v) == 16; }

// Gives null when there is no declaration manager, and SetMaterial and LoadMaterials store that
// null as it is. The sort value is set again at each lookup, so the materials found here share it.
const vxMaterial* FindGameMaterial(const char* name) {
    const vxMaterial* m = declManager ? declManager->FindMaterial(name, true) : nullptr;
    if (m) {
        m->SetSort(-2.0f);
    }
    return m;
}

// The pools: static objects of the program, shared by every ZVK window.
ZVKAsteroid asteroidPool[ZVKAsteroid::POOL_SIZE];
// Slots are reused, not created and deleted. inUse tells a taken slot from a free one, and Init
// has to overwrite what the last user left behind.
ZVKAstronaut astronautPool[ZVKAstronaut::POOL_SIZE];
ZVKExplosion explosionPool[ZVKExplosion::POOL_SIZE];
ZVKPoints pointsPool[ZVKPoints::POOL_SIZE];
ZVKProjectile projectilePool[ZVKProjectile::POOL_SIZE];
ZVKPowerup powerupPool[ZVKPowerup::POOL_SIZE];

// The first free entry of a kind's pool, with its index; null when all are taken.
ZVKEntity* FirstFree(int kind, int* index) {
    // Takes the lowest free slot. An unknown kind has a pool size of 0 and so gives null. On null
    // the index is left unwritten.
    const int count = ZVKPoolSize(kind);
    for (int i = 0; i < count; i++) {
        ZVKEntity* e = ZVKPoolEntry(kind, i);
        if (!e->inUse) {
            *index = i;
            return e;
        }
    }
    return nullptr;
}

// Must come after Init: the Reset inside Init sets inUse to false, which would leave the slot
// looking free to the next Allocate.
void Take(ZVKEntity* e, int index) {
    e->poolIndex = index;
    e->inUse = true;
}

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

}  // namespace

// ---- random numbers ----

unsigned int ZVKRandom::seed = 0;

// The seed is unsigned, so the product wraps as the language defines. The low 15 bits give 0 to
// 32767, and the remainder brings that to 0 to n - 1. From seed 0, two calls with n = 360 give 1
// and then 294, which is 3534 % 360. The seed moves on even when n is 0 or less, so the sequence
// does not depend on n.
int ZVKRandom::RandomInt(int n) {
    seed = seed * 69069u + 1u;
    return n > 0 ? static_cast<int>(seed & 0x7fff) % n : 0;
}

// Draws from the same sequence as RandomInt. The divisor is one more than the largest masked
// value, so the result runs from 0 to just under 1.
float ZVKRandom::RandomFloat() {
    seed = seed * 69069u + 1u;
    return static_cast<float>(seed & 0x7fff) / 32768.0f;
}

// ---- crosshair ----

void ZVKCrossHair::LoadMaterials() {
    // Besides the lookups, this puts the crosshair back to its first material and to 64 by 64.
    materials[0] = FindGameMaterial("game/ZVK/crosshair_standard");
    materials[1] = FindGameMaterial("game/ZVK/crosshair_super");
    current = 0;
    width = 64.0f;
    height = 64.0f;
}

// The given point is the middle of the crosshair, so the corner is moved back by half the size.
void ZVKCrossHair::Draw(vxGuiDrawContext* dc, float x, float y) const {
    if (dc) {
        dc->DrawMaterial(x - width / 2.0f, y - height / 2.0f, width, height, materials[current],
                         vxVec4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 1.0f);
    }
}

void ZVKCrossHair::WriteToSaveGame(vxFile* file) const {
    PutValue(file, current);
    PutValue(file, width);
    PutValue(file, height);
}

bool ZVKCrossHair::ReadFromSaveGame(vxFile* file) {
    // Comes first because LoadMaterials resets the selection and the size, and would otherwise
    // wipe the values read below.
    LoadMaterials();
    // Read into a local, so that current stays at 0 when the record is refused.
    int index = 0;
    if (!GetValue(file, index) || !GetValue(file, width) || !GetValue(file, height)) {
        return false;
    }
    // It indexes the two materials.
    if (index != 0 && index != 1) {
        return false;
    }
    current = index;
    return true;
}

// ---- the entity ----

const float ZVKEntity::FOCAL = 320.0f * tanf(45.0f * (vxMath::Pi / 180.0f));

// Wipes the base fields of a reused slot, so Init has to call it before setting anything of its
// own. It leaves poolIndex to Take, and it does not touch the fields of the derived kinds: a field
// added to one of those needs a start value in that kind's Init.
void ZVKEntity::Reset(vxGameZVKWindow* window, int newKind) {
    kind = newKind;
    materialName = "";
    material = nullptr;
    position.Set(0.0f, 0.0f, 0.0f);
    size.Set(0.0f, 0.0f);
    radius = 0.0f;
    hitRadius = 0.0f;
    rotation = 0.0f;
    materialColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    text = "";
    textScale = 1.0f;
    textColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    game = window;
    currentTime = 0;
    lastUpdateTime = 0;
    elapsed = 0;
    destroyed = false;
    ignoreShots = false;
    ignorePlayer = false;
    inUse = false;
}

// The name is kept beside the pointer because a save holds the name, and the material is looked up
// again from it on reading.
void ZVKEntity::SetMaterial(const char* name) {
    materialName = name;
    material = FindGameMaterial(name);
}

// Drives an entity's Update with the game clock. A lastUpdateTime of 0 marks an entity that has
// not been stepped, and that call just notes the time, so the entity does not leap by the whole
// game time. First called at 5000 it does not move; called again at 5016 it runs Update with
// elapsed = 16. Update relies on currentTime and elapsed being set here.
void ZVKEntity::Advance() {
    currentTime = game ? game->gameTime : 0;
    if (lastUpdateTime == 0) {
        lastUpdateTime = currentTime;
        return;
    }
    elapsed = currentTime - lastUpdateTime;
    Update();
    lastUpdateTime = currentTime;
}

// Perspective about the screen centre (319.5, 239.5), with y turned over because screen y runs
// downward. FOCAL is close to 320, so the point (100, 50, 320) has s = 0.5 and lands on (369.5,
// 214.5). p.z must stay above -FOCAL, where the divisor reaches zero.
vxVec2 ZVKEntity::WorldToScreen(const vxVec3& p) {
    const float s = FOCAL / (FOCAL + p.z);
    return vxVec2(319.5f + p.x * s, 239.5f - p.y * s);
}

// The two corners are projected at their own depths, so the nearer one is spread further from the
// centre. The z values pass through in world units.
vxBounds ZVKEntity::WorldToScreenBounds(const vxBounds& b) {
    const vxVec2 a = WorldToScreen(b[0]);
    const vxVec2 c = WorldToScreen(b[1]);
    return vxBounds(vxVec3(a.x, a.y, b[0].z), vxVec3(c.x, c.y, b[1].z));
}

// Tests a screen point against a circle around the projected centre, sized by hitRadius and not by
// the drawn sprite. It does not look at inUse or destroyed, so the caller has to choose which
// entities to ask.
bool ZVKEntity::HitTest(const vxVec2& p) const {
    if (ignoreShots) {
        return false;
    }
    const float d = FOCAL + position.z;
    const float cx = 319.5f + FOCAL * position.x / d;
    const float cy = 239.5f - FOCAL * position.y / d;
    // The radius shrinks in a straight line with d and not with the perspective scale: full at d =
    // 100, half at d = 2050, zero at d = 4000. A hitRadius of 30 at z = 3000 gives d = 3320 and a
    // radius of about 5.2.
    const float r = hitRadius * (1.0f + (100.0f - d) / 3900.0f);
    const float dx = cx - p.x;
    const float dy = cy - p.y;
    // Squares are compared to spare a root; a point exactly on the edge is a miss.
    return r * r > dx * dx + dy * dy;
}

void ZVKEntity::Draw(vxGuiDrawContext* dc) const {
    if (!dc) {
        return;
    }
    const float s = FOCAL / (FOCAL + position.z);
    // position is the middle of the sprite, so the corner lies half a size to the left and above,
    // taken in world units before scaling. A 200-unit sprite at z = 320 is drawn about 100 wide.
    // With a size of 0, as ZVKPoints has, the corner is the position itself and the text starts
    // there.
    const float left = 319.5f + (position.x - size.x / 2.0f) * s;
    const float top = 239.5f - (position.y + size.y / 2.0f) * s;
    dc->DrawMaterialRotated(left, top, fabsf(size.x * s), fabsf(size.y * s), material, materialColor, 1.0f, 1.0f,
                            rotation * (vxMath::Pi / 180.0f));
    if (text.Length() > 0) {
        dc->DrawText(text.c_str(), textScale, DT_LEFT, textColor, vxRectangle(left, top, 640.0f, 480.0f), false, -1,
                     false, nullptr, 0);
    }
}

// The order is the format, and the derived kinds write this part first and then add their own
// fields. The material pointer and poolIndex are not in the record: the one is found again by
// name, the other is written by ZVKWritePool ahead of the record.
void ZVKEntity::WriteToSaveGame(vxFile* file) const {
    PutValue(file, kind);
    vxWindow::WriteSaveGameString(materialName.c_str(), file);
    PutVec3(file, position);
    PutVec2(file, size);
    PutValue(file, radius);
    PutValue(file, hitRadius);
    PutValue(file, rotation);
    PutVec4(file, materialColor);
    vxWindow::WriteSaveGameString(text.c_str(), file);
    PutValue(file, textScale);
    PutVec4(file, textColor);
    PutValue(file, currentTime);
    PutValue(file, lastUpdateTime);
    PutValue(file, elapsed);
    PutBool(file, destroyed);
    PutBool(file, ignoreShots);
    PutBool(file, ignorePlayer);
    PutBool(file, inUse);
}

// The saved kind goes straight into the entity, and ZVKReadPool compares it with the pool's kind
// afterwards. game comes from the window that is reading, not from the record. A short read leaves
// the entity partly overwritten.
bool ZVKEntity::ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) {
    vxStr name;
    if (!GetValue(file, kind) || !vxWindow::ReadSaveGameString(name, file)) {
        return false;
    }
    SetMaterial(name.c_str());
    game = window;
    return GetVec3(file, position) && GetVec2(file, size) && GetValue(file, radius) && GetValue(file, hitRadius) &&
           GetValue(file, rotation) && GetVec4(file, materialColor) && vxWindow::ReadSaveGameString(text, file) &&
           GetValue(file, textScale) && GetVec4(file, textColor) && GetValue(file, currentTime) &&
           GetValue(file, lastUpdateTime) && GetValue(file, elapsed) && GetBool(file, destroyed) &&
           GetBool(file, ignoreShots) && GetBool(file, ignorePlayer) && GetBool(file, inUse);
}

// ---- movers ----

void ZVKMover::Update() {
    // Velocity is in units per second and elapsed in milliseconds.
    const float t = static_cast<float>(elapsed) * 0.001f;
    position.x += velocity.x * t;
    position.y += velocity.y * t;
    position.z += velocity.z * t;
    // spin counts turns per second, as 0.36 degrees per millisecond is a full circle in 1000. A
    // spin of 0.5 over 1000 ms turns 180 degrees, and a negative spin turns the other way.
    rotation += static_cast<float>(elapsed) * spin * 0.36f;
    // One correction brings the angle back below 360 as long as a single step turns less than a
    // full circle.
    if (rotation >= 360.0f) {
        rotation -= 360.0f;
    }
    if (rotation < 0.0f) {
        rotation += 360.0f;
    }
}

void ZVKMover::WriteToSaveGame(vxFile* file) const {
    ZVKEntity::WriteToSaveGame(file);
    PutVec3(file, velocity);
    PutValue(file, spin);
}

bool ZVKMover::ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) {
    return ZVKEntity::ReadFromSaveGame(file, window) && GetVec3(file, velocity) && GetValue(file, spin);
}

// The asteroid comes toward the viewer, its z falling by speed units a second. The longer side
// gives the radius, so a size of 100 by 60 has a radius of 100. The random start angle uses up one
// number of the shared sequence.
void ZVKAsteroid::Init(vxGameZVKWindow* window, const vxVec3& pos, const vxVec2& newSize, float speed, float newSpin,
                       int newHealth) {
    Reset(window, ZVK_ASTEROID);
    SetMaterial("game/ZVK/asteroid");
    size = newSize;
    radius = newSize.x > newSize.y ? newSize.x : newSize.y;
    hitRadius = static_cast<float>(0.3 * radius);  // 30 for a radius of 100, not 30.000002
    rotation = static_cast<float>(ZVKRandom::RandomInt(360));
    velocity.Set(0.0f, 0.0f, -speed);
    spin = newSpin;
    position = pos;
    health = newHealth;
}

// The pattern of the six Allocate methods: find a free slot, Init it, then Take it. The cast holds
// because FirstFree searches the pool of the kind it is given. Null means that the pool is full
// and nothing was changed, so callers have to check for it.
ZVKAsteroid* ZVKAsteroid::Allocate(vxGameZVKWindow* window, const vxVec3& pos, const vxVec2& newSize, float speed,
                                   float newSpin, int newHealth) {
    int index = 0;
    ZVKAsteroid* e = static_cast<ZVKAsteroid*>(FirstFree(ZVK_ASTEROID, &index));
    if (e) {
        e->Init(window, pos, newSize, speed, newSpin, newHealth);
        Take(e, index);
    }
    return e;
}

// The index is not checked here and must lie inside the pool; ZVKPoolEntry is the checked way to a
// slot.
ZVKAsteroid* ZVKAsteroid::FromIndex(int index) { return &asteroidPool[index]; }

void ZVKAsteroid::WriteToSaveGame(vxFile* file) const {
    ZVKMover::WriteToSaveGame(file);
    PutValue(file, health);
}

bool ZVKAsteroid::ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) {
    return ZVKMover::ReadFromSaveGame(file, window) && GetValue(file, health);
}

// The size is fixed, and 76.8 is the same 0.3 share of the radius 256 that an asteroid gets.
void ZVKAstronaut::Init(vxGameZVKWindow* window, const vxVec3& pos, float speed, float newSpin, int newHealth) {
    Reset(window, ZVK_ASTRONAUT);
    SetMaterial("game/ZVK/astronaut");
    size.Set(256.0f, 256.0f);
    radius = 256.0f;
    hitRadius = 76.8f;
    rotation = static_cast<float>(ZVKRandom::RandomInt(360));
    velocity.Set(0.0f, 0.0f, -speed);
    spin = newSpin;
    position = pos;
    health = newHealth;
}

ZVKAstronaut* ZVKAstronaut::Allocate(vxGameZVKWindow* window, const vxVec3& pos, float speed, float newSpin,
                                     int newHealth) {
    int index = 0;
    ZVKAstronaut* e = static_cast<ZVKAstronaut*>(FirstFree(ZVK_ASTRONAUT, &index));
    if (e) {
        e->Init(window, pos, speed, newSpin, newHealth);
        Take(e, index);
    }
    return e;
}

ZVKAstronaut* ZVKAstronaut::FromIndex(int index) { return &astronautPool[index]; }

void ZVKAstronaut::WriteToSaveGame(vxFile* file) const {
    ZVKMover::WriteToSaveGame(file);
    PutValue(file, health);
}

bool ZVKAstronaut::ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) {
    return ZVKMover::ReadFromSaveGame(file, window) && GetValue(file, health);
}

// The rows follow the power kinds 0 to 5 and the columns are closed and open. Adding a kind means
// a new row here, a new limit in the check below and a new range in Init.
const char* ZVKPowerup::MaterialFor(int powerKind, bool open) {
    static const char* const names[6][2] = {
        {"game/ZVK/powerupHealthClosed", "game/ZVK/powerupHealthOpen"},
        {"game/ZVK/powerupSuperBlasterClosed", "game/ZVK/powerupSuperBlasterOpen"},
        {"game/ZVK/powerupNukeClosed", "game/ZVK/powerupNukeOpen"},
        {"game/ZVK/powerupRescueClosed", "game/ZVK/powerupRescueOpen"},
        {"game/ZVK/powerupBonusPointsClosed", "game/ZVK/powerupBonusPointsOpen"},
        {"game/ZVK/powerupDamageClosed", "game/ZVK/powerupDamageOpen"},
    };
    // A restored kind outside the table shows as health, which it grants nothing of.
    const int k = powerKind >= 0 && powerKind < 6 ? powerKind : 0;
    return names[k][open ? 1 : 0];
}

// Starts closed, at a random spot with x from -320 to 319 and y from -240 to 239. At a depth of
// 3000 the scale is about 0.096, so it appears within about 31 pixels of the centre to either side
// and spreads outward as it comes nearer. The draws are made in the order x, y, kind, and another
// order would give other results for the same seed.
void ZVKPowerup::Init(vxGameZVKWindow* window, float speed, float newSpin) {
    Reset(window, ZVK_POWERUP);
    velocity.Set(0.0f, 0.0f, -speed);
    spin = newSpin;
    powerupState = 0;
    const int x = ZVKRandom::RandomInt(640) - 320;
    const int y = ZVKRandom::RandomInt(480) - 240;
    powerKind = ZVKRandom::RandomInt(7);
    // Seven outcomes serve six kinds: 6 becomes health, which gives health an extra share and
    // keeps the kind inside the table of MaterialFor.
    if (powerKind == 6) {
        powerKind = ZVK_POWER_HEALTH;
    }
    position.Set(static_cast<float>(x), static_cast<float>(y), 3000.0f);
    size.Set(200.0f, 200.0f);
    SetRadius(200.0f, 0.3f);  // in single precision, as the power-up's own rule says
    rotation = 0.0f;
    SetMaterial(MaterialFor(powerKind, false));
}

ZVKPowerup* ZVKPowerup::Allocate(vxGameZVKWindow* window, float speed, float newSpin) {
    int index = 0;
    ZVKPowerup* e = static_cast<ZVKPowerup*>(FirstFree(ZVK_POWERUP, &index));
    if (e) {
        e->Init(window, speed, newSpin);
        Take(e, index);
    }
    return e;
}

ZVKPowerup* ZVKPowerup::FromIndex(int index) { return &powerupPool[index]; }

void ZVKPowerup::WriteToSaveGame(vxFile* file) const {
    ZVKMover::WriteToSaveGame(file);
    PutValue(file, powerupState);
    PutValue(file, powerKind);
}

bool ZVKPowerup::ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) {
    return ZVKMover::ReadFromSaveGame(file, window) && GetValue(file, powerupState) && GetValue(file, powerKind);
}

// ---- explosions ----

void ZVKExplosion::Init(vxGameZVKWindow* window, const vxVec3& pos, const vxVec2& newFinalSize, int newLength,
                        int newExplosionKind, ZVKEntity* newSource, bool newDestroySource, bool newFollowSource) {
    Reset(window, ZVK_EXPLOSION);
    SetMaterial(newExplosionKind == 1 ? "game/ZVK/teleport" : "game/ZVK/fball");
    // Set 50 units nearer to the viewer than the given point, the same lead that Update keeps over
    // the source.
    position.Set(pos.x, pos.y, pos.z - 50.0f);
    // Nothing shows at first; Update grows the size toward finalSize.
    size.Set(0.0f, 0.0f);
    finalSize = newFinalSize;
    length = newLength;
    beginTime = window ? window->gameTime : 0;
    endTime = beginTime + length;
    explosionKind = newExplosionKind;
    source = newSource;
    destroySource = newDestroySource;
    followSource = newFollowSource;
    // Makes HitTest refuse it, so an explosion cannot take a shot meant for what is behind it.
    ignoreShots = true;
    ignorePlayer = true;
}

ZVKExplosion* ZVKExplosion::Allocate(vxGameZVKWindow* window, const vxVec3& pos, const vxVec2& newFinalSize,
                                     int newLength, int newExplosionKind, ZVKEntity* newSource, bool newDestroySource,
                                     bool newFollowSource) {
    int index = 0;
    ZVKExplosion* e = static_cast<ZVKExplosion*>(FirstFree(ZVK_EXPLOSION, &index));
    if (e) {
        e->Init(window, pos, newFinalSize, newLength, newExplosionKind, newSource, newDestroySource, newFollowSource);
        Take(e, index);
    }
    return e;
}

ZVKExplosion* ZVKExplosion::FromIndex(int index) { return &explosionPool[index]; }

// The depth follows the source in both modes; followSource decides about x and y alone. With it
// off, the explosion keeps the x and y it was started with.
void ZVKExplosion::Update() {
    if (!source) {
        destroyed = true;  // restored without its source: nothing to follow
        return;
    }
    if (followSource) {
        position.x = source->position.x;
        position.y = source->position.y;
    }
    position.z = source->position.z - 50.0f;
    // An explosion of length 500 begun at 2000 has f = 0.5 at 2250, and so half its final size. A
    // length of 0 or less counts as complete, which also avoids dividing by zero.
    const float f = length > 0 ? static_cast<float>(currentTime - beginTime) / static_cast<float>(length) : 1.0f;
    size = finalSize * f;
    // The comparison is strict, so a step exactly at endTime still shows the full size. With
    // destroySource set, the source is marked here at the end and not at the start, so it stays
    // behind the growing explosion until then.
    if (currentTime > endTime) {
        destroyed = true;
        if (destroySource) {
            source->destroyed = true;
        }
    }
}

void ZVKExplosion::WriteToSaveGame(vxFile* file) const {
    ZVKEntity::WriteToSaveGame(file);
    PutVec2(file, finalSize);
    PutValue(file, length);
    PutValue(file, beginTime);
    PutValue(file, endTime);
    PutValue(file, explosionKind);
    // A pointer means nothing in a file, so the source is saved as its kind and pool index. No
    // source is saved as 0 and 0.
    const int sourceKind = source ? source->kind : 0;
    const int sourceIndex = source ? source->poolIndex : 0;
    PutValue(file, sourceKind);
    PutValue(file, sourceIndex);
    PutBool(file, destroySource);
    PutBool(file, followSource);
}

bool ZVKExplosion::ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) {
    int sourceKind = 0;
    int sourceIndex = 0;
    if (!ZVKEntity::ReadFromSaveGame(file, window) || !GetVec2(file, finalSize) || !GetValue(file, length) ||
        !GetValue(file, beginTime) || !GetValue(file, endTime) || !GetValue(file, explosionKind) ||
        !GetValue(file, sourceKind) || !GetValue(file, sourceIndex) || !GetBool(file, destroySource) ||
        !GetBool(file, followSource)) {
        return false;
    }
    // The lookup waits until the whole record has been read. If it gives null, the next Update
    // marks the explosion destroyed.
    source = vxGameZVKWindow::EntityFromKindAndIndex(sourceKind, sourceIndex);
    return true;
}

// ---- points displays ----

void ZVKPoints::Init(vxGameZVKWindow* window, const ZVKEntity* from, int points, int newLength, int newRise,
                     const vxVec4& color) {
    Reset(window, ZVK_POINTS);
    char digits[16];
    // The buffer fits the longest int with its sign and terminator, 12 characters.
    snprintf(digits, sizeof(digits), "%d", points);
    text = digits;
    textScale = 0.4f;
    length = newLength;
    rise = newRise;
    beginTime = window ? window->gameTime : 0;
    endTime = beginTime + length;
    size.Set(0.0f, 0.0f);
    ignoreShots = true;
    ignorePlayer = true;
    // Adds up the digit widths at the scale used for drawing, so that the text can be centred on
    // the source. Without a draw context the width stays 0 and the text starts at the centre
    // instead.
    int w = 0;
    vxGuiDrawContext* dc = window ? window->GetDrawContext() : nullptr;
    for (const char* c = digits; dc && *c; c++) {
        w += dc->SetFontByScale(static_cast<unsigned char>(*c), 0.4f);
    }
    const vxVec3 p = from ? from->position : vxVec3(0.0f, 0.0f, 0.0f);
    const float s = FOCAL / (FOCAL + p.z);
    // The source is projected once and the result stored at depth 0, where Draw scales by 1, so
    // the text does not shrink with distance. A source at (100, 50, 320) and a text 20 wide give
    // (50 - 10 - 0.5, 0.5 + 25) = (39.5, 25.5), which Draw puts at (359, 214) on the screen.
    position.Set(p.x * s - static_cast<float>(w) / 2.0f - 0.5f, 0.5f + p.y * s, 0.0f);
    startPosition = position;
    // World y grows upward, so a positive rise floats the number up.
    endPosition.Set(position.x, position.y + static_cast<float>(rise), 0.0f);
    startColor.Set(color.x, color.y, color.z, 1.0f);
    // White with an alpha of 0: the number fades out while it turns from the given colour to
    // white.
    endColor.Set(1.0f, 1.0f, 1.0f, 0.0f);
}

ZVKPoints* ZVKPoints::Allocate(vxGameZVKWindow* window, const ZVKEntity* from, int points, int newLength, int newRise,
                               const vxVec4& color) {
    int index = 0;
    ZVKPoints* e = static_cast<ZVKPoints*>(FirstFree(ZVK_POINTS, &index));
    if (e) {
        e->Init(window, from, points, newLength, newRise, color);
        Take(e, index);
    }
    return e;
}

ZVKPoints* ZVKPoints::FromIndex(int index) { return &pointsPool[index]; }

void ZVKPoints::Update() {
    const float raw = length > 0 ? static_cast<float>(currentTime - beginTime) / static_cast<float>(length) : 1.0f;
    // The step that passes endTime still computes a position and colour; without the clamp it
    // would overshoot the end point and push the alpha below 0.
    const float f = Clamp01(raw);
    position = startPosition + (endPosition - startPosition) * f;
    textColor = startColor + (endColor - startColor) * f;
    if (currentTime > endTime) {
        destroyed = true;
    }
}

void ZVKPoints::WriteToSaveGame(vxFile* file) const {
    ZVKEntity::WriteToSaveGame(file);
    PutValue(file, length);
    PutValue(file, rise);
    PutValue(file, beginTime);
    PutValue(file, endTime);
    PutVec3(file, startPosition);
    PutVec3(file, endPosition);
    PutVec4(file, startColor);
    PutVec4(file, endColor);
}

bool ZVKPoints::ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) {
    return ZVKEntity::ReadFromSaveGame(file, window) && GetValue(file, length) && GetValue(file, rise) &&
           GetValue(file, beginTime) && GetValue(file, endTime) && GetVec3(file, startPosition) &&
           GetVec3(file, endPosition) && GetVec4(file, startColor) && GetVec4(file, endColor);
}

// ---- projectiles ----

void ZVKProjectile::Init(vxGameZVKWindow* window, const vxVec3& start, const vxVec3& end, float speed, float newSize) {
    Reset(window, ZVK_PROJECTILE);
    SetMaterial("game/ZVK/fball");
    size.Set(newSize, newSize);
    position = start;
    endPosition = end;
    direction = end - start;
    // Equal start and end points leave the direction at zero, as a vector of no length cannot be
    // normalised.
    if (direction.LengthSqr() > 0.0f) {
        direction.Normalize();
    }
    // The speed is stored in all three components, but Update reads z alone and applies it along
    // direction.
    velocity.Set(speed, speed, speed);
    beginTime = 0;
    endTime = 0;
    ignoreShots = true;
}

ZVKProjectile* ZVKProjectile::Allocate(vxGameZVKWindow* window, const vxVec3& start, const vxVec3& end, float speed,
                                       float newSize) {
    int index = 0;
    ZVKProjectile* e = static_cast<ZVKProjectile*>(FirstFree(ZVK_PROJECTILE, &index));
    if (e) {
        e->Init(window, start, end, speed, newSize);
        Take(e, index);
    }
    return e;
}

ZVKProjectile* ZVKProjectile::FromIndex(int index) { return &projectilePool[index]; }

// A speed of 1000 and 16 ms of elapsed time move the shot 16 units along its direction. Arrival is
// judged by depth alone, so the end point has to lie deeper than the start; x and y play no part.
void ZVKProjectile::Update() {
    const float t = static_cast<float>(elapsed) * 0.001f;
    position += direction * (velocity.z * t);
    if (endPosition.z < position.z) {
        destroyed = true;
    }
}

void ZVKProjectile::WriteToSaveGame(vxFile* file) const {
    ZVKEntity::WriteToSaveGame(file);
    PutVec3(file, direction);
    PutVec3(file, velocity);
    PutValue(file, beginTime);
    PutValue(file, endTime);
    PutVec3(file, endPosition);
}

bool ZVKProjectile::ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) {
    return ZVKEntity::ReadFromSaveGame(file, window) && GetVec3(file, direction) && GetVec3(file, velocity) &&
           GetValue(file, beginTime) && GetValue(file, endTime) && GetVec3(file, endPosition);
}

// ---- the pools ----

int ZVKPoolSize(int kind) {
    // The 0 for an unknown kind matters: it makes the loops over a pool empty and lets
    // ZVKPoolEntry refuse every index.
    switch (kind) {
        case ZVK_ASTEROID: return ZVKAsteroid::POOL_SIZE;
        case ZVK_ASTRONAUT: return ZVKAstronaut::POOL_SIZE;
        case ZVK_EXPLOSION: return ZVKExplosion::POOL_SIZE;
        case ZVK_POINTS: return ZVKPoints::POOL_SIZE;
        case ZVK_PROJECTILE: return ZVKProjectile::POOL_SIZE;
        case ZVK_POWERUP: return ZVKPowerup::POOL_SIZE;
        default: return 0;
    }
}

ZVKEntity* ZVKPoolEntry(int kind, int index) {
    // Also turns away unknown kinds, whose pool size is 0, so the default case below is reached by
    // ZVK_POWERUP alone.
    if (index < 0 || index >= ZVKPoolSize(kind)) {
        return nullptr;
    }
    switch (kind) {
        case ZVK_ASTEROID: return &asteroidPool[index];
        case ZVK_ASTRONAUT: return &astronautPool[index];
        case ZVK_EXPLOSION: return &explosionPool[index];
        case ZVK_POINTS: return &pointsPool[index];
        case ZVK_PROJECTILE: return &projectilePool[index];
        default: return &powerupPool[index];
    }
}

// Writes the number of taken slots and then, for each of them, its index and record. The index
// brings an entity back to the same slot, which the source reference of a saved explosion depends
// on.
void ZVKWritePool(int kind, vxFile* file) {
    const int capacity = ZVKPoolSize(kind);
    int count = 0;
    for (int i = 0; i < capacity; i++) {
        count += ZVKPoolEntry(kind, i)->inUse ? 1 : 0;
    }
    PutValue(file, count);
    for (int i = 0; i < capacity; i++) {
        const ZVKEntity* e = ZVKPoolEntry(kind, i);
        if (e->inUse) {
            PutValue(file, i);
            e->WriteToSaveGame(file);
        }
    }
}

bool ZVKReadPool(int kind, vxFile* file, vxGameZVKWindow* window) {
    int count = 0;
    // A count above the pool size cannot be genuine, since a slot is written at most once.
    if (!GetValue(file, count) || count < 0 || count > ZVKPoolSize(kind)) {
        common->Warning("ZVK save: pool %d holds a bad count", kind);
        return false;
    }
    for (int n = 0; n < count; n++) {
        int index = -1;
        if (!GetValue(file, index)) {
            common->Warning("ZVK save: pool %d is cut short", kind);
            return false;
        }
        // Null for an index outside the pool, so a damaged index cannot reach memory beyond it.
        ZVKEntity* e = ZVKPoolEntry(kind, index);
        if (!e) {
            common->Warning("ZVK save: pool %d index %d is outside the pool", kind, index);
            return false;
        }
        // Another window's entity stays its own.
        if (e->inUse && e->game != window) {
            common->Warning("ZVK save: pool %d entry %d belongs to another window", kind, index);
            return false;
        }
        e->inUse = true;
        e->game = window;
        // The record does not hold poolIndex, so it is taken from the index that came before it.
        e->poolIndex = index;
        if (!e->ReadFromSaveGame(file, window) || e->kind != kind) {
            common->Warning("ZVK save: pool %d entry %d holds a bad record", kind, index);
            // The failed record may have left another kind in the slot. The kind must match the
            // pool, because ZVKExplosion saves its source by kind and index.
            e->kind = kind;
            return false;
        }
        // The record carries an inUse of its own that has just overwritten the flag; being listed
        // in the save is what makes the slot taken.
        e->inUse = true;
    }
    return true;
}
