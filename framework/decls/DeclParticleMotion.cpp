// Particle motion and quads: where a particle is at a moment of its life, how its quad (or
// trail of quads) faces, its texture coordinates and colour. Runs for every visible particle
// every frame: no allocation, the math library's fast sine, cosine and inverse square root.
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/decls/DeclParticle.h"
#include "renderer/RenderWorld.h"

namespace {

// Turns one particle, described by a vxParticleGen, into textured and coloured quads in the
// entity's space. EmitParticle drives the work: colour first, then origin, texture coordinates and
// vertices, and last a second set of quads when animation frames are blended. The steps share
// g->seed, so a changed random draw shifts the ones after it. Aimed particles call ParticleOrigin
// again at earlier ages to find their trail. The caller must provide room for four vertices per
// quad counted by QuadsPerParticle.
float RandomFloatOf(int draw) { return static_cast<float>(draw) / static_cast<float>(vxRandomGenerator::MAX_RAND + 1); }
float CRandomFloatOf(int draw) { return 2.0f * (RandomFloatOf(draw) - 0.5f); }

// x * (1 / sqrt(x)), as every length here is taken.
float FastSqrt(float x) { return x * vxMath::FastInvSqrt(x); }

void Normalize(vxVec3& v) {
    const float lengthSqr = v.LengthSqr();
    if (lengthSqr > 0.0f) {
        v *= vxMath::FastInvSqrt(lengthSqr);
    }
}

// The view's row expressed in the entity's frame.
vxVec3 InEntityFrame(const vxVec3& row, const vxMat3& entityAxis) {
    return vxVec3(row * entityAxis[0], row * entityAxis[1], row * entityAxis[2]);
}

// Pulls points closer to the axis (or centre) than the hollow radius out towards it.
void ApplyHollow(float& x, float& y, float* z, float lengthSqr, float hollow) {
    if (hollow > 0.0f && lengthSqr < hollow * hollow) {
        const float f = FastSqrt(lengthSqr) / hollow;
        if (f > 0.0f) {
            const float scale = ((1.0f - hollow) * f + hollow) / f;
            x *= scale;
            y *= scale;
            if (z) {
                *z *= scale;
            }
        }
    }
}

}  // namespace

// Must agree with what ParticleVertices and EmitParticle write: 3 trails make 4 quads, and blended
// animation doubles them to 8, or 32 vertices.
int vxParticleStage::QuadsPerParticle() const {
    int quads = 1;
    if (orientation == POR_AIMED) {
        const int trails = vxMath::FloatToIntSat(orientationValues[0]);
        quads = (trails > 0 ? trails : 0) + 1;
    }
    return animationFrames > 1 ? quads * 2 : quads;
}

void vxParticleStage::ParticleOrigin(vxParticleGen* g, vxVec3& origin) const {
    if (customPath == PPATH_STANDARD) {
        const float* p = distributionValues;
        switch (distribution) {
            case PDIST_RECT: {
                const float rx = randomDistribution ? g->seed.CRandomFloat() : 1.0f;
                const float ry = randomDistribution ? g->seed.CRandomFloat() : 1.0f;
                const float rz = randomDistribution ? g->seed.CRandomFloat() : 1.0f;
                origin.Set(p[0] * rx, p[1] * ry, p[2] * rz);
                break;
            }
            case PDIST_CYLINDER: {
                const float theta = randomDistribution ? vxMath::TwoPi * g->seed.CRandomFloat() : 0.0f;
                float x, y;
                vxMath::FastSinCos(theta, x, y);
                const float z = randomDistribution ? g->seed.CRandomFloat() : 1.0f;
                ApplyHollow(x, y, nullptr, x * x + y * y, p[3]);
                origin.Set(x * p[0], y * p[1], z * p[2]);
                break;
            }
            case PDIST_SPHERE: {
                float x = 1.0f, y = 1.0f, z = 1.0f;
                float lengthSqr = 3.0f;
                if (randomDistribution) {
                    // Whole triples are redrawn until one falls inside the unit sphere, which
                    // keeps the spread even; the number of draws varies but repeats for an equal
                    // seed.
                    do {
                        x = g->seed.CRandomFloat();
                        y = g->seed.CRandomFloat();
                        z = g->seed.CRandomFloat();
                        lengthSqr = x * x + y * y + z * z;
                    } while (lengthSqr > 1.0f);
                }
                ApplyHollow(x, y, &z, lengthSqr, p[3]);
                origin.Set(x * p[0], y * p[1], z * p[2]);
                break;
            }
            default: origin.Zero(); break;
        }
        // The offset goes in before the outward direction is taken, so outward points away from
        // the stage's origin, not from the centre of the distribution.
        origin += offset;

        vxVec3 dir;
        if (direction == PDIR_OUTWARD) {
            dir = origin;
            Normalize(dir);
            // Added after normalizing, so the bias also raises the speed: (1, 0, 0) with a bias of
            // 1 becomes (1, 0, 1), about 1.41 long.
            dir.z += directionValues[0];
        } else {
            // a1 tilts away from +z by up to directionValues[0] degrees either way and a2 turns
            // around z; a value of 0 sends particles straight along +z.
            const float a1 = g->seed.CRandomFloat() * directionValues[0] * vxMath::DegToRad;
            const float a2 = g->seed.CRandomFloat() * vxMath::Pi;
            float s1, c1, s2, c2;
            vxMath::FastSinCos(a1, s1, c1);
            vxMath::FastSinCos(a2, s2, c2);
            dir.Set(s1 * c2, s1 * s2, c1);
        }
        // The integral runs over life fraction, so lifeTime turns it into distance: a constant
        // speed of 10 halfway through a life of 2 gives 5 * 2 = 10 units.
        const float distance = speed.Integrate(g->lifeFraction);
        origin += dir * (distance * lifeTime);
    } else {
        const float* c = customPathValues;
        switch (customPath) {
            case PPATH_HELIX: {
                // Drawn into locals in a fixed order, because C++ leaves the order of operands in
                // one expression open and the path must repeat for an equal seed.
                const int r1 = g->seed.RandomInt();
                const int r2 = g->seed.RandomInt();
                const int r3 = g->seed.RandomInt();
                const int r4 = g->seed.RandomInt();
                const float theta = RandomFloatOf(r3) * vxMath::TwoPi + c[3] * g->age * CRandomFloatOf(r1);
                float s, cs;
                vxMath::FastSinCos(theta, s, cs);
                origin.Set(cs * c[0], s * c[1], RandomFloatOf(r4) * c[2] + c[4] * g->age * CRandomFloatOf(r2));
                break;
            }
            case PPATH_FLIES: {
                float k = g->seed.CRandomFloat();
                if (k < 0.4f) {
                    k = 0.4f;
                }
                g->seed.RandomInt();  // drawn, not used: keeps the sequence of later draws
                const float a1 = g->seed.RandomFloat() * vxMath::TwoPi + c[0] * k * g->age;
                const float a2 = g->seed.RandomFloat() * vxMath::TwoPi + c[1] * k * g->age;
                float s1, c1, s2, c2;
                vxMath::FastSinCos(a1, s1, c1);
                vxMath::FastSinCos(a2, s2, c2);
                origin.Set(c1 * c2 * c[2], s1 * c2 * c[2], -s2 * c[2]);
                break;
            }
            case PPATH_ORBIT: {
                const float theta = g->seed.RandomFloat() * vxMath::TwoPi + c[1] * g->age;
                float s, cs;
                vxMath::FastSinCos(theta, s, cs);
                origin.Set(cs * c[0], s * c[0], 0.0f);
                origin.ProjectOntoSphere(c[0]);
                break;
            }
            case PPATH_DRIP: origin.Set(0.0f, 0.0f, -g->age * c[0]); break;
            default: origin.Zero(); common->Error("vxParticleStage::ParticleOrigin: bad customPathType");
        }
        origin += offset;
    }

    origin = origin.x * g->axis[0] + origin.y * g->axis[1] + origin.z * g->axis[2] + g->origin;

    // No factor of one half here: a gravity of 10 at age 2 drops the particle 40 units.
    const float fall = gravity * g->age * g->age;
    if (gravityInWorld) {
        const vxMat3& entityAxis = g->entity->axis;
        // The z components of the three axes are world up as seen from the entity, so the fall
        // stays vertical in the world however the entity is turned.
        origin -= vxVec3(entityAxis[0].z, entityAxis[1].z, entityAxis[2].z) * fall;
    } else {
        origin.z -= fall;
    }
}

// Frames lie side by side along s. Writes g->frameBlend under the same animationFrames test that
// EmitParticle uses before reading it, so the two must change together.
void vxParticleStage::ParticleTexCoordinates(vxParticleGen* g, vxDrawVert* verts) const {
    float s0 = 0.0f;
    float s1 = 1.0f;
    if (animationFrames > 1) {
        const float width = 1.0f / static_cast<float>(animationFrames);
        // With a rate of 0 the strip plays once over the life: 4 frames at life fraction 0.6 give
        // position 2.4, frame 2, blend 0.4 and s from 0.5 to 0.75.
        const float position =
            animationRate != 0.0f ? animationRate * g->age : static_cast<float>(animationFrames) * g->lifeFraction;
        const float frame = static_cast<float>(vxMath::FloatToIntSat(position));
        g->frameBlend = position - frame;
        s0 = width * frame;
        s1 = s0 + width;
    }
    verts[0].texCoord.Set(s0, 0.0f);
    verts[1].texCoord.Set(s1, 0.0f);
    verts[2].texCoord.Set(s0, 1.0f);
    verts[3].texCoord.Set(s1, 1.0f);
}

void vxParticleStage::ParticleColour(const vxParticleGen* g, vxDrawVert* verts) const {
    const float life = g->lifeFraction;
    float fade = life < fadeIn ? life / fadeIn : 1.0f;
    if (fadeOut > 1.0f - life) {
        fade *= (1.0f - life) / fadeOut;
    }
    if (fadeIndex != 0.0f && particleCount > 0) {
        // q falls from 1 for index 0 to 1 / particleCount for the last. With 100 particles and a
        // fadeIndex of 0.5, index 75 has q 0.25 and its fade is halved.
        const float q = static_cast<float>(particleCount - g->index) / static_cast<float>(particleCount);
        if (fadeIndex > q) {
            fade *= q / fadeIndex;
        }
    }
    for (int i = 0; i < 4; i++) {
        const float source = entityColor ? g->entity->shaderParms[i] : color[i];
        int value = vxMath::FloatToIntSat((fade * source + (1.0f - fade) * fadeColor[i]) * 255.0f);
        // Entity parameters can exceed 1: at full fade a 2 gives 510, which would wrap to 254 as a
        // byte without the clamp.
        value = value < 0 ? 0 : (value > 255 ? 255 : value);
        const byte b = static_cast<byte>(value);
        verts[0].color[i] = b;
        verts[1].color[i] = b;
        verts[2].color[i] = b;
        verts[3].color[i] = b;
    }
}

int vxParticleStage::ParticleVertices(vxParticleGen* g, const vxVec3& origin, vxDrawVert* verts) const {
    const float width = size.ValueAt(g->lifeFraction);
    const float aspectRatio = aspect.ValueAt(g->lifeFraction);
    const vxMat3& entityAxis = g->entity->axis;

    if (orientation == POR_AIMED) {
        int trails = vxMath::FloatToIntSat(orientationValues[0]);
        trails = trails > 0 ? trails : 0;
        const float trailTime = orientationValues[1] != 0.0f ? orientationValues[1] : 0.5f;
        const float segments = static_cast<float>(trails + 1);

        const vxRandomGenerator savedSeed = g->seed;
        const float savedAge = g->age;
        const float savedFraction = g->lifeFraction;
        vxDrawVert templates[4];
        // The first pass overwrites verts[0] to verts[3], so later quads need this copy of the
        // untouched colours and texture coordinates.
        memcpy(templates, verts, sizeof(templates));

        const vxVec3 forward = InEntityFrame(g->view->viewAxis[0], entityAxis);
        vxVec3 point = origin;
        vxVec3 previousSide(0.0f, 0.0f, 0.0f);
        float t = 0.0f;
        for (int i = 1; i <= trails + 1; i++) {
            // Restarting from the birth seed repeats the particle's random choices, so the older
            // point lies on the same path; a running seed would scatter the trail.
            g->seed = g->birthSeed;
            // One trail with a trailTime of 0.5 makes 2 segments, whose older ends lie 0.25 and
            // 0.5 back in age.
            g->age = savedAge - trailTime * static_cast<float>(i) / segments;
            g->lifeFraction = g->age / lifeTime;
            vxVec3 older;
            ParticleOrigin(g, older);

            vxVec3 along = point - older;
            // Removing the part along the view leaves the motion as seen on screen, so side is at
            // right angles to both; motion straight along the view gives a quad without width.
            along -= forward * (along * forward);
            Normalize(along);
            const vxVec3 side = along.Cross(forward) * width;
            if (i == 1) {
                previousSide = side;
            }

            vxDrawVert* quad = verts + 4 * (i - 1);
            memcpy(quad, templates, sizeof(templates));
            // The newer edge reuses the side vector of the previous quad, so neighbours share both
            // corners and a bending trail shows no gaps.
            quad[0].position = point - previousSide;
            quad[1].position = point + previousSide;
            quad[2].position = older - side;
            quad[3].position = older + side;
            quad[0].texCoord.y = t;
            quad[1].texCoord.y = t;
            quad[2].texCoord.y = t + 1.0f / segments;
            quad[3].texCoord.y = t + 1.0f / segments;
            t += 1.0f / segments;

            previousSide = side;
            point = older;
        }
        g->seed = savedSeed;
        g->age = savedAge;
        g->lifeFraction = savedFraction;
        return 4 * (trails + 1);
    }

    // An angle of 0 asks for a random roll, and this draw continues the sequence ParticleOrigin
    // left.
    float degrees = angle != 0.0f ? angle : static_cast<float>(g->seed.RandomInt()) * 360.0f / 32768.0f;
    const float turned = rotation.Integrate(g->lifeFraction) * lifeTime;
    degrees += (g->index & 1) ? turned : -turned;
    float s, c;
    vxMath::FastSinCos(degrees * vxMath::DegToRad, s, c);

    const float height = aspectRatio * width;
    vxVec3 a;
    vxVec3 b;
    switch (orientation) {
        case POR_X:
            a = vxVec3(0.0f, c, s) * width;
            b = vxVec3(0.0f, -s, c) * height;
            break;
        case POR_Y:
            a = vxVec3(c, 0.0f, s) * width;
            b = vxVec3(-s, 0.0f, c) * height;
            break;
        case POR_Z:
            a = vxVec3(s, c, 0.0f) * width;
            b = vxVec3(c, -s, 0.0f) * height;
            break;
        default: {
            const vxVec3 left = InEntityFrame(g->view->viewAxis[1], entityAxis);
            const vxVec3 up = InEntityFrame(g->view->viewAxis[2], entityAxis);
            a = (left * c + up * s) * width;
            b = (up * c - left * s) * height;
            break;
        }
    }
    // a and b reach from the centre to the edges, so size is half the width of the quad; the
    // corner order matches ParticleTexCoordinates.
    verts[0].position = origin - a + b;
    verts[1].position = origin + a + b;
    verts[2].position = origin - a - b;
    verts[3].position = origin + a - b;
    return 4;
}

int vxParticleStage::EmitParticle(vxParticleGen* g, vxDrawVert* verts) const {
    memset(verts, 0, 4 * sizeof(vxDrawVert));
    ParticleColour(g, verts);
    // Testing the colour before anything else spares an invisible particle the path and vertex
    // work.
    if (verts[0].color[0] == 0 && verts[0].color[1] == 0 && verts[0].color[2] == 0 && verts[0].color[3] == 0) {
        return 0;
    }
    vxVec3 origin;
    ParticleOrigin(g, origin);
    ParticleTexCoordinates(g, verts);
    const int count = ParticleVertices(g, origin, verts);

    if (animationFrames <= 1) {
        return count;
    }
    const float frameWidth = 1.0f / static_cast<float>(animationFrames);
    const float blend = g->frameBlend;
    for (int i = 0; i < count; i++) {
        vxDrawVert& next = verts[count + i];
        // The copy goes behind the first set, shows the next frame and takes the blend share of
        // the colour: 200 at blend 0.25 splits into 50 and 150.
        next = verts[i];
        next.texCoord.x += frameWidth;
        for (int j = 0; j < 4; j++) {
            const float value = static_cast<float>(verts[i].color[j]);
            next.color[j] = static_cast<byte>(value * blend);
            verts[i].color[j] = static_cast<byte>(value * (1.0f - blend));
        }
    }
    return 2 * count;
}
