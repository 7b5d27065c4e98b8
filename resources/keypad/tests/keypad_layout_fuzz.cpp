// Fuzzes the layout reader: the input is a key count (2 bytes), the length of
// the label records (2 bytes), the label records and then the template.
#include <components/keypadlayout.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int keyCount = data[0] | (data[1] << 8);
    size_t labelBytes = size_t(data[2] | (data[3] << 8));
    data += 4, size -= 4;
    if (labelBytes > size)
        labelBytes = size;
    KeypadLayout layout;
    std::string error;
    if (ParseKeypadLayout(data, labelBytes, keyCount, data + labelBytes, size - labelBytes, layout, error)) {
        for (const KeypadKey& key : layout.keys) {
            KeypadLabelText(key.record, 0);
            layout.KeyAt(key.x, key.y);
        }
    }
    return 0;
}
