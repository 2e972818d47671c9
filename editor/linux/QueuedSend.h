#pragma once

#include <cstdint>
#include <vector>

// Sends as much of outgoing as the non-blocking socket takes now and removes what was sent.
// False when the socket failed or its peer has gone; outgoing is then left as it was.
bool SendQueued(int socket, std::vector<uint8_t>& outgoing);
