// The image manager's commands and reports: reloading changed images, the image list with its
// filters and classes, the memory report file, cube strips for video compression, and the
// batch files of offline-compression commands collected during a build.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/MemoryReport.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageProcess.h"
#include "renderer/images/ImageProgram.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Internal formats the list names.
enum : int {
    // These are GL's own internal-format values, so they can be compared directly with an image's
    // internalFormat and must not be renumbered.
    FMT_COLOR_INDEX = 0x1900,
    FMT_ALPHA = 0x1906,
    FMT_ALPHA8 = 0x803C,
    FMT_LUMINANCE8 = 0x8040,
    FMT_LUMINANCE8_ALPHA8 = 0x8045,
    FMT_INTENSITY8 = 0x804B,
    FMT_RGB5 = 0x8050,
    FMT_RGB8 = 0x8051,
    FMT_RGBA4 = 0x8056,
    FMT_RGB5_A1 = 0x8057,
    FMT_RGBA8 = 0x8058,
    FMT_COLOR_INDEX8 = 0x80E5,
    // The four DXT values are consecutive, and PassesFilter tests them as one range from DXT1 to
    // DXT5.
    FMT_DXT1 = 0x83F0,
    FMT_DXT1A = 0x83F1,
    FMT_DXT3 = 0x83F2,
    FMT_DXT5 = 0x83F3,
    FMT_COMPRESSED_RGB = 0x84ED,
    FMT_COMPRESSED_RGBA = 0x84EE,
};

// Turns an internal format into a short word for the list. Known formats return a string literal;
// an unknown one is printed into scratch, so that result lives only as long as the caller's
// buffer.
const char* FormatWord(int format, char* scratch, int size) {
    switch (format) {
        case 0: return "      ";
        // Besides its named formats, older GL accepts the bare component counts 1 to 4 as an
        // internal format, which is why small numbers appear among the cases.
        case 1:
        case FMT_INTENSITY8: return "I     ";
        case 2:
        case FMT_LUMINANCE8_ALPHA8: return "LA    ";
        case 3: return "RGB   ";
        case 4: return "RGBA  ";
        case FMT_COLOR_INDEX: return "CI    ";
        case FMT_ALPHA:
        case FMT_ALPHA8: return "A     ";
        case FMT_LUMINANCE8: return "L     ";
        case FMT_RGB5: return "RGB5";
        case FMT_RGB8: return "RGB8  ";
        case FMT_RGBA4: return "RGBA4 ";
        case FMT_RGB5_A1: return "RGB5A1";
        case FMT_RGBA8: return "RGBA8 ";
        case FMT_COLOR_INDEX8: return "CI8   ";
        case FMT_DXT1: return "DXT1  ";
        case FMT_DXT1A: return "DXT1A ";
        case FMT_DXT3: return "DXT3  ";
        case FMT_DXT5: return "DXT5  ";
        case FMT_COMPRESSED_RGB: return "RGBC  ";
        case FMT_COMPRESSED_RGBA: return "RGBAC ";
        default: vxStr::snPrintf(scratch, size, "<BAD FORMAT:%i>", format); return scratch;
    }
}

struct imageClass_t {
    const char* prefix;
    const char* label;
    int maxWidth, maxHeight;
};

// The order matters, because ClassOf takes the first prefix that matches. "models" has to follow
// the longer "models/..." entries or it would claim their images, and the empty prefix has to be
// last because it fits every name.
const imageClass_t imageClasses[] = {
    {"models/characters", "Characters", 512, 512},
    {"models/weapons", "Weapons", 512, 512},
    {"models/monsters", "Monsters", 512, 512},
    {"models/mapobjects", "Model Geometry", 512, 512},
    {"models/items", "Items", 512, 512},
    {"models", "Other model textures", 512, 512},
    {"guis/assets", "Guis", 256, 256},
    {"textures", "World Geometry", 256, 256},
    {"", "Other", 256, 256},
};
const int NUM_IMAGE_CLASSES = sizeof(imageClasses) / sizeof(imageClasses[0]);

// Compares just the length of the prefix and ignores case, so "Models/Weapons/x" is class 1. A
// name that fits no other prefix ends in the last class.
int ClassOf(const vxImage* image) {
    for (int c = 0; c < NUM_IMAGE_CLASSES; c++) {
        const int n = static_cast<int>(strlen(imageClasses[c].prefix));
        if (vxStr::CompareNoCaseN(image->name.c_str(), imageClasses[c].prefix, n) == 0) {
            return c;
        }
    }
    return NUM_IMAGE_CLASSES - 1;
}

const char* const listHeader = "       -w-- -h-- filt -fmt-- wrap  size --name-------\n";

enum listOption_t {
    LIST_ALL,
    LIST_UNCOMPRESSED,
    LIST_SORTED,
    LIST_PARTIAL,
    LIST_UNLOADED,
    LIST_CACHED,
    LIST_UNCACHED,
    LIST_TAGGED,
    LIST_DUPLICATED,
    LIST_TOUCHED,
    LIST_CLASSIFY,
    LIST_OVERSIZED
};

// Decides whether one image belongs in the list. It takes an index rather than an image because
// the duplicate test looks at the images after it. Options that only change order or reporting,
// such as sorted and classify, let every image through.
bool PassesFilter(listOption_t option, int index) {
    const vxList<vxImage*>& images = imageManagerLocal.images;
    vxImage* image = images[index];
    switch (option) {
        case LIST_UNCOMPRESSED:
            return !(image->internalFormat >= FMT_DXT1 && image->internalFormat <= FMT_DXT5) &&
                   image->internalFormat != FMT_COLOR_INDEX8;
        case LIST_TAGGED: return image->tag == 1;
        case LIST_UNLOADED: return !image->HasTexture();
        case LIST_PARTIAL: return image->isPartial;
        case LIST_CACHED: return image->partialImage && image->HasTexture();
        case LIST_UNCACHED: return image->partialImage && !image->HasTexture();
        case LIST_DUPLICATED:
            // Looks only at later entries, so of several images sharing a name all but the last
            // are listed: three equal names give two rows.
            for (int j = index + 1; j < images.Num(); j++) {
                if (vxStr::CompareNoCase(image->name.c_str(), images[j]->name.c_str()) == 0) {
                    return true;
                }
            }
            return false;
        case LIST_TOUCHED:
            if (image->bindCounter == 0) {
                return false;
            }
            // Listing resets the counter, so the next "touched" list shows just the images whose
            // counter has risen since this one. It also means the test must run once per image and
            // listing.
            image->bindCounter = 0;
            return true;
        default: return true;
    }
}

struct sortedImage_t {
    vxImage* image;
    int size;
};

// Turns one camera face into its place in the strip.
void TurnCubeFace(byte* pic, int side, int width, int height) {
    // The side is the place in the strip, not the number in the file name. Side 1 is transposed
    // and then flipped both ways, which amounts to a transpose along the other diagonal. The
    // transpose is given a single edge length, so the picture must already be known to be square.
    switch (side) {
        case 0:
        case 4:
        case 5: R_TransposeSquare(pic, width); break;
        case 1:
            R_TransposeSquare(pic, width);
            R_HorizontalFlip(pic, width, height);
            R_VerticalFlip(pic, width, height);
            break;
        case 2: R_VerticalFlip(pic, width, height); break;
        case 3: R_HorizontalFlip(pic, width, height); break;
        default: break;
    }
}

// After a failed frame the faces that were not reached are still null and are passed on as well,
// so R_StaticFree has to accept null. Clearing the slots keeps a later call from freeing a face
// twice.
void FreeFaces(byte* faces[6]) {
    for (int i = 0; i < 6; i++) {
        R_StaticFree(faces[i]);
        faces[i] = nullptr;
    }
}

// Loads, checks and turns the six faces of one frame; false ends the command.
bool LoadCubeFrame(const char* baseName, int frame, byte* faces[6], int* size) {
    // The strip runs forward, back, left, right, up, down, while the files are numbered forward,
    // right, back, left, up, down; this table maps one to the other. For base "env/sky", side 3 of
    // frame 7 reads "env/sky20007.tga".
    static const int fileNumbers[6] = {1, 3, 4, 2, 5, 6};
    *size = 0;
    for (int side = 0; side < 6; side++) {
        char name[1024];
        vxStr::snPrintf(name, sizeof(name), "%s%i%04i.tga", baseName, fileNumbers[side], frame);
        common->Printf("reading %s\n", name);
        int width = 0;
        int height = 0;
        R_LoadImageFile(name, &faces[side], &width, &height, nullptr, true);
        // A missing face is also how a sequence normally ends, hence the plain message instead of
        // a warning. The faces loaded before it are released here, so the caller gets nothing to
        // free on false.
        if (!faces[side]) {
            common->Printf("not found.\n");
            FreeFaces(faces);
            return false;
        }
        // The strip is six faces of one square size; anything else would be cut or overrun.
        if (width != height || (side > 0 && width != *size)) {
            common->Warning("combineCubeImages: %s is %i x %i, the faces must be square and of one size", name, width,
                            height);
            FreeFaces(faces);
            return false;
        }
        *size = width;
        // Comes after the size check, since turning a face that is not square would break the
        // transpose.
        TurnCubeFace(faces[side], side, width, height);
    }
    return true;
}

}  // namespace

// Prints one row that lines up with listHeader; the caller has already printed the number in
// front. The first letter is P for a precompressed image, F for one made by a generator, and blank
// otherwise.
void vxImage::Print() const {
    char scratch[32];
    common->Printf("%s", precompressed ? "P" : (generator ? "F" : " "));
    // The cast lets the plain number 4 stand among the enumerators as a case.
    switch (static_cast<int>(type)) {
        case TEXTURE_2D: common->Printf(" "); break;
        case TEXTURE_3D: common->Printf("3"); break;
        case TEXTURE_CUBE: common->Printf("C"); break;
        case 4: common->Printf("R"); break;
        default: common->Printf("<BAD TYPE:%i>", type); break;
    }
    common->Printf("%4i %4i ", storedWidth, storedHeight);
    switch (filter) {
        case FILTER_LINEAR: common->Printf("linr "); break;
        case FILTER_NEAREST: common->Printf("nrst "); break;
        case FILTER_DEFAULT: common->Printf("dflt "); break;
        default: common->Printf("<BAD FILTER:%i>", filter); break;
    }
    common->Printf("%s", FormatWord(internalFormat, scratch, sizeof(scratch)));
    switch (repeat) {
        case REPEAT_WRAP: common->Printf("rept "); break;
        case REPEAT_CLAMP: common->Printf("clmp "); break;
        case REPEAT_CLAMP_TO_ZERO: common->Printf("zero "); break;
        case REPEAT_CLAMP_TO_ZERO_ALPHA: common->Printf("azro "); break;
        default: common->Printf("<BAD REPEAT:%i>", repeat); break;
    }
    // Whole kilobytes, rounded down: an image under 1024 bytes shows as 0k, though the totals of
    // the list still count its bytes.
    common->Printf("%4ik ", StorageSize() / 1024);
    common->Printf(" %s\n", name.c_str());
}

// Brings one image up to date. An image with a generator is always made again, whatever force
// says, since it has no source file to compare. The others are reloaded when forced or when their
// source is newer than the stored timestamp.
void vxImage::Reload(bool checkPrecompressed, bool force) {
    if (generator) {
        common->DeveloperPrintf("regenerating %s.\n", name.c_str());
        generator(this);
        return;
    }
    if (!force) {
        // Asks the loaders for the timestamp alone by passing null for the pixels and sizes. If
        // they leave current at 0, an image with a timestamp of 0 or more counts as unchanged and
        // keeps its texture.
        int current = 0;
        if (cubeFiles != CUBE_FILES_NONE) {
            R_LoadCubeFaces(name.c_str(), cubeFiles, nullptr, nullptr, &current);
        } else {
            R_LoadImageProgram(name.c_str(), nullptr, nullptr, nullptr, &current);
        }
        if (current <= timestamp) {
            return;
        }
    }
    common->DeveloperPrintf("reloading %s.\n", name.c_str());
    // The old texture is dropped before the new one is loaded, so this must stay behind the
    // timestamp check; otherwise an unchanged image would lose its texture on the early return.
    Purge(true);
    LoadTexture(checkPrecompressed, false, true);
}

// Without an argument, only images with a newer source and generated ones are redone. "all" forces
// the rest too, and "reload" does the same while letting precompressed files be used. The texture
// filter is applied first, even when the argument then turns out to be wrong.
void vxImageManager::ReloadImages_f(const vxCmdArgs& args) {
    imageManager->ChangeTextureFilter();
    bool all = false;
    bool checkPrecompressed = false;
    if (args.Argc() == 2) {
        if (vxStr::CompareNoCase(args.Argv(1), "all") == 0) {
            all = true;
        } else if (vxStr::CompareNoCase(args.Argv(1), "reload") == 0) {
            all = true;
            checkPrecompressed = true;
        } else {
            common->Printf("USAGE: reloadImages <all>\n");
            return;
        }
    }
    vxList<vxImage*>& images = imageManagerLocal.images;
    for (int i = 0; i < images.Num(); i++) {
        images[i]->Reload(checkPrecompressed, all);
    }
}

void R_ReloadAllImages() {
    // The palette is rebuilt before the first texture, so a load that reads it finds it filled.
    imageManagerLocal.SetNormalPalette();
    // Exactly the textures the old context held: a record never drawn (another level's, a
    // shadow map of a level of detail no light took) stays unmade, as it was. Their filter state
    // is the new context's already: R_InitOpenGL took it.
    vxList<vxImage*>& purged = imageManagerLocal.purgedTextures;
    for (int i = 0; i < purged.Num(); i++) {
        // An image that already has a texture again, for example because it stands in the list
        // twice, is not loaded a second time.
        if (!purged[i]->HasTexture()) {
            purged[i]->LoadTexture(true, false, true);
        }
    }
    // Emptied so that the next context change starts with its own list and does not bring back
    // images from this one.
    purged.Clear();
}

// Works in up to three passes: filter and count the images, print them sorted if asked, then split
// the sorted rows into classes. Unsorted rows are printed during the first pass, numbered by their
// place in the manager; sorted rows are numbered by rank.
void vxImageManager::ListImages_f(const vxCmdArgs& args) {
    static const struct {
        const char* word;
        listOption_t option;
    } words[] = {
        {"uncompressed", LIST_UNCOMPRESSED},
        {"sorted", LIST_SORTED},
        {"partial", LIST_PARTIAL},
        {"unloaded", LIST_UNLOADED},
        {"cached", LIST_CACHED},
        {"uncached", LIST_UNCACHED},
        {"tagged", LIST_TAGGED},
        {"duplicated", LIST_DUPLICATED},
        {"touched", LIST_TOUCHED},
        {"classify", LIST_CLASSIFY},
        {"oversized", LIST_OVERSIZED},
    };
    listOption_t option = LIST_ALL;
    // No argument is valid and lists everything. One argument must match a word in the table, and
    // two or more always lead to the usage text.
    bool known = args.Argc() == 1;
    if (args.Argc() == 2) {
        for (const auto& w : words) {
            if (vxStr::CompareNoCase(args.Argv(1), w.word) == 0) {
                option = w.option;
                known = true;
            }
        }
    }
    if (!known) {
        common->Printf(
            "usage: listImages [ sorted | partial | unloaded | cached | uncached | tagged | duplicated | touched | "
            "classify | showOverSized ]\n");
        return;
    }
    const bool classify = option == LIST_CLASSIFY || option == LIST_OVERSIZED;
    // The class report reads the listed vector, which is filled only for sorted output, so both
    // class options have to switch sorting on.
    const bool sorted = option == LIST_SORTED || classify;

    common->Printf("\n%s", listHeader);
    const vxList<vxImage*>& images = imageManagerLocal.images;
    std::vector<sortedImage_t> listed;
    int count = 0;
    // Kept in 64 bits because the sum over many images can pass the 2 GB an int holds.
    int64_t totalBytes = 0;
    for (int i = 0; i < images.Num(); i++) {
        if (!PassesFilter(option, i)) {
            continue;
        }
        vxImage* image = images[i];
        const int size = image->StorageSize();
        if (sorted) {
            listed.push_back({image, size});
        } else {
            common->Printf("%4i:", i);
            image->Print();
        }
        count++;
        totalBytes += size;
    }
    if (sorted) {
        // Largest first, with equal sizes in order of name. The sort is stable, so images whose
        // names differ only in case keep the manager's order.
        std::stable_sort(listed.begin(), listed.end(), [](const sortedImage_t& a, const sortedImage_t& b) {
            if (a.size != b.size) {
                return a.size > b.size;
            }
            return vxStr::CompareNoCase(a.image->name.c_str(), b.image->name.c_str()) < 0;
        });
        int64_t printedBytes = 0;
        for (size_t i = 0; i < listed.size(); i++) {
            common->Printf("%4i:", static_cast<int>(i));
            listed[i].image->Print();
            printedBytes += listed[i].size;
            // After every tenth row a line shows how much of the total the rows so far take up, so
            // the share of the largest images can be read off directly.
            if ((i + 1) % 10 == 0) {
                common->Printf("-------- %5.1f of %5.1f megs --------\n", printedBytes / (1024.0 * 1024.0),
                               totalBytes / (1024.0 * 1024.0));
            }
        }
    }
    common->Printf("%s", listHeader);
    common->Printf(" %i images (%i total)\n", count, images.Num());
    common->Printf(" %5.1f total megabytes of images\n\n\n", totalBytes / (1024.0 * 1024.0));

    if (!classify) {
        return;
    }
    std::vector<sortedImage_t> classes[NUM_IMAGE_CLASSES];
    int64_t classBytes[NUM_IMAGE_CLASSES] = {};
    for (const sortedImage_t& s : listed) {
        const int c = ClassOf(s.image);
        // The images arrive sorted, so each class keeps the order of size without a sort of its
        // own.
        classes[c].push_back(s);
        classBytes[c] += s.size;
    }
    for (int c = 0; c < NUM_IMAGE_CLASSES; c++) {
        common->Printf(" Classification %s contains %i images using %5.1f megabytes\n", imageClasses[c].label,
                       static_cast<int>(classes[c].size()), classBytes[c] / (1024.0 * 1024.0));
        if (option != LIST_OVERSIZED) {
            continue;
        }
        bool headed = false;
        for (const sortedImage_t& s : classes[c]) {
            // Both sides must exceed the limit. In the World Geometry class, with its limit of
            // 256, an image of 512 by 512 is reported but one of 1024 by 256 is not.
            if (s.image->storedWidth > imageClasses[c].maxWidth && s.image->storedHeight > imageClasses[c].maxHeight) {
                if (!headed) {
                    common->Printf("  The following images may be oversized\n");
                    headed = true;
                }
                common->Printf("    ");
                s.image->Print();
                common->Printf("\n");
            }
        }
    }
}

// Joins the six faces of each numbered frame into one vertical strip file. Frames are taken from
// 0001 upwards and the first one that fails to load ends the command, so with frames 1, 2, 3 and 5
// present three strips are written.
void vxImageManager::CombineCubeImages_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("usage: combineCubeImages <baseName>\n");
        common->Printf(" combines basename[1-6][0001-9999].tga to basenameCM[0001-9999].tga\n");
        common->Printf(" 1: forward 2:right 3:back 4:left 5:up 6:down\n");
        return;
    }
    const char* baseName = args.Argv(1);
    // The name comes from the console and names files we write: it stays below the game folders.
    if (!vxStr::IsPlainRelativePath(baseName)) {
        common->Warning("combineCubeImages: '%s' is not a relative path inside the game folders", baseName);
        return;
    }
    // Switched on for the progress lines of a long run. The loop below is left only by break or by
    // running out, so the matching call after it is always reached.
    common->SetRefreshOnPrint(true);
    for (int frame = 1; frame < 10000; frame++) {
        byte* faces[6] = {};
        int size = 0;
        if (!LoadCubeFrame(baseName, frame, faces, &size)) {
            break;
        }
        // The faces follow each other without gaps, which makes the strip one face wide and six
        // high. Faces of 256 by 256 take 262144 bytes each and give a strip of 256 by 1536.
        const size_t faceBytes = static_cast<size_t>(size) * size * 4;
        byte* combined = static_cast<byte*>(Mem_Alloc(static_cast<int>(faceBytes * 6)));
        for (int side = 0; side < 6; side++) {
            memcpy(combined + faceBytes * side, faces[side], faceBytes);
        }
        // The faces are released once copied, before the strip is written, so the write does not
        // hold two copies of the frame.
        FreeFaces(faces);
        char outName[1024];
        vxStr::snPrintf(outName, sizeof(outName), "%sCM%04i.tga", baseName, frame);
        common->Printf("writing %s\n", outName);
        R_WriteTGA(outName, combined, size, size * 6, false);
        Mem_Free(combined);
    }
    common->SetRefreshOnPrint(false);
}

// Writes the images of a map, largest first, to a text file named after the map, and stores the
// sum in the report. If the file cannot be opened it returns at once and leaves report->imageBytes
// as it was.
void vxImageManagerLocal::PrintMemInfo(memoryReport_t* report) {
    vxStr fileName = report->mapName;
    fileName += "_images.txt";
    vxFile* f = fileSystem->OpenFileWrite(fileName.c_str(), "fs_savepath");
    if (!f) {
        return;
    }
    const int count = images.Num();
    // Sorting moves only these indices. The image list keeps its order, which other code may index
    // into, and the sizes are asked for just once per image.
    std::vector<int> order(static_cast<size_t>(count));
    std::vector<int> sizes(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        order[i] = i;
        sizes[i] = images[i]->StorageSize();
    }
    for (int i = 0; i < count; i++) {
        // After round i, order[i] holds the largest size not yet placed. The work grows with the
        // square of the count, so 1000 images take about half a million comparisons.
        for (int j = i + 1; j < count; j++) {
            if (sizes[order[j]] > sizes[order[i]]) {
                std::swap(order[i], order[j]);
            }
        }
    }
    int total = 0;
    for (int i = 0; i < count; i++) {
        const vxImage* image = images[order[i]];
        f->Printf("%s %3i %s\n", vxStr::FormatNumber(sizes[order[i]]).c_str(), image->referenceCount,
                  image->name.c_str());
        total += sizes[order[i]];
    }
    report->imageBytes = total;
    f->Printf("\nTotal image bytes allocated: %s\n", vxStr::FormatNumber(total).c_str());
    fileSystem->CloseFile(f);
}

// The hash holds indices into buildCommands, so the two are always emptied together; stale entries
// would point at commands that are gone.
void vxImageManagerLocal::StartBuild() {
    buildCommands.Clear();
    buildCommandHash.Free();
}

// Collects one command for the batch file unless an equal one, ignoring case, is already held.
// Null and empty commands are dropped. The key ignores case as well, because otherwise two
// spellings of one command could land in different chains and both be kept.
void vxImageManagerLocal::AddDDSCommand(const char* command) {
    if (!command || !command[0]) {
        return;
    }
    const int key = vxStr::HashNoCase(command);
    for (int i = buildCommandHash.First(key); i != -1; i = buildCommandHash.Next(i)) {
        if (vxStr::CompareNoCase(buildCommands[i].c_str(), command) == 0) {
            return;
        }
    }
    const int index = buildCommands.Append(command);
    buildCommandHash.Add(key, index);
}

// Works in two modes. Without removeDuplicates it writes the commands collected since StartBuild
// to makedds.bat. With it, the collected commands are discarded, makedds.bat is read back, and its
// lines go to makedds2.bat with repeats left out.
void vxImageManagerLocal::FinishBuild(bool removeDuplicates) {
    vxFile* f = nullptr;
    if (!removeDuplicates) {
        f = fileSystem->OpenFileWrite("makedds.bat", "fs_savepath");
    } else {
        buildCommands.Clear();
        char* text = nullptr;
        if (fileSystem->ReadFile("makedds.bat", reinterpret_cast<void**>(&text)) >= 0 && text) {
            for (const char* line = text; *line;) {
                const char* end = strchr(line, '\n');
                // Reading stops at an empty line, and also at a last line that has no line end,
                // which is then not taken over.
                if (!end || end == line) {
                    break;
                }
                // The batch file was written with "\r\n" line ends, which the file's formatted
                // write makes of "\n" again: keep "\n" alone so lines do not gain a "\r".
                const char* textEnd = end > line && end[-1] == '\r' ? end - 1 : end;
                vxStr command = std::string(line, static_cast<size_t>(textEnd - line)).c_str();
                // The line end was cut off above and has to go back on, because the write below
                // prints each command as it stands and adds none.
                command += "\n";
                bool present = false;
                // Compares exactly, so unlike in AddDDSCommand two lines that differ only in case
                // are both kept. The first occurrence stays in its place, which preserves the
                // order of the file.
                for (int i = 0; i < buildCommands.Num() && !present; i++) {
                    present = buildCommands[i] == command;
                }
                if (!present) {
                    buildCommands.Append(command);
                }
                line = end + 1;
            }
            fileSystem->FreeFile(text);
        }
        f = fileSystem->OpenFileWrite("makedds2.bat", "fs_savepath");
    }
    if (f) {
        const int count = buildCommands.Num();
        for (int i = 0; i < count; i++) {
            // Printed through "%s" so that a percent sign inside a command is not taken as a
            // format.
            f->Printf("%s", buildCommands[i].c_str());
            // Follows each command with a progress line for whoever runs the batch file: after the
            // third of eight it reads 37.5 percent. The loop does not run for an empty list, so
            // the division never meets a count of zero.
            f->Printf("@echo Finished compressing %d of %d.  %.1f percent done.\n", i + 1, count,
                      static_cast<double>(static_cast<float>(i + 1) * (100.0f / static_cast<float>(count))));
        }
        fileSystem->CloseFile(f);
    }
    // Runs even when the file could not be opened, so the commands of this build never carry over
    // into the next.
    buildCommands.Clear();
    buildCommandHash.Free();
}
