// The image manager: image records by name and loading options, the built-in images, the
// level-load passes that keep, purge and load textures, and the texture filter state.
#include <cstring>

#include "core/lib/Str.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "renderer/backend/FrameBuffer.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommon.h"
#include "session/Session.h"

// GL enumerants of the filter table; no GL header is needed until textures are uploaded.
enum {
    GL_NEAREST_ENUM = 0x2600,
    GL_LINEAR_ENUM = 0x2601,
    GL_NEAREST_MIPMAP_NEAREST_ENUM = 0x2700,
    GL_LINEAR_MIPMAP_NEAREST_ENUM = 0x2701,
    GL_NEAREST_MIPMAP_LINEAR_ENUM = 0x2702,
    GL_LINEAR_MIPMAP_LINEAR_ENUM = 0x2703
};

namespace {

struct filterMode_t {
    const char* name;
    int minimize;
    int maximize;
};

// Magnifying uses no mip levels, so the second value is plain nearest or linear. The first entry
// equals the fallback ChangeTextureFilter takes for an unknown name.
const filterMode_t textureFilters[] = {
    {"GL_LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST_ENUM, GL_LINEAR_ENUM},
    {"GL_LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR_ENUM, GL_LINEAR_ENUM},
    {"GL_NEAREST", GL_NEAREST_ENUM, GL_NEAREST_ENUM},
    {"GL_LINEAR", GL_LINEAR_ENUM, GL_LINEAR_ENUM},
    {"GL_NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST_ENUM, GL_NEAREST_ENUM},
    {"GL_NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR_ENUM, GL_NEAREST_ENUM},
};

const int IMAGE_LIST_GRANULARITY = 1024;

// Media prints follow the declaration manager's "decl_show" indentation; tools without
// declarations print nothing.
#define MEDIA_PRINT(...)                          \
    do {                                          \
        if (declManager) {                        \
            declManager->MediaPrint(__VA_ARGS__); \
        }                                         \
    } while (0)

// Tested on the raw name before it is normalised, so a null name never reaches
// R_NormalizeImageName. "Default" counts, as case is ignored; "default.tga" does not.
bool IsDefaultName(const char* name) {
    return !name || !name[0] || vxStr::CompareNoCase(name, "default") == 0 ||
           vxStr::CompareNoCase(name, "_default") == 0;
}

// A partial image is a record of its own in the images list, and EndLevelLoad judges it by its own
// flag. Marking only the full image would let its partial image be purged.
void SetReferenced(vxImage* image) {
    image->referencedThisLevel = true;
    if (image->partialImage) {
        image->partialImage->referencedThisLevel = true;
    }
}

}  // namespace

vxImageManagerLocal imageManagerLocal;
vxImageManager* imageManager = &imageManagerLocal;

void R_NormalizeImageName(const char* name, vxStr& out) {
    out = name;
    out.Replace(".tga", "");
    out.BackSlashesToSlashes();
}

vxImageManagerLocal::vxImageManagerLocal()
    : images(16),
      buildCommands(16),
      buildCommandHash(1024, 1024),
      insideLevelLoad(false),
      minFilter(0),
      magFilter(0),
      anisotropy(0.0f),
      lodBias(0.0f),
      backgroundLoads(nullptr),
      activeBackgroundLoads(0),
      loadQueue(16),
      purgeQueue(16),
      lastPrintedBackgroundLoads(0) {
    // Records can be made before Init runs, so the buckets must be empty from construction on.
    memset(normalToPaletteIndex, 0, sizeof(normalToPaletteIndex));
    memset(normalPalette, 0, sizeof(normalPalette));
    memset(hashTable, 0, sizeof(hashTable));
}

// Adds a record without looking for an existing one; callers search first and pass a normalised
// name, since the hash is taken from the name as given. The record goes to the front of its
// bucket, so the newest of several with one name is found first. The images list owns it until
// Shutdown.
vxImage* vxImageManagerLocal::AllocImage(const char* name) {
    if (strlen(name) > MAX_IMAGE_NAME) {
        common->Error("vxImageManager::AllocImage: \"%s\" is too long\n", name);
    }
    vxStr normalized(name);
    const int hash = normalized.FileNameHash();
    vxImage* image = new vxImage;
    images.Append(image);
    image->hashNext = hashTable[hash];
    hashTable[hash] = image;
    image->name = name;
    return image;
}

// A page of a GUI font's glyphs: a font has thousands of glyphs over many pages, of which
// a screen draws a few, so a page is made when it is first drawn instead of when its glyphs are
// registered. The material gives the name in lower case.
static bool IsFontPage(const vxStr& name) { return vxStr::FindText(name.c_str(), "fontImage_", false, 0) >= 0; }

// Finds or makes the record for a name with these options. One name may have several records,
// differing in filter or wrap mode; differences in depth or size reduction are merged into the
// existing record instead. The texture is made at once only when preloading outside a level load;
// otherwise the record alone is returned.
vxImage* vxImageManagerLocal::ImageFromFile(const char* name, vxTextureFilter filter, bool allowDownSize,
                                            vxTextureRepeat repeat, vxTextureDepth depth, vxCubeFiles cubeFiles) {
    // With lighting off or simplified, bump and specular requests get the default image and no
    // record of their own.
    if ((depth == DEPTH_BUMP || depth == DEPTH_SPECULAR) && (r_noLight.GetInteger() != 0 || simpleLightingMode)) {
        return defaultImage;
    }
    if (IsDefaultName(name)) {
        MEDIA_PRINT("DEFAULTED\n");
        return defaultImage;
    }

    vxStr normalized;
    R_NormalizeImageName(name, normalized);
    const int hash = normalized.FileNameHash();
    for (vxImage* image = hashTable[hash]; image; image = image->hashNext) {
        if (vxStr::CompareNoCase(normalized.c_str(), image->name.c_str()) != 0) {
            continue;
        }
        // Built-in images ignore the options.
        if (image->name[0] == '_') {
            return image;
        }
        // Checked before filter and wrap mode, so a name cannot be a cube map under one filter and
        // a flat image under another.
        if (image->cubeFiles != cubeFiles) {
            common->Error("Image '%s' has been referenced with conflicting cube map states", name);
        }
        // Another filter or wrap mode is another image of the same name.
        if (image->filter != filter || image->repeat != repeat) {
            continue;
        }
        // The stricter wish wins: reduction stays allowed only if both references allow it, and
        // the higher depth value is kept. A record that forbids reduction, asked for again with it
        // allowed, stays as it is and needs no reload; the reverse case changes the record.
        const bool mergedDownSize = image->allowDownSize && allowDownSize;
        const vxTextureDepth mergedDepth = image->depth > depth ? image->depth : depth;
        if (mergedDownSize == image->allowDownSize && mergedDepth == image->depth) {
            SetReferenced(image);
            return image;
        }
        image->allowDownSize = mergedDownSize;
        image->depth = mergedDepth;
        SetReferenced(image);
        // A font page that has no texture yet just keeps the merged options, which apply when it
        // is made.
        const bool madeAtBind = IsFontPage(normalized) && !image->HasTexture();
        if (image_preload.GetBool() && !insideLevelLoad && !madeAtBind) {
            image->referencedOutsideLevelLoad = true;
            image->LoadTexture(true, false, true);
            MEDIA_PRINT("%ix%i %s (reload for mixed references)\n", image->storedWidth, image->storedHeight,
                        image->name.c_str());
        }
        return image;
    }

    vxImage* image = AllocImage(normalized.c_str());
    // Glyph pages keep their full size whatever the caller allowed, and those under "newfonts/"
    // are also given linear filtering in place of the requested filter.
    if (normalized.Find("fontImage_") >= 0) {
        allowDownSize = false;
    } else if (vxStr::CompareN(normalized.c_str(), "newfonts/", 9) == 0) {
        allowDownSize = false;
        filter = FILTER_LINEAR;
    }
    image->type = TEXTURE_2D;
    image->allowDownSize = allowDownSize;
    image->repeat = repeat;
    image->depth = depth;
    image->cubeFiles = cubeFiles;
    image->filter = filter;
    image->referencedThisLevel = true;

    // During a level load only the record is made: EndLevelLoad makes the textures after it has
    // purged what the new level does not use.
    const bool preloadNow = image_preload.GetBool() && !insideLevelLoad && !IsFontPage(normalized);
    if (!image->ShouldBePartialCached()) {
        if (preloadNow) {
            image->referencedOutsideLevelLoad = true;
            image->LoadTexture(true, false, true);
            MEDIA_PRINT("%ix%i %s\n", image->storedWidth, image->storedHeight, image->name.c_str());
        } else {
            MEDIA_PRINT("%s\n", image->name.c_str());
        }
        return image;
    }

    // The partial image copies the name and options of the full one. It is not put in the hash
    // table, so looking up the name finds the full image, but it is in the images list, so the
    // purge, load and shutdown passes reach it.
    vxImage* partial = new vxImage;
    partial->allowDownSize = allowDownSize;
    partial->repeat = repeat;
    partial->depth = depth;
    partial->cubeFiles = cubeFiles;
    partial->filter = filter;
    partial->type = TEXTURE_2D;
    partial->referencedThisLevel = true;
    partial->isPartial = true;
    partial->name = image->name;
    images.Append(partial);
    image->partialImage = partial;
    // StartBackgroundImageLoad refuses an image without this flag.
    image->precompressed = true;
    if (preloadNow) {
        image->referencedOutsideLevelLoad = true;
        partial->LoadTexture(true, false, true);
        MEDIA_PRINT("%ix%i %s\n", partial->storedWidth, partial->storedHeight, image->name.c_str());
    } else {
        MEDIA_PRINT("%s\n", image->name.c_str());
    }
    return image;
}

vxImage* vxImageManagerLocal::ImageFromFunction(const char* name, imageGenerator_t generator) {
    return FunctionImage(name, generator, image_preload.GetBool());
}

vxImage* vxImageManagerLocal::RenderTargetFromFunction(const char* name, imageGenerator_t generator) {
    return FunctionImage(name, generator, false);
}

// The name alone identifies a generated image. A second request with another generator gets the
// first record, still with its first generator, and just a developer warning. Unlike file images,
// these have no check for a level load in progress, so makeNow alone decides.
vxImage* vxImageManagerLocal::FunctionImage(const char* name, imageGenerator_t generator, bool makeNow) {
    vxStr normalized;
    R_NormalizeImageName(name, normalized);
    const int hash = normalized.FileNameHash();
    for (vxImage* image = hashTable[hash]; image; image = image->hashNext) {
        if (vxStr::CompareNoCase(normalized.c_str(), image->name.c_str()) == 0) {
            if (image->generator != generator) {
                common->DeveloperPrintf("WARNING: reused image %s with mixed generators\n", normalized.c_str());
            }
            return image;
        }
    }
    vxImage* image = AllocImage(normalized.c_str());
    image->generator = generator;
    if (makeNow) {
        image->referencedOutsideLevelLoad = true;
        image->LoadTexture(true, false, true);
    }
    return image;
}

// Only looks up: it makes no record, gives null for an unknown name and sets no reference flag, so
// a call does not keep an image through EndLevelLoad. Where several records share the name, the
// first in the bucket is returned, whatever its filter or wrap mode.
vxImage* vxImageManagerLocal::GetImage(const char* name) const {
    if (IsDefaultName(name)) {
        MEDIA_PRINT("DEFAULTED\n");
        return defaultImage;
    }
    vxStr normalized;
    R_NormalizeImageName(name, normalized);
    const int hash = normalized.FileNameHash();
    for (vxImage* image = hashTable[hash]; image; image = image->hashNext) {
        if (vxStr::CompareNoCase(normalized.c_str(), image->name.c_str()) == 0) {
            return image;
        }
    }
    return nullptr;
}

void vxImageManagerLocal::Init() {
    // The table is emptied because the loop below links every findable record again; keeping old
    // chains would link records twice and could close a chain into a loop.
    memset(hashTable, 0, sizeof(hashTable));
    images.SetGranularity(IMAGE_LIST_GRANULARITY);
    loadQueue.SetGranularity(IMAGE_LIST_GRANULARITY);
    purgeQueue.SetGranularity(IMAGE_LIST_GRANULARITY);
    if (images.NumAllocated() < IMAGE_LIST_GRANULARITY) {
        images.Resize(IMAGE_LIST_GRANULARITY);
    }
    if (loadQueue.NumAllocated() < IMAGE_LIST_GRANULARITY) {
        loadQueue.Resize(IMAGE_LIST_GRANULARITY);
    }
    if (purgeQueue.NumAllocated() < IMAGE_LIST_GRANULARITY) {
        purgeQueue.Resize(IMAGE_LIST_GRANULARITY);
    }
    // Records made before Init (a material parsed early) stay findable.
    for (int i = 0; i < images.Num(); i++) {
        vxImage* image = images[i];
        // Partial images stay out of the table here too. Walking the list from its start puts
        // later records in front, the same order AllocImage gives.
        if (!image->isPartial) {
            const int hash = image->name.FileNameHash();
            image->hashNext = hashTable[hash];
            hashTable[hash] = image;
        }
    }
    // An empty list is a head linked to itself, which is what TrimCache tests for. Until this is
    // done, R_TouchPartialCachedImage returns without linking anything.
    lruHead.lruPrev = &lruHead;
    lruHead.lruNext = &lruHead;
    // Has to come before the built-in images, because textures take the manager's current filter,
    // anisotropy and LOD bias when they are made.
    ChangeTextureFilter();
    cmdSystem->AddCommand("reloadImages", ReloadImages_f, CMDF_RENDERER, "reloads images");
    cmdSystem->AddCommand("listImages", ListImages_f, CMDF_RENDERER, "lists images");
    cmdSystem->AddCommand("combineCubeImages", CombineCubeImages_f, CMDF_RENDERER,
                          "combines six images for roq compression");
    CreateBuiltinImages();
    CreateShadowImages();
    SetNormalPalette();
}

// Registers the generated images under names starting with '_'. A later ImageFromFile with such a
// name finds the record here and returns it, whatever options were asked for.
void vxImageManagerLocal::CreateBuiltinImages() {
    defaultImage = ImageFromFunction("_default", R_DefaultImage);
    whiteImage = ImageFromFunction("_white", R_WhiteImage);
    blackImage = ImageFromFunction("_black", R_BlackImage);
    borderClampImage = ImageFromFunction("_borderClamp", R_BorderClampImage);
    flatNormalMap = ImageFromFunction("_flat", R_FlatNormalImage);
    ambientNormalMap = ImageFromFunction("_ambient", R_AmbientNormalImage);
    specularTableImage = ImageFromFunction("_specularTable", R_SpecularTableImage);
    specular2DTableImage = ImageFromFunction("_specular2DTable", R_Specular2DTableImage);
    rampImage = ImageFromFunction("_ramp", R_RampImage);
    alphaRampImage = ImageFromFunction("_alphaRamp", R_RampImage);
    alphaNotchImage = ImageFromFunction("_alphaNotch", R_AlphaNotchImage);
    fogImage = ImageFromFunction("_fog", R_FogImage);
    fogEnterImage = ImageFromFunction("_fogEnter", R_FogEnterImage);
    normalCubeMapImage = ImageFromFunction("_normalCubeMap", R_NormalCubeMapImage);
    noFalloffImage = ImageFromFunction("_noFalloff", R_NoFalloffImage);
    // No member holds this one; it is reached by its name.
    ImageFromFunction("_quadratic", R_QuadraticImage);
    cinematicImage = ImageFromFunction("_cinematic", R_RGBA8Image);
    scratchImage = ImageFromFunction("_scratch", R_RGBA8Image);
    scratchImage2 = ImageFromFunction("_scratch2", R_RGBA8Image);
    accumImage = ImageFromFunction("_accum", R_RGBA8Image);
    scratchCubeMapImage = ImageFromFunction("_scratchCubeMap", R_NormalCubeMapImage);
    currentRenderImage = ImageFromFunction("_currentRender", R_RGBA8Image);
}

void vxImageManagerLocal::Shutdown() {
    cmdSystem->RemoveCommand("reloadImages");
    cmdSystem->RemoveCommand("listImages");
    cmdSystem->RemoveCommand("combineCubeImages");
    // Must precede the deletes below: each read's request is part of its image record, and the
    // file system's thread writes to its buffer until the read completes.
    R_FinishBackgroundImageLoads(*this);
    lruHead.lruPrev = lruHead.lruNext = &lruHead;
    loadQueue.Clear();
    purgeQueue.Clear();
    purgedTextures.Clear();
    for (int i = 0; i < images.Num(); i++) {
        delete images[i];
    }
    images.Clear();
    memset(hashTable, 0, sizeof(hashTable));
    // These pointed at records just deleted from the images list.
    defaultImage = flatNormalMap = ambientNormalMap = rampImage = alphaRampImage = alphaNotchImage = nullptr;
    whiteImage = blackImage = normalCubeMapImage = noFalloffImage = fogImage = fogEnterImage = nullptr;
    cinematicImage = scratchImage = scratchImage2 = accumImage = currentRenderImage = nullptr;
    scratchCubeMapImage = specularTableImage = specular2DTableImage = borderClampImage = nullptr;
    memset(shadowImages, 0, sizeof(shadowImages));
}

// Opens the marking phase: references made from here to EndLevelLoad set the flag this clears.
// Textures stay unless com_purgeAll is set, so those the next level shares need not be loaded
// again. Generated images take no part.
void vxImageManagerLocal::BeginLevelLoad() {
    insideLevelLoad = true;
    const bool purgeAll = cvarSystem->GetCVarInteger("com_purgeAll") != 0;
    for (int i = 0; i < images.Num(); i++) {
        vxImage* image = images[i];
        if (image->generator) {
            continue;
        }
        if (purgeAll) {
            image->Purge(true);
        }
        image->referencedThisLevel = false;
    }
    // With the render thread running this is left out; LoadQueuedImages makes the same call after
    // working through its purge queue.
    if (purgeAll && !backEnd.renderThreadRunning) {
        R_ReturnFreedMemory();
    }
}

// Closes the marking phase in two passes. Everything unreferenced is purged before anything is
// loaded, so that the old level's textures and the new ones need not all be held together.
void vxImageManagerLocal::EndLevelLoad() {
    const unsigned int start = Sys_Milliseconds();
    insideLevelLoad = false;
    // A dedicated server leaves before any texture work, but with the level-load flag already
    // cleared.
    if (cvarSystem->GetCVarInteger("net_serverDedicated") != 0) {
        return;
    }
    common->Printf("----- vxImageManager::EndLevelLoad -----\n");

    int purgeCount = 0;
    int keepCount = 0;
    for (int i = 0; i < images.Num(); i++) {
        vxImage* image = images[i];
        if (image->generator) {
            continue;
        }
        // An image once loaded outside a level load is kept through later levels as well:
        // BeginLevelLoad clears only the per-level flag.
        if (!image->referencedThisLevel && !image->referencedOutsideLevelLoad) {
            image->Purge(true);
            purgeCount++;
        } else if (image->HasTexture()) {
            keepCount++;
        }
    }

    int loadCount = 0;
    for (int i = 0; i < images.Num(); i++) {
        vxImage* image = images[i];
        if (image->generator) {
            continue;
        }
        // An image that has a partial image is skipped, as its full texture comes through the
        // background read; the partial image has no partial of its own and so is loaded here. A
        // texture queued for purging still exists but is about to go, so it is loaded again;
        // LoadQueuedImages runs purges before loads, which leaves it made.
        if (image->referencedThisLevel && !image->partialImage && (!image->HasTexture() || image->queuedForPurge)) {
            image->LoadTexture(true, false, true);
            loadCount++;
            // Keeps the loading screen alive without an update for each image: 40 loads give two
            // updates, at 16 and 32.
            if (loadCount % 16 == 0 && session) {
                session->PacifierUpdate();
            }
        }
    }

    const unsigned int end = Sys_Milliseconds();
    common->Printf("%5i purged from previous\n", purgeCount);
    common->Printf("%5i kept from previous\n", keepCount);
    common->Printf("%5i new loaded\n", loadCount);
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967290 to
    // 10 is 16 ms.
    common->Printf("all images loaded in %5.1f seconds\n", static_cast<int>(end - start) * 0.001);
    common->Printf("----------------------------------------\n");
}

// Unlike the level passes, this takes generated images too.
void vxImageManagerLocal::PurgeAllImages() {
    purgedTextures.Clear();
    for (int i = 0; i < images.Num(); i++) {
        vxImage* image = images[i];
        // A stand-in number made before the context held nothing: it is not made again either.
        if (image->HasTexture() && (image->internalFormat != 0 || image->pixels)) {
            purgedTextures.Append(image);
        }
        // The purge comes after the test above, which needs to see the texture while the image
        // still has it.
        image->Purge(true);
    }
}

// Turns the three filter variables into the manager's state and, once GL is up, applies it to
// existing textures from files. Runs from Init before there are images to make and from CheckCvars
// on a change.
void vxImageManagerLocal::ChangeTextureFilter() {
    // Cleared at the start so that CheckCvars does not repeat the work on its next call, even when
    // the name turns out to be unknown.
    image_filter.ClearModified();
    image_anisotropy.ClearModified();
    image_lodbias.ClearModified();

    const char* filterName = image_filter.GetString();
    // These stay in force if no table entry matches, so a mistyped name warns but still leaves a
    // usable filter.
    minFilter = GL_LINEAR_MIPMAP_NEAREST_ENUM;
    magFilter = GL_LINEAR_ENUM;
    bool found = false;
    for (const filterMode_t& mode : textureFilters) {
        if (vxStr::CompareNoCase(mode.name, filterName) == 0) {
            minFilter = mode.minimize;
            magFilter = mode.maximize;
            found = true;
            break;
        }
    }
    if (!found) {
        common->Warning("bad r_textureFilter: '%s'", filterName);
    }

    // Held between 1 and the GL's limit: where that limit is 16, a setting of 0 becomes 1 and 32
    // becomes 16.
    anisotropy = image_anisotropy.GetFloat();
    if (anisotropy < 1.0f) {
        anisotropy = 1.0f;
    } else if (anisotropy > glConfig.maxTextureAnisotropy) {
        anisotropy = glConfig.maxTextureAnisotropy;
    }
    lodBias = image_lodbias.GetFloat();
    // Textures made before take the new state as they would have been made with it. Generated
    // images set their own (copies and videos filter linearly whatever their record says), and
    // stand-ins made before the context are made again at their first bind.
    if (!glConfig.isInitialized) {
        return;
    }
    for (int i = 0; i < images.Num(); i++) {
        vxImage* image = images[i];
        if (!image->generator && !image->cinematic && image->HasTexture() && image->internalFormat != 0 &&
            !image->pixels) {
            R_ApplyTextureFilter(image);
        }
    }
    // Applying a filter binds the texture, so the back end's record of what is bound no longer
    // matches the GL and has to be forgotten.
    backEnd.ResetBindings();
}

void vxImageManagerLocal::CheckCvars() {
    // Only the thread that holds the context changes textures: with the render thread running,
    // its own check takes the change.
    if (backEnd.renderThreadRunning && !Sys_IsRenderThread()) {
        // Returns with the modified flags still set, which is how the render thread's own check
        // gets to see the change.
        return;
    }
    if (image_filter.IsModified() || image_anisotropy.IsModified() || image_lodbias.IsModified()) {
        ChangeTextureFilter();
    }
}

// Storage of the images last bound in the back end's current frame. A full image and its partial
// image are separate records, each counted if it was bound.
int vxImageManagerLocal::SumOfUsedImages() {
    int total = 0;
    for (int i = 0; i < images.Num(); i++) {
        if (images[i]->lastBindFrame == backEnd.frameCount) {
            total += images[i]->StorageSize();
        }
    }
    return total;
}

void vxImageManagerLocal::CreateShadowImages() {
    struct shadowImageFamily_t {
        const char* pattern;
        imageGenerator_t generator;
    };
    // Each family fills one run of MAX_SHADOWMAP_RESOLUTIONS entries in shadowImages, so
    // MAX_SHADOW_IMAGES must not exceed three such runs or the index below leaves the table.
    static const shadowImageFamily_t families[3] = {
        {"_shadowMap%d_%i", R_ShadowMapImage},
        {"_shadowMapCube%d_%i", R_ShadowMapCubeImage},
        {"_shadowMapDepth%d_%i", R_ShadowMapDepthImage},
    };
    // Comes first because the names are built from shadowMapSizes.
    R_TakeShadowMapSizes();
    for (int i = 0; i < MAX_SHADOW_IMAGES; i++) {
        // The remainder picks the size and the quotient the family: if there were five sizes,
        // index 7 would be level 2 of the cube maps.
        const int lod = i % MAX_SHADOWMAP_RESOLUTIONS;
        const shadowImageFamily_t& family = families[i / MAX_SHADOWMAP_RESOLUTIONS];
        vxStr name;
        // The edge length must end the name, since the generators read it from after the last '_':
        // level 0 at 1024 gives "_shadowMap0_1024".
        vxStr::Format(name, family.pattern, lod, shadowMapSizes[lod]);
        shadowImages[i] = RenderTargetFromFunction(name.c_str(), family.generator);
    }
}
