// vxNetAdr, the network address record: what bit messages carry for the network code and what
// the socket layer fills from received datagrams.
#ifndef VX_CORE_LIB_NETADR_H
#define VX_CORE_LIB_NETADR_H

#include <cstdint>

enum netadrtype_t : int32_t {
    NA_BAD = 0,  // no address
    NA_LOOPBACK = 1,
    NA_BROADCAST = 2,
    NA_IP = 3
};

struct vxNetAdr {
    netadrtype_t type;
    uint8_t ip[4];  // first octet first: 127.0.0.1 is 127, 0, 0, 1
    uint16_t port;  // 0 means no port
};

#endif
