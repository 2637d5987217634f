// vxCmdArgs, one command line split into arguments: what every console command handler
// receives. The arguments live in the object's own fixed buffer, so tokenizing never
// allocates.
#ifndef VX_CORE_LIB_CMDARGS_H
#define VX_CORE_LIB_CMDARGS_H

class vxCmdArgs {
public:
    static const int MAX_COMMAND_ARGS = 64;
    static const int MAX_COMMAND_STRING = 2048;

    vxCmdArgs() = default;
    vxCmdArgs(const vxCmdArgs& other) { *this = other; }
    vxCmdArgs& operator=(const vxCmdArgs& other);

    int Argc() const { return argc; }
    // "" for an index outside the arguments.
    const char* Argv(int arg) const { return (arg >= 0 && arg < argc) ? argv[arg] : ""; }
    // The arguments start to end joined by single blanks, in a static buffer that the next
    // call overwrites. An end below 0 or past the last argument means the last one. With
    // escapeArgs the text is quoted for reading back.
    const char* Args(int start = 1, int end = -1, bool escapeArgs = false) const;

    // Splits the text into arguments with the lexer. Without keepAsStrings "-" followed by a
    // number becomes one argument and "$name" becomes the value of that console variable.
    // Text that came from the network must be tokenized with expandConsoleVariables false:
    // a peer must never read our console variables through an echo.
    void TokenizeString(const char* text, bool keepAsStrings, bool expandConsoleVariables = true);
    void AppendArg(const char* text);
    // The text after the first argument as it was tokenized (quotes, "$" and spacing kept), or
    // the arguments joined by blanks when they were appended one by one.
    const char* RawArgs() const { return hasRawArgs ? rawArgs : Args(); }
    const char** GetArgs(int* count) {
        *count = argc;
        return argv;
    }

private:
    void KeepRawArgs(const char* rest);

    int argc = 0;
    const char* argv[MAX_COMMAND_ARGS];
    char argText[MAX_COMMAND_STRING];
    bool hasRawArgs = false;
    char rawArgs[MAX_COMMAND_STRING];
};

#endif
