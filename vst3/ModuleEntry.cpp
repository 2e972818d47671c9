/*
 * Counts nested entries, so the handle set by the first stays until the matching last exit.
 */
#include "ModuleEntry.h"

namespace
{
int gModuleEntryCount = 0;
void* gModuleHandle = nullptr;
} // namespace

bool InitModule()
{
  return true;
}

bool DeinitModule()
{
  return true;
}

void* GetModuleHandle()
{
  return gModuleHandle;
}

extern "C" SMTG_EXPORT_SYMBOL bool ModuleEntry(void* libraryHandle)
{
  if (++gModuleEntryCount > 1) return true;
  gModuleHandle = libraryHandle;
  return InitModule();
}

extern "C" SMTG_EXPORT_SYMBOL bool ModuleExit()
{
  // An unmatched exit fails without driving the count below zero.
  if (gModuleEntryCount <= 0) return false;
  if (--gModuleEntryCount > 0) return true;
  gModuleHandle = nullptr;
  return DeinitModule();
}
