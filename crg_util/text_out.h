#pragma once

#include <cstddef>
#include <string_view>

#include "zeltrak_status.h"

// The library's one size protocol for text returned into a caller's buffer: a null buffer gets the
// needed size (text length plus one) and succeeds; a buffer too small for the text and its NUL
// gives kZeltrakMoreData with the needed size stored; otherwise the text and a NUL are copied and
// the size becomes the text length plus one. A null size pointer is an invalid parameter.
ZeltrakStatus ZeltrakCopyTextOut(std::string_view text, char* buffer, size_t* size);
