// The model converters in the running engine: each row starts the engine on a copy of base/
// with a fresh save folder, runs its command line, and looks for the signs its output and the
// save folder must hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

// One engine run and the signs it must leave. The rows below fill it by position, so a new field
// has to go where no existing value shifts, and exitCode stays last so that a row which leaves it
// off expects 0.
struct converterRow_t {
    const char* what;
    std::vector<std::string> commands;  // after the common settings; "+exec row.cfg" runs consoleText
    // Run writes this to row.cfg for each row, even when it is empty, so the text of an earlier
    // row cannot be executed by a later one.
    std::string consoleText;            // console lines, tokenised as typed (an option's "-" apart)
    // Compared by HasLine for equality, so leading blanks count: the "    5k   2 ..." model lines
    // need their four spaces.
    std::vector<std::string> lines;     // each a whole line of the output
    // Searched as plain text through the whole output, so a fragment such as "Write md5" rules out
    // a message about a mesh and one about an anim alike. It must not be part of a line the same
    // row expects: "empty name" can stand beside "empty file name" because neither holds the
    // other.
    std::vector<std::string> absent;    // texts no line may hold
    std::vector<std::string> files;     // below the save folder's game folder
    // Serves two cases: output that the run removed again, as the cleaning row does, and output
    // that a command converting one animation must not write, such as the mesh it read for the
    // joints.
    std::vector<std::string> gone;      // below it too, and not there
    int exitCode = 0;                   // 1 where the row's conversion fails
};

// Equality instead of a substring search, because the end of a line carries meaning: "Convert
// md5mesh successful: models/sources/semaphore.psk" with no " -> path" after it must not be
// satisfied by the longer line of a mesh that was written. A last line without a newline is still
// compared.
bool HasLine(const std::string& output, const std::string& line) {
    std::istringstream in(output);
    std::string each;
    while (std::getline(in, each)) {
        if (each == line) {
            return true;
        }
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so the tests do not share a game folder and one
// may delete a source without harm to the other. Within a test all runs share game/base, while
// saves and configs are kept apart by the number given to Run.
class ConvertersTest : public testing::Test {
protected:
    // A fatal failure here, or in the helper called last, keeps the test body from running, so no
    // engine starts on a half-made game folder.
    void SetUp() override {
        ASSERT_TRUE(folder.Created());
        std::error_code error;
        // The recursive copy creates base itself but not its parent, so game has to exist first.
        // If this fails, the copy fails too and its error is the one reported.
        std::filesystem::create_directories(folder / "game", error);
        std::filesystem::copy(std::string(VX_SOURCE_DIR) + "/base", folder / "game/base",
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        // Has to follow the copy, because it patches the semaphores found in the copied base/.
        WriteHostileSources();
    }

    // The shipped PSK and IQM semaphores with a NaN in a point, under models/hostile/.
    void WriteHostileSources() {
        std::error_code error;
        std::filesystem::create_directories(folder / "game/base/models/hostile", error);
        // The little-endian bytes of 0x7fc00000, a quiet NaN as a 32-bit float. Both formats store
        // their floats in this byte order, so the bytes go in as they are, whatever the host's
        // order.
        const uint8_t nan[4] = {0x00, 0x00, 0xc0, 0x7f};
        std::string psk = ReadBytes(folder / "game/base/models/sources/semaphore.psk");
        const size_t points = psk.find("PNTS");
        // Also catches a source that could not be read: ReadBytes then gives an empty string and
        // the name is not found.
        ASSERT_NE(points, std::string::npos);
        // The chunk header is 32 bytes long counted from its name, so +32 is the x of the first
        // point and +4 more is its y. Four bytes replace four, which leaves the chunk's sizes and
        // all that follows in place; the value is then the one thing wrong with the file.
        psk.replace(points + 32 + 4, 4, reinterpret_cast<const char*>(nan), 4);
        std::ofstream(folder / "game/base/models/hostile/nan.psk", std::ios::binary) << psk;
        std::string iqm = ReadBytes(folder / "game/base/models/sources/semaphore.iqm");
        // Reads a little-endian number at any offset, aligned or not. The cast to uint8_t comes
        // first because char may be signed: a byte 0x80 widened directly would become 0xffffff80
        // and spoil the upper bytes. It captures by reference and so reads the string as it stands
        // at the time of the call.
        auto u32 = [&iqm](size_t at) {
            return static_cast<uint32_t>(static_cast<uint8_t>(iqm[at])) |
                   static_cast<uint32_t>(static_cast<uint8_t>(iqm[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<uint8_t>(iqm[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(iqm[at + 3])) << 24;
        };
        // The IQM header is a 16-byte magic followed by 32-bit fields. Field 7, at byte 44, is the
        // number of vertex arrays and field 9, at byte 52, is the offset of their table.
        const uint32_t numArrays = u32(16 + 4 * 7), arrays = u32(16 + 4 * 9);
        // A table entry is five 32-bit numbers, 20 bytes: the type comes first and the offset of
        // the array's data last, at +16. Entry 2, for example, starts 40 bytes into the table.
        for (uint32_t a = 0; a < numArrays; a++) {
            if (u32(arrays + 20 * a) == 0) {  // the positions
                // The data offset plus 4 is the y of the first vertex. The length stays the same,
                // so the offsets in the header and the table still hold for the rest of the loop
                // and for the engine.
                iqm.replace(u32(arrays + 20 * a + 16) + 4, 4, reinterpret_cast<const char*>(nan), 4);
            }
        }
        std::ofstream(folder / "game/base/models/hostile/nan.iqm", std::ios::binary) << iqm;
    }

    // The file's first bytes only, as a full disk or a killed run leaves it.
    static void Cut(const std::string& path, size_t keep) {
        // The bytes are read in full before the file is opened again, since opening with trunc
        // empties it. A keep beyond the length leaves the file as it was, so a caller has to know
        // that the file is longer.
        const std::string bytes = ReadBytes(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, keep);
    }

    // A file that is missing or cannot be opened gives an empty string and no failure. Callers
    // rely on a later check to notice: the PNTS search above, or the size checks in the healing
    // test.
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Runs the engine once with the row's commands; the caller does the checking. The number picks
    // the save and config folders: a new number starts without converted files, while a repeated
    // one lets the run find what the earlier run left, which the healing test is built on.
    vxEngineRun Run(const converterRow_t& row, int number, rlim_t fileSizeLimit = 0) {
        const std::string save = folder / ("save" + std::to_string(number));
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the engine starts and executes it.
        std::ofstream(folder / "game/base/row.cfg") << row.consoleText;
        std::vector<std::string> all = {"+set", "com_fixedTic",    "1",
                                        "+set", "com_wipeSeconds", "0",
                                        "+set", "fs_basepath",     folder / "game",
                                        "+set", "fs_configpath",   folder / ("config" + std::to_string(number)),
                                        "+set", "fs_savepath",     save,
                                        "+set", "r_mode",          "-1",
                                        "+set", "r_customWidth",   "320",
                                        "+set", "r_customHeight",  "240",
                                        "+set", "r_multiSamples",  "0",
                                        "+set", "r_fullscreen",    "0"};
        // The row's commands follow the common settings, so folders and video mode are given
        // before a map or a conversion is asked for.
        all.insert(all.end(), row.commands.begin(), row.commands.end());
        // Added here for all rows, so a row must not bring its own. A row that needs frames to
        // pass, for a map to start or a model to show, puts "+wait" before its last command.
        all.push_back("+quit");
        vxEngineOptions options;
        options.folder = folder.Path();
        options.environment = GoldenFrame_Environment();
        options.timeoutMilliseconds = vxLongRunMilliseconds;
        // Handed on as given. The table's rows leave it at 0; the full disk case passes a number
        // of bytes.
        options.fileSizeLimit = fileSizeLimit;
        return vxRunEngine(all, options);
    }

    vxTempFolder folder{"vx_converters"};
};

}  // namespace

// Rows are independent: row N uses save N, so the map start row has to convert the semaphores
// itself although the rows before it already did so in their own folders. A new row can therefore
// be put anywhere.
TEST_F(ConvertersTest, EachCommandLineLeavesItsSigns) {
    // The expected output is tied to the shipped sources: the figures in the listed model lines
    // change when a semaphore does. Rows whose conversion fails end with exit code 1 even when
    // later commands succeed, as in the row that goes on to start the map after the NaN files.
    const converterRow_t rows[] = {
        {"the md5mesh source stands as a static model",
         {"+map", "two_rooms", "+wait", "3", "+testModel", "models/sources/semaphore.md5meshs", "+wait", "3",
          "+listModels"},
         "",
         {"C   7k   2   72   36 models/sources/semaphore.md5meshs"},
         {"semaphore.md5meshs (DEFAULTED)", "Couldn't load model: 'models/sources/semaphore.md5meshs'"},
         {},
         {}},
        {"the version-6 semaphore converts with its animation",
         {"+exec", "row.cfg"},
         "md5V6ToV10 models/sources/semaphore_v6.md5mesh models/sources/semaphore_v6_wave.md5anim -savePath out/v6\n",
         {"Type: md5mesh", "Save path: out/v6", "  0: models/sources/semaphore_v6_wave.md5anim",
          "Convert md5mesh successful: models/sources/semaphore_v6.md5mesh -> out/v6/semaphore_v6.md5mesh",
          "Convert md5anim successful: models/sources/semaphore_v6_wave.md5anim -> out/v6/semaphore_v6_wave.md5anim"},
         {"v6 fail", "Write md5"},
         {"out/v6/semaphore_v6.md5mesh", "out/v6/semaphore_v6_wave.md5anim"},
         {}},
        {"every md5convert definition converts, and cleaning removes what was written",
         {"+exec", "row.cfg"},
         "convertMd5AllDefs\ncleanConvertedMd5\n",
         {"Parse md5convert from 'md5convert/models/converted/v6/semaphore_v6'",
          "Convert md5mesh successful: models/sources/semaphore_v6.md5mesh -> "
          "models/converted/v6/semaphore_v6.md5mesh",
          "Convert md5anim successful: models/sources/semaphore_v6_wave.md5anim -> "
          "models/converted/v6/semaphore_v6_wave.md5anim",
          "Convert md5mesh successful: models/sources/semaphore.psk -> models/converted/psk/semaphore.md5mesh",
          "Convert md5mesh successful: models/sources/semaphore.smd -> models/converted/smd/semaphore.md5mesh",
          "Convert md5mesh successful: models/sources/semaphore.iqm -> models/converted/iqm/semaphore.md5mesh",
          "Convert md5anim successful: wave -> models/converted/iqm/wave.md5anim",
          "Convert md5mesh successful: models/sources/semaphore.gltf -> models/converted/gltf/semaphore.md5mesh",
          "Convert md5mesh successful: models/sources/semaphore.glb -> models/converted/glb/semaphore.md5mesh",
          "Remove md5mesh 'models/converted/v6/semaphore_v6.md5mesh'",
          "Remove md5anim 'models/converted/smd/semaphore_wave.md5anim'",
          "Remove md5anim 'models/converted/v6/semaphore_v6_wave.md5anim'", "Clean done"},
         {"is not in the save folder"},
         {},
         {"models/converted/v6/semaphore_v6.md5mesh", "models/converted/v6/semaphore_v6_wave.md5anim",
          "models/converted/psk/semaphore.md5mesh", "models/converted/psk/semaphore_wave.md5anim",
          "models/converted/smd/semaphore.md5mesh", "models/converted/smd/semaphore_wave.md5anim"}},
        {"the map start converts the version-6 semaphore on demand, and the model is loaded",
         {"+map", "two_rooms", "+wait", "3", "+listModels"},
         "",
         // Found at once under the model's own name: the alias of its md5convert definition.
         {"Parse md5convert from 'models/converted/v6/semaphore_v6'",
          "Convert md5mesh successful: models/sources/semaphore_v6.md5mesh -> "
          "models/converted/v6/semaphore_v6.md5mesh",
          "Convert md5anim successful: models/sources/semaphore_v6_wave.md5anim -> "
          "models/converted/v6/semaphore_v6_wave.md5anim",
          "    5k   2   72   36 models/converted/v6/semaphore_v6.md5mesh(MD5)",
          "Convert md5mesh successful: models/sources/semaphore.psk -> models/converted/psk/semaphore.md5mesh",
          "Convert md5anim successful: models/sources/semaphore_wave.psa -> "
          "models/converted/psk/semaphore_wave.md5anim",
          "    5k   2   72   36 models/converted/psk/semaphore.md5mesh(MD5)",
          "Convert md5mesh successful: models/sources/semaphore.smd -> models/converted/smd/semaphore.md5mesh",
          "Convert md5anim successful: models/sources/semaphore_wave.smd -> "
          "models/converted/smd/semaphore_wave.md5anim",
          "    4k   2   60   36 models/converted/smd/semaphore.md5mesh(MD5)",
          "    5k   2   72   36 models/converted/iqm/semaphore.md5mesh(MD5)",
          "    5k   2   72   36 models/converted/gltf/semaphore.md5mesh(MD5)",
          "    5k   2   72   36 models/converted/glb/semaphore.md5mesh(MD5)"},
         {"semaphore.md5mesh(MD5) (DEFAULTED)", "semaphore_v6.md5mesh(MD5) (DEFAULTED)", "Couldn't load model",
          "cannot find", "Convert md5mesh fail", "Convert md5anim fail", "Write md5"},
         {"models/converted/v6/semaphore_v6.md5mesh", "models/converted/v6/semaphore_v6_wave.md5anim",
          "models/converted/psk/semaphore.md5mesh", "models/converted/smd/semaphore_wave.md5anim",
          "models/converted/iqm/semaphore.md5mesh", "models/converted/iqm/wave.md5anim",
          "models/converted/gltf/semaphore.md5mesh", "models/converted/glb/wave.md5anim"},
         {}},
        {"the PSK semaphore converts with its PSA",
         {"+exec", "row.cfg"},
         "pskPsaToMd5 models/sources/semaphore.psk models/sources/semaphore_wave.psa -savePath out/psk\n",
         {"Save path: out/psk", "  0: models/sources/semaphore_wave.psa",
          "Convert md5mesh successful: models/sources/semaphore.psk -> out/psk/semaphore.md5mesh",
          "Convert md5anim successful: models/sources/semaphore_wave.psa -> out/psk/semaphore_wave.md5anim"},
         {"Parse ps", "md5mesh fail", "md5anim fail", "Write md5"},
         {"out/psk/semaphore.md5mesh", "out/psk/semaphore_wave.md5anim"},
         {}},
        {"the PSA alone converts beside its source",
         {"+exec", "row.cfg"},
         "psaToMd5anim models/sources/semaphore.psk models/sources/semaphore_wave.psa\n",
         {"Convert md5mesh successful: models/sources/semaphore.psk",
          "Convert md5anim successful: models/sources/semaphore_wave.psa -> models/sources/semaphore_wave.md5anim"},
         {"Parse ps", "Parse smd", "fail: models/sources"},
         {"models/sources/semaphore_wave.md5anim"},
         {"models/sources/semaphore.md5mesh"}},
        {"the SMD semaphore converts with its animation under an origin joint",
         {"+exec", "row.cfg"},
         "smdToMd5 models/sources/semaphore.smd models/sources/semaphore_wave.smd -savePath out/smd -addOrigin\n",
         {"Save path: out/smd", "Convert md5mesh successful: models/sources/semaphore.smd -> out/smd/semaphore.md5mesh",
          "Convert md5anim successful: models/sources/semaphore_wave.smd -> out/smd/semaphore_wave.md5anim"},
         {"Parse smd", "md5mesh fail", "md5anim fail", "Write md5"},
         {"out/smd/semaphore.md5mesh", "out/smd/semaphore_wave.md5anim"},
         {}},
        {"the PSK exports as OBJ beside its name",
         {"+pskToObj", "models/sources/semaphore.psk"},
         "",
         {"Convert obj successful: models/sources/semaphore.psk -> models/sources/semaphore.obj"},
         {"Parse ps", "Parse smd", "fail: models/sources"},
         {"models/sources/semaphore.obj"},
         {}},
        {"the SMD exports as OBJ beside its name",
         {"+smdToObj", "models/sources/semaphore.smd"},
         "",
         {"Convert obj successful: models/sources/semaphore.smd -> models/sources/semaphore.obj"},
         {"Parse ps", "Parse smd", "fail: models/sources"},
         {"models/sources/semaphore.obj"},
         {}},
        {"the PSK and SMD sources stand as static models",
         {"+map", "two_rooms", "+wait", "3", "+testModel", "models/sources/semaphore.psk", "+wait", "2", "+testModel",
          "models/sources/semaphore.smd", "+wait", "2", "+listModels"},
         "",
         {"C   6k   2   60   36 models/sources/semaphore.psk", "C   7k   2   72   36 models/sources/semaphore.smd"},
         {"semaphore.psk (DEFAULTED)", "semaphore.smd (DEFAULTED)", "Couldn't load model: 'models/sources/semaphore"},
         {},
         {}},
        {"the iqm source stands as a static model",
         {"+map", "two_rooms", "+wait", "3", "+testModel", "models/sources/semaphore.iqm", "+wait", "3", "+listModels"},
         "",
         {"C   6k   2   60   36 models/sources/semaphore.iqm"},
         {"semaphore.iqm (DEFAULTED)", "Couldn't load model: 'models/sources/semaphore.iqm'"},
         {},
         {}},
        {"the iqm semaphore converts with every animation",
         {"+exec", "row.cfg"},
         "iqmToMd5 models/sources/semaphore.iqm -savePath out/iqm\n",
         {"Convert md5mesh successful: models/sources/semaphore.iqm -> out/iqm/semaphore.md5mesh",
          "Convert iqm animation to md5anim: 0 -> wave", "Convert md5anim successful: wave -> out/iqm/wave.md5anim"},
         {"iqm fail", "Write md5"},
         {"out/iqm/semaphore.md5mesh", "out/iqm/wave.md5anim"},
         {}},
        {"an iqm animation converts by name, turned",
         {"+exec", "row.cfg"},
         "iqmToMd5anim models/sources/semaphore.iqm wave -rotation \"0 90 0\"\n",
         {"Convert md5mesh successful: models/sources/semaphore.iqm",
          "Convert md5anim successful: wave -> wave.md5anim"},
         {"iqm fail", "Write md5"},
         {"wave.md5anim"},
         {"models/sources/semaphore.md5mesh"}},
        {"the iqm semaphore exports as OBJ",
         {"+exec", "row.cfg"},
         "iqmToObj models/sources/semaphore.iqm\n",
         {"Convert obj successful: models/sources/semaphore.iqm -> models/sources/semaphore.obj"},
         {"iqm fail", "obj fail"},
         {"models/sources/semaphore.obj"},
         {}},
        {"the glTF and GLB sources stand as static models",
         {"+map", "two_rooms", "+wait", "3", "+testModel", "models/sources/semaphore.gltf", "+wait", "3", "+testModel",
          "models/sources/semaphore.glb", "+wait", "3", "+listModels"},
         "",
         {"C   9k   2  108   36 models/sources/semaphore.gltf", "C   9k   2  108   36 models/sources/semaphore.glb"},
         {"semaphore.gltf (DEFAULTED)", "semaphore.glb (DEFAULTED)", "Couldn't load model"},
         {},
         {}},
        {"the glTF semaphore converts with every animation",
         {"+exec", "row.cfg"},
         "gltfToMd5 models/sources/semaphore.gltf -savePath out/gltf\n",
         {"Convert md5mesh successful: models/sources/semaphore.gltf -> out/gltf/semaphore.md5mesh",
          "Convert gltf/glb animation to md5anim: 0 -> wave",
          "Convert md5anim successful: wave -> out/gltf/wave.md5anim"},
         {"gltf fail", "Write md5"},
         {"out/gltf/semaphore.md5mesh", "out/gltf/wave.md5anim"},
         {}},
        {"a GLB animation converts by name",
         {"+exec", "row.cfg"},
         "gltfToMd5anim models/sources/semaphore.glb wave -savePath out/glb\n",
         {"Convert md5mesh successful: models/sources/semaphore.glb",
          "Convert md5anim successful: wave -> out/glb/wave.md5anim"},
         {"gltf fail", "Write md5"},
         {"out/glb/wave.md5anim"},
         {"out/glb/semaphore.md5mesh"}},
        {"the glTF semaphore exports as OBJ",
         {"+exec", "row.cfg"},
         "gltfToObj models/sources/semaphore.gltf\n",
         {"Convert obj successful: models/sources/semaphore.gltf -> models/sources/semaphore.obj"},
         {"GLTF fail", "obj fail"},
         {"models/sources/semaphore.obj"},
         {}},
        {"hostile sources and empty names warn; the map after them converts and lists no definition as a model",
         {"+pskToMd5mesh", "models/hostile/nan.psk", "+iqmToMd5mesh", "models/hostile/nan.iqm", "+pskToObj",
          "+gltfToObj", "+map", "two_rooms", "+wait", "3", "+listModels"},
         "",
         {"WARNING: Non-finite value in 'models/hostile/nan.psk'",
          "WARNING: Non-finite value in the vertex positions of 'models/hostile/nan.iqm'",
          "WARNING: pskToObj: empty file name", "WARNING: gltfToObj: empty file name",
          "    5k   2   72   36 models/converted/psk/semaphore.md5mesh(MD5)"},
         {"empty name", " walker (DEFAULTED)", " demo (DEFAULTED)", " monster_demo (DEFAULTED)",
          " vornmarine (DEFAULTED)", " conv_psk (DEFAULTED)", " conv_v6 (DEFAULTED)"},
         {},
         {"models/hostile/nan.md5mesh", "models/hostile/nan.obj"},
         1},
        {"option words given whole on the command line, to a folder with a dot in its name",
         {"+iqmToMd5", "models/sources/semaphore.iqm", "-savePath", "out/v1.0"},
         "",
         {"Convert md5mesh successful: models/sources/semaphore.iqm -> out/v1.0/semaphore.md5mesh",
          "Convert md5anim successful: wave -> out/v1.0/wave.md5anim"},
         {"  0: -savePath", "out/v1.md5anim"},
         {"out/v1.0/semaphore.md5mesh", "out/v1.0/wave.md5anim"},
         {}},
        {"a conversion never writes over its source",
         {"+exec", "row.cfg"},
         "md5meshV6ToV10 models/sources/semaphore_v6.md5mesh -savePath models/sources\n",
         {"WARNING: Not written: 'models/sources/semaphore_v6.md5mesh' is the source being converted"},
         {"Convert md5mesh successful"},
         {},
         {"models/sources/semaphore_v6.md5mesh"},
         1},
        {"the mesh command alone shows its usage",
         {"+md5meshV6ToV10"},
         "",
         {"Usage: md5meshV6ToV10 <v6 md5mesh file> [-scale <scale> -addOrigin -renameOrigin -offset <\"x-axis y-axis "
          "z-axis\"> -rotation <\"pitch yaw roll\"> -savePath <output path>]"},
         {},
         {},
         {}},
    };
    int number = 0;
    for (const converterRow_t& row : rows) {
        // Names the row in each failure below it; without this the file and line would be the same
        // for the whole table.
        SCOPED_TRACE(row.what);
        const vxEngineRun run = Run(row, number);
        // Fatal, unlike the checks after it: a run that was cut off has incomplete output, and the
        // remaining rows could each use up the time limit as well. The other checks let the table
        // go on, so one run reports all failing rows.
        ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        for (const std::string& line : row.lines) {
            EXPECT_TRUE(HasLine(run.output, line)) << line << "\n" << run.output;
        }
        for (const std::string& text : row.absent) {
            EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        }
        for (const std::string& file : row.files) {
            // Looks in the save folder's game folder, not in game/base, so it also shows that
            // converted files go to the save path and not beside the shipped sources. Existence is
            // enough here; the healing test compares contents.
            EXPECT_TRUE(std::filesystem::exists(folder / ("save" + std::to_string(number) + "/korvath/" + file)))
                << file;
        }
        for (const std::string& file : row.gone) {
            // For the row that would write over its source, this path is the copy a write would
            // have made in the save folder. The source itself lies in game/base and is not looked
            // at here.
            EXPECT_FALSE(std::filesystem::exists(folder / ("save" + std::to_string(number) + "/korvath/" + file)))
                << file;
        }
        // Names the next row's folders. It stands at the end of the body, so a continue added
        // above it would make two rows share one save folder.
        number++;
    }
}

// The path a modder takes: the map start converts the semaphores into the save folder; a converted
// mesh and a converted anim cut there are converted again at the next map start and the map
// starts; a conversion whose write fails (a full disk) fails and leaves the file it would have
// replaced; an anim that stays cut (its source gone) leaves its figure still, with a warning, and
// the map starts.
TEST_F(ConvertersTest, CutConvertedFilesHealAtTheNextMapStart) {
    // Run number 0 throughout: all runs of this test share save0, and the blocks below build on
    // each other's files and have to stay in this order.
    const std::string converted = folder / "save0/korvath/models/converted";
    const std::string meshPath = converted + "/glb/semaphore.md5mesh";
    const std::string animPath = converted + "/psk/semaphore_wave.md5anim";
    const std::string pskMeshPath = converted + "/psk/semaphore.md5mesh";
    // Run reads just the commands and the console text, so the lists of signs stay empty and the
    // test checks the output itself.
    const converterRow_t start = {
        "the map start", {"+map", "two_rooms", "+wait", "3", "+listModels"}, "", {}, {}, {}, {}};
    // Matched as a whole line, so a model that fell back to its default, listed with "
    // (DEFAULTED)" after the name, does not count.
    const std::string glbListed = "    5k   2   72   36 models/converted/glb/semaphore.md5mesh(MD5)";
    const std::string pskListed = "    5k   2   72   36 models/converted/psk/semaphore.md5mesh(MD5)";
    const std::string started = "two_rooms: the level script starts";
    // Announces the attempt, not its success: it is expected when the anim is restored and also in
    // the last block, where the source is gone.
    const std::string animHeals =
        "WARNING: Anim 'models/converted/psk/semaphore_wave.md5anim' of model "
        "'models/converted/psk/semaphore.md5mesh' does not load: converting it again from its source";

    vxEngineRun run = Run(start, 0);
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The files of the undisturbed first run are the reference for the byte comparisons below.
    const std::string mesh = ReadBytes(meshPath);
    const std::string anim = ReadBytes(animPath);
    const std::string pskMesh = ReadBytes(pskMeshPath);
    // Makes sure that the cuts below really shorten the files: keeping 300 bytes of a 300-byte
    // mesh would change nothing, and the next run would have nothing to heal.
    ASSERT_GT(mesh.size(), 300u);
    ASSERT_GT(anim.size(), 300u);

    {
        SCOPED_TRACE("cut mesh and anim");
        // The mesh is cut on the glb model and the anim on the psk model, so each repair is seen
        // on a model whose other file is whole.
        Cut(meshPath, 300);
        Cut(animPath, anim.size() / 2);
        run = Run(start, 0);
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(HasLine(run.output,
                            "WARNING: Model 'models/converted/glb/semaphore.md5mesh' does not load: "
                            "converting it again from its source"))
            << run.output;
        EXPECT_TRUE(HasLine(run.output, animHeals)) << run.output;
        EXPECT_TRUE(HasLine(run.output, started)) << run.output;
        EXPECT_TRUE(HasLine(run.output, glbListed)) << run.output;
        EXPECT_TRUE(HasLine(run.output, pskListed)) << run.output;
        for (const char* text : {"ERROR", "semaphore.md5mesh' defaulted", "left out", "stays in its pose",
                                 "semaphore.md5mesh(MD5) (DEFAULTED)"}) {
            EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        }
        // Converting again must give the same bytes as the first time, so converter output must
        // not hold anything that varies between runs, such as a time.
        EXPECT_EQ(ReadBytes(meshPath), mesh);
        EXPECT_EQ(ReadBytes(animPath), anim);
    }
    {
        SCOPED_TRACE("a full disk");
        // Writes to the same path the map start uses, where a good mesh already stands, so the
        // failed write has something it could destroy.
        const converterRow_t full = {
            "a conversion that cannot write its mesh",
            {"+exec", "row.cfg"},
            "pskPsaToMd5 models/sources/semaphore.psk models/sources/semaphore_wave.psa -savePath "
            "models/converted/psk\n",
            {},
            {},
            {},
            {}};
        // Half of the finished mesh's size, so the write has to stop partway: a mesh of 8000 bytes
        // would meet a limit of 4000.
        run = Run(full, 0, pskMesh.size() / 2);
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(HasLine(run.output, "WARNING: Write md5mesh fail: models/converted/psk/semaphore.md5mesh"))
            << run.output;
        EXPECT_EQ(run.output.find("Convert md5mesh successful"), std::string::npos) << run.output;
        // Holds only if the converter leaves the old mesh alone until the new one is completely
        // written; opening the target for writing first would leave it cut.
        EXPECT_EQ(ReadBytes(pskMeshPath), pskMesh);
        EXPECT_EQ(ReadBytes(animPath), anim);
    }
    {
        SCOPED_TRACE("the anim's source gone");
        // Removes the anim's source from this test's copy of base/. Nothing after this can restore
        // the anim, so this block has to stay last.
        std::filesystem::remove(folder / "game/base/models/sources/semaphore_wave.psa");
        // The blocks before left the anim whole, so it is cut again here, at the same length as
        // the first time.
        Cut(animPath, anim.size() / 2);
        run = Run(start, 0);
        ASSERT_FALSE(run.timedOut) << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(HasLine(run.output, animHeals)) << run.output;
        for (const char* text : {"Converted anim 'models/converted/psk/semaphore_wave.md5anim' does not load: anim "
                                 "'wave' left out",
                                 "vxAnimated 'semaphore_psk' at (112 72 0): anim 'wave' did not load; it stays in "
                                 "its pose"}) {
            // Searched as part of the output because these texts are given without whatever stands
            // before them on their line.
            EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        }
        EXPECT_TRUE(HasLine(run.output, started)) << run.output;
        // The mesh is whole, so the model must still be listed as loaded with its usual figures;
        // the loss of one anim must not turn it into a default model.
        EXPECT_TRUE(HasLine(run.output, pskListed)) << run.output;
        EXPECT_TRUE(HasLine(run.output, glbListed)) << run.output;
        EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
        // With no source to convert from, the cut file must stay as it was, neither deleted nor
        // emptied: an anim of 1001 bytes is still its first 500.
        EXPECT_EQ(ReadBytes(animPath), anim.substr(0, anim.size() / 2));
    }
}
