// The editor view comes from IPlugVST3View when the module has it; without it the
// instance offers no view.
#include "IPlugVST3.h"

#include <cstring>

#if __has_include("IPlugVST3View.h")
#include "IPlugVST3View.h"
#define BRACKLE_HAS_VST3_VIEW 1
#endif

Steinberg::IPlugView* PLUGIN_API IPlugVST3::createView(Steinberg::FIDString name)
{
  if (!name || std::strcmp(name, Steinberg::Vst::ViewType::kEditor) != 0 || !HasUI())
    return nullptr;
#ifdef BRACKLE_HAS_VST3_VIEW
  try
  {
    return new IPlugVST3View<IPlugVST3>(*this);
  }
  catch (...)
  {
    return nullptr;
  }
#else
  return nullptr;
#endif
}
