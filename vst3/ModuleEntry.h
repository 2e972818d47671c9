#pragma once

#include "pluginterfaces/base/fplatform.h"

// Linux module entry: the host calls ModuleEntry after dlopen and ModuleExit before dlclose,
// possibly more than once; only the first entry and the last exit reach the hooks.
bool InitModule();
bool DeinitModule();
// The handle the host passed to the first ModuleEntry; null outside entry and exit.
void* GetModuleHandle();

extern "C" SMTG_EXPORT_SYMBOL bool ModuleEntry(void* libraryHandle);
extern "C" SMTG_EXPORT_SYMBOL bool ModuleExit();
