// The version label: derived from the source-control URL keyword built into the
// module ("HEAD" for the trunk, "HEAD of branch <name>" for a branch, the tag name
// for a tag).
#pragma once

#include "platform/platform.h"

// Writes the label derived from pszKeyword into pszLabel (cbLabel bytes, the
// terminating zero included; a longer label is cut). S_OK with the label;
// E_POINTER for a null label buffer; E_INVALIDARG for a null or empty keyword,
// a keyword without any of the three markers, or a cbLabel below 1 (no room
// for the terminating zero; nothing is written).
HRESULT ParseVersionLabel(const char* pszKeyword, char* pszLabel, int cbLabel);

// The keyword this module was built with.
const char* GetVersionKeyword();
