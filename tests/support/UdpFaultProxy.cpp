// The fault relay: one poll loop over the listening socket and every flow's upstream socket.
#include "tests/support/UdpFaultProxy.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

const int HOLD_MSEC = 30;
// Bounds how long poll sleeps, and so how late the loop notices stop or an overdue held datagram.
const int POLL_MSEC = 5;

// With portNumber 0 the system picks a free port, and getsockname reads it back into bound. On
// failure the result is -1 and bound keeps its value.
int BoundLoopbackSocket(int portNumber, int& bound) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(portNumber));
    socklen_t length = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        close(fd);
        return -1;
    }
    bound = ntohs(addr.sin_port);
    return fd;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

}  // namespace

vxUdpFaultProxy::vxUdpFaultProxy(int serverPort, const vxUdpFaults& faultsToUse) : faults(faultsToUse) {
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(static_cast<uint16_t>(serverPort));
}

// The join comes before the closes because Run uses these sockets and may add to flows until it
// ends. Datagrams still held by then are not sent.
vxUdpFaultProxy::~vxUdpFaultProxy() {
    stop = true;
    if (worker.joinable()) {
        worker.join();
    }
    for (const vxFlow& flow : flows) {
        close(flow.upstream);
    }
    if (listenFd >= 0) {
        close(listenFd);
    }
}

bool vxUdpFaultProxy::Start() {
    listenFd = BoundLoopbackSocket(0, port);
    if (listenFd < 0) {
        return false;
    }
    // Started last, so listenFd and port are set before the thread runs; until the join, flows,
    // faults and both directions are its own.
    worker = std::thread([this] { Run(); });
    return true;
}

// A percent of 0 or less takes no draw, so switching one fault off shifts the draws of the others.
// For 10 percent a remainder of 9 passes and 10 does not. The seed must not be 0: the shifts would
// keep it 0, and each positive percent would pass.
bool vxUdpFaultProxy::Chance(int percent) {
    if (percent <= 0) {
        return false;
    }
    // xorshift32: the same seed gives the same faults for the same traffic.
    faults.seed ^= faults.seed << 13;
    faults.seed ^= faults.seed >> 17;
    faults.seed ^= faults.seed << 5;
    return static_cast<int>(faults.seed % 100) < percent;
}

vxUdpFaultProxy::vxFlow* vxUdpFaultProxy::FlowOf(const sockaddr_in& client) {
    for (vxFlow& flow : flows) {
        if (SameAddress(flow.client, client)) {
            return &flow;
        }
    }
    int bound = 0;
    const int fd = BoundLoopbackSocket(0, bound);
    if (fd < 0) {
        return nullptr;
    }
    flows.push_back({client, fd});
    // The pointer holds only until the next new client, as push_back may move the flows.
    return &flows.back();
}

void vxUdpFaultProxy::Forward(vxDirection& direction, int fd, const sockaddr_in& to, const std::string& data) {
    if (Chance(faults.dropPercent)) {
        dropped++;
        return;
    }
    const int copies = Chance(faults.duplicatePercent) ? 2 : 1;
    duplicated += copies - 1;
    for (int i = 0; i < copies; i++) {
        if (Chance(faults.reorderPercent)) {
            reordered++;
            // The state left by the draw picks 1 or 2 passes. With 1, A held before B and C goes
            // out as B, A, C; with 2, as B, C, A.
            direction.held.push_back(
                {data, fd, to, 1 + static_cast<int>(faults.seed % 2), std::chrono::steady_clock::now()});
            continue;
        }
        sendto(fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        relayed++;
        // Only a datagram sent on directly counts as a pass, not one dropped, held or released.
        for (vxHeld& held : direction.held) {
            held.passesLeft--;
        }
        ReleaseHeld(direction, false);
    }
}

void vxUdpFaultProxy::ReleaseHeld(vxDirection& direction, bool onlyOld) {
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < direction.held.size();) {
        vxHeld& held = direction.held[i];
        const bool old = now - held.since > std::chrono::milliseconds(HOLD_MSEC);
        if (held.passesLeft <= 0 || (onlyOld && old)) {
            sendto(held.fd, held.data.data(), held.data.size(), 0, reinterpret_cast<const sockaddr*>(&held.to),
                   sizeof(held.to));
            relayed++;
            // The next entry slides into index i, so i stays.
            direction.held.erase(direction.held.begin() + static_cast<long>(i));
        } else {
            i++;
        }
    }
}

void vxUdpFaultProxy::Run() {
    char buffer[65536];
    while (!stop) {
        std::vector<pollfd> fds;
        fds.push_back({listenFd, POLLIN, 0});
        for (const vxFlow& flow : flows) {
            fds.push_back({flow.upstream, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), POLL_MSEC) > 0) {
            // The flows may grow below: take the sockets first.
            const std::vector<vxFlow> current = flows;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t length = sizeof(from);
                const ssize_t size =
                    recvfrom(listenFd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
                vxFlow* flow = size >= 0 ? FlowOf(from) : nullptr;
                if (flow) {
                    const std::string datagram(buffer, static_cast<size_t>(size));
                    // Checked before the faults, so a datagram that is then dropped is still
                    // captured. An empty prefix captures nothing.
                    if (!capturePrefix.empty() && datagram.compare(0, capturePrefix.size(), capturePrefix) == 0) {
                        std::lock_guard<std::mutex> lock(captureLock);
                        if (captured.empty()) {
                            captured = datagram;
                        }
                    }
                    Forward(up, flow->upstream, server, datagram);
                }
            }
            for (size_t i = 0; i < current.size(); i++) {
                if (!(fds[i + 1].revents & POLLIN)) {
                    continue;
                }
                const ssize_t size = recv(current[i].upstream, buffer, sizeof(buffer), 0);
                if (size >= 0) {
                    // Counted before the faults, so dropped datagrams are included and duplicates
                    // are not.
                    fromServer++;
                    // Sent from listenFd, so the client gets its reply from the port it sent to.
                    Forward(down, listenFd, current[i].client, std::string(buffer, static_cast<size_t>(size)));
                }
            }
        }
        // Runs after a poll timeout too, so a held datagram goes out by age even when no later
        // traffic passes it.
        ReleaseHeld(up, true);
        ReleaseHeld(down, true);
    }
}
