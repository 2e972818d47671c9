#pragma once

#include <cstddef>

// The scripts every page of the editor's web view gets, in the order they are added.
struct UserScript
{
  bool atDocumentStart;
  const char* source;
};

extern const UserScript kEditorUserScripts[4];
