// Release of the imported scenes.
#include "renderer/models/ModelScene.h"

#include "core/lib/Heap.h"

// Releases the trees that hold imported ASE, LightWave and Maya scenes, and gives the LightWave
// records their starting values. Each Free function for a model deletes the root, whose destructor
// works down through what it owns. Memory from the heap functions goes back through Mem_Free and
// objects made with new are deleted, so a reader that adds to these trees must allocate each kind
// to match.
vxAseModel::~vxAseModel() {
    for (int i = 0; i < materials.Num(); i++) {
        Mem_Free(materials[i]);
    }
    for (int i = 0; i < objects.Num(); i++) {
        vxAseObject* object = objects[i];
        // Each frame is its own allocation: its arrays go first, then the frame, and after the
        // loop the array of frame pointers.
        for (int f = 0; f < object->numFrames; f++) {
            FreeAseMeshArrays(object->frames[f]);
            Mem_Free(object->frames[f]);
        }
        Mem_Free(object->frames);
        // The mesh is a member of the object, so only its arrays are freed here; the struct goes
        // with the object.
        FreeAseMeshArrays(&object->mesh);
        Mem_Free(object);
    }
}

// Frees the arrays but not the mesh itself. The pointers are cleared so that a mesh that lives on
// does not refer to freed memory.
void FreeAseMeshArrays(vxAseMesh* mesh) {
    Mem_Free(mesh->vertexes);
    Mem_Free(mesh->tVertexes);
    Mem_Free(mesh->cVertexes);
    Mem_Free(mesh->faces);
    mesh->vertexes = nullptr;
    mesh->tVertexes = nullptr;
    mesh->cVertexes = nullptr;
    mesh->faces = nullptr;
}

void FreeAseModel(vxAseModel* model) { delete model; }

vxLwoLayer::~vxLwoLayer() {
    for (int i = 0; i < vmaps.Num(); i++) {
        delete vmaps[i];
    }
}

// Reads next before deleting the node that holds it. A null list does nothing, and the caller's
// own pointer is stale afterwards.
void LwoFreePlugins(vxLwoPlugin* list) {
    while (list) {
        vxLwoPlugin* next = list->next;
        delete list;
        list = next;
    }
}

// Follows next only, so it must be given the head; entries before the one passed in are not
// reached.
void LwoFreeTextures(vxLwoTexture* list) {
    while (list) {
        vxLwoTexture* next = list->next;
        delete list;
        list = next;
    }
}

namespace {

vxLwoChannel MakeChannel(float value) {
    vxLwoChannel channel;
    channel.value = value;
    channel.envelope = 0;
    // Must start null, because the surface's destructor walks this list even when no texture was
    // ever added.
    channel.textures = nullptr;
    return channel;
}

vxLwoPair MakePair(float value) {
    vxLwoPair pair;
    pair.value = value;
    pair.envelope = 0;
    return pair;
}

}  // namespace

vxLwoSurface::vxLwoSurface()
    : colorEnvelope(0),
      colorTextures(nullptr),
      luminosity(MakeChannel(0.0f)),
      diffuse(MakeChannel(1.0f)),
      specularity(MakeChannel(0.0f)),
      glossiness(MakeChannel(0.4f)),
      reflection(MakeChannel(0.0f)),
      transparency(MakeChannel(0.0f)),
      eta(MakeChannel(1.0f)),
      translucency(MakeChannel(0.0f)),
      bump(MakeChannel(1.0f)),
      reflectionOptions(0),
      reflectionImage(0),
      reflectionSeamAngle(0.0f),
      transparencyOptions(0),
      transparencyImage(0),
      transparencySeamAngle(0.0f),
      smoothingAngle(0.0f),
      sidedness(1),
      alphaValue(0.0f),
      alphaMode(0),
      colorHighlights(MakePair(0.0f)),
      colorFilter(MakePair(0.0f)),
      additiveTransparency(MakePair(0.0f)),
      diffuseSharpness(MakePair(0.0f)),
      glow(MakePair(0.0f)),
      lineEnabled(0),
      lineFlags(0),
      lineSize(MakePair(0.0f)),
      shaders(nullptr),
      numShaders(0) {
    // 0.78431 is 200 / 255, a light grey.
    color[0] = color[1] = color[2] = 0.78431f;
}

vxLwoSurface::~vxLwoSurface() {
    LwoFreeTextures(colorTextures);
    // Pointers to the members let one loop free the texture lists of all nine channels. A channel
    // added to the surface has to be added here too, or its textures leak.
    vxLwoChannel* channels[] = {&luminosity,   &diffuse, &specularity,  &glossiness, &reflection,
                                &transparency, &eta,     &translucency, &bump};
    for (vxLwoChannel* channel : channels) {
        LwoFreeTextures(channel->textures);
    }
    LwoFreePlugins(shaders);
}

vxLwoTexture::vxLwoTexture()
    : next(nullptr),
      prev(nullptr),
      type(0),
      channel(0),
      opacity(MakePair(1.0f)),
      opacityType(0),
      enabled(1),
      negative(0),
      axis(0),
      imageMap(),
      procedural(),
      gradient(),
      mapping() {
    // The nested structs are value-initialized above; the size is then set apart, to a scale of 1
    // on each axis.
    mapping.size[0] = mapping.size[1] = mapping.size[2] = 1.0f;
}

vxLwoEnvelope::vxLwoEnvelope()
    : index(0), type(0), keys(nullptr), numKeys(0), preBehavior(0), postBehavior(0), filters(nullptr), numFilters(0) {}

// The keys form a linked list like the plugins and are released the same way, next pointer first.
vxLwoEnvelope::~vxLwoEnvelope() {
    while (keys) {
        lwoEnvelopeKey_t* next = keys->next;
        delete keys;
        keys = next;
    }
    LwoFreePlugins(filters);
}

// Both filter lists start null because the destructor walks them whether or not the clip was given
// filters.
vxLwoClip::vxLwoClip()
    : index(0),
      type(0),
      secondInt(0),
      digits(0),
      flags(0),
      offset(0),
      start(0),
      end(0),
      startTime(0.0f),
      duration(0.0f),
      frameRate(0.0f),
      contrast(MakePair(1.0f)),
      brightness(MakePair(1.0f)),
      saturation(MakePair(1.0f)),
      hue(MakePair(0.0f)),
      gamma(MakePair(1.0f)),
      negative(0),
      imageFilters(nullptr),
      numImageFilters(0),
      pixelFilters(nullptr),
      numPixelFilters(0) {}

vxLwoClip::~vxLwoClip() {
    LwoFreePlugins(imageFilters);
    LwoFreePlugins(pixelFilters);
}

// The first layer is held apart from the others and must not be in otherLayers as well, or it
// would be deleted twice. It may be null, which delete ignores.
vxLwoObject::~vxLwoObject() {
    delete layer;
    for (int i = 0; i < otherLayers.Num(); i++) {
        delete otherLayers[i];
    }
    for (int i = 0; i < surfaces.Num(); i++) {
        delete surfaces[i];
    }
    for (int i = 0; i < envelopes.Num(); i++) {
        delete envelopes[i];
    }
    for (int i = 0; i < clips.Num(); i++) {
        delete clips[i];
    }
}

void FreeLwoObject(vxLwoObject* object) { delete object; }

vxMayaModel::~vxMayaModel() {
    for (int i = 0; i < materials.Num(); i++) {
        Mem_Free(materials[i]);
    }
    for (int i = 0; i < meshes.Num(); i++) {
        vxMayaMesh* mesh = meshes[i];
        Mem_Free(mesh->vertexes);
        Mem_Free(mesh->tvertexes);
        Mem_Free(mesh->colors);
        Mem_Free(mesh->faces);
        Mem_Free(mesh->vertTransforms);
        Mem_Free(mesh->edges);
        Mem_Free(mesh->normals);
        Mem_Free(mesh);
    }
    // Mem_Free runs no destructors, so freeing a mesh releases nothing it merely points to.
    // Transforms, file nodes and shaders are released through these lists instead, and each must
    // be listed exactly once.
    for (int i = 0; i < ownedTransforms.Num(); i++) {
        delete ownedTransforms[i];
    }
    for (int i = 0; i < ownedFileNodes.Num(); i++) {
        delete ownedFileNodes[i];
    }
    for (int i = 0; i < ownedShaders.Num(); i++) {
        delete ownedShaders[i];
    }
}

void FreeMayaModel(vxMayaModel* model) { delete model; }
