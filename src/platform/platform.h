// The one include for the platform: the toolchain's Windows SDK headers in the
// windows build, our own declarations in the native build. Every #ifdef _WIN32 of
// the project lives in this folder.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <control.h>
#include <uuids.h>
#include <amvideo.h>
#include <mmreg.h>
#include <evcode.h>
#include <vfwmsgs.h>
#include <ocidl.h>
#else
#include "native/types.h"
#include "native/hresult.h"
#include "native/com.h"
#include "native/dshow.h"
#include "native/guids.h"
#endif

#include "layout.h"
