// An in-memory tree of registry keys with named string values, as the host's stand-in
// for HKEY_CLASSES_ROOT. Key and value names compare case-insensitively and keep the
// case they were first written with. Every method is thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CRegistryTree {
public:
    CRegistryTree();
    ~CRegistryTree();
    CRegistryTree(const CRegistryTree&) = delete;
    CRegistryTree& operator=(const CRegistryTree&) = delete;

    // Creates the key and its parents and sets the value; an empty valueName is the
    // key's default value. False when the path names no key (empty path).
    bool SetValue(const std::wstring& path, const std::wstring& valueName, const std::wstring& value);
    // True with the value; false when the key or the value does not exist.
    bool GetValue(const std::wstring& path, const std::wstring& valueName, std::wstring* pValue) const;
    // Deletes the key and everything below it; false when it did not exist.
    bool DeleteTree(const std::wstring& path);
    bool KeyExists(const std::wstring& path) const;
    // Direct subkey names (as first written), sorted case-insensitively.
    std::vector<std::wstring> SubKeys(const std::wstring& path) const;
    // Value names of the key ("" for the default value), sorted; empty when missing.
    std::vector<std::wstring> ValueNames(const std::wstring& path) const;
    // Removes every key.
    void Clear();
    // One line per key ("path") and per value ("path\t[name]=value"), sorted.
    std::wstring Dump() const;

    struct CNoCaseLess {
        bool operator()(const std::wstring& a, const std::wstring& b) const;
    };

private:
    struct CKey;
    typedef std::map<std::wstring, std::unique_ptr<CKey>, CNoCaseLess> KeyMap;
    typedef std::map<std::wstring, std::pair<std::wstring, std::wstring>, CNoCaseLess> ValueMap;
    struct CKey {
        std::wstring m_szName;
        KeyMap m_mapSubKeys;
        ValueMap m_mapValues;  // folded name -> (name as written, value)
    };

    static std::vector<std::wstring> SplitPath(const std::wstring& path);
    const CKey* FindKey(const std::wstring& path) const;
    static void DumpKey(const CKey& key, const std::wstring& path, std::wstring* pOut);

    mutable std::mutex m_mutex;
    CKey m_root;
};
