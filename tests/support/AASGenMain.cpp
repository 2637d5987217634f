// vx_aasgen: writes the demo map's navigation file from the generator, carrying the geometry
// CRC of the map beside it. Run it again whenever the map changes:
//   vx_aasgen BASE_FOLDER maps/two_rooms
// reads BASE_FOLDER/maps/two_rooms.map and writes BASE_FOLDER/maps/two_rooms.aas48.
//   vx_aasgen --grid NX NY FILE
// writes a grid of boxes with map CRC 0 (the fuzz corpus).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/geometry/MapFile.h"
#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "tests/support/AASGen.h"
#include "tests/support/TestCommon.h"

namespace {

int WriteText(const std::string& outName, const std::string& text) {
    std::ofstream out(outName, std::ios::binary);
    out << text;
    if (!out) {
        fprintf(stderr, "vx_aasgen: cannot write %s\n", outName.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--grid") {
        common = &testCommon;
        vxLib::common = &testCommon;
        vxLib::Init();
        vxAASGenSpec spec = vxAASGenGrid(atoi(argv[2]), atoi(argv[3]), 64, 48);
        std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(spec));
        return WriteText(argv[4], vxAASGenText(*file, 0));
    }
    if (argc != 3) {
        fprintf(stderr, "usage: vx_aasgen BASE_FOLDER maps/NAME\n");
        return 2;
    }
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    vxAASMemoryFiles files;
    files.hostFolder = argv[1];
    vxLib::fileSystem = &files;

    const std::string mapName = argv[2];
    vxMapFile map;
    if (!map.Parse((mapName + ".map").c_str())) {
        fprintf(stderr, "vx_aasgen: cannot read %s/%s.map\n", argv[1], mapName.c_str());
        return 1;
    }
    std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenTwoRooms()));
    const std::string text = vxAASGenText(*file, map.GetGeometryCRC());
    const std::string outName = std::string(argv[1]) + "/" + mapName + "." + file->GetSettings().fileExtension.c_str();
    if (WriteText(outName, text)) {
        return 1;
    }
    printf("vx_aasgen: wrote %s (map CRC %u)\n", outName.c_str(), map.GetGeometryCRC());
    vxLib::ShutDown();
    return 0;
}
