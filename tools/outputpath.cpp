// Checking the output path against the inputs and its kind.
#include "tools/outputpath.h"

#include "platform/files.h"
#include "tools/toolerror.h"

namespace {

// Settles the path to write in a chain of checks: the literal "-", then the kind of file the links
// lead to, then that file's identity against each input's.
const char kNeedsStreamingMode[] =
    "writing an MP4 there needs an output mode that does not seek back, which tesselmux does not have yet";

}  // namespace

std::string OutputPathToWrite(const std::string& output, const std::vector<std::string>& inputs) {
    if (output == "-") throw ToolError(std::string("cannot write the MP4 to standard output: ") + kNeedsStreamingMode);
    const std::string target = FollowLinks(output);
    if (KindOfFile(target) == FileKind::Other)
        throw ToolError("cannot write " + output + ": it is a pipe or device, and " + kNeedsStreamingMode);
    FileIdentity outputId = {};
    // With no identity for the target there is nothing an input could equal, so the inputs are not
    // looked at.
    if (!IdentifyFile(target, &outputId)) return target;
    for (const std::string& input : inputs) {
        FileIdentity inputId = {};
        // An input that cannot be identified is passed over here.
        if (IdentifyFile(input, &inputId) && inputId == outputId)
            throw ToolError("the output " + output + " is the input " + input + ": choose another output file");
    }
    return target;
}
