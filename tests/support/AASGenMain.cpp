// vx_aasgen: writes a generated grid of boxes as a navigation file with map CRC 0, for tests and
// the fuzz corpus:
//   vx_aasgen --grid NX NY FILE
// The shipped map's navigation file comes from the engine's own compiler (scripts/compile_maps.sh).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "tests/support/AASGen.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "--grid") {
        fprintf(stderr, "usage: vx_aasgen --grid NX NY FILE\n");
        return 2;
    }
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    vxAASGenSpec spec = vxAASGenGrid(atoi(argv[2]), atoi(argv[3]), 64, 48);
    std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(spec));
    const std::string text = vxAASGenText(*file, 0);
    std::ofstream out(argv[4], std::ios::binary);
    out << text;
    if (!out) {
        fprintf(stderr, "vx_aasgen: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
