// The byte helpers that the vxStr sources share: ASCII case folding, path folding and
// separators. Private to core/lib/.
#ifndef VX_CORE_LIB_STR_PRIVATE_H
#define VX_CORE_LIB_STR_PRIVATE_H

#include "core/lib/Lib.h"

namespace vxStrPrivate {

inline byte ToUpperAscii(byte c) { return (c >= 'a' && c <= 'z') ? static_cast<byte>(c - ('a' - 'A')) : c; }
inline byte ToLowerAscii(byte c) { return (c >= 'A' && c <= 'Z') ? static_cast<byte>(c + ('a' - 'A')) : c; }
// Paths compare without case and with either separator.
inline byte FoldPath(byte c) { return c == '\\' ? '/' : ToLowerAscii(c); }
inline bool IsPathSeparator(byte c) { return c == '/' || c == '\\'; }
inline const byte* Bytes(const char* text) { return reinterpret_cast<const byte*>(text); }

}  // namespace vxStrPrivate

#endif
