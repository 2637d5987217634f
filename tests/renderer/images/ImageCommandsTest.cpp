// The image commands and reports: "listImages" options as golden outputs, "reloadImages" by
// time stamps, "combineCubeImages" strips, the memory report and the build's batch files.
#include "tests/renderer/images/ImageTestSupport.h"

#include "core/lib/CmdArgs.h"
#include "framework/MemoryReport.h"

namespace {

// Runs the image console commands against a small, known set of images and compares what they
// print and write. The commands work on the global imageManagerLocal, so SetUp puts its image list
// aside and TearDown deletes the test's images before putting the list back. Add fills the list,
// Run executes one command line and returns its printed text, and files are served from and
// captured by a recording file system. Each test therefore depends only on the images and files it
// adds itself.
class ImageCommandsTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        // The real images must stay out of the listings, whose indices, counts and totals are
        // compared exactly. Only the list is emptied; the image objects stay alive until TearDown
        // puts them back.
        saved = imageManagerLocal.images;
        imageManagerLocal.images.Clear();
    }
    void TearDown() override {
        for (int i = 0; i < imageManagerLocal.images.Num(); i++) {
            // Add puts each image into the list, partial images included, so this loop frees each
            // of them once. It must run before the saved list returns, or the real images would be
            // deleted.
            delete imageManagerLocal.images[i];
        }
        imageManagerLocal.images = saved;
        // The commands and their hash go together, so that no entry of one test is taken for a
        // duplicate in the next.
        imageManagerLocal.buildCommands.Clear();
        imageManagerLocal.buildCommandHash.Free();
        ImageTest::TearDown();
    }
    // A 2D image with a texture of width by height texels (4 bytes each).
    vxImage* Add(const char* name, int width, int height, bool textured = true) {
        vxImage* image = new vxImage;
        image->name = name;
        image->type = TEXTURE_2D;
        image->filter = FILTER_DEFAULT;
        image->repeat = REPEAT_WRAP;
        image->storedWidth = width;
        image->storedHeight = height;
        image->storedDepth = 1;
        if (textured) {
            image->glTexture = 7;
        }
        imageManagerLocal.images.Append(image);
        return image;
    }
    std::string Run(void (*command)(const vxCmdArgs&), const char* line) {
        // Clearing first means the returned text belongs to this command alone, which the exact
        // comparisons need.
        testCommon.Reset();
        vxCmdArgs args;
        args.TokenizeString(line, true);
        command(args);
        return testCommon.printed;
    }
    std::string List(const char* line) { return Run(vxImageManager::ListImages_f, line); }
    static std::string Text(const vxBytes& b) { return std::string(b.begin(), b.end()); }

    vxList<vxImage*> saved;
    vxRecordingFileSystem recording;
    // Declared after recording, so it is constructed later and destroyed earlier; the global never
    // points at a dead file system.
    vxScopedGlobal<vxFileSystem> installRecording{fileSystem, &recording};
};

// Printed above and below the records of a listing, so the golden texts use it twice.
const std::string header = "       -w-- -h-- filt -fmt-- wrap  size --name-------\n";

// A 512 x 512 image is 512 * 512 * 4 bytes = 1024k and a 1024 x 1024 one 4096k; the image without
// a texture counts 0k, so the total is 1 + 4 + 1 = 6.0 megabytes. The F after the index marks an
// image that has a generator.
TEST_F(ImageCommandsTest, ListUnsortedAndSorted) {
    Add("b", 512, 512);
    Add("big", 1024, 1024);
    Add("A", 512, 512)->generator = R_WhiteImage;
    Add("notloaded", 64, 64, false)->repeat = REPEAT_CLAMP;
    EXPECT_EQ(List("listImages"), "\n" + header +
                                      "   0:   512  512 dflt       rept 1024k  b\n"
                                      "   1:  1024 1024 dflt       rept 4096k  big\n"
                                      "   2:F  512  512 dflt       rept 1024k  A\n"
                                      "   3:    64   64 dflt       clmp    0k  notloaded\n" +
                                      header + " 4 images (4 total)\n   6.0 total megabytes of images\n\n\n");
    // Largest first, equal sizes by name without case.
    EXPECT_EQ(List("listImages SORTED"), "\n" + header +
                                             "   0:  1024 1024 dflt       rept 4096k  big\n"
                                             "   1:F  512  512 dflt       rept 1024k  A\n"
                                             "   2:   512  512 dflt       rept 1024k  b\n"
                                             "   3:    64   64 dflt       clmp    0k  notloaded\n" +
                                             header + " 4 images (4 total)\n   6.0 total megabytes of images\n\n\n");
    // A filter keeps the position in the full list as index, hence 3 for the only record. A sorted
    // listing numbers its records after sorting.
    EXPECT_EQ(List("listImages unloaded"), "\n" + header + "   3:    64   64 dflt       clmp    0k  notloaded\n" +
                                               header + " 1 images (4 total)\n   0.0 total megabytes of images\n\n\n");
}

TEST_F(ImageCommandsTest, TenthRecordPrintsTheRunningTotal) {
    for (int i = 0; i < 11; i++) {
        // Each image is exactly one megabyte, so the running total after ten records reads 10.0 of
        // 11.0.
        Add(("img" + std::to_string(i)).c_str(), 512, 512);
    }
    const std::string out = List("listImages sorted");
    const std::string line = "-------- %5.1f of %5.1f megs --------\n";
    // Equal sizes are ordered by name as text: img10 comes right after img1, which puts img8 at
    // index 9.
    EXPECT_NE(out.find("   9:   512  512 dflt       rept 1024k  img8\n-------- "), std::string::npos);
    EXPECT_NE(out.find("--------  10.0 of  11.0 megs --------\n  10:"), std::string::npos) << out;
    // The closing line says "megabytes", which does not contain "megs", so a second hit could only
    // be another running total.
    EXPECT_EQ(out.find("megs", out.find("megs") + 1), std::string::npos) << "only one running total";
}

TEST_F(ImageCommandsTest, FiltersAndUsage) {
    // The four images cover the filters between them: one bound, one owning a partial image, that
    // partial image, and one without a texture but with a tag. The last three names differ only in
    // case.
    vxImage* touched = Add("touched", 4, 4);
    touched->bindCounter = 3;
    vxImage* partialOwner = Add("cached", 4, 4);
    partialOwner->partialImage = Add("cached", 2, 2);
    partialOwner->partialImage->isPartial = true;
    Add("CACHED", 4, 4, false)->tag = 1;
    struct {
        const char* line;
        std::vector<std::string> names;
    } cases[] = {
        {"listImages touched", {"touched"}},
        {"listImages touched", {}},  // counters were cleared by the first listing
        {"listImages partial", {"cached"}},
        {"listImages cached", {"cached"}},
        {"listImages uncached", {}},
        {"listImages tagged", {"CACHED"}},
        {"listImages duplicated", {"cached", "cached"}},
        {"listImages uncompressed", {"touched", "cached", "cached", "CACHED"}},
    };
    // The cases must run in this order, because the first "touched" listing resets the counters
    // that the second one reads.
    for (const auto& c : cases) {
        const std::string out = List(c.line);
        // Only the number of records is compared; the names tell the reader which images are
        // meant. For "duplicated" three images share a name, yet two are expected, which fits
        // counting an image only if a later one has the same name.
        EXPECT_NE(out.find(" " + std::to_string(c.names.size()) + " images (4 total)"), std::string::npos)
            << c.line << "\n"
            << out;
    }
    const std::string usage =
        "usage: listImages [ sorted | partial | unloaded | cached | uncached | tagged | duplicated | touched | "
        "classify | showOverSized ]\n";
    // An unknown option and a second option both print the usage text in place of a listing.
    EXPECT_EQ(List("listImages showOverSized"), usage);
    EXPECT_EQ(List("listImages sorted partial"), usage);
}

TEST_F(ImageCommandsTest, ClassifyAndOversized) {
    // The class follows from the folder: models/weapons/ is Weapons, other models/ paths here fall
    // to the general model class, textures/ is World Geometry, and a name without a folder is
    // Other.
    Add("models/weapons/gun", 1024, 1024);
    Add("models/props/crate", 256, 256);
    Add("textures/wall", 512, 512);
    Add("textures/wide", 512, 128);
    Add("sky", 64, 64);
    // Megabytes are rounded to one decimal: the crate's 0.25 prints as 0.2, wall and wide together
    // make 1.0 + 0.25 = 1.25 and print as 1.2, and the sky's 16k shows as 0.0.
    const std::string out = List("listImages classify");
    const std::string classes =
        " Classification Characters contains 0 images using   0.0 megabytes\n"
        " Classification Weapons contains 1 images using   4.0 megabytes\n"
        " Classification Monsters contains 0 images using   0.0 megabytes\n"
        " Classification Model Geometry contains 0 images using   0.0 megabytes\n"
        " Classification Items contains 0 images using   0.0 megabytes\n"
        " Classification Other model textures contains 1 images using   0.2 megabytes\n"
        " Classification Guis contains 0 images using   0.0 megabytes\n"
        " Classification World Geometry contains 2 images using   1.2 megabytes\n"
        " Classification Other contains 1 images using   0.0 megabytes\n";
    // The sizes are unsigned, so a shorter output would wrap the subtraction below; ASSERT stops
    // before that. Only the end is compared, since the ordinary listing comes first.
    ASSERT_GE(out.size(), classes.size());
    EXPECT_EQ(out.substr(out.size() - classes.size()), classes);

    // Oversized: wider and taller than the class allows; 512 x 128 is not.
    const std::string over = List("listImages oversized");
    const std::string tail =
        " Classification Characters contains 0 images using   0.0 megabytes\n"
        " Classification Weapons contains 1 images using   4.0 megabytes\n"
        "  The following images may be oversized\n"
        "      1024 1024 dflt       rept 4096k  models/weapons/gun\n\n"
        " Classification Monsters contains 0 images using   0.0 megabytes\n"
        " Classification Model Geometry contains 0 images using   0.0 megabytes\n"
        " Classification Items contains 0 images using   0.0 megabytes\n"
        " Classification Other model textures contains 1 images using   0.2 megabytes\n"
        " Classification Guis contains 0 images using   0.0 megabytes\n"
        " Classification World Geometry contains 2 images using   1.2 megabytes\n"
        "  The following images may be oversized\n"
        "       512  512 dflt       rept 1024k  textures/wall\n\n"
        " Classification Other contains 1 images using   0.0 megabytes\n";
    ASSERT_GE(over.size(), tail.size());
    EXPECT_EQ(over.substr(over.size() - tail.size()), tail);
}

// One image has the time stamp of its file, one is older than its file, and one has a generator
// and no file. A plain reload must touch the last two only.
TEST_F(ImageCommandsTest, ReloadFollowsTimeStamps) {
    recording.Add("textures/old.tga", PlainTGA(2, 2, 32, true), 100);
    recording.Add("textures/new.tga", PlainTGA(2, 2, 32, true), 300);
    vxImage* old = Add("textures/old", 2, 2);
    old->timestamp = 100;
    vxImage* changed = Add("textures/new", 2, 2);
    changed->timestamp = 200;
    vxImage* generated = Add("_white", 1, 1);
    generated->generator = R_WhiteImage;
    const unsigned int oldTexture = old->glTexture;

    Run(vxImageManager::ReloadImages_f, "reloadImages");
    // An unchanged texture number shows that the up-to-date image was not loaded again.
    EXPECT_EQ(old->glTexture, oldTexture);
    EXPECT_EQ(changed->timestamp, 300);
    EXPECT_NE(changed->glTexture, 7u);
    EXPECT_NE(generated->glTexture, 7u) << "generated images are always made again";
    EXPECT_NE(testCommon.printed.find("reloading textures/new.\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("regenerating _white.\n"), std::string::npos);
    EXPECT_EQ(testCommon.printed.find("reloading textures/old."), std::string::npos);

    // "all", in either case, ignores the time stamps, so the image skipped before gets a new
    // texture too.
    Run(vxImageManager::ReloadImages_f, "reloadImages ALL");
    EXPECT_NE(old->glTexture, oldTexture);
    EXPECT_EQ(Run(vxImageManager::ReloadImages_f, "reloadImages some"), "USAGE: reloadImages <all>\n");
}

// Face f of the frame is a 2x2 picture whose first texel's red is 10 * file number + frame.
vxBytes Face(int fileNumber, int frame, int size = 2) {
    vxBytes b = TGAHeader(2, size, size, 32, 0x20);
    for (int i = 0; i < size * size; i++) {
        // Bytes go in as blue, green, red, alpha. Blue numbers the texel and red marks the first
        // one: file 4 in frame 1 gives 41. The largest marker used is 61, so it fits in a byte.
        b.insert(b.end(),
                 {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(i == 0 ? 10 * fileNumber + frame : 0), 255});
    }
    return b;
}

TEST_F(ImageCommandsTest, CombineCubeImagesStopsAtAMissingFace) {
    for (int file = 1; file <= 6; file++) {
        recording.Add("shots/env" + std::to_string(file) + "0001.tga", Face(file, 1));
    }
    recording.Add("shots/env20002.tga", Face(2, 2));  // frame 2 lacks its first face (file 1)
    Run(vxImageManager::CombineCubeImages_f, "combineCubeImages shots/env");
    EXPECT_NE(testCommon.printed.find("reading shots/env10002.tga\nnot found.\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("writing shots/envCM0001.tga\n"), std::string::npos);
    const vxBytes& strip = recording.Written("shots/envCM0001.tga");
    // An 18-byte header, then six 2 x 2 faces stacked into a picture 2 wide and 12 high, at four
    // bytes a texel: 18 + 96 = 114. Bytes 12 and 14 of a TGA header are the low bytes of width and
    // height.
    ASSERT_EQ(strip.size(), 18u + 2 * 12 * 4);
    EXPECT_EQ(strip[12], 2);
    EXPECT_EQ(strip[14], 12);
    // Faces in the order of the files 1, 3, 4, 2, 5, 6, each turned; file 4 is only flipped,
    // so its marked texel moves to the bottom-left of its face.
    const int order[6] = {1, 3, 4, 2, 5, 6};
    for (int side = 0; side < 6; side++) {
        int found = -1;
        for (int t = 0; t < 4; t++) {
            // Four texels a face, with red as the third byte. For side 3, texel 2 this is byte 18
            // + 14 * 4 + 2 = 76, and the marker looked for is 10 * 2 + 1 = 21.
            if (strip[18 + (side * 4 + t) * 4 + 2] == 10 * order[side] + 1) {
                found = t;
            }
        }
        EXPECT_NE(found, -1) << "side " << side;
        if (order[side] == 4) {
            EXPECT_EQ(found, 2);
        }
    }
    // Frame 2 ended at its first face, so nothing may be written for it even though its second
    // file exists.
    EXPECT_TRUE(recording.Written("shots/envCM0002.tga").empty());
    // The face buffers must be freed both after a finished frame and after one that was broken
    // off.
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
}

TEST_F(ImageCommandsTest, CombineCubeImagesRefusesBadFacesAndPaths) {
    for (int file = 1; file <= 6; file++) {
        // Face 5 is 4 x 4 while the others are 2 x 2, so the faces cannot form one strip. The
        // frame must end with a single warning, no output file and no buffer left allocated.
        recording.Add("env" + std::to_string(file) + "0001.tga", Face(file, 1, file == 5 ? 4 : 2));
    }
    Run(vxImageManager::CombineCubeImages_f, "combineCubeImages env");
    EXPECT_TRUE(recording.Written("envCM0001.tga").empty());
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
    // An absolute path, a step to the parent folder and a drive prefix. Each must be turned down
    // before a file is opened, which is why "reading" may not appear.
    for (const char* line : {"combineCubeImages /tmp/env", "combineCubeImages ../env", "combineCubeImages c:env"}) {
        Run(vxImageManager::CombineCubeImages_f, line);
        EXPECT_EQ(testCommon.warnings.size(), 1u) << line;
        EXPECT_EQ(testCommon.printed.find("reading"), std::string::npos) << line;
    }
    EXPECT_EQ(Run(vxImageManager::CombineCubeImages_f, "combineCubeImages"),
              "usage: combineCubeImages <baseName>\n"
              " combines basename[1-6][0001-9999].tga to basenameCM[0001-9999].tga\n"
              " 1: forward 2:right 3:back 4:left 5:up 6:down\n");
}

TEST_F(ImageCommandsTest, MemoryReport) {
    // The smaller image is added first, so the expected order proves that the report sorts by
    // size. The second column is the reference count.
    Add("small", 16, 16)->referenceCount = 2;
    Add("large", 1024, 1024)->referenceCount = 1;
    Add("none", 8, 8, false);
    memoryReport_t report;
    report.mapName = "maps/test";
    imageManager->PrintMemInfo(&report);
    // 1024 * 1024 * 4 plus 16 * 16 * 4 bytes; the image without a texture is still listed, but
    // with 0.
    EXPECT_EQ(report.imageBytes, 4194304 + 1024);
    EXPECT_EQ(recording.basePaths["maps/test_images.txt"], "fs_savepath");
    EXPECT_EQ(Text(recording.Written("maps/test_images.txt")),
              "  4,194,304   1 large\r\n      1,024   2 small\r\n          0   0 none\r\n\r\n"
              "Total image bytes allocated:   4,195,328\r\n");
}

TEST_F(ImageCommandsTest, BuildBatchFiles) {
    imageManager->StartBuild();
    imageManager->AddDDSCommand("compress a\n");
    // The same command in other letter case counts as a duplicate, and the empty and null commands
    // below are ignored. Two commands remain, so the progress lines read 50 and 100 percent.
    imageManager->AddDDSCommand("COMPRESS A\n");
    imageManager->AddDDSCommand("compress b\n");
    imageManager->AddDDSCommand("");
    imageManager->AddDDSCommand(nullptr);
    imageManager->FinishBuild(false);
    const std::string first =
        "compress a\r\n@echo Finished compressing 1 of 2.  50.0 percent done.\r\n"
        "compress b\r\n@echo Finished compressing 2 of 2.  100.0 percent done.\r\n";
    EXPECT_EQ(Text(recording.Written("makedds.bat")), first);
    // FinishBuild empties the list, so the merge below starts with no new commands.
    EXPECT_EQ(imageManagerLocal.buildCommands.Num(), 0);

    // The merge keeps each line once and its line ends whole.
    recording.Add("makedds.bat", vxBytes(first.begin(), first.end()));
    // The progress lines of the old file are read back as lines too, so two commands with their
    // two progress lines make the total of 4.
    imageManager->FinishBuild(true);
    const std::string out = Text(recording.Written("makedds2.bat"));
    EXPECT_EQ(out.find("\r\r"), std::string::npos) << out;
    // rfind gives the last occurrence; finding it at position 0 means there is no other.
    EXPECT_EQ(out.rfind("compress a\r\n"), 0u) << "written once";
    EXPECT_NE(out.find("of 4.  100.0 percent done.\r\n"), std::string::npos) << out;

    // Without a makedds.bat the merged file has no command lines.
    recording.files.erase("makedds.bat");
    imageManager->FinishBuild(true);
    EXPECT_EQ(Text(recording.Written("makedds2.bat")), "");
}

TEST_F(ImageCommandsTest, OfflineCompressionCommands) {
    vxImage* image = Add("textures/wall", 4, 4);
    image->internalFormat = 0x83F3;  // DXT5
    image_writePrecompressedTextures.SetBool(true);
    image_usePrecompressedTextures.SetBool(true);
    // The flag is global, so it is put back right after the call that needs it, before an ASSERT
    // can leave the test.
    const bool wasInitialized = glConfig.isInitialized;
    glConfig.isInitialized = true;  // the offline path reads nothing back from GL
    image_useOfflineCompression.SetBool(false);
    R_WritePrecompressedImage(image);
    // Without offline compression no command may be queued; the same call queues one once the
    // variable is on.
    EXPECT_EQ(imageManagerLocal.buildCommands.Num(), 0);
    image_useOfflineCompression.SetBool(true);
    R_WritePrecompressedImage(image);
    glConfig.isInitialized = wasInitialized;
    image->internalFormat = 4;  // not block-compressed: nothing to hand over
    R_WritePrecompressedImage(image);
    image_useOfflineCompression.SetBool(false);
    image_writePrecompressedTextures.SetBool(false);
    // One entry in total: the DXT5 image gave a command and the format 4 call added nothing. The
    // variables are switched off above, because a failing ASSERT returns at once.
    ASSERT_EQ(imageManagerLocal.buildCommands.Num(), 1);
    // Both paths are the image name under dds/, the source ending in .tga and the result in .dds,
    // and the format word follows from internalFormat.
    EXPECT_STREQ(imageManagerLocal.buildCommands[0].c_str(),
                 "z:/vr3xp/compressonator/thecompressonator -convert \"dds/textures/wall.tga\" "
                 "\"dds/textures/wall.dds\" DXT5 -mipmaps\n");
}

}  // namespace
