// Export sections beside the lexer: a 2,000-line "export" file whose every destination is up to
// date is run by the exporter (each line read, its options parsed, its source's time stamp and
// its destination's header read from hashed in-memory files) and tokenised by the lexer alone. Posing a model in a
// frame of an anim (the model double makes no surfaces) is measured for 100 joints and an 8-frame anim.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lib/Lib.h"
#include "core/simd/Simd.h"
#include "core/text/Lexer.h"
#include "framework/CVarSystem.h"
#include "game/GameEdit.h"
#include "game/GameServices.h"
#include "game/anim/ModelExport.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"

namespace {

// Times two jobs on generated text held in memory: running the export section of a definition
// file, and building a posed model from an animation. Each benchmark builds its files first,
// points the global file system pointers at them, runs the loop and restores the pointers. The
// export text is also run through the lexer alone, which shows how much of the exporter's time is
// plain tokenising. The file doubles answer by path, so the names in the generated text and the
// names of the stored files have to agree.
const int EXPORT_LINES = 2000;

// The files by hashed path, as the real file system finds them: the ordered map of the test
// double walks a dozen string compares a read, which would be most of what is measured. A
// read of a file's first bytes copies only those, as the real file system reads only those.
class vxHashedFiles : public vxMemoryFiles {
public:
    // The index holds views of the stored names and pointers to the stored texts, not copies. Call
    // it again after files are added or removed: a new file is not found until then, and a removed
    // one would leave a dangling entry.
    void Index() {
        index.clear();
        for (const auto& file : files) {
            index[file.first] = &file.second;
        }
    }
    // Returns the length, or -1 for a missing file. With a null buffer pointer it reports length
    // and time stamp and allocates nothing. Every file present has time stamp 1, so no source
    // looks newer than its destination.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = index.find(std::string_view(path));
        if (timestamp) {
            *timestamp = it == index.end() ? -1 : 1;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        if (it == index.end()) {
            return -1;
        }
        const std::string& text = *it->second;
        if (buffer) {
            // One byte more than the text, for a terminator the returned length leaves out:
            // "source" takes 7 bytes and returns 6. The array passes to the caller.
            char* copy = new char[text.size() + 1];
            memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(text.size());
    }
    // Copies at most size bytes and adds no terminator, so the caller must go by the returned
    // count. A 6-byte file asked for 100 bytes gives 6. Unlike in ReadFile, the buffer must not be
    // null when the file exists.
    int ReadFileStart(const char* path, void* buffer, int size, int* timestamp) override {
        auto it = index.find(std::string_view(path));
        if (timestamp) {
            *timestamp = it == index.end() ? -1 : 1;
        }
        if (it == index.end()) {
            return -1;
        }
        const std::string& text = *it->second;
        const int count = std::min(size, static_cast<int>(text.size()));
        memcpy(buffer, text.data(), static_cast<size_t>(count));
        return count;
    }

private:
    std::unordered_map<std::string_view, const std::string*> index;
};

struct vxExportBenchFiles {
    vxHashedFiles files;
    std::string text;

    vxExportBenchFiles() {
        // The game folder goes into every destination's recorded command line, so it is taken from
        // the running settings, with "base" when there is no cvar system or the value is empty.
        const char* folder = cvarSystem ? cvarSystem->GetCVarString("fs_game") : "";
        const std::string game = folder && folder[0] ? folder : "base";
        text = "export {\n";
        for (int i = 0; i < EXPORT_LINES; i++) {
            const std::string name = "models/m" + std::to_string(i);
            text += "  mesh " + name + ".ma\n";
            files.files[name + ".ma"] = "source";
            // The header repeats the command its export line stands for, down to the destination
            // and game. If the two differed, the line would no longer count as up to date.
            files.files[name + ".md5mesh"] =
                "MD5Version 10\ncommandline \"mesh " + name + ".ma -dest " + name + ".md5mesh -game " + game + "\"\n";
        }
        text += "}\n";
        files.files["def/bench.def"] = text;
        // Comes last, once no more files will be added.
        files.Index();
    }
};

void BM_ExportParse_ours(benchmark::State& state) {
    vxExportBenchFiles world;
    // Two globals lead to the file system, one for the game and one for the library, so both are
    // swapped and both put back.
    vxFileSystem* savedFiles = fileSystem;
    vxLibFileSystem* savedLibFiles = vxLib::fileSystem;
    fileSystem = &world.files;
    vxLib::fileSystem = &world.files;
    int converted = 0;
    for (auto _ : state) {
        converted = vxModelExportJob::ExportModelsFromFile("def/bench.def");
        benchmark::DoNotOptimize(converted);
    }
    fileSystem = savedFiles;
    vxLib::fileSystem = savedLibFiles;
    // Guards the meaning of the figure: a count other than 2000 means some lines took another path
    // than the one being measured. The check follows the restore, so the globals are right either
    // way.
    if (converted != EXPORT_LINES) {
        state.SkipWithError("lines were not up to date");
    }
}
BENCHMARK(BM_ExportParse_ours)->Unit(benchmark::kMicrosecond);

void BM_ExportParse_lexer(benchmark::State& state) {
    vxExportBenchFiles world;
    for (auto _ : state) {
        vxLexer lex(LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_PATH_NAMES |
                    LEXER_ALLOW_MULTI_CHAR_LITERALS | LEXER_ALLOW_BACKSLASH_STRING_CONCAT);
        // The text belongs to world, which outlives every lexer made in the loop.
        lex.LoadMemory(world.text.c_str(), static_cast<int>(world.text.size()), "def/bench.def", 1);
        vxToken token;
        int tokens = 0;
        while (lex.ReadToken(&token)) {
            tokens++;
        }
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(BM_ExportParse_lexer)->Unit(benchmark::kMicrosecond);

const int POSE_JOINTS = 100;
const int POSE_FRAMES = 8;

// An anim of a chain whose every joint turns and moves, frame after frame.
std::string ChainAnimText() {
    // The component count is six per joint, 600 in all, and has to agree with the joint lines and
    // with the six numbers per joint in each frame.
    std::string text = "MD5Version 10\ncommandline \"\"\nnumFrames " + std::to_string(POSE_FRAMES) + "\nnumJoints " +
                       std::to_string(POSE_JOINTS) + "\nframeRate 24\nnumAnimatedComponents " +
                       std::to_string(POSE_JOINTS * 6) + "\nhierarchy {\n";
    char line[256];
    for (int j = 0; j < POSE_JOINTS; j++) {
        // Each joint names the one before it as parent and joint 0 has -1. The 63 sets all six
        // component bits, and the last number is the joint's first component: joint 3 has parent 2
        // and starts at 18.
        snprintf(line, sizeof(line), "\"j%d\" %d 63 %d\n", j, j - 1, j * 6);
        text += line;
    }
    text += "}\nbounds {\n";
    for (int f = 0; f < POSE_FRAMES; f++) {
        text += "( -10 -10 0 ) ( 10 10 50 )\n";
    }
    text += "}\nbaseframe {\n";
    for (int j = 0; j < POSE_JOINTS; j++) {
        text += "( 0 0 1 ) ( 0 0 0 )\n";
    }
    text += "}\n";
    for (int f = 0; f < POSE_FRAMES; f++) {
        text += "frame " + std::to_string(f) + " {\n";
        for (int j = 0; j < POSE_JOINTS; j++) {
            const float a = 0.02f * static_cast<float>(f + j);
            snprintf(line, sizeof(line), "%.5f %.5f %.5f %.5f %.5f %.5f\n", 0.1f * a, 0.2f * a, 1.0f + 0.1f * a,
                     0.3f * a, 0.2f * a, 0.1f * a);
            text += line;
        }
        text += "}\n";
    }
    return text;
}

class vxPoseBenchGame : public vxGameLocal {
public:
    vxDict def;
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        return strcmp(name, "chain") == 0 ? &def : nullptr;
    }
};

void BM_CreatePosedModel_ours(benchmark::State& state) {
    if (!simdProcessor) {
        vxSIMD::Init();
    }
    vxMemoryFiles files;
    files.files["anims/chain.md5anim"] = ChainAnimText();
    std::vector<std::string> names;
    std::vector<std::pair<const char*, int>> skeleton;
    std::vector<vxJointQuat> pose;
    // All names are stored before any c_str() is taken. Growing the vector can move its strings,
    // which would leave earlier pointers dangling.
    for (int i = 0; i < POSE_JOINTS; i++) {
        names.push_back("j" + std::to_string(i));
    }
    for (int i = 0; i < POSE_JOINTS; i++) {
        // The parents must follow the same chain as the animation's hierarchy, from -1 for joint
        // 0.
        skeleton.push_back({names[i].c_str(), i - 1});
        pose.push_back(PoseJoint(0, 0, 1, 0, 0, 0));
    }
    vxFigureModel model("models/chain.md5mesh", skeleton, pose);
    vxModelDeclsDouble decls;
    vxPoseBenchGame game;
    game.def.Set("model", "models/chain.md5mesh");
    game.def.Set("anim walk", "anims/chain.md5anim");
    vxFileSystem* savedFiles = fileSystem;
    vxLibFileSystem* savedLibFiles = vxLib::fileSystem;
    vxDeclManager* savedDecls = declManager;
    vxGameLocal* savedGame = gameLocal;
    fileSystem = &files;
    vxLib::fileSystem = &files;
    declManager = &decls;
    gameLocal = &game;
    vxGameEditLocal edit;
    // Loads the animation ahead of the timed loop, so parsing is not measured. On failure the loop
    // is skipped, and control still reaches the lines that restore the globals.
    if (!edit.FindAnimByFile("anims/chain.md5anim")) {
        state.SkipWithError("the anim did not load");
    }
    int frame = 0;
    for (auto _ : state) {
        // Steps through frames 1 to 7 and then 0, so consecutive calls ask for different poses.
        frame = (frame + 1) % POSE_FRAMES;
        benchmark::DoNotOptimize(edit.CreatePosedModel(&model, "chain", "walk", frame, false));
    }
    fileSystem = savedFiles;
    vxLib::fileSystem = savedLibFiles;
    declManager = savedDecls;
    gameLocal = savedGame;
}
BENCHMARK(BM_CreatePosedModel_ours)->Unit(benchmark::kMicrosecond);

}  // namespace
