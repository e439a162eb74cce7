// HRESULTs as error text in words: what went wrong, then the name and number of
// the code for those who look it up, e.g. "no media type that both pins accept
// (VFW_E_NO_ACCEPTABLE_TYPES, 0x80040207)". Codes the table does not know are
// given as their number with the kind of failure their facility says.
#pragma once

#include <string>

#include "platform/platform.h"

std::string HResultText(HRESULT hr);
