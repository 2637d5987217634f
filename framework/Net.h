// What the engine and the asynchronous network use of the platform's IPv4 networking: address
// text conversion and comparison, and the UDP endpoint vxPort. The platform layer implements
// them over sockets; a test may derive an in-memory port from vxPort.
#ifndef VX_FRAMEWORK_NET_H
#define VX_FRAMEWORK_NET_H

#include "core/lib/NetAdr.h"

// Fills adr from a dotted IPv4 address or a host name, either with an optional ":port"; a text
// without a port gives port 0. Host names are looked up only when doLookup is set; otherwise
// they give 0.0.0.0. On failure adr is left untouched.
bool Sys_StringToNetAdr(const char* text, vxNetAdr& adr, bool doLookup);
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
    virtual bool InitForPort(int portNumber);
    virtual void Close();

    // One waiting datagram, or false when none is waiting; never waits. A datagram larger than
    // the buffer is dropped whole.
    virtual bool GetPacket(vxNetAdr& from, void* data, int& size, int maxSize);
    // As GetPacket, waiting up to timeout milliseconds; a negative time-out does not wait.
    virtual bool GetPacketBlocking(vxNetAdr& from, void* data, int& size, int maxSize, int timeout);
    // An address of type NA_BAD is refused without a send.
    virtual void SendPacket(const vxNetAdr& to, const void* data, int size);

    // What the socket is bound to; a port of 0 means the port is closed.
    vxNetAdr boundAddress;

private:
    int netSocket;  // 0 while closed
};

#endif
