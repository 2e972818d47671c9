#pragma once

// Per-instance information handed to the product's constructor by the API binding.
// The VST 3 binding has nothing to pass.
struct InstanceInfo
{
};
