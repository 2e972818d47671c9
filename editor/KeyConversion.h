#pragma once

#include "IPlugStructs.h"

// Maps a DOM keyCode to the Windows-style virtual-key number; 0 for keys without one.
int DOMKeyToVirtualKey(unsigned keyCode);

// The text field keeps a single UTF-8 character; longer key texts (named keys such as
// "ArrowLeft") carry no text.
IKeyPress ConvertToIKeyPress(unsigned keyCode, const char* utf8, bool shift, bool control,
                             bool alt);
