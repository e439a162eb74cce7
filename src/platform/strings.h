// String helpers: GUIDs as registry text, wide pin names, wide/narrow conversion.
#pragma once

#include <string>

#include "platform.h"

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex, as registry paths use.
std::wstring GuidToString(REFGUID guid);

// Parses the form GuidToString writes (either case); false on anything else.
bool StringToGuid(const std::wstring& text, GUID* pGuid);

// prefix followed by the decimal number, e.g. (L"Input", 3) gives L"Input3".
std::wstring FormatNumberedName(const WCHAR* prefix, long number);

// Copies src into dst (capacity cch characters, always terminated); truncates.
void CopyWideString(WCHAR* dst, size_t cch, const WCHAR* src);

// Wide text to UTF-8 / ASCII text and back, for messages and file paths.
std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
