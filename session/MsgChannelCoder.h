// vxMsgChannelCoder, the channel's zero-run coding of 3-bit words on flat buffers: a word other
// than 0 stands for itself, 0 and a count C stand for C + 1 zero words. It makes the same bits
// as the general stream coder with 3-bit words, taking up to 19 words per step instead of one,
// and without the stream coder's block buffer between the packet and the content.
#ifndef VX_SESSION_MSGCHANNELCODER_H
#define VX_SESSION_MSGCHANNELCODER_H

#include "core/lib/Lib.h"

class vxMsgChannelCoder {
public:
    // Zero bytes the encoder needs after the content: the final zero run reads past its end.
    static const int INPUT_PADDING = 16;

    // Compresses length bytes of content, followed by INPUT_PADDING zero bytes, into out. The
    // compressed size, or -1 (out partly written) when it needs more than capacity bytes; 0 for
    // an empty content.
    // consumed: the input bytes the coder reached, for the compression ratio.
    static int Encode(const byte* content, int length, byte* out, int capacity, int& consumed);
    // Decodes the size bytes of stream into all length bytes of out; bits past the stream's end
    // read as zeros, so a damaged stream gives the same bytes every time. The output bytes the
    // last word reached (past length when the last run goes beyond); consumed: the stream bytes
    // the coder reached. Nothing for an empty content.
    static int Decode(const byte* stream, int size, byte* out, int length, int& consumed);
};

#endif
