// Locating and loading the built module.
#include "modulefile.h"

#include "platform/strings.h"

// Locates the built module, compares paths by the identity of the files behind them, and holds the
// module loaded for the life of a LoadedMuxModule, whose constructor takes the library reference
// that its destructor gives back.
std::wstring MuxModulePath() { return Widen(TM_MUX_MODULE_PATH); }

namespace {

bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* pInfo) {
    // Access 0 asks for metadata only, and sharing everything lets the open succeed beside other
    // users of the file.
    HANDLE hFile = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    BOOL bOk = GetFileInformationByHandle(hFile, pInfo);
    CloseHandle(hFile);
    return bOk != FALSE;
}

}  // namespace

bool IsSameFile(const std::wstring& pathA, const std::wstring& pathB) {
    BY_HANDLE_FILE_INFORMATION infoA, infoB;
    if (!FileIdentity(pathA, &infoA) || !FileIdentity(pathB, &infoB)) return false;
    // A file index is unique only within its volume, so the serial number must match too.
    return infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber && infoA.nFileIndexHigh == infoB.nFileIndexHigh &&
           infoA.nFileIndexLow == infoB.nFileIndexLow;
}

LoadedMuxModule::LoadedMuxModule() : m_hModule(LoadLibraryW(MuxModulePath().c_str())) {
    // Both entry points stay null here, which makes IsValid false.
    if (!m_hModule) return;
    m_pCanUnloadNow = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, "DllCanUnloadNow")));
    m_pGetClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hModule, "DllGetClassObject")));
}

LoadedMuxModule::~LoadedMuxModule() {
    if (m_hModule) FreeLibrary(m_hModule);
}

bool LoadedMuxModule::Holds(const void* pAddress) const {
    HMODULE hOwner = nullptr;
    // The flags make the call take the pointer as an address and add no reference, so no
    // FreeLibrary is owed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(pAddress), &hOwner))
        return false;
    return hOwner == m_hModule;
}
