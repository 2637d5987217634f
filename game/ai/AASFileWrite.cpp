// The navigation file's text writer: the header, the map CRC, the settings block and the
// eleven sections, every float through the file's float-string print.
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "game/ai/AASFileLocal.h"

namespace {

// Writes navigation data as text: a header, the map CRC and the settings, then one counted and
// braced section per list. Write goes through the lists in a fixed order, and each area's entry
// holds its reachabilities, which print themselves through one shared line. Entries carry their
// own number, and the signs in the index lists and node children go out unchanged because they
// carry meaning. The lists are only read; the name and CRC members are set.
const char* const AAS_FILEID = "VurnAAS";
const char* const AAS_FILEVERSION = "1.07";

// Leaves the line open: the plain kind ends it with a newline, the special kind goes on with a
// braced block of key and value pairs.
void WriteReachabilityLine(vxFile* fp, const vxAASReachability& reach) {
    fp->WriteFloatString("\t\t%d %d (%f %f %f) (%f %f %f) %d %d", reach.travelType, reach.toAreaNum, reach.start.x,
                         reach.start.y, reach.start.z, reach.end.x, reach.end.y, reach.end.z, reach.edgeNum,
                         reach.travelTime);
}

// Strings go out as they are: a key or value may be longer than one formatted print holds.
void WriteQuoted(vxFile* fp, const vxStr& text) {
    fp->Write("\"", 1);
    fp->Write(text.c_str(), text.Length());
    fp->Write("\"", 1);
}

}  // namespace

void vxAASReachability::Write(vxFile* fp) const {
    WriteReachabilityLine(fp, *this);
    fp->WriteFloatString("\n");
}

void vxAASReachability_Special::Write(vxFile* fp) const {
    WriteReachabilityLine(fp, *this);
    fp->WriteFloatString("\n\t\t{\n");
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* pair = dict.GetKeyVal(i);
        fp->WriteFloatString("\t\t\t");
        WriteQuoted(fp, pair->GetKey());
        fp->WriteFloatString(" ");
        WriteQuoted(fp, pair->GetValue());
        fp->WriteFloatString("\n");
    }
    fp->WriteFloatString("\t\t}\n");
    fp->WriteFloatString("\n");
}

bool vxAASFileLocal::Write(const vxStr& fileName, unsigned int mapFileCRC) {
    common->Printf("[Write AAS]\n");
    common->Printf("writing %s\n", fileName.c_str());
    // Both members are set before the file is opened, so they hold the new values even when the
    // write fails.
    name = fileName;
    crc = mapFileCRC;

    vxFile* fp = fileSystem->OpenFileWrite(name.c_str(), "fs_devpath");
    if (!fp) {
        // The code below uses fp with no further check, so it counts on Error not returning.
        common->Error("Error opening %s", name.c_str());
    }

    fp->WriteFloatString("%s \"%s\"\n\n", AAS_FILEID, AAS_FILEVERSION);
    // %u keeps a CRC with its top bit set positive: 4294967295, where %d would print -1.
    fp->WriteFloatString("%u\n\n", crc);
    fp->WriteFloatString("settings\n");
    settings.WriteToFile(fp);

    fp->WriteFloatString("planes %d {\n", planeList.Num());
    for (int i = 0; i < planeList.Num(); i++) {
        const vxPlane& p = planeList[i];
        // The fourth number goes out with its sign turned: a d of -64 is written as 64, and a
        // reader has to turn it back.
        fp->WriteFloatString("\t%d ( %f %f %f %f )\n", i, p.a, p.b, p.c, -p.d);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("vertices %d {\n", vertices.Num());
    for (int i = 0; i < vertices.Num(); i++) {
        const vxVec3& v = vertices[i];
        fp->WriteFloatString("\t%d ( %f %f %f )\n", i, v.x, v.y, v.z);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("edges %d {\n", edges.Num());
    for (int i = 0; i < edges.Num(); i++) {
        fp->WriteFloatString("\t%d ( %d %d )\n", i, edges[i].vertexNum[0], edges[i].vertexNum[1]);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("edgeIndex %d {\n", edgeIndex.Num());
    for (int i = 0; i < edgeIndex.Num(); i++) {
        // A negative entry is the same edge walked the other way: -5 starts at vertexNum[1] of
        // edge 5.
        fp->WriteFloatString("\t%d ( %d )\n", i, edgeIndex[i]);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("faces %d {\n", faces.Num());
    for (int i = 0; i < faces.Num(); i++) {
        const vxAASFace& f = faces[i];
        fp->WriteFloatString("\t%d ( %d %d %d %d %d %d )\n", i, f.planeNum, f.flags, f.areas[0], f.areas[1],
                             f.firstEdge, f.numEdges);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("faceIndex %d {\n", faceIndex.Num());
    for (int i = 0; i < faceIndex.Num(); i++) {
        fp->WriteFloatString("\t%d ( %d )\n", i, faceIndex[i]);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("areas %d {\n", areas.Num());
    for (int i = 0; i < areas.Num(); i++) {
        const vxAASArea& a = areas[i];
        // The linked list is walked once to count and again to write, because the count stands
        // before the entries. An area without reachabilities gets 0 and an empty block.
        int numReach = 0;
        for (const vxAASReachability* reach = a.reach; reach; reach = reach->next) {
            numReach++;
        }
        // The area's travelFlags are not part of this line, though the trace and the
        // reachable-area searches test them.
        fp->WriteFloatString("\t%d ( %d %d %d %d %d %d ) %d {\n", i, a.flags, a.contents, a.firstFace, a.numFaces,
                             a.cluster, a.clusterAreaNum, numReach);
        for (const vxAASReachability* reach = a.reach; reach; reach = reach->next) {
            reach->Write(fp);
        }
        fp->WriteFloatString("\t}\n");
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("nodes %d {\n", nodes.Num());
    for (int i = 0; i < nodes.Num(); i++) {
        const vxAASNode& n = nodes[i];
        // A child above 0 is a node, one below 0 is an area and 0 is solid: children 5 and -12
        // lead to node 5 in front and area 12 behind.
        fp->WriteFloatString("\t%d ( %d %d %d )\n", i, n.planeNum, n.children[0], n.children[1]);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("portals %d {\n", portals.Num());
    for (int i = 0; i < portals.Num(); i++) {
        const vxAASPortal& p = portals[i];
        fp->WriteFloatString("\t%d ( %d %d %d %d %d )\n", i, p.areaNum, p.clusters[0], p.clusters[1],
                             p.clusterAreaNum[0], p.clusterAreaNum[1]);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("portalIndex %d {\n", portalIndex.Num());
    for (int i = 0; i < portalIndex.Num(); i++) {
        fp->WriteFloatString("\t%d ( %d )\n", i, portalIndex[i]);
    }
    fp->WriteFloatString("}\n");

    fp->WriteFloatString("clusters %d {\n", clusters.Num());
    for (int i = 0; i < clusters.Num(); i++) {
        const vxAASCluster& c = clusters[i];
        fp->WriteFloatString("\t%d ( %d %d %d %d )\n", i, c.numAreas, c.numReachableAreas, c.firstPortal, c.numPortals);
    }
    fp->WriteFloatString("}\n");

    // Written whole or not at all: a failed write keeps the earlier file.
    if (!fileSystem->FinishFile(fp)) {
        // The single writes above are not checked one by one, so the answer of FinishFile decides
        // for the whole file.
        common->Warning("could not write %s", name.c_str());
        return false;
    }
    common->Printf("done.\n");
    return true;
}
