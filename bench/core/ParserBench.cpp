// Reading one 10 MB quoted string (the growth of a token's text must stay linear), beside
// the floor of finding the closing quote and copying the bytes; and the preprocessing
// parser on generated declaration-like text with defines, beside the bare lexer on the same
// text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/text/Lexer.h"
#include "core/text/Parser.h"

namespace {

const int GUI_FLAGS = LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_MULTI_CHAR_LITERALS |
                      LEXER_ALLOW_BACKSLASH_STRING_CONCAT;

std::string MakeQuotedString(int bytes) {
    std::string text = "\"";
    for (int i = 0; i < bytes; i++) {
        text += static_cast<char>('a' + i % 26);
    }
    text += "\"";
    return text;
}

// A fresh reader (a vxLexer or a vxParser) over the text for every pass, reading the first
// token only.
template <typename Reader>
void ReadFirstToken(benchmark::State& state, const std::string& text, int flags) {
    for (auto _ : state) {
        Reader reader(text.c_str(), static_cast<int>(text.size()), "bench", flags);
        vxToken token;
        reader.ReadToken(&token);
        benchmark::DoNotOptimize(token.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// As above, reading every token; the count of the last pass is reported.
template <typename Reader>
void ReadAllTokens(benchmark::State& state, const std::string& text, int flags) {
    int tokens = 0;
    for (auto _ : state) {
        Reader reader(text.c_str(), static_cast<int>(text.size()), "bench", flags);
        vxToken token;
        tokens = 0;
        while (reader.ReadToken(&token)) {
            tokens++;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["tokens"] = tokens;
}

void BM_QuotedString_ours(benchmark::State& state) {
    ReadFirstToken<vxLexer>(state, MakeQuotedString(static_cast<int>(state.range(0))), 0);
}
BENCHMARK(BM_QuotedString_ours)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The floor: find the closing quote and copy what lies between.
void BM_QuotedString_memchr(benchmark::State& state) {
    const std::string text = MakeQuotedString(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const char* end = static_cast<const char*>(memchr(text.c_str() + 1, '"', text.size() - 1));
        std::string value(text.c_str() + 1, end);
        benchmark::DoNotOptimize(value.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QuotedString_memchr)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The same string through the parser, which hands it on from its source lexer.
void BM_QuotedStringParser_ours(benchmark::State& state) {
    ReadFirstToken<vxParser>(state, MakeQuotedString(static_cast<int>(state.range(0))), GUI_FLAGS);
}
BENCHMARK(BM_QuotedStringParser_ours)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Window definitions in the way GUI files use defines: constants, defines with arguments,
// a conditional and an evaluation in every block.
std::string MakeWindowDefs(int count) {
    std::string text =
        "#define WIDTH 640\n"
        "#define HEIGHT 480\n"
        "#define DETAIL 2\n"
        "#define COLOR(r, g, b) r, g, b, 1\n"
        "#define RECT(x, y, w, h) x, y, w, h\n"
        "#define HALF(v) $evalint(v / 2)\n";
    for (int i = 0; i < count; i++) {
        const std::string n = std::to_string(i);
        text += "windowDef panel" + n + "\n{\n";
        text += "\trect RECT(" + n + ", 0, WIDTH, HALF(HEIGHT))\n";
        text += "\tbackcolor COLOR(0.5, 0.25, 0." + std::to_string(i % 10) + ")\n";
        text += "\ttext \"panel " + n + "\"\n";
        text += "#if DETAIL > 1\n\tmatcolor COLOR(1, 1, 1)\n#else\n\tmatcolor 0, 0, 0, 0\n#endif\n";
        text += "\tvisible 1 // shown\n}\n";
    }
    return text;
}

void BM_WindowDefs_ours(benchmark::State& state) {
    ReadAllTokens<vxParser>(state, MakeWindowDefs(static_cast<int>(state.range(0))), GUI_FLAGS);
}
BENCHMARK(BM_WindowDefs_ours)->Arg(64)->Arg(4096);

// The layer below: the lexer alone on the same text, directives and all read as tokens.
void BM_WindowDefs_lexer(benchmark::State& state) {
    ReadAllTokens<vxLexer>(state, MakeWindowDefs(static_cast<int>(state.range(0))), GUI_FLAGS);
}
BENCHMARK(BM_WindowDefs_lexer)->Arg(64)->Arg(4096);

}  // namespace
