// The module's public contract in one include, for the tool, the tests and a
// Windows application: the identifiers (muxguids.h), the filter's interfaces and
// the statistics callback (muxinterfaces.h), the private video format structure
// (muxformats.h), the accepted FourCCs (muxfourcc.h), what the private kinds
// carry (muxkinds.h) and the input limit (muxlimits.h). The output stream's layout (packets and track table) is read
// with src/stream's readers.
#pragma once

#include "tesselmux/muxformats.h"
#include "tesselmux/muxfourcc.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"
#include "tesselmux/muxkinds.h"
#include "tesselmux/muxlimits.h"
