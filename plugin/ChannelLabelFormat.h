#pragma once

#include "TextBuffer.h"

// label = format applied to value, cut to maxLength characters. format may hold "%%" and at
// most one plain int conversion (flags, width and precision below 100 allowed, no length modifier);
// any other format is taken as literal text rather than handed to printf.
void FormatChannelLabel(TextBuffer& label, const char* format, int value, int maxLength);
