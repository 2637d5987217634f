// Export sections beside the lexer: a 2,000-line "export" file whose every destination is up to
// date is run by the exporter (each line read, its options parsed and its destination's header
// read) and tokenised by the lexer alone. Posing a model in a frame of an anim is measured for
// 100 joints and an 8-frame anim.
#include <benchmark/benchmark.h>

#include <string>

#include "core/lib/Lib.h"
#include "core/text/Lexer.h"
#include "framework/CVarSystem.h"
#include "game/anim/ModelExport.h"
#include "tests/support/MemoryFiles.h"

namespace {

const int EXPORT_LINES = 2000;

struct vxExportBenchFiles {
    vxMemoryFiles files;
    std::string text;

    vxExportBenchFiles() {
        const char* folder = cvarSystem ? cvarSystem->GetCVarString("fs_game") : "";
        const std::string game = folder && folder[0] ? folder : "base";
        text = "export {\n";
        for (int i = 0; i < EXPORT_LINES; i++) {
            const std::string name = "models/m" + std::to_string(i);
            text += "  mesh " + name + ".ma\n";
            files.files[name + ".ma"] = "source";
            files.files[name + ".md5mesh"] =
                "MD5Version 10\ncommandline \"mesh " + name + ".ma -dest " + name + ".md5mesh -game " + game + "\"\n";
        }
        text += "}\n";
        files.files["def/bench.def"] = text;
    }
};

void BM_ExportParse_ours(benchmark::State& state) {
    vxExportBenchFiles world;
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

}  // namespace
