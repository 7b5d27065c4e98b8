// The key notation engine: plain C++, shared by the library and the native
// tests. The notation is described in platform/cvutil32/README.md.
#pragma once

namespace notation {

enum Result { Ok = 0, BadSyntax = 1, Full = 2, BadArgs = 3 };

// Translates text from *position (-1 or 0: the start) into at most size
// bytes of out; *length is the count written. Ok sets *position to -1;
// BadSyntax and Full leave it at the escape that failed or did not fit.
// translate false copies the text as it stands.
int Translate(const char* text, unsigned char* out, int size, int* position, int* length, bool translate);

}  // namespace notation
