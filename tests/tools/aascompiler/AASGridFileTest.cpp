// Generated maps compile to the navigation files pinned here, byte for byte: grids of rooms with
// area-portal doors (whose walls and floors merge into long brushes, some past the merge grid's
// cell limit) and a field of boxes. The figures were taken from the compiler before the brush
// merge's neighbour search changed.
#include <gtest/gtest.h>

#include <string>

#include "core/math/MD5.h"
#include "tests/support/BoxMap.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/ToolCommands.h"

namespace {

class AASGridFileTest : public AASTest {};

TEST_F(AASGridFileTest, GeneratedMapsCompileToThePinnedFiles) {
    DefineTypes({"aas48"});
    struct case_t {
        const char* what;
        vxBoxMap map;
        size_t size;
        unsigned int digest;
    };
    const case_t cases[] = {
        {"rooms grid of 300 brushes", vxBoxMapRoomsGrid(300, "textures/test/areaportal"), 106345, 1132135290u},
        {"rooms grid of 1,000 brushes", vxBoxMapRoomsGrid(1000, "textures/test/areaportal"), 409867, 581514957u},
        {"field of 200 boxes", vxBoxMapBoxField(200), 354364, 102422378u},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        PutMap("generated", c.map);
        files.written.clear();
        ASSERT_EQ(Run(RunAASCommand, "runAAS -playerFlood generated"), "");
        ASSERT_EQ(1u, files.written.count("maps/generated.aas48")) << testCommon.printed;
        const std::string& bytes = files.written["maps/generated.aas48"];
        EXPECT_EQ(c.size, bytes.size());
        EXPECT_EQ(c.digest, MD5_BlockChecksum(bytes.data(), static_cast<unsigned int>(bytes.size())));
    }
}

}  // namespace
