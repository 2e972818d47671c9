#pragma once

#include <vector>

// Processes whose parent is this one and that have not ended (the web view's helper and
// whatever it starts).
std::vector<int> ChildProcesses();
