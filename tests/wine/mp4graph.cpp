// mp4graph: builds the Windows graph a user would build, through COM, and runs it
// to its end in the platform's filter graph: our source for each file (the tool's
// splitter source, the sources kept in step as the tool keeps them) -> the
// registered multiplexer -> the registered MP4 File Writer, named with
// IFileSinkFilter::SetFileName, told that the media times carry composition offsets.
//
// usage: mp4graph [--pass-through] OUTPUT INPUT...   (the multiplexer's mode; queued by default)
// Prints the event that ended the run ("complete", or "error event CODE 0xHRESULT")
// and exits 0 on EC_COMPLETE, 2 on EC_ERRORABORT (or another error event), 1 when
// the graph could not be built or run.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/pinsearch.h"
#include "comapartment.h"
#include "libav/libav.h"
#include "platform/comref.h"
#include "platform/strings.h"
#include "source/filesource.h"
#include "source/sourcemediatype.h"
#include "source/streamconfig.h"
#include "source/streamselect.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"
#include "writer/writerguids.h"

namespace {

const LONG kRunTimeoutMs = 60000;
const LONG kPollMs = 50;

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "mp4graph: %s: 0x%08lX\n", what, static_cast<unsigned long>(hr));
    return 1;
}

// The first pin of the filter in direction dir that is not connected.
HRESULT FreePin(IBaseFilter* pFilter, PIN_DIRECTION dir, IPin** ppPin) {
    *ppPin = FindFirstPin(pFilter, dir, PinChoice::Unconnected).Detach();
    return *ppPin ? S_OK : VFW_E_NOT_FOUND;
}

// Our source for the file, with a pin per usable stream; null after a failure.
CFileSource* MakeSource(const std::string& path, const std::shared_ptr<CLeadGate>& pGate) {
    std::ostringstream warnings;
    std::vector<SelectedInput> inputs = SelectStreams({path}, warnings);
    std::vector<FileSourceStream> streams;
    for (int index : inputs[0].streams) {
        FileSourceStream stream{index, CMediaType()};
        if (FAILED(MakeSourceMediaType(SourceFormatOf(path, inputs[0].pFile->Stream(index)), &stream.mt))) return nullptr;
        streams.push_back(std::move(stream));
    }
    return new CFileSource(std::move(inputs[0].pFile), streams, pGate);
}

// Adds our source for the file to the graph and connects its pins to free inputs
// of the multiplexer. On failure *pWhat names the step that failed.
HRESULT AddSource(IGraphBuilder* pGraph, IBaseFilter* pMux, const std::string& path,
                  const std::shared_ptr<CLeadGate>& pGate, const char** pWhat) {
    *pWhat = "the source's media types";
    CFileSource* pSource = MakeSource(path, pGate);
    if (!pSource) return E_FAIL;
    CComRef<IBaseFilter> source;
    static_cast<IBaseFilter*>(pSource)->AddRef();
    *source.Out() = pSource;
    *pWhat = "AddFilter(source)";
    HRESULT hr = pGraph->AddFilter(source.Get(), Widen(path).c_str());
    for (int n = 0; SUCCEEDED(hr) && n < pSource->GetPinCount(); ++n) {
        CComRef<IPin> in;
        *pWhat = "a free multiplexer input";
        hr = FreePin(pMux, PINDIR_INPUT, in.Out());
        *pWhat = "connecting the source";
        if (SUCCEEDED(hr)) hr = pGraph->ConnectDirect(pSource->OutputPin(n), in.Get(), nullptr);
    }
    return hr;
}

int Run(const std::vector<std::string>& inputs, const std::wstring& output, bool bPassThrough) {
    CComRef<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  graph.OutVoid());
    if (FAILED(hr)) return Fail("CoCreateInstance(CLSID_FilterGraph)", hr);
    CComRef<IBaseFilter> mux, writer;
    hr = CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, mux.OutVoid());
    if (FAILED(hr)) return Fail("CoCreateInstance(CLSID_Mpeg4Mux)", hr);
    if (bPassThrough) {
        CComRef<IMpeg4MuxSettings> settings;
        hr = mux->QueryInterface(IID_IMpeg4MuxSettings, settings.OutVoid());
        if (SUCCEEDED(hr)) hr = settings->SetPassThrough(1);
        if (FAILED(hr)) return Fail("IMpeg4MuxSettings::SetPassThrough", hr);
    }
    hr = CoCreateInstance(CLSID_TesselmuxMp4FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          writer.OutVoid());
    if (FAILED(hr)) return Fail("CoCreateInstance(CLSID_TesselmuxMp4FileWriter)", hr);
    CComRef<IFileSinkFilter> sink;
    hr = writer->QueryInterface(IID_IFileSinkFilter, sink.OutVoid());
    if (SUCCEEDED(hr)) hr = sink->SetFileName(output.c_str(), nullptr);
    if (FAILED(hr)) return Fail("IFileSinkFilter::SetFileName", hr);
    // Our sources carry composition offsets in their media times.
    CComRef<IMp4WriterSettings> writerSettings;
    hr = writer->QueryInterface(IID_IMp4WriterSettings, writerSettings.OutVoid());
    if (SUCCEEDED(hr)) hr = writerSettings->SetCompositionOffsetsInMediaTimes(TRUE);
    if (FAILED(hr)) return Fail("IMp4WriterSettings::SetCompositionOffsetsInMediaTimes", hr);

    if (FAILED(hr = graph->AddFilter(mux.Get(), L"multiplexer"))) return Fail("AddFilter(multiplexer)", hr);
    if (FAILED(hr = graph->AddFilter(writer.Get(), L"writer"))) return Fail("AddFilter(writer)", hr);
    const auto pGate = std::make_shared<CLeadGate>();
    for (const std::string& input : inputs) {
        const char* pWhat = nullptr;
        if (FAILED(hr = AddSource(graph.Get(), mux.Get(), input, pGate, &pWhat))) return Fail(pWhat, hr);
    }
    CComRef<IPin> muxOut, writerIn;
    if (FAILED(hr = FreePin(mux.Get(), PINDIR_OUTPUT, muxOut.Out()))) return Fail("the multiplexer's output", hr);
    if (FAILED(hr = FreePin(writer.Get(), PINDIR_INPUT, writerIn.Out()))) return Fail("the writer's input", hr);
    if (FAILED(hr = graph->ConnectDirect(muxOut.Get(), writerIn.Get(), nullptr)))
        return Fail("connecting the writer", hr);

    CComRef<IMediaControl> control;
    CComRef<IMediaEvent> events;
    if (FAILED(hr = graph->QueryInterface(IID_IMediaControl, control.OutVoid()))) return Fail("IMediaControl", hr);
    if (FAILED(hr = graph->QueryInterface(IID_IMediaEvent, events.OutVoid()))) return Fail("IMediaEvent", hr);
    if (FAILED(hr = control->Run())) return Fail("IMediaControl::Run", hr);
    // The event that ends the run: complete, or an error event. The queue is read
    // event by event, since Wine's WaitForCompletion ends on EC_COMPLETE only.
    int result = 1;
    LONG waitedMs = 0;
    for (;;) {
        LONG code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        hr = events->GetEvent(&code, &param1, &param2, kPollMs);
        if (hr == E_ABORT && (waitedMs += kPollMs) < kRunTimeoutMs) continue;
        if (FAILED(hr)) {
            Fail("no end of the run (IMediaEvent::GetEvent)", hr);
            break;
        }
        events->FreeEventParams(code, param1, param2);
        if (code == EC_COMPLETE) {
            std::printf("complete\n");
            result = 0;
            break;
        }
        if (code == EC_ERRORABORT || code == EC_USERABORT || code == EC_STREAM_ERROR_STOPPED) {
            std::printf("error event %ld 0x%08lX\n", static_cast<long>(code), static_cast<unsigned long>(param1));
            result = 2;
            break;
        }
    }
    control->Stop();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool bPassThrough = argc > 1 && std::string(argv[1]) == "--pass-through";
    if (bPassThrough) ++first;
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: mp4graph [--pass-through] OUTPUT INPUT...\n");
        return 1;
    }
    av_log_set_level(AV_LOG_QUIET);
    ComApartment apartment;
    if (FAILED(apartment.Result())) return Fail("CoInitializeEx", apartment.Result());
    try {
        return Run(std::vector<std::string>(argv + first + 1, argv + argc), Widen(argv[first]), bPassThrough);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mp4graph: %s\n", e.what());
        return 1;
    }
}
