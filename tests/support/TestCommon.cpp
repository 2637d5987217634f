/*
 * Formats printf-style arguments into strings that a test can read back: prints run together in
 * one string, warnings and errors go in as separate entries. The two error calls record their text
 * first and then throw, so it is still there after the catch.
 */
#include "tests/support/TestCommon.h"

#include <cstdio>

vxTestCommon testCommon;

static std::string FormatV(const char* fmt, va_list args) {
    char text[16384];
    // vsnprintf writes at most 16383 characters and the terminator, so longer text is cut.
    vsnprintf(text, sizeof(text), fmt, args);
    return text;
}

void vxTestCommon::Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    printed += FormatV(fmt, args);
    va_end(args);
}

void vxTestCommon::VPrintf(const char* fmt, va_list args) { printed += FormatV(fmt, args); }

void vxTestCommon::DeveloperPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    printed += FormatV(fmt, args);
    va_end(args);
}

void vxTestCommon::Warning(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    warnings.push_back(FormatV(fmt, args));
    va_end(args);
}

void vxTestCommon::DeveloperWarning(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    warnings.push_back(FormatV(fmt, args));
    va_end(args);
}

void vxTestCommon::Error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    // Ends the argument list before either throw leaves the function.
    va_end(args);
    errors.push_back(text);
    if (clientErrors) {
        throw vxException(text.c_str());
    }
    throw vxTestError(text, false);
}

void vxTestCommon::FatalError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    va_end(args);
    errors.push_back(text);
    throw vxTestError(text, true);
}
