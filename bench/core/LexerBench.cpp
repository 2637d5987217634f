// Lexer throughput on generated declaration text (names, paths, numbers, strings, braces and
// comments), read with the flags declarations use.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/text/Lexer.h"

namespace {

// The generated text has bare paths with slashes outside quotes as well as quoted strings, so how
// it breaks into tokens depends on these flags. Changing them changes the work being measured.
const int DECL_LEXER_FLAGS = LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES |
                             LEXER_ALLOW_PATH_NAMES | LEXER_ALLOW_MULTI_CHAR_LITERALS |
                             LEXER_ALLOW_BACKSLASH_STRING_CONCAT;

std::string MakeDeclarations(int count) {
    std::string text;
    // The number goes into the comment, the names and one expression, so declarations differ from
    // each other while their structure stays the same.
    for (int i = 0; i < count; i++) {
        const std::string n = std::to_string(i);
        text += "// surface " + n + "\n";
        text += "material textures/base_wall/panel_" + n + "\n{\n";
        text += "\tqer_editorimage textures/base_wall/panel_" + n + "_d.tga\n";
        text += "\tdescription \"wall panel " + n + ", lit\"\n";
        text += "\tsurfaceparm metal\n\tpolygonOffset 1\n";
        text += "\t{\n\t\tblend diffusemap\n\t\tmap textures/base_wall/panel_" + n + "_d.tga\n";
        text += "\t\trgb 0.75 * sintable[ time * 0.25 + " + n + " ]\n";
        text += "\t\tscale 1.5, 2.0\n\t\tcolor 1, 0.5, 0.25, 1\n\t}\n";
        text += "\t/* bump */ bumpmap addnormals( textures/base_wall/panel_" + n +
                "_local.tga, heightmap( textures/base_wall/panel_" + n + "_h.tga, 4 ) )\n";
        text += "}\n\n";
    }
    return text;
}

void BM_Lexer_ours(benchmark::State& state) {
    const std::string text = MakeDeclarations(static_cast<int>(state.range(0)));
    int tokens = 0;
    for (auto _ : state) {
        // Reading runs the lexer to the end of the text, so each iteration needs a new one, and
        // its construction is timed as well.
        vxLexer lexer(text.c_str(), static_cast<int>(text.size()), "bench", DECL_LEXER_FLAGS);
        vxToken token;
        // Reset on each pass, so the counter reported at the end is the tokens of one pass and not
        // a sum over iterations.
        tokens = 0;
        while (lexer.ReadToken(&token)) {
            tokens++;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["tokens"] = tokens;
}
BENCHMARK(BM_Lexer_ours)->Arg(64)->Arg(4096);

}  // namespace
