// Reading the shipped script declarations back for the event tables' tests: a section of
// `base/script/vorn_defs.script` as one line per definition, and the script type of an event's
// argument or return letter.
#ifndef VX_TESTS_GAME_SCRIPTDECLARATIONSSUPPORT_H
#define VX_TESTS_GAME_SCRIPTDECLARATIONSSUPPORT_H

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline const char* ScriptType(char letter) {
    switch (letter) {
        case 'd':
        case 'f': return "float";
        case 's': return "string";
        case 'v': return "vector";
        case 'e':
        case 'E': return "entity";
        default: return "void";
    }
}

// The section headed "// ---- <section>" in file order: "returns name(type, type)" for each
// declared event, "name(letters) returns" for each "// internal: " line (events whose names
// cannot be declared).
inline std::vector<std::string> SectionOfTheDefinitionsFile(const char* section) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/script/vorn_defs.script");
    const std::string heading = std::string("// ---- ") + section;
    std::vector<std::string> lines;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.find(heading) == 0) {
            inSection = true;
            continue;
        }
        if (inSection && line.find("// ----") == 0) {
            break;
        }
        if (!inSection) {
            continue;
        }
        if (line.find("// internal: ") == 0) {
            lines.push_back(line.substr(strlen("// internal: ")));
        } else if (line.find("scriptEvent ") == 0) {
            // Keep the return type, the name and the parameter types only.
            std::istringstream words(line.substr(strlen("scriptEvent ")));
            std::string returns, rest;
            words >> returns;
            std::getline(words, rest);
            const size_t open = rest.find('(');
            std::string out = returns + " " + rest.substr(1, open - 1) + "(";
            std::istringstream parms(rest.substr(open + 1, rest.find(')') - open - 1));
            std::string type, parmName;
            bool first = true;
            while (parms >> type >> parmName) {
                out += (first ? "" : ", ") + type;
                first = false;
            }
            lines.push_back(out + ")");
        }
    }
    return lines;
}

#endif
