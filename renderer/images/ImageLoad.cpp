// Texture work that cannot run where it is asked for: the load and purge queues that the
// render thread carries out, and the background reads of precompressed files for images that
// show a partial image meanwhile, whose full textures are held to image_cacheMegs by an LRU list.
#include <cstdlib>  // defines __GLIBC__ there
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "framework/Common.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/files/File.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommon.h"

namespace {

void LruUnlink(vxImage* image) {
    if (image->lruPrev) {
        image->lruPrev->lruNext = image->lruNext;
        image->lruNext->lruPrev = image->lruPrev;
    }
    image->lruPrev = nullptr;
    image->lruNext = nullptr;
}

// Purges least recently used textures until this one fits the budget beside the others.
void TrimCache(vxImage* incoming) {
    vxImage& head = imageManagerLocal.lruHead;
    int64_t total = 0;
    for (vxImage* i = head.lruNext; i != &head; i = i->lruNext) {
        total += i->StorageSize();
    }
    const float budget = image_cacheMegs.GetFloat() * 1048576.0f;
    const int incomingSize = incoming->StorageSize();
    while (head.lruNext != &head && static_cast<float>(total + incomingSize) > budget) {
        vxImage* oldest = head.lruPrev;
        if (oldest->HasTexture()) {
            total -= oldest->StorageSize();
            if (image_showBackgroundLoads.GetBool()) {
                common->Printf("purging %s\n", oldest->name.c_str());
            }
            oldest->Purge(false);
        }
        LruUnlink(oldest);
    }
}

}  // namespace

void R_TouchPartialCachedImage(vxImage* image) {
    vxImage& head = imageManagerLocal.lruHead;
    if (!head.lruNext) {
        return;  // before Init
    }
    LruUnlink(image);
    image->lruNext = head.lruNext;
    image->lruPrev = &head;
    head.lruNext->lruPrev = image;
    head.lruNext = image;
}

void vxImageManagerLocal::QueueLoad(vxImage* image, bool checkPrecompressed, bool fromBackEnd) {
    Sys_EnterCriticalSection(2);
    if (image) {
        vxImageLoadRequest request;
        request.image = image;
        request.checkPrecompressed = checkPrecompressed;
        request.fromBackEnd = fromBackEnd;
        loadQueue.Append(request);
    }
    Sys_LeaveCriticalSection(2);
}

void vxImageManagerLocal::QueuePurge(vxImage* image) {
    if (image) {
        purgeQueue.Append(image);
        image->queuedForPurge = true;
    }
}

void R_ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void vxImageManagerLocal::LoadQueuedImages() {
    // Purges first: an image queued for deletion and then for re-creation ends up made.
    for (int i = 0; i < purgeQueue.Num(); i++) {
        vxImage* image = purgeQueue[i];
        image->queuedForPurge = false;
        image->Purge(false);
    }
    if (purgeQueue.Num() > 0) {
        R_ReturnFreedMemory();
    }
    purgeQueue.SetNum(0);
    // The lock is held only to take each entry: a load may queue further work, which runs
    // in this drain too, in order.
    for (int i = 0;; i++) {
        Sys_EnterCriticalSection(2);
        if (i >= loadQueue.Num()) {
            loadQueue.SetNum(0);
            Sys_LeaveCriticalSection(2);
            break;
        }
        const vxImageLoadRequest request = loadQueue[i];
        Sys_LeaveCriticalSection(2);
        request.image->LoadTexture(request.checkPrecompressed, false, false);
    }
}

void vxImage::StartBackgroundImageLoad() {
    vxImageManagerLocal& manager = imageManagerLocal;
    if (manager.activeBackgroundLoads >= MAX_BACKGROUND_IMAGE_LOADS) {
        return;  // the next bind tries again
    }
    if (image_showBackgroundLoads.GetBool()) {
        common->Printf("vxImage::StartBackgroundImageLoad: %s\n", name.c_str());
    }
    backgroundLoadStarted = true;
    if (!precompressed) {
        common->Warning("vxImageManager::StartBackgroundImageLoad: %s wasn't a precompressed file", name.c_str());
        return;
    }
    // The file is opened and checked before the image is chained and counted, so a failure
    // leaves nothing waiting for a read that never comes.
    const vxStr ddsName = GetDDSName(name.c_str());
    vxFile* f = fileSystem->OpenFileReadDefault(ddsName.c_str());
    if (!f) {
        common->Warning("vxImageManager::StartBackgroundImageLoad: Couldn't load %s", name.c_str());
        return;
    }
    const int length = f->Length();
    if (length < MIN_PRECOMPRESSED_FILE_BYTES) {
        common->Warning("vxImageManager::StartBackgroundImageLoad: %s had a bad file length", name.c_str());
        fileSystem->CloseFile(f);
        return;
    }
    backgroundRequest.opcode = 1;
    backgroundRequest.f = f;
    backgroundRequest.position = 0;
    backgroundRequest.length = length;
    backgroundRequest.buffer = R_StaticAlloc(length);
    backgroundRequest.status = DL_WAIT;
    backgroundRequest.completed = false;
    nextBackgroundLoad = manager.backgroundLoads;
    manager.backgroundLoads = this;
    manager.activeBackgroundLoads++;
    fileSystem->BackgroundDownload(&backgroundRequest);
    TrimCache(this);
}

void R_CompleteBackgroundImageLoad(vxImageManager* manager) {
    vxImageManagerLocal& local = *static_cast<vxImageManagerLocal*>(manager);
    vxImage* remaining = nullptr;
    vxImage* next = nullptr;
    for (vxImage* image = local.backgroundLoads; image; image = next) {
        next = image->nextBackgroundLoad;
        vxBackgroundDownload& request = image->backgroundRequest;
        if (!request.completed.load(std::memory_order_acquire)) {
            image->nextBackgroundLoad = remaining;
            remaining = image;
            continue;
        }
        local.activeBackgroundLoads--;
        fileSystem->CloseFile(request.f);
        request.f = nullptr;
        // A failed read holds part of a file at best: the partial image stays.
        if (request.status.load() == DL_FAILED) {
            common->Warning("R_CompleteBackgroundImageLoad: reading %s failed", image->name.c_str());
        } else {
            image->UploadPrecompressed(static_cast<const byte*>(request.buffer), request.length);
        }
        R_StaticFree(request.buffer);
        request.buffer = nullptr;
        image->nextBackgroundLoad = nullptr;
        if (image_showBackgroundLoads.GetBool()) {
            common->Printf("R_CompleteBackgroundImageLoad: %s\n", image->name.c_str());
        }
    }
    if (image_showBackgroundLoads.GetBool() && local.activeBackgroundLoads != local.lastPrintedBackgroundLoads) {
        local.lastPrintedBackgroundLoads = local.activeBackgroundLoads;
        common->Printf("background Loads: %i\n", local.activeBackgroundLoads);
    }
    local.backgroundLoads = remaining;
}

void R_FinishBackgroundImageLoads(vxImageManagerLocal& manager) {
    // The file system's thread writes into the buffers until it completes a read, so the
    // records stay until then; reads of local files end on their own.
    for (vxImage* image = manager.backgroundLoads; image; image = image->nextBackgroundLoad) {
        vxBackgroundDownload& request = image->backgroundRequest;
        while (!request.completed.load(std::memory_order_acquire)) {
            Sys_Sleep(1);
        }
        fileSystem->CloseFile(request.f);
        request.f = nullptr;
        R_StaticFree(request.buffer);
        request.buffer = nullptr;
    }
    manager.backgroundLoads = nullptr;
    manager.activeBackgroundLoads = 0;
}
