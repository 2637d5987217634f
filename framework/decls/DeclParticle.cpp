// Particle declarations: the stage defaults, the name table, the text parser and the bounds
// sampled at the end of a parse.
#include "framework/decls/DeclParticle.h"

#include <cstdint>
#include <cstdlib>

#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclLocal.h"
#include "framework/decls/DeclTable.h"
#include "renderer/RenderWorld.h"

// The particle model sizes its vertex buffers by these, so text may not make them unbounded.
static const int MAX_PARTICLE_COUNT = 16384;
// Upper limit for the first orientation value of an aimed stage, applied in ParseParticleStage.
static const int MAX_TRAIL_SEGMENTS = 256;
// The bounds are sampled every 16 ms of a particle's life: an hour is far beyond any effect and
// keeps that sampling short.
static const float MAX_PARTICLE_LIFE_SECONDS = 3600.0f;

// Rows are grouped: 0 to 2 distributions, 3 and 4 directions, 5 to 9 orientations, 10 to 14 custom
// paths. A row's position within its group is the number stored in the stage, so the order must
// match the PDIST_, PDIR_, POR_ and PPATH_ values. Adding or moving a row also means changing the
// first-row and count arguments given to KindByName and CUSTOM_PATH_ROW. The parser does not check
// the parameter counts in the second column.
const particleNameTable_t particleNameTable[15] = {
    {"rect", 3, ""},
    {"cylinder", 4, ""},
    {"sphere", 3, ""},
    {"cone", 1, ""},
    {"outward", 1, ""},
    {"view", 0, ""},
    {"aimed", 2, ""},
    {"x", 0, ""},
    {"y", 0, ""},
    {"z", 0, ""},
    {"standard", 0, "Standard"},
    {"helix", 5, "sizeX Y Z radialSpeed axialSpeed"},
    {"flies", 3, "radialSpeed axialSpeed size"},
    {"orbit", 2, "radius speed"},
    {"drip", 2, "something something"},
};
// First row of the custom paths: a customPath of 1 reads row 11, "helix".
static const int CUSTOM_PATH_ROW = 10;

// ---------------------------------------------------------------------------------------------
// Stages

vxParticleStage::vxParticleStage()
    : material(nullptr),
      particleCount(0),
      cycles(0.0f),
      cycleTimeMs(0),
      bunching(0.0f),
      lifeTime(0.0f),
      timeOffset(0.0f),
      deadTime(0.0f),
      distribution(PDIST_RECT),
      distributionValues{0.0f, 0.0f, 0.0f, 0.0f},
      direction(PDIR_CONE),
      directionValues{0.0f, 0.0f, 0.0f, 0.0f},
      gravity(0.0f),
      gravityInWorld(false),
      randomDistribution(true),
      entityColor(false),
      customPath(PPATH_STANDARD),
      customPathValues{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      offset(0.0f, 0.0f, 0.0f),
      animationFrames(0),
      animationRate(0.0f),
      angle(0.0f),
      orientation(POR_VIEW),
      orientationValues{0.0f, 0.0f, 0.0f, 0.0f},
      color(0.0f, 0.0f, 0.0f, 0.0f),
      fadeColor(0.0f, 0.0f, 0.0f, 0.0f),
      fadeIn(0.0f),
      fadeOut(0.0f),
      fadeIndex(0.0f),
      disabled(false),
      boundsExpansion(0.0f) {
    // The bounds start out empty, so that they hold no point until ComputeStageBounds adds some.
    bounds.Clear();
}

// Fills in a stage that can be shown as it is. ParseParticleStage calls it before reading, so
// these are the values of each keyword the text leaves out. The disabled flag and the bounds are
// left as they were.
void vxParticleStage::Default() {
    material = declManager->FindMaterial("_default");
    particleCount = 100;
    cycles = 0.0f;
    // Matches the life and dead time below: (1.5 + 0) * 1000. The three have to be changed
    // together, as nothing here computes one from the others.
    cycleTimeMs = 1500;
    bunching = 1.0f;
    lifeTime = 1.5f;
    timeOffset = 0.0f;
    deadTime = 0.0f;
    distribution = PDIST_RECT;
    distributionValues[0] = 8.0f;
    distributionValues[1] = 8.0f;
    distributionValues[2] = 8.0f;
    distributionValues[3] = 0.0f;
    direction = PDIR_CONE;
    directionValues[0] = 90.0f;
    directionValues[1] = 0.0f;
    directionValues[2] = 0.0f;
    directionValues[3] = 0.0f;
    // Equal start and end values with no table make a parameter constant over the particle's life;
    // size and aspect below work the same way.
    speed = vxParticleParm{nullptr, 150.0f, 150.0f};
    gravity = 1.0f;
    gravityInWorld = false;
    randomDistribution = true;
    entityColor = false;
    customPath = PPATH_STANDARD;
    for (float& value : customPathValues) {
        value = 0.0f;
    }
    offset.Zero();
    animationFrames = 0;
    animationRate = 0.0f;
    angle = 0.0f;
    rotation = vxParticleParm{};
    orientation = POR_VIEW;
    for (float& value : orientationValues) {
        value = 0.0f;
    }
    size = vxParticleParm{nullptr, 4.0f, 4.0f};
    aspect = vxParticleParm{nullptr, 1.0f, 1.0f};
    color = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    fadeColor = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    fadeIn = 0.1f;
    fadeOut = 0.25f;
    fadeIndex = 0.0f;
    boundsExpansion = 0.0f;
}

const char* vxParticleStage::CustomPathName() const {
    // customPath is a plain number, so it is checked before it indexes the table; a value outside
    // the path group reads as the standard path. The two methods below use the same check.
    return customPath >= 0 && customPath <= PPATH_DRIP ? particleNameTable[CUSTOM_PATH_ROW + customPath].name
                                                       : "standard";
}

const char* vxParticleStage::CustomPathDescription() const {
    return customPath >= 0 && customPath <= PPATH_DRIP ? particleNameTable[CUSTOM_PATH_ROW + customPath].desc
                                                       : "Standard";
}

int vxParticleStage::CustomPathParmCount() const {
    return customPath >= 0 && customPath <= PPATH_DRIP ? particleNameTable[CUSTOM_PATH_ROW + customPath].count : 0;
}

void vxParticleStage::SetCustomPathByName(const char* name) {
    // Set before the search, so an unknown name leaves the stage on the standard path instead of
    // its previous one.
    customPath = PPATH_STANDARD;
    for (int i = 0; i <= PPATH_DRIP; i++) {
        if (vxStr::CompareNoCase(particleNameTable[CUSTOM_PATH_ROW + i].name, name) == 0) {
            customPath = i;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters

float vxParticleParm::ValueAt(float frac) const {
    // A table takes precedence over the start and end values. Without one the value runs linearly
    // and frac is not clamped: from 2 to 6, a frac of 0.25 gives 3.
    if (table) {
        return table->TableLookup(frac);
    }
    return startValue + frac * (endValue - startValue);
}

float vxParticleParm::Integrate(float frac) const {
    if (table) {
        common->Printf("vxParticleParm::Integrate: can't integrate tables\n");
        return 0.0f;
    }
    // Area under ValueAt's line from 0 to frac, which turns a speed into a distance measured in
    // lifetimes. From 2 to 6 at frac 0.5: 0.5 * (0.25 * 4 + 2) = 1.5.
    return frac * ((frac * 0.5f) * (endValue - startValue) + startValue);
}

// ---------------------------------------------------------------------------------------------
// Parsing

const char* vxDeclParticle::DefaultDefinition() const {
    return "{\n\t{\n\t\tmaterial\t_default\n\t\tcount\t20\n\t\ttime\t\t1.0\n\t}\n}";
}

// The declaration owns its stages, which ParseParticleStage allocates. The list is cleared after
// the deletes so that no dangling pointers remain in it.
void vxDeclParticle::FreeData() {
    for (int i = 0; i < stages.Num(); i++) {
        delete stages[i];
    }
    stages.Clear();
}

bool vxDeclParticle::Parse(const char* text, int textLength) {
    vxLexer src;
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(DECL_LEXER_FLAGS);
    src.SkipUntilString("{");
    // Reset here because the keyword is optional, and a value from an earlier parse would
    // otherwise survive.
    depthHack = 0.0f;

    vxToken token;
    while (src.ReadToken(&token) && vxStr::CompareNoCase(token.c_str(), "}") != 0) {
        if (token == "{") {
            // ParseParticleStage reads through the stage's own closing brace, so a closing brace
            // seen by this loop belongs to the declaration. The stage is appended to whatever the
            // list holds; FreeData is what empties it.
            stages.Append(ParseParticleStage(src));
        } else if (vxStr::CompareNoCase(token.c_str(), "depthHack") == 0) {
            depthHack = src.ParseFloat();
        } else {
            src.Warning("bad token %s", token.c_str());
            MakeDefault();
            return false;
        }
    }

    // Bounds are computed once all stages are read, since a stage's keywords may come in any order
    // and nearly all of them can affect where its particles go.
    bounds.Clear();
    for (int i = 0; i < stages.Num(); i++) {
        ComputeStageBounds(stages[i]);
        bounds.AddBounds(stages[i]->bounds);
    }
    // A union with next to no volume is replaced by a cube of 16 units a side around the origin,
    // so the declaration does not end up with degenerate bounds.
    if (bounds.GetVolume() <= 0.1f) {
        bounds = vxBounds(vxVec3(-8.0f, -8.0f, -8.0f), vxVec3(8.0f, 8.0f, 8.0f));
    }
    return true;
}

// Up to maxParms numbers on the rest of the kind word's line.
void vxDeclParticle::ParseParms(vxLexer& src, float* parms, int maxParms) {
    // Values not given become 0 and not the stage's defaults: "distribution rect 4" yields 4, 0,
    // 0, 0, although Default had set the first three to 8.
    for (int i = 0; i < maxParms; i++) {
        parms[i] = 0.0f;
    }
    vxToken token;
    int count = 0;
    while (src.ReadTokenOnLine(&token)) {
        // Tested before the store, so a surplus number raises the error instead of being written
        // past the end of parms.
        if (count == maxParms) {
            src.Error("too many parms on line");
            return;
        }
        token.StripQuotes();
        // The lexer reads a minus sign as a token of its own; it belongs to the number after it.
        float sign = 1.0f;
        if (token.type == TOKEN_PUNCTUATION && token == "-") {
            vxToken number;
            // The number must be on the same line as its minus sign. A minus that ends the line
            // stays the token itself, and atof turns it into 0.
            if (src.ReadTokenOnLine(&number)) {
                token = number;
                token.StripQuotes();
                sign = -1.0f;
            }
        }
        parms[count++] = sign * static_cast<float>(atof(token.c_str()));
    }
}

// Accepts three forms: one number for a constant, "a to b" for a linear change, or the name of a
// table. The parameter is reset first, so nothing of the stage's default shows through.
void vxDeclParticle::ParseParametric(vxLexer& src, vxParticleParm* parm) {
    *parm = vxParticleParm{};
    vxToken token;
    if (!src.ReadToken(&token)) {
        src.Error("not enough parameters");
        return;
    }
    if (!vxStr::IsNumeric(token.c_str())) {
        // A word that is not a number is taken as a table name. Should the lookup give null, the
        // parameter has neither table nor values and evaluates to 0 throughout.
        parm->table = static_cast<const vxDeclTable*>(declManager->FindType(DECL_TABLE, token.c_str(), false));
        return;
    }
    parm->startValue = static_cast<float>(atof(token.c_str()));
    // The end value copies the start first, so both early returns below leave a constant.
    parm->endValue = parm->startValue;
    if (!src.ReadToken(&token)) {
        return;
    }
    if (vxStr::CompareNoCase(token.c_str(), "to") != 0) {
        // The token is the next keyword and goes back to the lexer. In "speed 150 gravity 1" the
        // word "gravity" is read here, and the stage loop must see it again.
        src.unreadToken(&token);
        return;
    }
    if (!src.ReadToken(&token)) {
        src.Error("missing second parameter");
        return;
    }
    parm->endValue = static_cast<float>(atof(token.c_str()));
}

namespace {

// The kind's number among count rows of the name table from first, -1 when no row has the word.
int KindByName(const char* word, int first, int count) {
    // The result counts from first, not from the top of the table: "x" is row 7, and searching
    // from row 5 gives 2. Limiting the search to count rows keeps words of other groups out, so
    // "view" is no valid direction.
    for (int i = 0; i < count; i++) {
        if (vxStr::CompareNoCase(particleNameTable[first + i].name, word) == 0) {
            return i;
        }
    }
    return -1;
}

bool Is(const vxToken& token, const char* keyword) { return vxStr::CompareNoCase(token.c_str(), keyword) == 0; }

}  // namespace

// Expects the stage's opening brace to have been read already. It returns a new stage in every
// case, also after a lexer error, and the caller takes ownership of it.
vxParticleStage* vxDeclParticle::ParseParticleStage(vxLexer& src) {
    vxParticleStage* stage = new vxParticleStage;
    stage->Default();

    vxToken token;
    // The error flag is tested first, so after a failed keyword no further token is taken. The
    // token is compared only when a read has succeeded.
    while (!src.HadError() && src.ReadToken(&token) && !Is(token, "}")) {
        if (Is(token, "material")) {
            src.ReadToken(&token);
            stage->material = declManager->FindMaterial(token.c_str(), true);
        } else if (Is(token, "count")) {
            stage->particleCount = src.ParseInt();
            if (stage->particleCount < 0 || stage->particleCount > MAX_PARTICLE_COUNT) {
                // Both ends are limited: -5 becomes 0 and 20000 becomes 16384. The warning is
                // printed before the store so that it can show the original number.
                const int clamped = stage->particleCount < 0 ? 0 : MAX_PARTICLE_COUNT;
                src.Warning("particle count %d clamped to %d", stage->particleCount, clamped);
                stage->particleCount = clamped;
            }
        } else if (Is(token, "time")) {
            stage->lifeTime = src.ParseFloat();
            // Written as a negated comparison so that a NaN, for which every comparison is false,
            // is replaced as well. Only the upper end is limited here; the cycle time check after
            // the loop deals with zero and below.
            if (!(stage->lifeTime <= MAX_PARTICLE_LIFE_SECONDS)) {
                src.Warning("particle time %g clamped to %g", stage->lifeTime, MAX_PARTICLE_LIFE_SECONDS);
                stage->lifeTime = MAX_PARTICLE_LIFE_SECONDS;
            }
        } else if (Is(token, "cycles")) {
            stage->cycles = src.ParseFloat();
        } else if (Is(token, "timeOffset")) {
            stage->timeOffset = src.ParseFloat();
        } else if (Is(token, "deadTime")) {
            stage->deadTime = src.ParseFloat();
        } else if (Is(token, "randomDistribution")) {
            stage->randomDistribution = src.ParseBool();
        } else if (Is(token, "bunching")) {
            stage->bunching = src.ParseFloat();
        } else if (Is(token, "distribution")) {
            src.ReadToken(&token);
            const int kind = KindByName(token.c_str(), 0, 3);
            if (kind < 0) {
                src.Error("bad distribution type: %s\n", token.c_str());
            } else {
                stage->distribution = kind;
            }
            // Called for a bad word too, which takes the rest of its line out of the input.
            ParseParms(src, stage->distributionValues, 4);
        } else if (Is(token, "direction")) {
            src.ReadToken(&token);
            const int kind = KindByName(token.c_str(), 3, 2);
            if (kind < 0) {
                src.Error("bad direction type: %s\n", token.c_str());
            } else {
                stage->direction = kind;
            }
            ParseParms(src, stage->directionValues, 4);
        } else if (Is(token, "orientation")) {
            src.ReadToken(&token);
            const int kind = KindByName(token.c_str(), 5, 5);
            if (kind < 0) {
                src.Error("bad orientation type: %s\n", token.c_str());
            } else {
                stage->orientation = kind;
            }
            ParseParms(src, stage->orientationValues, 4);
            float& trail = stage->orientationValues[0];
            // The test follows ParseParms because that call has just filled the value. It is
            // negated to catch NaN, which the next line maps to 0: 300 becomes 256, while -2 and
            // NaN become 0.
            if (stage->orientation == POR_AIMED && !(trail >= 0.0f && trail <= MAX_TRAIL_SEGMENTS)) {
                const float clamped = trail > 0.0f ? static_cast<float>(MAX_TRAIL_SEGMENTS) : 0.0f;
                src.Warning("aimed trail count %g clamped to %g", trail, clamped);
                // trail is a reference, so this writes the limited number back into the stage.
                trail = clamped;
            }
        } else if (Is(token, "customPath")) {
            src.ReadToken(&token);
            // "orbit" and "drip" are the writer's names; "spherical" is the older word for orbit.
            int kind = KindByName(token.c_str(), CUSTOM_PATH_ROW, 5);
            if (kind < 0 && Is(token, "spherical")) {
                kind = PPATH_ORBIT;
            }
            if (kind < 0) {
                src.Error("bad path type: %s\n", token.c_str());
            } else {
                stage->customPath = kind;
            }
            // Paths may take up to eight numbers, twice as many as the other kinds; those not
            // given are 0.
            ParseParms(src, stage->customPathValues, 8);
        } else if (Is(token, "speed")) {
            ParseParametric(src, &stage->speed);
        } else if (Is(token, "rotation")) {
            ParseParametric(src, &stage->rotation);
        } else if (Is(token, "angle")) {
            stage->angle = src.ParseFloat();
        } else if (Is(token, "entityColor")) {
            stage->entityColor = src.ParseBool();
        } else if (Is(token, "size")) {
            ParseParametric(src, &stage->size);
        } else if (Is(token, "aspect")) {
            ParseParametric(src, &stage->aspect);
        } else if (Is(token, "fadeIn")) {
            stage->fadeIn = src.ParseFloat();
        } else if (Is(token, "fadeOut")) {
            stage->fadeOut = src.ParseFloat();
        } else if (Is(token, "fadeIndex")) {
            stage->fadeIndex = src.ParseFloat();
        } else if (Is(token, "color")) {
            for (int i = 0; i < 4; i++) {
                stage->color[i] = src.ParseFloat();
            }
        } else if (Is(token, "fadeColor")) {
            for (int i = 0; i < 4; i++) {
                stage->fadeColor[i] = src.ParseFloat();
            }
        } else if (Is(token, "offset")) {
            for (int i = 0; i < 3; i++) {
                stage->offset[i] = src.ParseFloat();
            }
        } else if (Is(token, "animationFrames")) {
            stage->animationFrames = src.ParseInt();
        } else if (Is(token, "animationRate")) {
            stage->animationRate = src.ParseFloat();
        } else if (Is(token, "boundsExpansion")) {
            stage->boundsExpansion = src.ParseFloat();
        } else if (Is(token, "gravity")) {
            // The word "world" is optional. Any other token is put back so that ParseFloat reads
            // it: "gravity world 10" sets the flag and 10, while "gravity 10" sets only the
            // number.
            if (src.ReadToken(&token)) {
                if (Is(token, "world")) {
                    stage->gravityInWorld = true;
                } else {
                    src.unreadToken(&token);
                }
            }
            stage->gravity = src.ParseFloat();
        } else {
            // An unknown word is an error here, which ends the loop through the HadError test,
            // unlike in the PDA declarations, where such words are skipped.
            src.Error("unknown token %s\n", token.c_str());
        }
    }

    // The particle model divides by the cycle time.
    stage->cycleTimeMs = vxMath::FloatToIntSat((stage->lifeTime + stage->deadTime) * 1000.0f);
    if (stage->cycleTimeMs < 1) {
        src.Warning("particle cycle time %d ms raised to 1 ms", stage->cycleTimeMs);
        // A life and dead time that are both 0 would give 0 ms, which can't be divided by.
        stage->cycleTimeMs = 1;
    }
    return stage;
}

// ---------------------------------------------------------------------------------------------
// Bounds

void vxDeclParticle::ComputeStageBounds(vxParticleStage* stage) {
    // Follows one particle's origin through its life, then widens the box by the largest size the
    // particle reaches. The stage must be fully parsed, since lifeTime, size and aspect are all
    // read here.
    stage->bounds.Clear();

    // The generator state keeps pointers to this entity and view, so both must live until the
    // sampling is done. Their axes are set to identity because an all-zero axis is no rotation.
    renderEntity_t entity = {};
    entity.axis.Identity();
    renderView_t view = {};
    view.viewAxis.Identity();

    vxParticleGen g = {};
    g.entity = &entity;
    g.view = &view;
    g.origin.Zero();
    g.axis.Identity();
    // Fixed seeds make the bounds repeatable: the same text gives the same box on each parse.
    g.seed.SetSeed(0);
    g.birthSeed.SetSeed(0);

    // Sampled every 16 ms of a life; the seed runs on, so each sample takes fresh draws.
    // Counted wide: a life near the largest int must not wrap the counter.
    const int64_t lifeMs = vxMath::FloatToIntSat(stage->lifeTime * 1000.0f);
    for (int64_t t = 0; t < lifeMs; t += 16) {
        // When a further step would pass the end of the life, the sample moves to its last
        // millisecond. With 100 ms the samples are 0, 16 and so on to 80, then 99 in place of 96,
        // which keeps lifeFraction below 1.
        const int64_t sample = t + 16 > lifeMs ? lifeMs - 1 : t;
        g.age = static_cast<float>(sample) * 0.001f;
        // The division is by a positive number: with a life of 0 or less, lifeMs is not positive
        // and the loop body does not run.
        g.lifeFraction = g.age / stage->lifeTime;
        vxVec3 point;
        stage->ParticleOrigin(&g, point);
        stage->bounds.AddPoint(point);
    }

    float maxSize = 0.0f;
    float frac = 0.0f;
    // 65 samples cover both ends of the life. A step of 1/64 is exact in binary, so the last frac
    // is exactly 1 and the end value is included.
    for (int i = 0; i <= 64; i++, frac += 1.0f / 64.0f) {
        float value = stage->size.ValueAt(frac);
        const float aspect = stage->aspect.ValueAt(frac);
        // Only an aspect above 1 makes the particle reach further than its size: size 4 with
        // aspect 2 counts as 8, while aspect 0.5 leaves it at 4.
        if (aspect > 1.0f) {
            value *= aspect;
        }
        if (value > maxSize) {
            maxSize = value;
        }
    }
    // The origin samples ignore the particle's extent, so the largest size is added on top of a
    // fixed margin of 8 and the stage's own expansion. The default stage gets 0 + 8 + 4 = 12 units
    // on each side.
    const float expansion = stage->boundsExpansion + 8.0f + maxSize;
    stage->bounds[0] -= vxVec3(expansion, expansion, expansion);
    stage->bounds[1] += vxVec3(expansion, expansion, expansion);
}
