#pragma once

// Closes every descriptor from 3 up except keep: whatever the host process left open must not
// stay open in the helper and the processes it starts. One system call however high the
// descriptor limit is; a host may raise it to a million, and a close() per possible
// descriptor would then take most of a second.
void CloseInheritedDescriptors(int keep);
