// Version label parsing: trunk, branch and tag markers, tested in that order.
#include "filter/versionlabel.h"

#include <string>

#include "filter/versionkeyword.h"

namespace {

// Turns a source-control path into a short label by looking for one of three markers anywhere in
// it. ParseVersionLabel takes the first kind that matches, and NameAfter cuts out the name behind
// a branch or tag marker.
const char kTrunk[] = "trunk/";
const char kBranch[] = "branches/DEDuzizo_";
const char kTag[] = "tags/DEDuzizo_";

// The name that follows the marker, up to the next '/' or the end, '-' made '.'.
std::string NameAfter(const std::string& keyword, size_t markerEnd) {
    // Without a further '/', find gives npos, and the huge count that results makes substr run to
    // the end.
    std::string name = keyword.substr(markerEnd, keyword.find('/', markerEnd) - markerEnd);
    for (char& c : name)
        if (c == '-') c = '.';
    return name;
}

}  // namespace

HRESULT ParseVersionLabel(const char* pszKeyword, char* pszLabel, int cbLabel) {
    if (!pszLabel) return E_POINTER;
    if (!pszKeyword || !*pszKeyword || cbLabel < 1) return E_INVALIDARG;
    const std::string keyword = pszKeyword;
    std::string label;
    size_t pos;
    if (keyword.find(kTrunk) != std::string::npos)
        label = "HEAD";
    else if ((pos = keyword.find(kBranch)) != std::string::npos)
        label = "HEAD of branch " + NameAfter(keyword, pos + sizeof(kBranch) - 1);
    else if ((pos = keyword.find(kTag)) != std::string::npos)
        label = NameAfter(keyword, pos + sizeof(kTag) - 1);
    else
        return E_INVALIDARG;
    // One byte is kept for the zero: cbLabel 5 keeps at most four characters, cbLabel 1 gives an
    // empty string.
    size_t n = label.size() < static_cast<size_t>(cbLabel - 1) ? label.size() : static_cast<size_t>(cbLabel - 1);
    label.copy(pszLabel, n);
    pszLabel[n] = '\0';
    return S_OK;
}

const char* GetVersionKeyword() { return TM_VERSION_KEYWORD; }
