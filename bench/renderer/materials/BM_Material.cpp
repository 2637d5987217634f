// Material benchmarks. MaterialParse: a generated 20 MB material file parsed declaration by
// declaration, beside the lexer alone reading the same tokens. EvaluateExpression: a material
// of 64 ops evaluated for a surface, beside the same 64 operations written out as C++.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "core/text/Lexer.h"
#include "tests/renderer/materials/MaterialTestSupport.h"

namespace {

// Every request gets one image, so a long run holds no more images than a short one.
class vxOneImageManager : public vxImageManagerDouble {
public:
    vxImage* ImageFromFile(const char*, vxTextureFilter, bool, vxTextureRepeat, vxTextureDepth, vxCubeFiles) override {
        return defaultImage;
    }
};

struct benchEnvironment_t {
    vxMaterialDeclsDouble decls;
    vxOneImageManager images;
    benchEnvironment_t() {
        // The glow materials from OneMaterial look up sinTable in their rgb expression, so it has
        // to exist before they are parsed.
        decls.AddTable("sinTable", "{ { 0, 1, 0, -1 } }");
        decls.AddTable("cosTable", "{ { 1, 0, -1, 0 } }");
    }
};

// Points the globals at the doubles; the caller's scope puts the real ones back.
void InstallEnvironment() {
    // Static, so the doubles are built on the first call and the pointers set here stay valid
    // after the function returns.
    static benchEnvironment_t environment;
    declManager = &environment.decls;
    imageManager = &environment.images;
}

// About 20 MB of declarations in the styles a game ships: lit shorthands, blended stages with
// expressions and matrices, surface flags, decals.
std::string OneMaterial(int i) {
    const std::string n = std::to_string(i);
    // The four styles take turns, and the number in each name and image path keeps the
    // declarations distinct: 0 gives wall0, 1 glow1, 2 burn2, 3 crate3, 4 wall4.
    switch (i % 4) {
        case 0:
            return "textures/base/wall" + n + "\n{\n\tqer_editorimage textures/base/wall" + n +
                   "_ed.tga\n\tmetal\n\tbumpmap addnormals(textures/base/wall" + n +
                   "_local.tga, heightmap(textures/base/wall" + n + "_h.tga, 4))\n\tdiffusemap textures/base/wall" + n +
                   "_d.tga\n\tspecularmap textures/base/wall" + n + "_s.tga\n}\n";
        case 1:
            return "textures/fx/glow" + n +
                   "\n{\n\ttranslucent\n\tnoShadows\n\t{\n\t\tblend add\n\t\tmap textures/fx/glow" + n +
                   ".tga\n\t\trgb 0.5 + 0.5 * sinTable[ time * 0.25 + parm4 ]\n\t\tscroll time * 0.1, 0\n\t\tscale 2, "
                   "2\n\t\tif parm7 > 0\n\t}\n}\n";
        case 2:
            return "textures/decals/burn" + n +
                   "\n{\n\tDECAL_MACRO\n\tdecalInfo 10 2 ( 1 1 1 1 ) ( 0 0 0 0 )\n\t{\n\t\tblend GL_ZERO, "
                   "GL_ONE_MINUS_SRC_COLOR\n\t\tmap textures/decals/burn" +
                   n + ".tga\n\t\tclamp\n\t\tvertexColor\n\t}\n}\n";
        default:
            return "models/items/crate" + n +
                   "\n{\n\twood\n\tplayerclip\n\t{\n\t\tblend diffusemap\n\t\tmap models/items/crate" + n +
                   "_d.tga\n\t\talphaTest 0.5\n\t}\n\tbumpmap models/items/crate" + n + "_n.tga\n}\n";
    }
}

const std::vector<std::string>& MaterialTexts() {
    static std::vector<std::string> texts;
    if (!texts.empty()) {
        return texts;
    }
    size_t total = 0;
    // Stops at the first declaration that brings the total to 20971520 bytes or more, so the
    // overshoot is less than one declaration. Each stays a separate string because the benchmarks
    // parse them one by one.
    for (int i = 0; total < 20u * 1024 * 1024; i++) {
        texts.push_back(OneMaterial(i));
        total += texts.back().size();
    }
    return texts;
}

int64_t TotalBytes(const std::vector<std::string>& texts) {
    int64_t bytes = 0;
    for (const std::string& t : texts) {
        bytes += static_cast<int64_t>(t.size());
    }
    return bytes;
}

void BM_MaterialParse_ours(benchmark::State& state) {
    const vxBenchGlobalsScope scope;
    InstallEnvironment();
    const std::vector<std::string>& texts = MaterialTexts();
    vxMaterial material;
    vxDeclRecordDouble record(&material, "bench", DECL_MATERIAL, 0);
    for (auto _ : state) {
        for (const std::string& t : texts) {
            material.Parse(t.c_str(), static_cast<int>(t.size()));
            // The same material object takes every declaration, so what one parse built is
            // released before the next. That release is part of the measured time.
            material.FreeData();
        }
    }
    // Both parse benchmarks divide the same byte total by their time, so the gap between their
    // rates shows what parsing costs beyond reading tokens.
    state.SetBytesProcessed(state.iterations() * TotalBytes(texts));
}
BENCHMARK(BM_MaterialParse_ours)->Unit(benchmark::kMillisecond);

void BM_MaterialParse_lexer(benchmark::State& state) {
    const std::vector<std::string>& texts = MaterialTexts();
    vxToken token;
    for (auto _ : state) {
        int tokens = 0;
        for (const std::string& t : texts) {
            // A new lexer for each declaration, so its setup is counted once per text, not once
            // per run.
            vxLexer src;
            src.LoadMemory(t.c_str(), static_cast<int>(t.size()), "bench", 1);
            src.SetFlags(0x189c);
            while (src.ReadToken(&token)) {
                tokens++;
            }
        }
        // Keeps the count in use, so the compiler cannot treat the token loop as having no result.
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * TotalBytes(texts));
}
BENCHMARK(BM_MaterialParse_lexer)->Unit(benchmark::kMillisecond);

// 65 terms joined by alternating + and -: 64 ops, none of which folds.
const char* const EXPRESSION_64 =
    "time + parm0 - parm1 + parm2 - parm3 + parm4 - parm5 + parm6 - parm7 + parm8 - parm9 + parm10 - parm11 + time - "
    "parm0 + parm1 - parm2 + parm3 - parm4 + parm5 - parm6 + parm7 - parm8 + parm9 - parm10 + parm11 - time + parm0 - "
    "parm1 + parm2 - parm3 + parm4 - parm5 + parm6 - parm7 + parm8 - parm9 + parm10 - parm11 + time - parm0 + parm1 - "
    "parm2 + parm3 - parm4 + parm5 - parm6 + parm7 - parm8 + parm9 - parm10 + parm11 - time + parm0 - parm1 + parm2 - "
    "parm3 + parm4 - parm5 + parm6 - parm7 + parm8 - parm9 + parm10 - parm11";

void BM_EvaluateExpression_ours(benchmark::State& state) {
    const vxBenchGlobalsScope scope;
    InstallEnvironment();
    vxMaterial material;
    vxDeclRecordDouble record(&material, "bench", DECL_MATERIAL, 0);
    // Wraps the expression in a minimal material: one stage with a map, and the expression as its
    // red value.
    const std::string text = std::string("bench { { map a\n red ") + EXPRESSION_64 + " } }";
    material.Parse(text.c_str(), static_cast<int>(text.size()));
    // The comparison with Native64 holds only if the parser emits one op per operator. A parser
    // that folded or added ops would make the two sides do different work, so the benchmark stops
    // with an error instead.
    if (material.numOps != 64) {
        state.SkipWithError("the expression does not make 64 ops");
        return;
    }
    // Sized after Parse, because numRegisters depends on what the material text needed.
    std::vector<float> registers(static_cast<size_t>(material.numRegisters));
    float parms[NUM_ENTITY_PARM_REGISTERS];
    for (int i = 0; i < NUM_ENTITY_PARM_REGISTERS; i++) {
        parms[i] = 0.5f * static_cast<float>(i);
    }
    float time = 1.0f;
    for (auto _ : state) {
        R_EvaluateExpression(&material, registers.data(), parms, time, nullptr, nullptr);
        benchmark::DoNotOptimize(registers.data());
        // Together with the line above, forces the registers to be written in each iteration; the
        // changing time keeps the input from being the same twice.
        benchmark::ClobberMemory();
        time += 0.001f;
    }
    material.FreeData();
}
BENCHMARK(BM_EvaluateExpression_ours);

// The same operations in the same order and grouping (right to left), over the same inputs.
__attribute__((noinline)) float Native64(const float* r) {
    float v = r[12];
    v = r[11] - v;
    v = r[10] + v;
    v = r[9] - v;
    v = r[8] + v;
    v = r[7] - v;
    v = r[6] + v;
    v = r[5] - v;
    v = r[4] + v;
    v = r[3] - v;
    v = r[2] + v;
    v = r[1] - v;
    v = r[0] + v;
    // The 13 inputs repeat five times, which makes the 65 terms. As 13 is odd, the signs swap from
    // one round to the next: r[11] is followed by minus in the first round and by plus here.
    v = r[12] - v;
    v = r[11] + v;
    v = r[10] - v;
    v = r[9] + v;
    v = r[8] - v;
    v = r[7] + v;
    v = r[6] - v;
    v = r[5] + v;
    v = r[4] - v;
    v = r[3] + v;
    v = r[2] - v;
    v = r[1] + v;
    v = r[0] - v;
    v = r[12] + v;
    v = r[11] - v;
    v = r[10] + v;
    v = r[9] - v;
    v = r[8] + v;
    v = r[7] - v;
    v = r[6] + v;
    v = r[5] - v;
    v = r[4] + v;
    v = r[3] - v;
    v = r[2] + v;
    v = r[1] - v;
    v = r[0] + v;
    v = r[12] - v;
    v = r[11] + v;
    v = r[10] - v;
    v = r[9] + v;
    v = r[8] - v;
    v = r[7] + v;
    v = r[6] - v;
    v = r[5] + v;
    v = r[4] - v;
    v = r[3] + v;
    v = r[2] - v;
    v = r[1] + v;
    v = r[0] - v;
    v = r[12] + v;
    v = r[11] - v;
    v = r[10] + v;
    v = r[9] - v;
    v = r[8] + v;
    v = r[7] - v;
    v = r[6] + v;
    v = r[5] - v;
    v = r[4] + v;
    v = r[3] - v;
    v = r[2] + v;
    v = r[1] - v;
    v = r[0] + v;
    return v;
}

void BM_EvaluateExpression_native(benchmark::State& state) {
    float registers[NUM_PREDEFINED_REGISTERS] = {};
    float time = 1.0f;
    for (auto _ : state) {
        // Slot 0 and the slots from 1 on follow the order Native64 reads. Filling them inside the
        // loop makes loading the inputs part of the time.
        registers[0] = time;
        for (int i = 0; i < NUM_ENTITY_PARM_REGISTERS; i++) {
            registers[1 + i] = 0.5f * static_cast<float>(i);
        }
        // Makes the compiler assume the array may have changed, so the parameter values cannot be
        // treated as known constants.
        benchmark::DoNotOptimize(registers);
        float v = Native64(registers);
        benchmark::DoNotOptimize(v);
        time += 0.001f;
    }
}
BENCHMARK(BM_EvaluateExpression_native);

}  // namespace
