#include "IPlugVST3.h"

#include <cstring>

// Without an editor view in the module the instance offers none; the view's own file
// defines the strong version of this function.
__attribute__((weak)) Steinberg::IPlugView* MakeEditorView(IPlugVST3&)
{
  return nullptr;
}

Steinberg::IPlugView* PLUGIN_API IPlugVST3::createView(Steinberg::FIDString name)
{
  if (!name || std::strcmp(name, Steinberg::Vst::ViewType::kEditor) != 0 || !HasUI())
    return nullptr;
  try
  {
    Steinberg::IPlugView* view = MakeEditorView(*this);
    if (view) SetEditorView(view, nullptr);
    return view;
  }
  catch (...)
  {
    return nullptr;
  }
}
