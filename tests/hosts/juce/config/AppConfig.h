// Settings live in the compile definitions of target juce_config; this file exists because
// some JUCE sources include it by name.
#pragma once
