#include "IPlugVST3.h"
#include "IPlugVST3View.h"

#include <cstring>

Steinberg::IPlugView* PLUGIN_API IPlugVST3::createView(Steinberg::FIDString name)
{
  if (!name || std::strcmp(name, Steinberg::Vst::ViewType::kEditor) != 0 || !HasUI())
    return nullptr;
  try
  {
    // The view holds a reference to this instance and registers itself as its editor view.
    return new IPlugVST3View<IPlugVST3>(*this);
  }
  catch (...)
  {
    return nullptr;
  }
}
