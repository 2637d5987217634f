// IPv4 addresses and ports over BSD sockets: address text to and from vxNetAdr, the
// non-blocking UDP endpoint vxPort and the TCP client vxTCP.
#include "system/Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"

static vxCVar net_ip("net_ip", "localhost", CVF_SYSTEM, "local IP address");
static vxCVar net_port("net_port", "", CVF_SYSTEM | CVF_INTEGER, "local IP port number");

// Shared by Sys_NetAdrToString and the send error message.
static char addressText[64];

static const int HOST_BUFFER_SIZE = 256;
// Oversized datagrams one GetPacket call skips before it gives up for this frame.
static const int MAX_DROPS_PER_CALL = 64;

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

static void SockAddrToNetAdr(const sockaddr_in& addr, vxNetAdr& adr) {
    // s_addr holds the octets in network order, first octet first in memory.
    memcpy(adr.ip, &addr.sin_addr.s_addr, 4);
    adr.port = ntohs(addr.sin_port);
    bool loopback = adr.ip[0] == 127 && adr.ip[1] == 0 && adr.ip[2] == 0 && adr.ip[3] == 1;
    adr.type = loopback ? NA_LOOPBACK : NA_IP;
}

static void NetAdrToSockAddr(const vxNetAdr& adr, sockaddr_in& addr) {
    memset(&addr, 0, sizeof(addr));
    if (adr.type == NA_BROADCAST) {
        addr.sin_family = AF_INET;
        addr.sin_port = htons(adr.port);
        addr.sin_addr.s_addr = INADDR_BROADCAST;
    } else if (adr.type == NA_LOOPBACK || adr.type == NA_IP) {
        addr.sin_family = AF_INET;
        addr.sin_port = htons(adr.port);
        memcpy(&addr.sin_addr.s_addr, adr.ip, 4);
    }
}

static void FormatNetAdr(const vxNetAdr& adr) {
    if (adr.type == NA_LOOPBACK) {
        if (adr.port) {
            vxStr::snPrintf(addressText, sizeof(addressText), "localhost:%i", adr.port);
        } else {
            vxStr::snPrintf(addressText, sizeof(addressText), "localhost");
        }
    } else if (adr.type == NA_IP) {
        vxStr::snPrintf(addressText, sizeof(addressText), "%i.%i.%i.%i:%i", adr.ip[0], adr.ip[1], adr.ip[2], adr.ip[3],
                        adr.port);
    }
}

// A port is up to 5 digits and at most 65535; anything else would be read as some other port.
// No digits at all ("10.0.0.1:") means no port.
static bool ParsePort(const char* text, int& port) {
    int value = 0;
    int digits = 0;
    for (const char* c = text; *c; c++) {
        if (!IsDigit(*c) || ++digits > 5) {
            return false;
        }
        value = value * 10 + (*c - '0');
    }
    if (value > 65535) {
        return false;
    }
    port = value;
    return true;
}

enum splitResult_t { SPLIT_NO_PORT, SPLIT_PORT, SPLIT_BAD_PORT };

// Cuts the text at its first ":" into the host buffer and the port.
static splitResult_t SplitHostPort(const char* text, char host[HOST_BUFFER_SIZE], int& port) {
    vxStr::Copynz(host, text, HOST_BUFFER_SIZE);
    char* colon = strchr(host, ':');
    if (!colon) {
        return SPLIT_NO_PORT;
    }
    *colon = '\0';
    return ParsePort(colon + 1, port) ? SPLIT_PORT : SPLIT_BAD_PORT;
}

static bool RefuseAddress(const char* text, const char* reason) {
    common->Warning("bad network address \"%s\": %s", text, reason);
    return false;
}

// Texts that begin with a digit must be a dotted IPv4 address; others are host names, looked up
// only when allowed. A failed lookup is left for the caller to report.
static bool ResolveSockAddr(const char* text, sockaddr_in& addr, bool doLookup) {
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    if (!text || !text[0]) {
        return RefuseAddress("", "empty address");
    }
    if (strlen(text) >= static_cast<size_t>(HOST_BUFFER_SIZE)) {
        return RefuseAddress(text, "address too long");
    }
    char host[HOST_BUFFER_SIZE];
    int port = 0;
    if (SplitHostPort(text, host, port) == SPLIT_BAD_PORT) {
        return RefuseAddress(text, "port must be a number from 0 to 65535");
    }
    if (IsDigit(text[0])) {
        if (inet_pton(AF_INET, host, &addr.sin_addr) != 1) {
            return RefuseAddress(text, "not a dotted IPv4 address");
        }
        addr.sin_port = htons(static_cast<uint16_t>(port));
        return true;
    }
    if (!doLookup) {
        return true;  // 0.0.0.0, port 0
    }
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    addr.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    freeaddrinfo(found);
    return true;
}

bool Sys_ParseNetAdr(const char* text, vxNetAdr& adr, bool doLookup) {
    sockaddr_in addr;
    if (!ResolveSockAddr(text, addr, doLookup)) {
        return false;
    }
    SockAddrToNetAdr(addr, adr);
    return true;
}

bool Sys_StringToNetAdr(const char* text, vxNetAdr& adr, bool doLookup) { return Sys_ParseNetAdr(text, adr, doLookup); }

const char* Sys_NetAdrToString(const vxNetAdr& adr) {
    FormatNetAdr(adr);
    return addressText;
}

bool Sys_CompareNetAdrBase(const vxNetAdr& a, const vxNetAdr& b) {
    if (a.type != b.type) {
        return false;
    }
    if (a.type == NA_LOOPBACK) {
        return true;
    }
    if (a.type == NA_IP) {
        return memcmp(a.ip, b.ip, 4) == 0;
    }
    common->Printf("Sys_CompareNetAdrBase: bad address type\n");
    return false;
}

// ---------------------------------------------------------------------------------------------
// vxPort

// Read-ahead slots take the largest read the engine asks for; a larger read goes straight to the
// caller's buffer.
static const int READ_AHEAD_DATAGRAMS = 32;
static const int READ_AHEAD_BYTES = 16384;
static const int SEND_QUEUE_DATAGRAMS = 64;
static const int SEND_QUEUE_BYTES = 65536;

// Off where the system has no calls that take several datagrams (or the tests ask for the plain
// path): every datagram then has a call of its own.
#if defined(__linux__)
static std::atomic<bool> batchCalls(true);

void Sys_NetUseBatchCalls(bool use) { batchCalls = use; }
#else
void Sys_NetUseBatchCalls(bool) {}
#endif

struct vxPortBatches {
    struct Received {
        vxNetAdr from;
        int size;
        bool truncated;
    };
    struct Queued {
        vxNetAdr to;
        int offset;
        int size;
    };

    bool readAhead = false;
    std::unique_ptr<uint8_t[]> receiveData;  // READ_AHEAD_DATAGRAMS slots of READ_AHEAD_BYTES
    Received received[READ_AHEAD_DATAGRAMS];
    int nextReceived = 0;
    int receivedCount = 0;

    int sendDepth = 0;
    std::unique_ptr<uint8_t[]> sendData;  // SEND_QUEUE_BYTES
    Queued queued[SEND_QUEUE_DATAGRAMS];
    int queuedCount = 0;
    int queuedBytes = 0;

    bool HasReceived() const { return nextReceived < receivedCount; }
};

vxPort::vxPort() : netSocket(0) { memset(&boundAddress, 0, sizeof(boundAddress)); }

vxPort::~vxPort() { Close(); }

static bool ClosePortSocket(int s) {
    close(s);
    return false;
}

bool vxPort::InitForPort(int portNumber) {
    const char* ip = net_ip.GetString();
    // The any-port request says which port it got once it is bound.
    if (portNumber != -1) {
        common->Printf("Opening IP socket: %s:%i\n", ip, portNumber);
    }
    Close();
    if (portNumber < -1 || portNumber > 65535) {
        common->Printf("ERROR: IPSocket: port %i out of range\n", portNumber);
        return false;
    }

    int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == -1) {
        common->Printf("ERROR: IPSocket: socket: %s", strerror(errno));
        return false;
    }
    if (s == 0) {
        // Descriptor 0 is what marks a closed port.
        common->Printf("ERROR: IPSocket: socket: got descriptor 0\n");
        return ClosePortSocket(s);
    }
    int on = 1;
    if (ioctl(s, FIONBIO, &on) == -1) {
        common->Printf("ERROR: IPSocket: ioctl FIONBIO:%s\n", strerror(errno));
        return ClosePortSocket(s);
    }
    if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == -1) {
        common->Printf("ERROR: IPSocket: setsockopt SO_BROADCAST:%s\n", strerror(errno));
        return ClosePortSocket(s);
    }

    sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    if (ip[0] && vxStr::CompareNoCase(ip, "localhost") != 0 && !ResolveSockAddr(ip, local, true)) {
        memset(&local, 0, sizeof(local));
        local.sin_family = AF_INET;
    }
    local.sin_port = htons(static_cast<uint16_t>(portNumber == -1 ? 0 : portNumber));
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == -1) {
        common->Printf("ERROR: IPSocket: bind: %s\n", strerror(errno));
        return ClosePortSocket(s);
    }

    sockaddr_in bound;
    socklen_t boundLength = sizeof(bound);
    if (getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLength) == -1) {
        common->Printf("ERROR: IPSocket: getsockname: %s\n", strerror(errno));
        return ClosePortSocket(s);
    }
    SockAddrToNetAdr(bound, boundAddress);
    netSocket = s;
    if (portNumber == -1) {
        common->Printf("Opening IP socket: %s:%i\n", ip, boundAddress.port);
    }
    return true;
}

void vxPort::Close() {
    if (netSocket) {
        // What a batch still holds was given before the close.
        FlushSendQueue();
        close(netSocket);
        netSocket = 0;
        memset(&boundAddress, 0, sizeof(boundAddress));
    }
    if (batches) {
        // Read ahead from the old socket: not for whoever opens the port next.
        batches->nextReceived = 0;
        batches->receivedCount = 0;
    }
}

enum receiveResult_t { RECEIVE_OK, RECEIVE_NOTHING, RECEIVE_DROPPED, RECEIVE_FAILED };

static receiveResult_t ReceiveFailure(int error) {
    bool nothingWaiting = error == EAGAIN || error == EWOULDBLOCK || error == ECONNREFUSED;
    return nothingWaiting ? RECEIVE_NOTHING : RECEIVE_FAILED;
}

static void ReportDroppedDatagram(const vxNetAdr& sender, int maxSize) {
    common->DeveloperPrintf("vxPort: dropped a datagram from %s larger than the %i-byte buffer\n",
                            Sys_NetAdrToString(sender), maxSize);
}

// Takes one datagram. One larger than the buffer is consumed and dropped: handing on its first
// bytes would pass a cut message off as whole.
static receiveResult_t ReceiveDatagram(int s, vxNetAdr& from, void* data, int& size, int maxSize, int& error) {
    sockaddr_in sender;
    memset(&sender, 0, sizeof(sender));
    iovec buffer;
    buffer.iov_base = data;
    buffer.iov_len = maxSize > 0 ? static_cast<size_t>(maxSize) : 0;
    msghdr message;
    memset(&message, 0, sizeof(message));
    message.msg_name = &sender;
    message.msg_namelen = sizeof(sender);
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;

    ssize_t received = recvmsg(s, &message, 0);
    if (received == -1) {
        error = errno;
        return ReceiveFailure(error);
    }
    vxNetAdr senderAdr;
    SockAddrToNetAdr(sender, senderAdr);
    if (message.msg_flags & MSG_TRUNC) {
        ReportDroppedDatagram(senderAdr, maxSize);
        return RECEIVE_DROPPED;
    }
    from = senderAdr;
    size = static_cast<int>(received);
    return RECEIVE_OK;
}

#if defined(__linux__)
// Reads what is waiting, up to the slots' number, into the read-ahead slots in one call.
static receiveResult_t FillReadAhead(int s, vxPortBatches& batches, int& error) {
    if (!batches.receiveData) {
        batches.receiveData.reset(new uint8_t[READ_AHEAD_DATAGRAMS * READ_AHEAD_BYTES]);
    }
    sockaddr_in senders[READ_AHEAD_DATAGRAMS];
    iovec buffers[READ_AHEAD_DATAGRAMS];
    mmsghdr messages[READ_AHEAD_DATAGRAMS];
    memset(senders, 0, sizeof(senders));
    memset(messages, 0, sizeof(messages));
    for (int i = 0; i < READ_AHEAD_DATAGRAMS; i++) {
        buffers[i].iov_base = batches.receiveData.get() + i * READ_AHEAD_BYTES;
        buffers[i].iov_len = READ_AHEAD_BYTES;
        msghdr& header = messages[i].msg_hdr;
        header.msg_name = &senders[i];
        header.msg_namelen = sizeof(senders[i]);
        header.msg_iov = &buffers[i];
        header.msg_iovlen = 1;
    }
    int count = recvmmsg(s, messages, READ_AHEAD_DATAGRAMS, MSG_DONTWAIT, nullptr);
    if (count == -1) {
        error = errno;
        return ReceiveFailure(error);
    }
    for (int i = 0; i < count; i++) {
        vxPortBatches::Received& received = batches.received[i];
        SockAddrToNetAdr(senders[i], received.from);
        received.size = static_cast<int>(messages[i].msg_len);
        received.truncated = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
    }
    batches.nextReceived = 0;
    batches.receivedCount = count;
    return count > 0 ? RECEIVE_OK : RECEIVE_NOTHING;
}
#endif

// The next read-ahead datagram, dropped as a read into the caller's buffer would drop it.
static receiveResult_t TakeReadAhead(vxPortBatches& batches, vxNetAdr& from, void* data, int& size, int maxSize) {
    const int index = batches.nextReceived++;
    const vxPortBatches::Received& received = batches.received[index];
    // A truncated slot held more than READ_AHEAD_BYTES, so more than maxSize; a negative size
    // takes what an empty buffer takes.
    if (received.truncated || received.size > (maxSize > 0 ? maxSize : 0)) {
        ReportDroppedDatagram(received.from, maxSize);
        return RECEIVE_DROPPED;
    }
    from = received.from;
    size = received.size;
    if (size > 0) {
        memcpy(data, batches.receiveData.get() + index * READ_AHEAD_BYTES, static_cast<size_t>(size));
    }
    return RECEIVE_OK;
}

// The next datagram in arrival order: first what was read ahead, then a batch read when the port
// reads ahead and the caller's buffer fits a slot, else a read of its own.
static receiveResult_t ReceiveNext(int s, vxPortBatches* batches, vxNetAdr& from, void* data, int& size, int maxSize,
                                   int& error) {
    if (batches && batches->HasReceived()) {
        return TakeReadAhead(*batches, from, data, size, maxSize);
    }
#if defined(__linux__)
    if (batches && batches->readAhead && maxSize <= READ_AHEAD_BYTES && batchCalls) {
        const receiveResult_t filled = FillReadAhead(s, *batches, error);
        if (filled != RECEIVE_OK) {
            return filled;
        }
        return TakeReadAhead(*batches, from, data, size, maxSize);
    }
#endif
    return ReceiveDatagram(s, from, data, size, maxSize, error);
}

void vxPort::SetReadAhead(bool readAhead) {
    if (!batches) {
        batches.reset(new vxPortBatches);
    }
    batches->readAhead = readAhead;
}

bool vxPort::GetPacket(vxNetAdr& from, void* data, int& size, int maxSize) {
    if (!netSocket) {
        return false;
    }
    for (int drops = 0; drops < MAX_DROPS_PER_CALL; drops++) {
        int error = 0;
        switch (ReceiveNext(netSocket, batches.get(), from, data, size, maxSize, error)) {
            case RECEIVE_OK: return true;
            case RECEIVE_DROPPED: continue;  // the next one may fit
            case RECEIVE_NOTHING: return false;
            case RECEIVE_FAILED:
                common->DeveloperPrintf("vxPort::GetPacket recvfrom(): %s\n", strerror(error));
                return false;
        }
    }
    return false;
}

bool vxPort::GetPacketBlocking(vxNetAdr& from, void* data, int& size, int maxSize, int timeout) {
    if (!netSocket) {
        return false;
    }
    if (timeout < 0) {
        return GetPacket(from, data, size, maxSize);
    }
    // Something read ahead is waiting already.
    if (!batches || !batches->HasReceived()) {
        // poll rather than select: select cannot take a descriptor at or above FD_SETSIZE.
        pollfd wait;
        wait.fd = netSocket;
        wait.events = POLLIN;
        wait.revents = 0;
        int ready = poll(&wait, 1, timeout);
        if (ready == -1) {
            if (errno == EINTR) {
                common->DeveloperPrintf("vxPort::GetPacketBlocking: select EINTR\n");
                return false;
            }
            common->Error("vxPort::GetPacketBlocking: select failed: %s\n", strerror(errno));
        }
        if (ready == 0) {
            return false;
        }
    }
    int error = 0;
    switch (ReceiveNext(netSocket, batches.get(), from, data, size, maxSize, error)) {
        case RECEIVE_OK: return true;
        case RECEIVE_DROPPED: return false;
        case RECEIVE_NOTHING:
        case RECEIVE_FAILED: break;
    }
    common->DeveloperPrintf("vxPort::GetPacketBlocking: %s\n", strerror(error));
    return false;
}

static void ReportSendFailure(const vxNetAdr& to, int error) {
    FormatNetAdr(to);
    common->Printf("vxPort::SendPacket ERROR: to %s: %s\n", addressText, strerror(error));
}

static void SendDatagram(int s, const vxNetAdr& to, const void* data, int size) {
    sockaddr_in addr;
    NetAdrToSockAddr(to, addr);
    ssize_t sent =
        sendto(s, data, static_cast<size_t>(size), 0, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    if (sent == -1) {
        ReportSendFailure(to, errno);
    }
}

#if defined(__linux__)
// Sends the queue in as few calls as the system takes. A call stops at the first datagram it
// cannot send; that one is reported as its own send would be, and the next call starts after it.
static void SendQueuedBatches(int s, const vxPortBatches& batches) {
    sockaddr_in addresses[SEND_QUEUE_DATAGRAMS];
    iovec buffers[SEND_QUEUE_DATAGRAMS];
    mmsghdr messages[SEND_QUEUE_DATAGRAMS];
    memset(messages, 0, sizeof(messages));
    const int count = batches.queuedCount;
    for (int i = 0; i < count; i++) {
        const vxPortBatches::Queued& queued = batches.queued[i];
        NetAdrToSockAddr(queued.to, addresses[i]);
        buffers[i].iov_base = batches.sendData.get() + queued.offset;
        buffers[i].iov_len = static_cast<size_t>(queued.size);
        msghdr& header = messages[i].msg_hdr;
        header.msg_name = &addresses[i];
        header.msg_namelen = sizeof(addresses[i]);
        header.msg_iov = &buffers[i];
        header.msg_iovlen = 1;
    }
    int next = 0;
    while (next < count) {
        int sent = sendmmsg(s, messages + next, static_cast<unsigned int>(count - next), 0);
        if (sent > 0) {
            next += sent;
            continue;
        }
        ReportSendFailure(batches.queued[next].to, sent == 0 ? EIO : errno);
        next++;
    }
}
#endif

void vxPort::FlushSendQueue() {
    if (!batches || batches->queuedCount == 0) {
        return;
    }
    vxPortBatches& queue = *batches;
#if defined(__linux__)
    if (batchCalls) {
        SendQueuedBatches(netSocket, queue);
        queue.queuedCount = 0;
        queue.queuedBytes = 0;
        return;
    }
#endif
    for (int i = 0; i < queue.queuedCount; i++) {
        const vxPortBatches::Queued& queued = queue.queued[i];
        SendDatagram(netSocket, queued.to, queue.sendData.get() + queued.offset, queued.size);
    }
    queue.queuedCount = 0;
    queue.queuedBytes = 0;
}

void vxPort::BeginSendBatch() {
    if (!batches) {
        batches.reset(new vxPortBatches);
    }
    batches->sendDepth++;
}

void vxPort::EndSendBatch() {
    assert(batches && batches->sendDepth > 0);
    if (!batches || batches->sendDepth == 0) {
        return;
    }
    if (--batches->sendDepth == 0 && netSocket) {
        FlushSendQueue();
    }
}

void vxPort::SendPacket(const vxNetAdr& to, const void* data, int size) {
    if (to.type == NA_BAD) {
        common->Warning("vxPort::SendPacket: bad address type NA_BAD - ignored");
        return;
    }
    if (!netSocket) {
        return;
    }
    if (size < 0) {
        ReportSendFailure(to, EINVAL);
        return;
    }
    if (batches && batches->sendDepth > 0) {
        vxPortBatches& queue = *batches;
        if (queue.queuedCount == SEND_QUEUE_DATAGRAMS || queue.queuedBytes + size > SEND_QUEUE_BYTES) {
            FlushSendQueue();
        }
        // One larger than the whole queue goes on its own, after what was queued before it.
        if (size <= SEND_QUEUE_BYTES) {
            if (!queue.sendData) {
                queue.sendData.reset(new uint8_t[SEND_QUEUE_BYTES]);
            }
            vxPortBatches::Queued& queued = queue.queued[queue.queuedCount++];
            queued.to = to;
            queued.offset = queue.queuedBytes;
            queued.size = size;
            if (size > 0) {
                memcpy(queue.sendData.get() + queue.queuedBytes, data, static_cast<size_t>(size));
            }
            queue.queuedBytes += size;
            return;
        }
    }
    SendDatagram(netSocket, to, data, size);
}

// ---------------------------------------------------------------------------------------------
// vxTCP

vxTCP::vxTCP() : fd(0) { memset(&address, 0, sizeof(address)); }

vxTCP::~vxTCP() { Close(); }

// Closes the socket after a failed step of Init.
static bool CloseTCPSocket(int& fd) {
    close(fd);
    fd = 0;
    return false;
}

bool vxTCP::Init(const char* host, int defaultPort) {
    sockaddr_in peer;
    if (!ResolveSockAddr(host, peer, true)) {
        common->Printf("Couldn't resolve server name \"%s\"\n", host ? host : "");
        return false;
    }
    if (peer.sin_port == 0) {
        if (defaultPort < 0 || defaultPort > 65535) {
            common->Printf("ERROR: vxTCP::Init: port %i out of range\n", defaultPort);
            return false;
        }
        peer.sin_port = htons(static_cast<uint16_t>(defaultPort));
    }
    SockAddrToNetAdr(peer, address);
    address.type = NA_IP;
    common->Printf("\"%s\" resolved to %i.%i.%i.%i:%i\n", host, address.ip[0], address.ip[1], address.ip[2],
                   address.ip[3], address.port);

    if (fd) {
        common->Warning("vxTCP::Init: already initialized?\n");
        Close();  // the old connection would leak otherwise
    }
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == -1) {
        common->Printf("ERROR: vxTCP::Init: socket: %s\n", strerror(errno));
        return false;
    }
    fd = s;
    if (fd == 0) {
        // Descriptor 0 is what marks no connection.
        common->Printf("ERROR: vxTCP::Init: socket: got descriptor 0\n");
        return CloseTCPSocket(fd);
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == -1) {
        common->Printf("ERROR: vxTCP::Init: connect: %s\n", strerror(errno));
        return CloseTCPSocket(fd);
    }
    int status = fcntl(fd, F_GETFL, 0);
    if (status == -1 || fcntl(fd, F_SETFL, status | O_NONBLOCK) == -1) {
        common->Printf("ERROR: vxTCP::Init: fcntl / O_NONBLOCK: %s\n", strerror(errno));
        return CloseTCPSocket(fd);
    }
    common->DeveloperPrintf("Opened TCP connection\n");
    return true;
}

int vxTCP::Read(void* data, int size) {
    if (!fd) {
        common->Printf("vxTCP::Read: not initialized\n");
        return -1;
    }
    if (size <= 0) {
        return 0;  // a zero-byte read would look like a closed connection
    }
    ssize_t received;
    do {
        received = recv(fd, data, static_cast<size_t>(size), 0);
    } while (received == -1 && errno == EINTR);
    if (received == -1) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        common->Printf("ERROR: vxTCP::Read: %s\n", strerror(errno));
        Close();
        return -1;
    }
    if (received == 0) {
        common->DeveloperPrintf("vxTCP::Read: read 0 bytes - assume connection closed\n");
        return -1;
    }
    return static_cast<int>(received);
}

int vxTCP::Write(const void* data, int size) {
    if (!fd) {
        common->Printf("vxTCP::Write: not initialized\n");
        return -1;
    }
    if (size <= 0) {
        return 0;
    }
    ssize_t sent;
    // MSG_NOSIGNAL: a peer that has gone must give an error, not end the process with SIGPIPE.
    do {
        sent = send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    } while (sent == -1 && errno == EINTR);
    if (sent == -1) {
        common->Printf("ERROR: vxTCP::Write: %s\n", strerror(errno));
        Close();
        return -1;
    }
    return static_cast<int>(sent);
}

void vxTCP::Close() {
    if (fd) {
        close(fd);
        fd = 0;
    }
}
