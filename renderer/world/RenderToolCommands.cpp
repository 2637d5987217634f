// The renderer's tool commands, run on the main task between frames: view size, GUI touching,
// the test image and video, the frame-rate benchmark, the material-area and duplicate-image
// reports and the reload of the material under the view centre.
#include "renderer/world/RenderToolCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Cinematic.h"
#include "renderer/Material.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageProgram.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "session/Session.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

// Console commands that change, show or measure what the renderer draws. They work through shared
// state: the screen-fraction cvar, the test image and video held in tr, and the primary world and
// view that the last rendered scene left there. The benchmark renders whole frames itself through
// R_MeasureRenderingRate, so it needs a world that has already been drawn. The two reports walk
// every material or image and print what they find, and the surface reload traces from the primary
// view to choose its material.
void R_SizeUp_f(const vxCmdArgs&) {
    const int fraction = r_screenFraction.GetInteger();
    // The step is 10 with a ceiling of 100: 85 gives 95, and anything from 91 up goes straight to
    // 100.
    r_screenFraction.SetInteger(fraction < 91 ? fraction + 10 : 100);
}

void R_SizeDown_f(const vxCmdArgs&) {
    const int fraction = r_screenFraction.GetInteger();
    // The floor is 10: 25 gives 15, while 19 or less gives 10, which also raises a value that was
    // set below it.
    r_screenFraction.SetInteger(fraction > 19 ? fraction - 10 : 10);
}

void R_TouchGui_f(const vxCmdArgs& args) {
    const char* name = args.Argv(1);
    if (!name[0]) {
        common->Printf("USAGE: touchGui <guiName>\n");
        return;
    }
    common->Printf("touchGui %s\n", name);
    // The screen is updated between the message and the Touch call, so the name can be seen while
    // the GUI is being handled. There may be no session yet.
    if (session) {
        session->UpdateScreen();
    }
    userInterfaceManager->Touch(name);
}

static vxImage* TestImageFromFile(const char* name) {
    return imageManager->ImageFromFile(name, FILTER_DEFAULT, false, REPEAT_WRAP, DEPTH_DEFAULT, CUBE_FILES_NONE);
}

// Both test commands call this first, so an old video never feeds a new image. The video belongs
// to tr and is deleted; the image belongs to the image manager, so only the pointer is dropped.
static void ClearTestImageAndVideo() {
    delete tr.testVideo;
    tr.testVideo = nullptr;
    tr.testImage = nullptr;
}

void R_TestImage_f(const vxCmdArgs& args) {
    ClearTestImageAndVideo();
    // Without exactly one argument the command just switches the test display off.
    if (args.Argc() != 2) {
        return;
    }
    const char* name = args.Argv(1);
    // A number selects an entry of the image list, so "12" shows images[12] and is never tried as
    // a file name. An index outside the list leaves no test image.
    if (vxStr::IsNumeric(name)) {
        const int index = atoi(name);
        if (index >= 0 && index < imageManagerLocal.images.Num()) {
            tr.testImage = imageManagerLocal.images[index];
        }
        return;
    }
    tr.testImage = TestImageFromFile(name);
}

void R_TestVideo_f(const vxCmdArgs& args) {
    ClearTestImageAndVideo();
    if (args.Argc() < 2) {
        return;
    }
    tr.testImage = TestImageFromFile("_scratch");
    tr.testVideo = vxCinematic::Alloc();
    tr.testVideo->InitFromFile(args.Argv(1), true);

    // The first frame decides whether the video is usable. Without an image for time 0 both
    // pointers are cleared again, so no half-started test stays in tr.
    const vxCinematicFrame frame = tr.testVideo->ImageForTime(0);
    if (!frame.image) {
        ClearTestImageAndVideo();
        return;
    }
    common->Printf("%i x %i images\n", frame.imageWidth, frame.imageHeight);
    common->Printf("%5.1f seconds of video\n", tr.testVideo->AnimationLength() * 0.001);
    // Converted from milliseconds to the seconds in which the start time is kept.
    tr.testVideoStartTime = tr.primaryRenderView.time * 0.001f;

    // The sound is the second argument when exactly two are given, otherwise the video's own name.
    // Its extension is replaced, so "intro.roq" plays "intro.wav".
    vxStr sound = args.Argc() == 3 ? args.Argv(2) : args.Argv(1);
    sound.StripFileExtension();
    sound += ".wav";
    if (session && session->sw) {
        session->sw->PlayLocalShader(sound.c_str(), -1);
    }
}

// Needs a non-null tr.primaryWorld, which R_Benchmark_f checks. The first Finish keeps earlier GL
// work out of the timing, and the one in the loop makes each frame's drawing count. At least one
// frame is drawn and at least 1001 ms pass, so the division is never by zero: 61 frames in 1010 ms
// give about 60.4.
float R_MeasureRenderingRate(const renderView_t* renderView) {
    qgl.Finish();
    const unsigned int start = Sys_Milliseconds();
    unsigned int elapsed = 0;
    int frames = 0;
    do {
        frames++;
        tr.BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
        tr.primaryWorld->RenderScene(renderView);
        tr.EndFrame(nullptr, nullptr);
        qgl.Finish();
        elapsed = Sys_Milliseconds() - start;
    } while (elapsed < 1001);
    return static_cast<float>(frames) * 1000.0f / static_cast<float>(elapsed);
}

void R_Benchmark_f(const vxCmdArgs&) {
    // Both are tested because freeing the primary world clears primaryWorld but leaves primaryView
    // set.
    if (!tr.primaryView || !tr.primaryWorld) {
        common->Printf("No primaryView for benchmarking\n");
        return;
    }
    // A copy, because each RenderScene call writes tr.primaryRenderView again.
    const renderView_t view = tr.primaryRenderView;
    for (int fraction = 100; fraction >= 10; fraction -= 10) {
        r_screenFraction.SetInteger(fraction);
        const float rate = R_MeasureRenderingRate(&view);
        // The fraction applies to width and height, hence its square; 1e-7 joins the two divisions
        // by 100 and the one by 1000. At 640 x 480 and fraction 50 this is 76.8, printed as 76.
        const double kpix = static_cast<double>(glConfig.vidWidth) * glConfig.vidHeight * 1e-7 * fraction * fraction;
        common->Printf("kpix: %4i  msec:%5.1f fps:%5.1f\n", static_cast<int>(kpix), 1000.0 / rate, rate);
    }

    // The loop ended with the fraction at 10, so this run is measured at that size. The fraction
    // returns to 100 before the run without a context.
    r_singleTriangle.SetBool(true);
    float rate = R_MeasureRenderingRate(&view);
    common->Printf("single tri  msec:%5.1f fps:%5.1f\n", 1000.0 / rate, rate);
    r_singleTriangle.SetBool(false);
    r_screenFraction.SetInteger(100);

    r_skipRenderContext.SetBool(true);
    rate = R_MeasureRenderingRate(&view);
    common->Printf("no context  msec:%5.1f fps:%5.1f\n", 1000.0 / rate, rate);
    r_skipRenderContext.SetBool(false);
}

// Whole numbers make near-equal areas tie, so that the name decides: 4096.2 and 4096.7 share the
// key 4096. A material never referenced counts as 0.
static int MaterialAreaKey(const vxMaterial* material) {
    return material->EverReferenced() ? static_cast<int>(material->surfaceArea) : 0;
}

bool R_CompareMaterialAreas(const vxMaterial* a, const vxMaterial* b) {
    const int keyA = MaterialAreaKey(a);
    const int keyB = MaterialAreaKey(b);
    if (keyA != keyB) {
        return keyA < keyB;
    }
    return vxStr::CompareNoCase(a->GetName(), b->GetName()) < 0;
}

void R_ReportSurfaceAreas_f(const vxCmdArgs&) {
    const int count = declManager->GetNumDecls(DECL_MATERIAL);
    std::vector<const vxMaterial*> materials;
    materials.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        const vxDecl* decl = declManager->DeclByIndex(DECL_MATERIAL, i, false);
        if (decl) {
            materials.push_back(static_cast<const vxMaterial*>(decl));
        }
    }
    std::sort(materials.begin(), materials.end(), R_CompareMaterialAreas);

    size_t first = 0;
    // Passes over the materials at the front that have no area. The rest print in ascending order,
    // so the largest come last; an area of 8192 prints as 2.
    while (first < materials.size() && !(materials[first]->surfaceArea > 0.0f)) {
        first++;
    }
    for (size_t i = first; i < materials.size(); i++) {
        common->Printf("%7i %s\n", static_cast<int>(materials[i]->surfaceArea / 4096.0f), materials[i]->GetName());
    }
}

// Images whose pixels come from a file read as they stand: no low-resolution stand-ins, no
// generated images, no cube faces and nothing that fell back to the default pattern.
static bool ComparableImage(const vxImage* image) {
    return !image->isPartial && !image->generator && image->cubeFiles == CUBE_FILES_NONE && !image->defaulted;
}

// Owns the pixels of one image, read again by name, for the length of a scope. The pointer stays
// null when nothing was loaded.
struct loadedPixels_t {
    byte* pixels = nullptr;
    int width = 0;
    int height = 0;

    explicit loadedPixels_t(const vxImage* image) {
        R_LoadImageProgram(image->name.c_str(), &pixels, &width, &height, nullptr);
    }
    ~loadedPixels_t() {
        if (pixels) {
            R_StaticFree(pixels);
        }
    }
    // A copy would free the same buffer twice.
    loadedPixels_t(const loadedPixels_t&) = delete;
    loadedPixels_t& operator=(const loadedPixels_t&) = delete;
};

// The sizes must match before memcmp runs, or it could read past the smaller buffer. Pixels take 4
// bytes each, and the casts make the product size_t rather than int.
static bool SamePixels(const loadedPixels_t& a, const loadedPixels_t& b) {
    return a.pixels && b.pixels && a.width == b.width && a.height == b.height &&
           memcmp(a.pixels, b.pixels, static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 4) == 0;
}

void R_ReportImageDuplication_f(const vxCmdArgs&) {
    common->Printf("Images with duplicated contents:\n");
    const vxList<vxImage*>& images = imageManagerLocal.images;
    int count = 0;
    for (int i = 0; i < images.Num(); i++) {
        const vxImage* image = images[i];
        if (!ComparableImage(image)) {
            continue;
        }
        const loadedPixels_t pixels(image);
        // Only earlier images are compared, so a pair is met once. The hash, stored size and name
        // tests come before the second load because reading the pixels is the costly part.
        for (int j = 0; j < i; j++) {
            const vxImage* other = images[j];
            if (!ComparableImage(other) || other->imageHash != image->imageHash ||
                other->storedWidth != image->storedWidth || other->storedHeight != image->storedHeight ||
                vxStr::CompareNoCase(other->name.c_str(), image->name.c_str()) == 0) {
                continue;
            }
            const loadedPixels_t otherPixels(other);
            if (SamePixels(pixels, otherPixels)) {
                common->Printf("%s == %s\n", image->name.c_str(), other->name.c_str());
                if (session) {
                    session->UpdateScreen();
                }
                count++;
                // Stopping at the first match counts an image once: of three equal images A, B and
                // C, B and C are each reported against A, which makes 2.
                break;
            }
        }
    }
    common->Printf("%i / %i collisions\n", count, images.Num());
}

void R_ReloadSurface_f(const vxCmdArgs&) {
    if (!tr.primaryView || !tr.primaryWorld) {
        return;
    }
    const renderView_t& view = tr.primaryView->renderView;
    // The trace runs along the view's forward axis, from 16 to 1016 units in front of the eye.
    const vxVec3 start = view.viewOrigin + view.viewAxis[0] * 16.0f;
    const vxVec3 end = start + view.viewAxis[0] * 1000.0f;
    modelTrace_t trace;
    if (!tr.primaryWorld->TraceAll(trace, start, end, false, false, 0.0f) || !trace.material) {
        return;
    }
    // The trace hands out the shared material; re-reading it in place is this command's job.
    vxMaterial* material = const_cast<vxMaterial*>(trace.material);
    common->Printf("Reloading %s\n", material->GetName());
    // The definition is read again first, so that the image reload works on the images it now
    // names.
    material->Reload();
    material->ReloadImages(false);
}
