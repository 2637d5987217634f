// What the tests that start the built engine as a dedicated server share: a free port of
// 127.0.0.1, the options of a headless engine and the command line of a LAN server on two_rooms.
#ifndef VX_TESTS_SUPPORT_DEDICATEDSERVER_H
#define VX_TESTS_SUPPORT_DEDICATEDSERVER_H

#include <string>
#include <utility>
#include <vector>

#include "tests/support/EngineProcess.h"

class vxTempFolder;

// A UDP port of 127.0.0.1 no one holds right now, found by binding port 0; 0 when none was.
int FreeUdpPort();

// A server or client engine in the folder: offscreen video, no sound device, two rasteriser
// threads, the default time limit.
vxEngineOptions NetworkEngineOptions(const vxTempFolder& folder);

// A dedicated LAN server on 127.0.0.1:port spawning two_rooms, its configuration and saves in
// folder/<prefix>config and folder/<prefix>save, the extra variables set before the spawn.
std::vector<std::string> DedicatedServerArguments(const vxTempFolder& folder, int port, const std::string& prefix,
                                                  const std::vector<std::pair<std::string, std::string>>& extra);

#endif
