// vxSmokeParticles, the game's smoke particle system: one free list of particles that every
// smoke trail of the map draws from. The game makes it at start-up and deletes it at shutdown.
#ifndef VX_GAME_ENTITIES_SMOKEPARTICLES_H
#define VX_GAME_ENTITIES_SMOKEPARTICLES_H

const int MAX_SMOKE_PARTICLES = 10000;

class vxSmokeParticles {
public:
    // Frees the particles and their render buffers.
    virtual ~vxSmokeParticles() {}

    // A new particle system; none until the particles are built in.
    static vxSmokeParticles* (*Alloc)();

    // Puts MAX_SMOKE_PARTICLES on the free list.
    virtual void Init() = 0;
    // Gives every running smoke's particles back to the free list (a map ends).
    virtual void FreeSmokes() = 0;
    virtual void Shutdown() = 0;
};

#endif
