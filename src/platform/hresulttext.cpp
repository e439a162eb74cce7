// The words for the HRESULTs the graph, the multiplexer and the tool's filters give.
#include "platform/hresulttext.h"

#include <cstdio>

namespace {

// One row of the table: the code, its symbolic name and its words. Both strings are literals, so
// rows own nothing and can be copied freely.
struct KnownResult {
    HRESULT hr;
    const char* pName;
    const char* pWords;
};

// The # operator takes the argument as it is spelled, before macro expansion, so the name in the
// message is the constant's own and cannot drift from the code beside it.
#define TM_RESULT(code, words) {code, #code, words}

// HResultText takes the first row that matches, so a second row with the same value would never be
// reached. The words fit what a code means between pins and filters, which can be narrower than
// its general sense: S_FALSE is what a receiving pin answers when it wants no more samples. S_OK
// has no row.
const KnownResult kResults[] = {
    TM_RESULT(S_FALSE, "the receiver takes no more data"),
    TM_RESULT(E_NOTIMPL, "not implemented"),
    TM_RESULT(E_NOINTERFACE, "the interface is not offered"),
    TM_RESULT(E_POINTER, "a null pointer was passed"),
    TM_RESULT(E_ABORT, "the operation was aborted"),
    TM_RESULT(E_FAIL, "unspecified failure"),
    TM_RESULT(E_UNEXPECTED, "the call came at an unexpected time"),
    TM_RESULT(E_OUTOFMEMORY, "out of memory"),
    TM_RESULT(E_INVALIDARG, "the format is not one the pin handles"),
    TM_RESULT(CLASS_E_NOAGGREGATION, "the class cannot be aggregated"),
    TM_RESULT(CLASS_E_CLASSNOTAVAILABLE, "the module does not provide the class"),
    TM_RESULT(REGDB_E_CLASSNOTREG, "the class is not registered"),
    TM_RESULT(VFW_E_INVALIDMEDIATYPE, "the media type is invalid"),
    TM_RESULT(VFW_E_ENUM_OUT_OF_SYNC, "the pin or type list changed while it was read"),
    TM_RESULT(VFW_E_ALREADY_CONNECTED, "the pin is already connected"),
    TM_RESULT(VFW_E_NO_ACCEPTABLE_TYPES, "no media type that both pins accept"),
    TM_RESULT(VFW_E_INVALID_DIRECTION, "both pins have the same direction"),
    TM_RESULT(VFW_E_NOT_CONNECTED, "the pin is not connected"),
    TM_RESULT(VFW_E_NO_ALLOCATOR, "no sample allocator was agreed"),
    TM_RESULT(VFW_E_RUNTIME_ERROR, "a run-time error occurred"),
    TM_RESULT(VFW_E_BUFFER_NOTSET, "the allocator has no buffers set"),
    TM_RESULT(VFW_E_BUFFER_OVERFLOW, "the sample is larger than the buffer that should hold it"),
    TM_RESULT(VFW_E_BADALIGN, "the buffer alignment is invalid"),
    TM_RESULT(VFW_E_ALREADY_COMMITTED, "the allocator is committed: its buffers cannot change"),
    TM_RESULT(VFW_E_BUFFERS_OUTSTANDING, "buffers are still in use"),
    TM_RESULT(VFW_E_NOT_COMMITTED, "the allocator is not committed (the graph is stopped)"),
    TM_RESULT(VFW_E_SIZENOTSET, "the allocator's buffer size is not set"),
    TM_RESULT(VFW_E_NO_SINK, "no event sink"),
    TM_RESULT(VFW_E_NOT_FOUND, "not found"),
    TM_RESULT(VFW_E_CANNOT_CONNECT, "no combination of filters connects the pins"),
    TM_RESULT(VFW_E_NOT_STOPPED, "the filter is not stopped"),
    TM_RESULT(VFW_E_WRONG_STATE, "the filter is in the wrong state for the call"),
    TM_RESULT(VFW_E_TYPE_NOT_ACCEPTED, "the media type is not accepted"),
    TM_RESULT(VFW_E_SAMPLE_REJECTED, "the sample was rejected"),
    TM_RESULT(VFW_E_TIMEOUT, "the wait timed out"),
    TM_RESULT(VFW_E_SAMPLE_TIME_NOT_SET, "the sample has no time stamps"),
    TM_RESULT(VFW_E_MEDIA_TIME_NOT_SET, "the sample has no media time"),
};

#undef TM_RESULT

// Failure codes are negative as HRESULT; the cast to unsigned gives %X the type it expects and
// keeps eight digits. The result is ten characters and a terminator, which fit in the 16 bytes.
std::string Number(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace

// A linear search is enough for a table this short. E_FAIL gives "unspecified failure (E_FAIL,
// 0x80004005)".
std::string HResultText(HRESULT hr) {
    for (const KnownResult& known : kResults) {
        if (known.hr == hr) return std::string(known.pWords) + " (" + known.pName + ", " + Number(hr) + ")";
    }
    // FAILED tests the top bit: 0x80041234 is called a failure, 0x00041234 a success code.
    const char* pKind = FAILED(hr) ? "failure" : "success code";
    return std::string("unknown ") + pKind + " " + Number(hr);
}
