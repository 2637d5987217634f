// Reading image programs as text. The canonical text puts one blank before every name,
// keyword and number (none before the first) and none before "(", "," and ")", so programs
// written with different spacing name the same image.
#include "renderer/images/ImageProgram.h"

#include <cstring>

#include "core/text/Lexer.h"
#include "renderer/materials/MaterialLocal.h"

namespace {

const int IMAGE_PROGRAM_LEXER_FLAGS =
    LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES;

struct programText_t {
    char buffer[MAX_IMAGE_PROGRAM_TEXT + 1];
    int length = 0;
    bool overflowed = false;

    void Clear() {
        length = 0;
        buffer[0] = '\0';
    }
    void Append(const char* text, bool blank) {
        if (blank && length > 0) {
            Append(" ", false);
        }
        const int n = static_cast<int>(strlen(text));
        if (length + n > MAX_IMAGE_PROGRAM_TEXT) {
            overflowed = true;
            return;
        }
        memcpy(buffer + length, text, static_cast<size_t>(n) + 1);
        length += n;
    }
};

// Operations whose only operand is a program.
const char* const ONE_OPERAND_OPS[] = {"smoothnormals", "invertAlpha", "invertColor", "makeIntensity", "makeAlpha"};

template <int N>
inline bool IsWord(const vxToken& token, const char (&word)[N]) {
    return MaterialWordIs(token, word);
}

// Reads the expected punctuation and appends it; a missing or different token is a warning
// and reading goes on (a different token is left for the next read).
bool R_ExpectProgramToken(vxLexer& src, programText_t& text, const char* expected) {
    vxToken token;
    if (!src.ReadToken(&token)) {
        src.Warning("couldn't find expected '%s'", expected);
        return false;
    }
    if (!MaterialTokenIs(token, expected[0])) {
        src.Warning("expected '%s' but found '%s'", expected, token.c_str());
        src.unreadToken(&token);
        return false;
    }
    text.Append(expected, false);
    return true;
}

// Appends the next token as a number argument; a missing one counts as 0 and adds nothing.
void ReadNumberArgument(vxLexer& src, programText_t& text) {
    vxToken token;
    if (src.ReadToken(&token)) {
        text.Append(token.c_str(), true);
    }
}

imageProgramResult_t ReadProgram(vxLexer& src, programText_t& text, int depth) {
    if (depth > MAX_IMAGE_PROGRAM_DEPTH) {
        src.Warning("image program nested deeper than %i levels", MAX_IMAGE_PROGRAM_DEPTH);
        return IMAGE_PROGRAM_TOO_DEEP;
    }
    vxToken token;
    if (!src.ReadToken(&token)) {
        return IMAGE_PROGRAM_EMPTY;
    }
    text.Append(token.c_str(), true);

    int operands = 0;
    int numbers = 0;
    bool cube = false;
    if (IsWord(token, "heightmap")) {
        operands = 1;
        numbers = 1;
    } else if (IsWord(token, "addnormals") || IsWord(token, "add")) {
        operands = 2;
    } else if (IsWord(token, "scale")) {
        operands = 1;
        numbers = 4;
    } else if (IsWord(token, "cubeMap") || IsWord(token, "cameraCubeMap")) {
        operands = 1;
        cube = true;
    } else {
        for (const char* op : ONE_OPERAND_OPS) {
            if (MaterialWordIsText(token, op)) {
                operands = 1;
            }
        }
    }
    if (operands == 0) {
        return IMAGE_PROGRAM_OK;  // a file name
    }

    R_ExpectProgramToken(src, text, "(");
    if (cube) {
        // The faces are named after the inner program's own text.
        text.Clear();
    }
    for (int i = 0; i < operands; i++) {
        if (i > 0) {
            R_ExpectProgramToken(src, text, ",");
        }
        const imageProgramResult_t inner = ReadProgram(src, text, depth + 1);
        if (inner == IMAGE_PROGRAM_TOO_DEEP) {
            return inner;
        }
    }
    for (int i = 0; i < numbers; i++) {
        R_ExpectProgramToken(src, text, ",");
        ReadNumberArgument(src, text);
    }
    R_ExpectProgramToken(src, text, ")");
    return IMAGE_PROGRAM_OK;
}

}  // namespace

imageProgramResult_t R_ReadImageProgramText(vxLexer& src, vxStr& text) {
    programText_t program;
    program.Clear();
    imageProgramResult_t result = ReadProgram(src, program, 0);
    if (result == IMAGE_PROGRAM_OK && program.overflowed) {
        result = IMAGE_PROGRAM_TOO_LONG;
    }
    if (result == IMAGE_PROGRAM_OK) {
        text = program.buffer;
    } else {
        text.MakeEmpty();
    }
    return result;
}

imageProgramResult_t R_CanonicalImageProgramText(const char* program, vxStr& text) {
    vxLexer src;
    src.LoadMemory(program, static_cast<int>(strlen(program)), program);
    src.SetFlags(IMAGE_PROGRAM_LEXER_FLAGS);
    return R_ReadImageProgramText(src, text);
}
