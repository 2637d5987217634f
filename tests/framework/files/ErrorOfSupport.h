// Runs an action expected to end in Error or FatalError and answers the message it raised.
#ifndef VX_TESTS_FRAMEWORK_FILES_ERROROFSUPPORT_H
#define VX_TESTS_FRAMEWORK_FILES_ERROROFSUPPORT_H

#include <string>

#include "tests/support/TestCommon.h"

// Whether the last error ErrorOf caught was a fatal one.
inline bool lastFatal = false;

inline std::string ErrorOf(void (*action)()) {
    try {
        action();
    } catch (const vxTestError& e) {
        lastFatal = e.fatal;
        return e.what();
    }
    return "(no error)";
}

#endif
