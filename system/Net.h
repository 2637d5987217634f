// IPv4 networking of the platform layer: address text conversion and comparison, the
// non-blocking UDP endpoint vxPort that the asynchronous client and server send and receive
// through, and a small TCP client connection vxTCP.
#ifndef VX_SYSTEM_NET_H
#define VX_SYSTEM_NET_H

#include "core/lib/NetAdr.h"

// Fills adr from a dotted IPv4 address or a host name, either with an optional ":port"; a text
// without a port gives port 0. Host names are looked up only when doLookup is set; otherwise
// they give 0.0.0.0. On failure adr is left untouched.
bool Sys_ParseNetAdr(const char* text, vxNetAdr& adr, bool doLookup);
// The name the asynchronous network calls it by.
inline bool Sys_StringToNetAdr(const char* text, vxNetAdr& adr, bool doLookup) {
    return Sys_ParseNetAdr(text, adr, doLookup);
}
// Formats into one shared buffer: the text is valid only until the next formatting.
const char* Sys_NetAdrToString(const vxNetAdr& adr);
// Same address, port ignored; any two loopback records are the same.
bool Sys_CompareNetAdrBase(const vxNetAdr& a, const vxNetAdr& b);

// One UDP endpoint, closed until InitForPort succeeds.
class vxPort {
public:
    vxPort();
    virtual ~vxPort();

    // Opens on net_ip and the given port, -1 for any free port.
    bool InitForPort(int portNumber);
    void Close();

    // One waiting datagram, or false when none is waiting; never waits. A datagram larger than
    // the buffer is dropped whole.
    bool GetPacket(vxNetAdr& from, void* data, int& size, int maxSize);
    // As GetPacket, waiting up to timeout milliseconds; a negative time-out does not wait.
    bool GetPacketBlocking(vxNetAdr& from, void* data, int& size, int maxSize, int timeout);
    void SendPacket(const vxNetAdr& to, const void* data, int size);

    // What the socket is bound to; a port of 0 means the port is closed.
    vxNetAdr boundAddress;

private:
    int netSocket;  // 0 while closed
};

// One TCP client connection.
class vxTCP {
public:
    vxTCP();
    virtual ~vxTCP();

    // Connects to "host[:port]", defaultPort when the text has none; the socket is then
    // non-blocking.
    bool Init(const char* host, int defaultPort);
    // Bytes read, 0 when nothing is waiting, -1 on failure or when the peer closed.
    int Read(void* data, int size);
    // Bytes written (possibly fewer than asked), -1 on failure.
    int Write(const void* data, int size);
    void Close();

    vxNetAdr address;

private:
    int fd;  // 0 while none
};

#endif
