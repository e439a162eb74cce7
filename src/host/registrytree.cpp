// The host's in-memory registry tree.
#include "host/registrytree.h"

#include <cwctype>

// Keeps keys as nested maps, each key owning its subkeys and values, and reaches one by splitting
// its path at backslashes and descending from m_root. This comparison orders both kinds of map,
// which makes lookups ignore case and listings come out sorted. The public operations take m_mutex
// once; FindKey and DumpKey expect it to be held, since a std::mutex cannot be locked again by its
// owner.
bool CRegistryTree::CNoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        wint_t ca = std::towlower(static_cast<wint_t>(a[i]));
        wint_t cb = std::towlower(static_cast<wint_t>(b[i]));
        if (ca != cb) return ca < cb;
    }
    // With a common prefix the shorter name comes first, "ab" before "abc"; equal lengths give
    // false both ways, so "AB" and "ab" are one key.
    return a.size() < b.size();
}

CRegistryTree::CRegistryTree() = default;
CRegistryTree::~CRegistryTree() = default;

std::vector<std::wstring> CRegistryTree::SplitPath(const std::wstring& path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        // Empty parts are dropped, so leading, doubled and trailing backslashes do not matter:
        // "A", two backslashes, "B" and a final backslash give just A and B.
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

const CRegistryTree::CKey* CRegistryTree::FindKey(const std::wstring& path) const {
    // A path without parts yields the root itself, which lets SubKeys list the top-level keys.
    const CKey* pKey = &m_root;
    for (const std::wstring& part : SplitPath(path)) {
        auto it = pKey->m_mapSubKeys.find(part);
        if (it == pKey->m_mapSubKeys.end()) return nullptr;
        pKey = it->second.get();
    }
    return pKey;
}

bool CRegistryTree::SetValue(const std::wstring& path, const std::wstring& valueName, const std::wstring& value) {
    std::vector<std::wstring> parts = SplitPath(path);
    if (parts.empty()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    CKey* pKey = &m_root;
    for (const std::wstring& part : parts) {
        // operator[] inserts a null pointer for a new name, which must be filled before the
        // descent goes on.
        std::unique_ptr<CKey>& pSub = pKey->m_mapSubKeys[part];
        if (!pSub) {
            pSub.reset(new CKey);
            pSub->m_szName = part;
        }
        pKey = pSub.get();
    }
    auto it = pKey->m_mapValues.find(valueName);
    // An existing entry gets only its text replaced, so the name keeps its first spelling.
    if (it == pKey->m_mapValues.end())
        pKey->m_mapValues[valueName] = std::make_pair(valueName, value);
    else
        it->second.second = value;
    return true;
}

bool CRegistryTree::GetValue(const std::wstring& path, const std::wstring& valueName, std::wstring* pValue) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CKey* pKey = FindKey(path);
    if (!pKey) return false;
    auto it = pKey->m_mapValues.find(valueName);
    if (it == pKey->m_mapValues.end()) return false;
    // A null pValue makes this a plain test for existence.
    if (pValue) *pValue = it->second.second;
    return true;
}

bool CRegistryTree::DeleteTree(const std::wstring& path) {
    std::vector<std::wstring> parts = SplitPath(path);
    // The root has no parent to be erased from; Clear empties it instead.
    if (parts.empty()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    CKey* pParent = &m_root;
    // Stops one part early, at the parent whose map owns the key: for A\B\C it ends at B and C is
    // erased there, taking its subtree along.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = pParent->m_mapSubKeys.find(parts[i]);
        if (it == pParent->m_mapSubKeys.end()) return false;
        pParent = it->second.get();
    }
    return pParent->m_mapSubKeys.erase(parts.back()) != 0;
}

bool CRegistryTree::KeyExists(const std::wstring& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // FindKey would find the root for an empty path, so that case is excluded first.
    return !SplitPath(path).empty() && FindKey(path) != nullptr;
}

std::vector<std::wstring> CRegistryTree::SubKeys(const std::wstring& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::wstring> names;
    const CKey* pKey = FindKey(path);
    if (!pKey) return names;
    for (const auto& entry : pKey->m_mapSubKeys) names.push_back(entry.second->m_szName);
    return names;
}

std::vector<std::wstring> CRegistryTree::ValueNames(const std::wstring& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::wstring> names;
    const CKey* pKey = FindKey(path);
    if (!pKey) return names;
    for (const auto& entry : pKey->m_mapValues) names.push_back(entry.second.first);
    return names;
}

void CRegistryTree::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_root.m_mapSubKeys.clear();
    m_root.m_mapValues.clear();
}

void CRegistryTree::DumpKey(const CKey& key, const std::wstring& path, std::wstring* pOut) {
    for (const auto& entry : key.m_mapSubKeys) {
        const CKey& sub = *entry.second;
        std::wstring subPath = path.empty() ? sub.m_szName : path + L"\\" + sub.m_szName;
        *pOut += subPath + L"\n";
        // A key's values come before its subkeys; a key's line is followed by its value lines,
        // then by the lines of its first subkey.
        for (const auto& value : sub.m_mapValues)
            *pOut += subPath + L"\t[" + value.second.first + L"]=" + value.second.second + L"\n";
        DumpKey(sub, subPath, pOut);
    }
}

std::wstring CRegistryTree::Dump() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::wstring out;
    DumpKey(m_root, std::wstring(), &out);
    return out;
}
