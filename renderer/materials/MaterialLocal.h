// The material parser's private side: the scratch block that lives only while Parse runs and
// the parser that fills it, split by family over MaterialParse.cpp (general keywords and the
// finishing rules), MaterialStage.cpp, MaterialExpression.cpp and MaterialDeform.cpp.
#ifndef VX_RENDERER_MATERIALS_MATERIALLOCAL_H
#define VX_RENDERER_MATERIALS_MATERIALLOCAL_H

#include <cstring>

#include "core/text/Lexer.h"
#include "renderer/Material.h"

// Lexer flags of declaration texts: no fatal errors, no string concatenation or escapes, path
// names, multi-character literals and backslash joins allowed.
const int MATERIAL_LEXER_FLAGS = 0x189c;
// Lexer flags of the texts the parser builds itself (shorthand and implicit stages).
const int MATERIAL_STAGE_TEXT_FLAGS =
    LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES;

// Keyword tests without regard to case (ASCII). Every token of a body meets a long list of
// keywords, so the length is compared first and is known at compile time for literals.
inline bool MaterialWordIs(const vxStr& token, const char* word, int length) {
    if (token.Length() != length) {
        return false;
    }
    const char* text = token.c_str();
    for (int i = 0; i < length; i++) {
        const unsigned char a = static_cast<unsigned char>(text[i]);
        const unsigned char b = static_cast<unsigned char>(word[i]);
        if (a != b) {
            const unsigned char lower = a | 0x20;
            if (lower != (b | 0x20) || lower < 'a' || lower > 'z') {
                return false;
            }
        }
    }
    return true;
}

template <int N>
inline bool MaterialWordIs(const vxStr& token, const char (&word)[N]) {
    return MaterialWordIs(token, word, N - 1);
}

// An exact one-character token such as a brace or a comma.
inline bool MaterialTokenIs(const vxStr& token, char c) { return token.Length() == 1 && token.c_str()[0] == c; }

// For words held in tables.
inline bool MaterialWordIsText(const vxStr& token, const char* word) {
    return ((token.c_str()[0] | 0x20) == (word[0] | 0x20)) &&
           MaterialWordIs(token, word, static_cast<int>(strlen(word)));
}

struct materialParseData_t {
    bool registerIsTemporary[MAX_EXPRESSION_REGISTERS];
    float shaderRegisters[MAX_EXPRESSION_REGISTERS];
    expressionOp_t shaderOps[MAX_EXPRESSION_OPS];
    materialStage_t parseStages[MAX_MATERIAL_STAGES];
    bool registersAreConstant;
    bool forceOverlays;
};

// One parse of one material. Only the entries in use are written, so reusing a block costs
// nothing per parse beyond what the text fills.
struct vxMaterialParser {
    vxMaterial& mat;
    materialParseData_t& pd;
    vxStr failReason;  // why the material defaulted, for the closing warning
    int failLine = 0;
    vxStr failFile;

    vxMaterialParser(vxMaterial& material, materialParseData_t& data) : mat(material), pd(data) {}

    bool Defaulted() const { return (mat.materialFlags & MATERIAL_DEFAULTED) != 0; }
    // Marks the material defaulted, remembering the first reason and where it happened.
    void Fail(const vxLexer& src, const char* reason);

    // ---- general keywords (MaterialParse.cpp) ----
    void ParseMaterial(vxLexer& src);
    bool CheckSurfaceParm(const vxToken& token);
    void ParseSort(vxLexer& src);
    void ParseDecalInfo(vxLexer& src);
    bool MatchToken(vxLexer& src, const char* match);
    void ParseStageText(const char* kind, const char* image, vxTextureRepeat repeat);
    void AddImplicitStages(vxTextureRepeat repeat);
    void SortInteractionStages();
    void FinishBody();
    // Reads an image program as its canonical text; a refused text becomes "_default".
    bool ReadImageText(vxLexer& src, vxStr& name);
    // A number on the line, or noneValue when the line holds no more tokens; "-" is accepted.
    float ReadOptionalNumberOnLine(vxLexer& src, float noneValue);

    // ---- stages (MaterialStage.cpp) ----
    void ParseStage(vxLexer& src, vxTextureRepeat defaultRepeat);
    void ClearStage(materialStage_t& stage);
    void ParseBlend(vxLexer& src, materialStage_t& stage);
    int NameToSrcBlendMode(vxLexer& src, const vxStr& name);
    int NameToDstBlendMode(vxLexer& src, const vxStr& name);
    void ParseVertexParm(vxLexer& src, programStage_t& program);
    void ParseFragmentMap(vxLexer& src, programStage_t& program);
    void MultiplyTextureMatrix(stageTexture_t& texture, const int registers[2][3]);
    bool ParseTransformPair(vxLexer& src, int& a, int& b);

    // ---- expressions (MaterialExpression.cpp) ----
    int ParseExpression(vxLexer& src);
    int ParseExpressionPriority(vxLexer& src, int priority);
    int ParseTerm(vxLexer& src);
    int ParseEmitOp(vxLexer& src, int a, expressionOpType_t opType, int priority);
    int GetExpressionConstant(float value);
    int GetExpressionTemporary();
    expressionOp_t* GetExpressionOp();
    int EmitOp(int a, int b, expressionOpType_t opType);
    int EmitAdd(int a, int b) { return EmitOp(a, b, OP_TYPE_ADD); }
    int EmitMultiply(int a, int b) { return EmitOp(a, b, OP_TYPE_MULTIPLY); }

    // ---- deforms (MaterialDeform.cpp) ----
    void ParseDeform(vxLexer& src);
};

// The ARB program index of a file name for a target (0x8620 vertex, 0x8804 fragment).
const int ARB_VERTEX_PROGRAM_TARGET = 0x8620;
const int ARB_FRAGMENT_PROGRAM_TARGET = 0x8804;

#endif
