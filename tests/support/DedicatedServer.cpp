// The dedicated-server tests' port and command line.
#include "tests/support/DedicatedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"

// Prepares what a dedicated-server test needs before it starts an engine: a port, the process
// options and the argument list. The port is found by letting the kernel choose one and reading it
// back, and is then passed to DedicatedServerArguments. The options and arguments are plain values
// built from the same folder, and no process is started here.
int FreeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    int port = 0;
    // The port in addr is still 0, so bind makes the kernel pick one and getsockname writes the
    // choice back into addr. If socket failed, bind fails on -1 and the result stays 0.
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
        port = ntohs(addr.sin_port);
    }
    // Closing the socket releases the port, so that the server can bind it.
    close(s);
    return port;
}

vxEngineOptions NetworkEngineOptions(const vxTempFolder& folder) {
    vxEngineOptions options;
    options.folder = folder.Path();
    // ExecEngine sets these in the child over the inherited environment, so values from the test
    // runner's shell do not win.
    options.environment = {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}, {"LP_NUM_THREADS", "2"}};
    return options;
}

std::vector<std::string> DedicatedServerArguments(const vxTempFolder& folder, int port, const std::string& prefix,
                                                  const std::vector<std::pair<std::string, std::string>>& extra) {
    // A variable takes three separate arguments, and no shell splits them, so a path with spaces
    // stays whole. A prefix "a_" gives a_config and a_save, which lets several engines share one
    // folder.
    std::vector<std::string> args = {"+set",
                                     "fs_basepath",
                                     VX_SOURCE_DIR,
                                     "+set",
                                     "fs_configpath",
                                     folder / (prefix + "config"),
                                     "+set",
                                     "fs_savepath",
                                     folder / (prefix + "save"),
                                     "+set",
                                     "net_serverDedicated",
                                     "1",
                                     "+set",
                                     "net_ip",
                                     "127.0.0.1",
                                     "+set",
                                     "net_port",
                                     std::to_string(port),
                                     "+set",
                                     "net_LANServer",
                                     "1"};
    for (const auto& variable : extra) {
        args.insert(args.end(), {"+set", variable.first, variable.second});
    }
    // The spawn comes last so that the settings stand before it on the command line.
    args.insert(args.end(), {"+spawnServer", "two_rooms"});
    return args;
}
