// A UDP relay on 127.0.0.1 between engine processes, with seeded faults both ways: it drops,
// duplicates and reorders datagrams (a held datagram goes out within the next two of its
// direction, or after 30 ms). Each client address gets one upstream socket of its own, kept for
// the relay's life, so the server sees one stable port per client. It runs on its own thread.
#ifndef VX_TESTS_SUPPORT_UDPFAULTPROXY_H
#define VX_TESTS_SUPPORT_UDPFAULTPROXY_H

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct vxUdpFaults {
    uint32_t seed = 1;
    int dropPercent = 10;
    int duplicatePercent = 5;
    int reorderPercent = 10;
};

class vxUdpFaultProxy {
public:
    vxUdpFaultProxy(int serverPort, const vxUdpFaults& faults);
    ~vxUdpFaultProxy();
    vxUdpFaultProxy(const vxUdpFaultProxy&) = delete;
    vxUdpFaultProxy& operator=(const vxUdpFaultProxy&) = delete;

    // Binds the listening port and starts relaying; false when the port could not be bound.
    bool Start();
    // The port clients send to.
    int Port() const { return port; }
    // Datagrams relayed, dropped, duplicated and held back so far, both ways.
    int Relayed() const { return relayed; }
    int Dropped() const { return dropped; }
    int Duplicated() const { return duplicated; }
    int Reordered() const { return reordered; }
    // Datagrams the server sent its clients so far.
    int FromServer() const { return fromServer; }
    // Keeps the first datagram a client sends that starts with the prefix (set before Start).
    void CaptureFirstUp(const std::string& prefix) { capturePrefix = prefix; }
    std::string CapturedUp() {
        std::lock_guard<std::mutex> lock(captureLock);
        return captured;
    }

private:
    struct vxHeld {
        std::string data;
        int fd;
        sockaddr_in to;
        int passesLeft;
        std::chrono::steady_clock::time_point since;
    };
    struct vxFlow {
        sockaddr_in client;
        int upstream;
    };
    // One direction's faults and its held datagrams.
    struct vxDirection {
        std::vector<vxHeld> held;
    };

    void Run();
    void Forward(vxDirection& direction, int fd, const sockaddr_in& to, const std::string& data);
    void ReleaseHeld(vxDirection& direction, bool onlyOld);
    bool Chance(int percent);
    vxFlow* FlowOf(const sockaddr_in& client);

    vxUdpFaults faults;
    sockaddr_in server{};
    int listenFd = -1;
    int port = 0;
    std::vector<vxFlow> flows;
    vxDirection up;
    vxDirection down;
    std::atomic<bool> stop{false};
    std::atomic<int> relayed{0};
    std::atomic<int> dropped{0};
    std::atomic<int> duplicated{0};
    std::atomic<int> reordered{0};
    std::atomic<int> fromServer{0};
    std::string capturePrefix;
    std::mutex captureLock;
    std::string captured;
    std::thread worker;
};

#endif
