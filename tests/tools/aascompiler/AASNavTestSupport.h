// The AAS compiler's tests on navigation files: generated files of boxes wound as the compiler
// stores its faces, and small lookups over their reachabilities and printed lines.
#ifndef VX_TESTS_TOOLS_AASCOMPILER_AASNAVTESTSUPPORT_H
#define VX_TESTS_TOOLS_AASCOMPILER_AASNAVTESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "tests/support/AASGen.h"
#include "tests/support/TestCommon.h"

inline vxBounds NavBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    return vxBounds(vxVec3(x0, y0, z0), vxVec3(x1, y1, z1));
}

// A spec of the boxes, faces wound clockwise from their front.
inline vxAASGenSpec NavSpec(const std::vector<vxBounds>& boxes) {
    vxAASGenSpec spec;
    spec.boxes = boxes;
    spec.clockwise = true;
    return spec;
}

inline std::unique_ptr<vxAASFileLocal> NavBuild(const vxAASGenSpec& spec) {
    return std::unique_ptr<vxAASFileLocal>(vxAASGenBuild(spec));
}

// The reachabilities from one area to another, in list order.
inline std::vector<const vxAASReachability*> NavReaches(const vxAASFileLocal& file, int from, int to) {
    std::vector<const vxAASReachability*> found;
    for (const vxAASReachability* r = file.GetArea(from).reach; r; r = r->next) {
        if (r->toAreaNum == to) {
            found.push_back(r);
        }
    }
    return found;
}

// How many times the text occurs in what was printed.
inline int NavPrintedCount(const std::string& text) {
    int count = 0;
    for (size_t at = testCommon.printed.find(text); at != std::string::npos;
         at = testCommon.printed.find(text, at + 1)) {
        count++;
    }
    return count;
}

#endif
