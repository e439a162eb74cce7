// The class id of the MP4 File Writer filter (tesselmp4.ax / tesselmp4.so).
#pragma once

#include "platform/platform.h"

// {C486908C-EC62-4CA1-AA49-797F30EF3C3F}
inline constexpr GUID CLSID_TesselmuxMp4FileWriter = {0xc486908c, 0xec62, 0x4ca1,
                                                      {0xaa, 0x49, 0x79, 0x7f, 0x30, 0xef, 0x3c, 0x3f}};
