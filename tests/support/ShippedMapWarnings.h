// The warnings a run of the shipped map gives by design, and the lines of an engine's output
// that are warnings outside them. On a fresh save folder the west wall's semaphores are
// converted on demand: the definition is found under "md5convert/" and a type taken from the
// mesh's extension, each with its warning.
#ifndef VX_TESTS_SUPPORT_SHIPPEDMAPWARNINGS_H
#define VX_TESTS_SUPPORT_SHIPPEDMAPWARNINGS_H

#include <sstream>
#include <string>

inline bool vxIsShippedMapWarning(const std::string& line) {
    static const char* const onDemand[] = {
        "WARNING: Source animation model entityDef 'models/converted/",
        "WARNING: Missing animation model type in entityDef 'md5convert/models/converted/",
    };
    for (const char* text : onDemand) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Every line holding "WARNING" that the shipped map does not give by design, one a line.
inline std::string vxUnexpectedWarnings(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    std::string unexpected;
    while (std::getline(lines, line)) {
        if (line.find("WARNING") != std::string::npos && !vxIsShippedMapWarning(line)) {
            unexpected += line + "\n";
        }
    }
    return unexpected;
}

#endif
