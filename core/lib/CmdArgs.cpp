// Command-line tokenizing with the lexer, joining arguments back into text, and copying.
#include "core/lib/CmdArgs.h"

#include <cstring>

#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"
#include "core/lib/Str.h"
#include "core/text/Lexer.h"

namespace {

// Paths, addresses and quoted strings stay whole; nothing is reported, a malformed line
// just gives fewer arguments.
const int TOKENIZE_FLAGS = LEXER_NO_ERRORS | LEXER_NO_WARNINGS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES |
                           LEXER_ALLOW_PATH_NAMES | LEXER_ALLOW_IP_ADDRESSES;

// Appends to a text of at most size - 1 characters, cutting what does not fit.
struct BoundedText {
    char* text;
    int size;
    int length = 0;

    BoundedText(char* buffer, int bufferSize) : text(buffer), size(bufferSize) { text[0] = '\0'; }
    void Add(char c) {
        if (length < size - 1) {
            text[length++] = c;
            text[length] = '\0';
        }
    }
    void Add(const char* s) {
        while (*s) {
            Add(*s++);
        }
    }
};

}  // namespace

vxCmdArgs& vxCmdArgs::operator=(const vxCmdArgs& other) {
    if (&other == this) {
        return *this;
    }
    argc = other.argc;
    memcpy(argText, other.argText, sizeof(argText));
    hasRawArgs = other.hasRawArgs;
    if (hasRawArgs) {
        memcpy(rawArgs, other.rawArgs, sizeof(rawArgs));
    }
    for (int i = 0; i < argc; i++) {
        argv[i] = argText + (other.argv[i] - other.argText);
    }
    return *this;
}

const char* vxCmdArgs::Args(int start, int end, bool escapeArgs) const {
    static char joined[MAX_COMMAND_STRING];
    if (end < 0 || end >= argc) {
        end = argc - 1;
    }
    if (start < 0) {
        start = 0;
    }
    BoundedText out(joined, sizeof(joined));
    if (escapeArgs) {
        out.Add('"');
    }
    for (int i = start; i <= end; i++) {
        if (i > start) {
            out.Add(escapeArgs ? "\" \"" : " ");
        }
        for (const char* p = argv[i]; *p; p++) {
            if (escapeArgs && *p == '\\') {
                out.Add('\\');
            }
            out.Add(*p);
        }
    }
    if (escapeArgs) {
        out.Add('"');
    }
    return joined;
}

void vxCmdArgs::AppendArg(const char* text) {
    hasRawArgs = false;
    if (argc >= MAX_COMMAND_ARGS) {
        return;  // no slot left
    }
    int used = 0;
    if (argc) {
        used = static_cast<int>(argv[argc - 1] - argText) + static_cast<int>(strlen(argv[argc - 1])) + 1;
    }
    if (used >= MAX_COMMAND_STRING) {
        return;  // not even a terminator fits
    }
    char* dest = argText + used;
    vxStr::Copynz(dest, text ? text : "", MAX_COMMAND_STRING - used);
    argv[argc++] = dest;
}

// The rest of the line after the first argument, without its leading and trailing blanks.
void vxCmdArgs::KeepRawArgs(const char* rest) {
    while (*rest == ' ' || *rest == '\t') {
        rest++;
    }
    size_t length = strnlen(rest, MAX_COMMAND_STRING - 1);
    while (length > 0 && (rest[length - 1] == ' ' || rest[length - 1] == '\t' || rest[length - 1] == '\n' ||
                          rest[length - 1] == '\r')) {
        length--;
    }
    memcpy(rawArgs, rest, length);
    rawArgs[length] = '\0';
    hasRawArgs = true;
}

void vxCmdArgs::TokenizeString(const char* text, bool keepAsStrings, bool expandConsoleVariables) {
    argc = 0;
    hasRawArgs = false;
    if (!text) {
        return;
    }
    vxLexer lexer(TOKENIZE_FLAGS | (keepAsStrings ? LEXER_ONLY_STRINGS : 0));
    lexer.LoadMemory(text, static_cast<int>(strlen(text)), "vxCmdSystemLocal::TokenizeString", 1);

    vxToken token;
    vxToken number;
    int used = 0;
    while (argc < MAX_COMMAND_ARGS && lexer.ReadToken(&token)) {
        if (!keepAsStrings) {
            if (token == "-" && lexer.ReadToken(&number)) {
                if (number.type == TOKEN_NUMBER) {
                    token += number.c_str();
                } else {
                    lexer.unreadToken(&number);  // read again as the next argument
                }
            }
        }
        // Kept strings read "$name" as one word, so only a lone "$" names a variable there.
        if (expandConsoleVariables && token == "$") {
            if (!lexer.ReadToken(&token)) {
                return;
            }
            const char* value = vxLib::cvarSystem ? vxLib::cvarSystem->GetCVarString(token.c_str()) : "<unknown>";
            token = value ? value : "";
        }
        const int size = token.Length() + 1;
        if (used + size > MAX_COMMAND_STRING) {
            return;
        }
        memcpy(argText + used, token.c_str(), static_cast<size_t>(size));
        argv[argc++] = argText + used;
        used += size;
        if (argc == 1) {
            KeepRawArgs(text + lexer.GetFileOffset());
        }
    }
}
