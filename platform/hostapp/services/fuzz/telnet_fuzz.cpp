// Any bytes from a host, in two reads: the engine never emits a command as
// data and its answers stay small.
#include "telnet.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    telnet::Codec c("wy60");
    c.Start();
    std::string out, reply;
    size_t half = size / 2;
    c.Receive(data, half, out, reply);
    c.Receive(data + half, size - half, out, reply);
    if (out.size() > size || reply.size() > 8 * size + 64)
        __builtin_trap();
    std::string wire = c.Encode(reinterpret_cast<const uint8_t*>(out.data()), out.size());
    // What we frame, a fresh engine in the same mode reads back unchanged.
    telnet::Codec peer;
    std::string back, ignored;
    peer.Receive(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), back, ignored);
    std::string expect;
    for (size_t i = 0; i < out.size(); ++i)
        expect += out[i];
    if (!c.LocalEnabled(telnet::OPT_BINARY) && back != expect)
        __builtin_trap();
    return 0;
}
