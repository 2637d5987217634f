// Test navigation files made from boxes: every box is an area, faces join neighbours (the
// rest of a box's sides lie against solid), a balanced tree of axis planes finds the boxes,
// walking reachabilities cross the shared upright faces, and boxes named as portals split the
// others into clusters. Also a memory file system that the writer and loader run over.
#ifndef VX_TESTS_SUPPORT_AASGEN_H
#define VX_TESTS_SUPPORT_AASGEN_H

#include <map>
#include <string>
#include <vector>

#include "core/geometry/Bounds.h"
#include "game/ai/AASFileLocal.h"
#include "tests/support/FileSystemDouble.h"

struct vxAASGenSpec {
    std::vector<vxBounds> boxes;   // area i + 1 is box i; boxes touch but never overlap
    std::vector<int> portalBoxes;  // boxes that join two clusters
    std::vector<int> waterBoxes;   // boxes whose area is in water
    std::map<int, int> boxFlags;   // box: its area's flags instead of AREA_FLOOR | AREA_REACHABLE_WALK
    // Faces wound clockwise seen from their plane's front, as the compiler stores them, so that
    // an edge walked backwards has the face on its left.
    bool clockwise = false;
    vxAASSettings settings;
};

// nx by ny boxes of cell by cell by height, from the origin up.
vxAASGenSpec vxAASGenGrid(int nx, int ny, float cell, float height);
// blocksX by blocksY square blocks of blockCells by blockCells boxes, one cluster each, with
// solid lines between the blocks crossed by one portal box per block side at a seeded place.
vxAASGenSpec vxAASGenBlocks(int blocksX, int blocksY, int blockCells, float cell, float height, unsigned int seed);
// The demo map's two rooms and the doorway between them, the doorway a portal.
vxAASGenSpec vxAASGenTwoRooms();

// A finished file (reversed links, centres and bounds); the caller owns it.
vxAASFileLocal* vxAASGenBuild(const vxAASGenSpec& spec);

// Files kept in memory by name; a name not held is read from the host folder when one is set.
// Writing through OpenFileWrite stores the text when the file is closed.
class vxAASMemoryFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    std::string hostFolder;

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override;
    void FreeFile(void* buffer) override;
    vxFile* OpenFileWrite(const char* relativePath, const char* basePath) override;
};

// The text of the file as Write makes it, through a scratch memory file system.
std::string vxAASGenText(vxAASFileLocal& file, unsigned int mapFileCRC);

#endif
