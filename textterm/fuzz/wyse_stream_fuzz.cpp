// Any byte sequence fed to the Wyse stream engine, in any block sizes, must leave a
// consistent screen: no crash, no hang, the cursor on the screen.
#include <cstdint>
#include <cstdlib>

#include "screen_ops.h"
#include "text_screen.h"
#include "wyse_engine.h"

namespace {
class FuzzHost : public ITextHost {
public:
    bool online = true;
    size_t sent = 0;
    bool IsOnline() override { return online; }
    void SetOnline(bool on) override { online = on; }
    void SendData(const char*, size_t n) override { sent += n; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    FuzzHost host;
    CWyseEngine engine;
    if (!engine.Init(&host)) std::abort();
    // The first byte picks options and the block pattern, the rest is host data.
    const uint8_t options = data[0];
    engine.Wyse()->SetTerminalModel(options & 1 ? '0' : '1');
    engine.Wyse()->GetOptions().displayNul = (options >> 1) & 1;
    engine.GetKeyboardSettings()[KS_RECEIVE_CRLF] = (options >> 2) & 1;
    engine.OnDocumentLoaded();
    engine.SetActive(true);
    // The second byte may ask for another terminal type (another geometry) first.
    if (data[1] < 60) engine.SetTermType(data[1]);
    uint32_t block = 1u + ((options >> 3) & 31u) * 37u;
    const char* p = reinterpret_cast<const char*>(data + 2);
    size_t left = size - 2;
    while (left > 0) {
        size_t n = left < block ? left : block;
        engine.HostDataReceived(p, int(n));
        p += n;
        left -= n;
        block = block * 7 % 1021 + 1;
    }
    CTextScreen* s = engine.Screen();
    SCREEN_POS c = s->Cursor();
    if (c.row < 0 || c.row >= s->Rows() || c.column < 0 || c.column >= s->AllocColumns()) std::abort();
    if (s->CurrentPage() >= s->PageCount() || s->Columns() > s->AllocColumns() || s->Rows() > s->AllocRows()) std::abort();
    return 0;
}
