// The ZVK game rules: spawning, firing, shots, objects reaching the player, the power-ups,
// health and score, the level end and the sounds.
#include <cstdio>

#include "core/math/Math.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/games/GameZVKWindow.h"

namespace {

// Asteroids and astronauts start at this z and count as at the player once z is 100 or less. A
// miss in Fire aims beyond it, at 3900.
const float SPAWN_DEPTH = 3000.0f;
const float PLAYER_REACH = 100.0f;
const int KEY_FIRE = 187;

// min + RandomInt(max - min truncated); no draw when the span is 0 or less.
float RangeDraw(float minimum, float maximum) {
    // The span loses its fraction before the draw: 2.5 to 5.0 gives 2.5, cut to 2, so the result
    // is 2.5 plus a whole number. A span below 1 returns the minimum and leaves the shared
    // generator where it was.
    const int n = vxMath::FloatToIntSat(maximum - minimum);
    return n > 0 ? minimum + static_cast<float>(ZVKRandom::RandomInt(n)) : minimum;
}

int RangeDrawInt(int minimum, int maximum) {
    // The subtraction is done in 64 bits because two ints can lie further apart than an int holds:
    // from -1 to 2147483647 is 2147483648, which is then capped at 2147483647.
    const long long span = static_cast<long long>(maximum) - minimum;
    const int n = span > 0x7fffffff ? 0x7fffffff : static_cast<int>(span);
    return n > 0 ? minimum + ZVKRandom::RandomInt(n) : minimum;
}

// Unlike the range draws above, this takes a number from the generator even when both limits are
// equal, so equal limits still move the sequence on.
float SpinDraw(float minimum, float maximum) { return minimum + ZVKRandom::RandomFloat() * (maximum - minimum); }

// The percentage bonus of the level end: (a - 50) x 20, at least 0.
int Bonus(int part, int whole) {
    // Nothing fired, or nobody rescued or killed, earns no bonus; the test also keeps 0 / 0 out of
    // the float division.
    if (whole == 0) {
        return 0;
    }
    // 45 of 60 is 75 percent, so a is 25 and the bonus 500. 2 of 3 is cut to 66 percent and gives
    // 320, a perfect 100 gives 1000, and 50 or less gives nothing.
    const int a = vxMath::FloatToIntSat(static_cast<float>(part) / static_cast<float>(whole) * 100.0f) - 50;
    return a > 0 ? a * 20 : 0;
}

}  // namespace

// ---- spawning ----

void vxGameZVKWindow::SpawnAsteroid() {
    const ZVKLevelData* level = Level();
    const ZVKAsteroidData* a = Asteroids();
    if (!level || gameTime < gameState.level.nextAsteroidTime) {
        return;
    }
    const float m = level->spawnMargin;
    const int nx = vxMath::FloatToIntSat(2.0f * m + 640.0f);
    float x = -320.0f - 2.0f * m;
    if (nx > 0) {
        x += static_cast<float>(ZVKRandom::RandomInt(nx));
    }
    const int ny = vxMath::FloatToIntSat(2.0f * m + 480.0f);
    float y = -240.0f - 2.0f * m;
    if (ny > 0) {
        y += static_cast<float>(ZVKRandom::RandomInt(ny));
    }
    // The draws run in the order x, y, speed, size, spin. The generator is shared by all windows,
    // so reordering or adding a draw changes every later random result.
    const float speed = RangeDraw(a->minSpeed, a->maxSpeed);
    const float size = RangeDraw(a->minSize, a->maxSize);
    const float spin = SpinDraw(a->minSpin, a->maxSpin);
    AddEntity(ZVKAsteroid::Allocate(this, vxVec3(x, y, SPAWN_DEPTH), vxVec2(size, size), speed, spin, a->health));
    // The delay counts from now, not from the time that was due, so a late step does not cause a
    // burst. With delays of 500 to 1500 at game time 2000, the next one is due at 2500 plus
    // RandomInt(1000).
    gameState.level.nextAsteroidTime =
        gameTime + a->minSpawnDelay + RangeDrawInt(0, a->maxSpawnDelay - a->minSpawnDelay);
}

void vxGameZVKWindow::SpawnAstronaut() {
    const ZVKAstronautData* a = Astronauts();
    if (!a || gameTime < gameState.level.nextAstronautTime) {
        return;
    }
    // World coordinates have their origin at the centre of the 640 x 480 screen, hence the shift
    // by half the width here and half the height below.
    const float x = static_cast<float>(ZVKRandom::RandomInt(640) - 320);
    const float y = static_cast<float>(ZVKRandom::RandomInt(480) - 240);
    const float speed = RangeDraw(a->minSpeed, a->maxSpeed);
    const float spin = SpinDraw(a->minSpin, a->maxSpin);
    AddEntity(ZVKAstronaut::Allocate(this, vxVec3(x, y, SPAWN_DEPTH), speed, spin, a->health));
    gameState.level.nextAstronautTime =
        gameTime + a->minSpawnDelay + RangeDrawInt(0, a->maxSpawnDelay - a->minSpawnDelay);
}

void vxGameZVKWindow::SpawnPowerup() {
    const ZVKPowerupData* a = Powerups();
    if (!a || gameTime < gameState.level.nextPowerupTime) {
        return;
    }
    const float speed = RangeDraw(a->minSpeed, a->maxSpeed);
    const float spin = SpinDraw(a->minSpin, a->maxSpin);
    // No position is passed: unlike the other two kinds, a power-up gets only its speed and spin
    // from the level data.
    AddEntity(ZVKPowerup::Allocate(this, speed, spin));
    gameState.level.nextPowerupTime =
        gameTime + a->minSpawnDelay + RangeDrawInt(0, a->maxSpawnDelay - a->minSpawnDelay);
}

// ---- firing and shots ----

void vxGameZVKWindow::Fire(int key) {
    const ZVKWeaponData* w = Weapon();
    if (key != KEY_FIRE || !w) {
        return;
    }
    // Counted only after the key and weapon checks, since shotCount is the divisor of the accuracy
    // bonus.
    gameState.level.shotCount++;
    // This is screen point (320, 420), the bottom centre, at depth 0.
    const vxVec3 muzzle(0.0f, -180.0f, 0.0f);
    const float size = static_cast<float>(w->projectileSize);
    ZVKEntity* target = gameState.level.target;
    // A hit is settled at the moment of firing: the target takes its damage in this call, without
    // waiting for the projectile to arrive.
    if (target) {
        AddEntity(ZVKProjectile::Allocate(this, muzzle, target->position, w->projectileSpeed, size));
        gameState.level.hitCount++;
        // Power-ups react in this virtual call. Asteroids and astronauts inherit the empty base
        // version and are handled by kind below, where the window's level data is at hand.
        target->OnShot(KEY_FIRE);
        if (target->kind == ZVK_ASTEROID) {
            AsteroidShot(static_cast<ZVKAsteroid*>(target));
        } else if (target->kind == ZVK_ASTRONAUT) {
            AstronautShot(static_cast<ZVKAstronaut*>(target), KEY_FIRE);
        }
    } else {
        const float cx = gui ? gui->CursorX() : 0.0f;
        const float cy = gui ? gui->CursorY() : 0.0f;
        // With no target the shot flies to a far point under the cursor. Screen y grows downwards
        // and world y upwards, so cursor (400, 200) becomes (640, 320, 3900).
        const vxVec3 end((cx - 320.0f) * 8.0f, (240.0f - cy) * 8.0f, 3900.0f);
        AddEntity(ZVKProjectile::Allocate(this, muzzle, end, w->projectileSpeed, size));
    }
    PlaySound("arcade_blaster");
}

void vxGameZVKWindow::Explode(ZVKEntity* entity, float scale, int length, int explosionKind, bool destroy,
                              bool follow) {
    // The final size follows the entity's own: a 40 x 40 asteroid at scale 2 gets an 80 x 80
    // explosion. The entity goes along as the source that the destroy and follow flags refer to.
    AddEntity(ZVKExplosion::Allocate(this, entity->position, entity->size * scale, length, explosionKind, entity,
                                     destroy, follow));
}

void vxGameZVKWindow::AsteroidShot(ZVKAsteroid* asteroid) {
    const ZVKWeaponData* w = Weapon();
    asteroid->health -= w ? w->damage : 0;
    if (asteroid->health > 0) {
        // A survivor gets a small, short explosion that neither removes it nor moves with it.
        Explode(asteroid, 0.5f, 200, 0, false, false);
        return;
    }
    // The asteroid is not marked destroyed here; its removal is left to the explosion through the
    // destroy flag. It therefore stays in the list for now, which is why ignoreShots is set below.
    Explode(asteroid, 2.0f, 300, 0, true, true);
    PlaySound("arcade_explode");
    const ZVKAsteroidData* a = Asteroids();
    AddScore(asteroid, a ? a->points : 0);
    asteroid->ignoreShots = true;
    gameState.level.asteroidsDestroyed++;
}

void vxGameZVKWindow::AstronautShot(ZVKAstronaut* astronaut, int key) {
    if (key != KEY_FIRE) {
        return;
    }
    const ZVKWeaponData* w = Weapon();
    astronaut->health -= w ? w->damage : 0;
    if (astronaut->health > 0) {
        Explode(astronaut, 0.5f, 200, 0, false, false);
        return;
    }
    // Kills lower the rescue bonus at the level end: 3 rescued and 1 killed is 75 percent, worth
    // 500.
    gameState.level.astronautsKilled++;
    Explode(astronaut, 2.0f, 300, 0, true, true);
    PlaySound("arcade_explode");
    const ZVKAstronautData* a = Astronauts();
    AddScore(astronaut, a ? a->killPoints : 0);
    astronaut->ignoreShots = true;
}

void ZVKPowerup::OnShot(int) {
    if (!game) {
        return;
    }
    // The first shot only opens the power-up: it changes state and material and flies on. Only an
    // opened one has an effect on reaching the player.
    if (powerupState == 0) {
        game->Explode(this, 2.0f, 300, 0, false, true);
        powerupState = 1;
        SetMaterial(MaterialFor(powerKind, true));
        return;
    }
    game->Explode(this, 2.0f, 300, 0, true, true);
    game->PlaySound("arcade_explode");
    ignoreShots = true;
    // A second shot forfeits the power: CheckEntitiesAtPlayer skips the entity from here on, while
    // the explosion takes care of removing it.
    ignorePlayer = true;
}

// ---- reaching the player ----

void vxGameZVKWindow::CheckEntitiesAtPlayer() {
    // Num() is read on each pass because the handlers below add explosions and points displays to
    // this same list.
    for (int i = 0; i < entities.Num(); i++) {
        ZVKEntity* e = entities[i];
        if (e->position.z > PLAYER_REACH || e->ignorePlayer) {
            continue;
        }
        const float r = e->hitRadius;
        const vxVec3& p = e->position;
        // The square around the hit circle is compared with the screen bounds. Merely touching an
        // edge still counts as reaching the player, and a negative radius always counts as a miss.
        if (p.x + r < screenBounds[0].x || p.y + r < screenBounds[0].y || p.x - r > screenBounds[1].x ||
            p.y - r > screenBounds[1].y || r < 0.0f) {
            e->destroyed = true;  // flew past beside the screen
            continue;
        }
        // Power-ups do their work in this virtual call; the other two kinds have no override and
        // are told apart by kind.
        e->OnReachPlayer();
        if (e->kind == ZVK_ASTEROID) {
            AsteroidStrikesPlayer(static_cast<ZVKAsteroid*>(e));
        } else if (e->kind == ZVK_ASTRONAUT) {
            RescueAstronaut(static_cast<ZVKAstronaut*>(e));
        }
    }
}

void vxGameZVKWindow::AsteroidStrikesPlayer(ZVKAsteroid* asteroid) {
    asteroid->ignoreShots = true;
    // The asteroid stays in the list until its explosion removes it, still within reach. Without
    // this flag it would damage the player again on the next check.
    asteroid->ignorePlayer = true;
    const ZVKAsteroidData* a = Asteroids();
    DamagePlayer(a ? a->damage : 0);
    Explode(asteroid, 2.0f, 300, 0, true, true);
    PlaySound("arcade_explode");
}

void vxGameZVKWindow::RescueAstronaut(ZVKAstronaut* astronaut) {
    gameState.level.astronautsRescued++;
    astronaut->ignoreShots = true;
    astronaut->ignorePlayer = true;
    // Explosion kind 1 marks a rescue; the other explosions in these rules use kind 0.
    Explode(astronaut, 2.0f, 300, 1, true, true);
    PlaySound("arcade_capture");
    const ZVKAstronautData* a = Astronauts();
    // The rescue points must be added before LevelComplete, which saves the score as preBonusScore
    // before adding the bonuses.
    AddScore(astronaut, a ? a->rescuePoints : 0);
    const ZVKLevelData* level = Level();
    // A level ends once: a further rescue in the same step (or of a rescue-all) would add the
    // bonuses again and skip the next level.
    if (level && gameState.running && gameState.level.astronautsRescued >= level->rescuesToWin) {
        LevelComplete();
    }
}

void ZVKPowerup::OnReachPlayer() {
    // A power-up that was never shot open has no effect, but is still removed below.
    if (game && powerupState == 1) {
        switch (powerKind) {
            case ZVK_POWER_HEALTH: game->AddHealth(10); break;
            case ZVK_POWER_SUPER_BLASTER: game->StartSuperBlaster(); break;
            case ZVK_POWER_NUKE: game->Nuke(); break;
            case ZVK_POWER_RESCUE: game->RescueAll(); break;
            // The bonus is a multiple of 100: a draw of 3 gives 400.
            case ZVK_POWER_BONUS: game->AddScore(this, (ZVKRandom::RandomInt(5) + 1) * 100); break;
            case ZVK_POWER_DAMAGE:
                game->DamagePlayer(10);
                game->PlaySound("arcade_explode");
                break;
            default: break;
        }
    }
    destroyed = true;
}

// ---- health, score and powers ----

void vxGameZVKWindow::DamagePlayer(int amount) {
    // A lost game shows 0, never below it; the amount comes from the GUI's tables.
    const long long left = static_cast<long long>(gameState.health) - amount;
    gameState.health = left < 0 ? 0 : (left > 100 ? 100 : static_cast<int>(left));
    // The new value is stored before the event is sent, so a handler of playerDamage can already
    // read it.
    SetStateInt("player_health", gameState.health);
    SendEvent("playerDamage");
    if (gameState.health <= 0) {
        GameOver();
    }
}

void vxGameZVKWindow::AddHealth(int amount) {
    // Health stops at 100: 95 plus 10 gives 100.
    gameState.health = gameState.health + amount < 100 ? gameState.health + amount : 100;
}

void vxGameZVKWindow::AddScore(const ZVKEntity* entity, int points) {
    // Gains are shown in green; zero and negative points are shown in red.
    const vxVec4 color = points > 0 ? vxVec4(0.0f, 1.0f, 0.0f, 1.0f) : vxVec4(1.0f, 0.0f, 0.0f, 1.0f);
    AddEntity(ZVKPoints::Allocate(this, entity, points, 1000, 50, color));
    gameState.score += points;
    SetStateInt("player_score", gameState.score);
}

void vxGameZVKWindow::Nuke() {
    SendEvent("nuke");
    const ZVKAsteroidData* a = Asteroids();
    // The length is read again each time: explosions added here are visited and skipped.
    for (int i = 0; i < entities.Num(); i++) {
        ZVKEntity* e = entities[i];
        if (e->kind != ZVK_ASTEROID) {
            continue;
        }
        Explode(e, 2.0f, 300, 0, true, true);
        AddScore(e, a ? a->points : 0);
        e->ignoreShots = true;
        // Nuked asteroids count as destroyed but touch neither shotCount nor hitCount, so the
        // accuracy bonus is unaffected.
        gameState.level.asteroidsDestroyed++;
    }
    PlaySound("arcade_explode");
}

void vxGameZVKWindow::RescueAll() {
    SendEvent("rescueAll");
    for (int i = 0; i < entities.Num(); i++) {
        if (entities[i]->kind == ZVK_ASTRONAUT) {
            // Each astronaut takes the full rescue path with its own points and sound. One of them
            // may complete the level midway; the loop then goes on, and the rest still score.
            RescueAstronaut(static_cast<ZVKAstronaut*>(entities[i]));
        }
    }
}

void vxGameZVKWindow::StartSuperBlaster() {
    SendEvent("startSuperBlaster");
    gameState.currentWeapon = 1;
    // A second pickup restarts the period and does not extend it: taken at 4000 it ends at 14000,
    // and another at 9000 moves the end to 19000.
    superBlasterEndTime = gameTime + 10000;
}

void vxGameZVKWindow::StopSuperBlaster() {
    SendEvent("stopSuperBlaster");
    gameState.currentWeapon = 0;
    superBlasterEndTime = 0;
}

void vxGameZVKWindow::LevelComplete() {
    // Saved first, so that the score without the bonuses stays available after both have been
    // added.
    gameState.preBonusScore = gameState.score;
    const ZVKLevelState& l = gameState.level;
    const int accuracy = Bonus(l.hitCount, l.shotCount);
    SetStateInt("player_accuracy_score", accuracy);
    gameState.score += accuracy;
    // Only rescued and killed astronauts enter the ratio; one that flew past beside the screen
    // counts as neither.
    const int rescue = Bonus(l.astronautsRescued, l.astronautsRescued + l.astronautsKilled);
    SetStateInt("save_accuracy_score", rescue);
    gameState.score += rescue;
    SendEvent("stopSuperBlaster");
    gameState.currentWeapon = 0;
    gameState.nextLevel++;
    superBlasterEndTime = 0;
    gameState.running = false;
    // nextLevel has already been raised here: with 3 levels, finishing the last raises it from 2
    // to 3, and gameComplete is sent.
    SendEvent(gameState.nextLevel < levelCount ? "levelComplete" : "gameComplete");
}

void vxGameZVKWindow::GameOver() {
    gameState.running = false;
    SendEvent("gameOver");
}

void vxGameZVKWindow::GameComplete() {
    gameState.running = false;
    SendEvent("gameComplete");
}

void vxGameZVKWindow::PlaySound(const char* name) {
    vxSoundWorld* world = soundSystem ? soundSystem->GetPlayingSoundWorld() : nullptr;
    if (world) {
        world->PlayLocalShader(name, soundChannel);
    }
    // The channel moves on through 0 to 7 and back to 0 with every call, even when no sound world
    // is playing. Sounds close together thus use different channels, and the ninth returns to the
    // channel of the first.
    soundChannel = soundChannel >= 7 ? 0 : soundChannel + 1;
}
