#pragma once

// Display name of MIDI controller n (0 to 127); "" outside that range.
const char* CCNameStr(int n);
