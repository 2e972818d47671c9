#pragma once

#include <sys/types.h>

// Web links the page asks to open in a new window go to the desktop's default handler.
// Only http, https and mailto URLs qualify (scheme compared without case); anything else,
// or a URL with control characters, is refused.
bool IsExternallyOpenableURL(const char* url);

// Starts program (looked up in PATH) with the URL as its single argument, without a
// shell. Returns the child's id (the caller reaps it) or -1 when refused or not started.
pid_t SpawnExternalOpener(const char* program, const char* url);
