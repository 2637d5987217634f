// The ZVK space shooter's entities: the crosshair, the game's random numbers, and the objects
// that fly out of the depth of the screen (asteroids, astronauts, power-ups) with the effects
// the game makes on the way (explosions, points displays, projectiles). Every kind lives in a
// fixed pool shared by all ZVK windows; nothing is allocated while a game runs.
#ifndef VX_UI_GAMES_ZVKENTITIES_H
#define VX_UI_GAMES_ZVKENTITIES_H

#include "core/geometry/Bounds.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"

class vxFile;
class vxGameZVKWindow;
class vxGuiDrawContext;
class vxMaterial;

enum {
    ZVK_NONE = 0,
    ZVK_ASTEROID = 1,
    ZVK_ASTRONAUT = 2,
    ZVK_EXPLOSION = 3,
    ZVK_POINTS = 4,
    ZVK_PROJECTILE = 5,
    ZVK_POWERUP = 6,
    ZVK_KIND_COUNT = 7
};

enum { ZVK_POWER_HEALTH, ZVK_POWER_SUPER_BLASTER, ZVK_POWER_NUKE, ZVK_POWER_RESCUE, ZVK_POWER_BONUS, ZVK_POWER_DAMAGE };

// The one generator of every ZVK window: seed = seed * 69069 + 1 from 0, never reseeded.
class ZVKRandom {
public:
    static int RandomInt(int n);
    static float RandomFloat();
    static unsigned int Seed() { return seed; }
    // For tests that need the sequence from its start.
    static void SetSeed(unsigned int s) { seed = s; }

private:
    static unsigned int seed;
};

class ZVKCrossHair {
public:
    virtual ~ZVKCrossHair() {}
    virtual void WriteToSaveGame(vxFile* file) const;
    // False for a record cut short.
    virtual bool ReadFromSaveGame(vxFile* file);
    void LoadMaterials();
    void Draw(vxGuiDrawContext* dc, float x, float y) const;

    const vxMaterial* materials[2] = {nullptr, nullptr};
    int current = 0;
    float width = 64.0f;
    float height = 64.0f;
};

class ZVKEntity {
public:
    // The focal distance: 320 / tan of half the 90-degree view.
    static const float FOCAL;

    virtual ~ZVKEntity() {}
    virtual void WriteToSaveGame(vxFile* file) const;
    // False for a record cut short.
    virtual bool ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window);
    virtual void Update() {}
    virtual void Draw(vxGuiDrawContext* dc) const;
    virtual void Release() { inUse = false; }
    virtual void OnShot(int) {}
    virtual void OnReachPlayer() {}

    // Back to the constructed values, inUse clear, for the given window; the kind's Init goes on.
    void Reset(vxGameZVKWindow* window, int newKind);
    void SetGame(vxGameZVKWindow* window) { game = window; }
    void SetPosition(const vxVec3& p) { position = p; }
    void SetSize(const vxVec2& s) { size = s; }
    void SetRotation(float r) { rotation = r; }
    void SetMaterial(const char* name);
    void SetRadius(float r, float factor) {
        radius = r;
        hitRadius = r * factor;
    }
    // Takes the window's game time; the kind's Update runs from the second step on.
    void Advance();
    bool HitTest(const vxVec2& screenPoint) const;
    static vxVec2 WorldToScreen(const vxVec3& p);
    static vxBounds WorldToScreenBounds(const vxBounds& b);
    static vxVec3 ScreenToWorld(const vxVec3& p) { return vxVec3(p.x - 320.0f, 240.0f - p.y, p.z); }

    int kind = ZVK_NONE;
    int poolIndex = 0;
    vxStr materialName;
    const vxMaterial* material = nullptr;
    vxVec3 position = vxVec3(0.0f, 0.0f, 0.0f);
    vxVec2 size = vxVec2(0.0f, 0.0f);
    float radius = 0.0f;
    float hitRadius = 0.0f;
    float rotation = 0.0f;
    vxVec4 materialColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    vxStr text;
    float textScale = 1.0f;
    vxVec4 textColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    vxGameZVKWindow* game = nullptr;
    int currentTime = 0;
    int lastUpdateTime = 0;
    int elapsed = 0;
    bool destroyed = false;
    bool ignoreShots = false;
    bool ignorePlayer = false;
    bool inUse = false;
};

class ZVKMover : public ZVKEntity {
public:
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) override;
    void Update() override;

    vxVec3 velocity = vxVec3(0.0f, 0.0f, 0.0f);
    float spin = 0.0f;
};

class ZVKAsteroid : public ZVKMover {
public:
    static constexpr int POOL_SIZE = 64;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) override;
    void Init(vxGameZVKWindow* window, const vxVec3& pos, const vxVec2& newSize, float speed, float newSpin,
              int newHealth);
    static ZVKAsteroid* Allocate(vxGameZVKWindow* window, const vxVec3& pos, const vxVec2& newSize, float speed,
                                 float newSpin, int newHealth);
    static ZVKAsteroid* FromIndex(int index);

    int health = 0;
};

class ZVKAstronaut : public ZVKMover {
public:
    static constexpr int POOL_SIZE = 8;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) override;
    void Init(vxGameZVKWindow* window, const vxVec3& pos, float speed, float newSpin, int newHealth);
    static ZVKAstronaut* Allocate(vxGameZVKWindow* window, const vxVec3& pos, float speed, float newSpin,
                                  int newHealth);
    static ZVKAstronaut* FromIndex(int index);

    int health = 0;
};

class ZVKPowerup : public ZVKMover {
public:
    static constexpr int POOL_SIZE = 64;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) override;
    void OnShot(int key) override;
    void OnReachPlayer() override;
    void Init(vxGameZVKWindow* window, float speed, float newSpin);
    static ZVKPowerup* Allocate(vxGameZVKWindow* window, float speed, float newSpin);
    static ZVKPowerup* FromIndex(int index);
    static const char* MaterialFor(int powerKind, bool open);

    int powerupState = 0;
    int powerKind = 0;
};

class ZVKExplosion : public ZVKEntity {
public:
    static constexpr int POOL_SIZE = 64;
    ZVKExplosion() { kind = ZVK_EXPLOSION; }
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) override;
    void Update() override;
    void Init(vxGameZVKWindow* window, const vxVec3& pos, const vxVec2& newFinalSize, int newLength,
              int newExplosionKind, ZVKEntity* newSource, bool newDestroySource, bool newFollowSource);
    static ZVKExplosion* Allocate(vxGameZVKWindow* window, const vxVec3& pos, const vxVec2& newFinalSize, int newLength,
                                  int newExplosionKind, ZVKEntity* newSource, bool newDestroySource,
                                  bool newFollowSource);
    static ZVKExplosion* FromIndex(int index);

    vxVec2 finalSize = vxVec2(0.0f, 0.0f);
    int length = 0;
    int beginTime = 0;
    int endTime = 0;
    int explosionKind = 0;
    ZVKEntity* source = nullptr;
    bool destroySource = false;
    bool followSource = false;
};

class ZVKPoints : public ZVKEntity {
public:
    static constexpr int POOL_SIZE = 16;
    ZVKPoints() { kind = ZVK_POINTS; }
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) override;
    void Update() override;
    void Init(vxGameZVKWindow* window, const ZVKEntity* from, int points, int newLength, int newRise,
              const vxVec4& color);
    static ZVKPoints* Allocate(vxGameZVKWindow* window, const ZVKEntity* from, int points, int newLength, int newRise,
                               const vxVec4& color);
    static ZVKPoints* FromIndex(int index);

    int length = 0;
    int rise = 0;
    int beginTime = 0;
    int endTime = 0;
    vxVec3 startPosition = vxVec3(0.0f, 0.0f, 0.0f);
    vxVec3 endPosition = vxVec3(0.0f, 0.0f, 0.0f);
    vxVec4 startColor = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    vxVec4 endColor = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
};

class ZVKProjectile : public ZVKEntity {
public:
    static constexpr int POOL_SIZE = 64;
    ZVKProjectile() { kind = ZVK_PROJECTILE; }
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file, vxGameZVKWindow* window) override;
    void Update() override;
    void Init(vxGameZVKWindow* window, const vxVec3& start, const vxVec3& end, float speed, float newSize);
    static ZVKProjectile* Allocate(vxGameZVKWindow* window, const vxVec3& start, const vxVec3& end, float speed,
                                   float newSize);
    static ZVKProjectile* FromIndex(int index);

    vxVec3 direction = vxVec3(0.0f, 0.0f, 0.0f);
    vxVec3 velocity = vxVec3(0.0f, 0.0f, 0.0f);
    int beginTime = 0;
    int endTime = 0;
    vxVec3 endPosition = vxVec3(0.0f, 0.0f, 0.0f);
};

// The pools by kind number (1 to 6); null and 0 for any other kind.
int ZVKPoolSize(int kind);
ZVKEntity* ZVKPoolEntry(int kind, int index);
// The pool's taken entries, each as its index and its record.
void ZVKWritePool(int kind, vxFile* file);
// False, with a warning, for a count above the capacity, an index outside the pool, an entry
// another window holds or a record cut short.
bool ZVKReadPool(int kind, vxFile* file, vxGameZVKWindow* window);

#endif
