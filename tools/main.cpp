// tesselmux: runs the streams of media files that the multiplexer takes (MPEG-4
// video, H.264, H.263, MPEG audio, AAC, AMR) through the multiplexer filter in
// the native host graph and writes an MP4 (.m4a, .3gp) file, or prints what the
// multiplexer sends. Errors: one line on standard error, exit 1.
#include <cstdio>
#include <iostream>
#include <memory>

#include "libav/libav.h"
#include "libav/libavlog.h"
#include "mp4/mp4writer.h"
#include "platform/allocator.h"
#include "platform/thread.h"
#include "source/streamselect.h"
#include "tools/inputdetails.h"
#include "tools/inspectprinter.h"
#include "tools/mediatags.h"
#include "tools/muxmodule.h"
#include "tools/muxrun.h"
#include "tools/options.h"
#include "tools/outputpath.h"
#include "tools/platform/console.h"
#include "tools/sourcegroups.h"
#include "tools/toolerror.h"

namespace {

// The MP4 writer for the streams, with their tags, details and the inputs'
// chapters, writing output (a checked path,
// see OutputPathToWrite); its temporary file is removed when the tool is
// interrupted, and a stop of the graph before the end of the stream (a failure,
// the run's end) removes it as well: an interrupted run leaves nothing. The
// multiplexer's pass-through mode does not order the packets by time: the writer
// then does.
std::unique_ptr<CPacketSink> MakeWriter(const std::string& output, const std::vector<SelectedInput>& inputs,
                                        const ToolOptions& options) {
    MetadataTags fileTags;
    std::vector<MetadataTags> streamTags;
    ReadInputTags(inputs, &fileTags, &streamTags);
    // Armed before the temporary file is made: an interruption while it is made
    // removes it too.
    RemoveFileOnInterrupt(TemporaryPathFor(output));
    auto pWriter = std::make_unique<CMp4Writer>(output);
    pWriter->SetTags(fileTags, streamTags);
    pWriter->SetStreamDetails(ReadStreamDetails(inputs));
    pWriter->SetChapters(ReadChapters(inputs));
    pWriter->SetOrderByDecodeTime(options.bPassThrough);
    pWriter->SetFragmentDuration(options.tFragment);
    pWriter->SetFastStart(options.bFastStart);
    pWriter->SetDiscardOnStop(true);
    return pWriter;
}

int Run(const ToolOptions& options) {
    if (options.bHelp) {
        std::cout << HelpText();
        return 0;
    }
    // The sink outlives the run, whose destruction stops the graph.
    std::unique_ptr<CPacketSink> pSink;
    CMuxRun run(FindMuxModule());
    if (options.bVersion) {
        std::cout << "tesselmux " << run.Version() << '\n';
        return 0;
    }
    // The output is checked before any input is read.
    const std::string output = options.bInspect ? std::string() : OutputPathToWrite(options.output, options.inputs);
    std::vector<SelectedInput> inputs = SelectStreams(options.inputs, std::cerr);
    if (options.bInspect)
        pSink = CInspectPrinter::Make(std::cout, options.bJson);
    else
        pSink = MakeWriter(output, inputs, options);
    run.SetPassThrough(options.bPassThrough);
    const std::vector<int64_t> sizes = InputSizes(inputs);
    const std::vector<int> groups = GroupInputs(sizes, SourceThreadCount(sizes, UsableProcessorCount()));
    run.AddSources(std::move(inputs), groups);
    run.AddRenderer(pSink.get());
    CProgressBar progress(stderr, !options.bQuiet && !options.bInspect && CProgressBar::StderrIsTerminal());
    run.Run(&progress);
    ForgetFileOnInterrupt();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    InstallInterruptHandlers();
    KeepFreedMemoryForReuse();
    av_log_set_level(AV_LOG_QUIET);
    KeepLibavErrors();
    try {
        return Run(ParseOptions(ToolArguments(argc, argv)));
    } catch (const std::exception& e) {
        ForgetFileOnInterrupt();
        std::cout.flush();
        std::cerr << "tesselmux: error: " << e.what() << '\n';
        return 1;
    }
}
