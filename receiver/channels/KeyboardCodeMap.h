#pragma once

#include "receiver/channels/KeyCodeInfo.h"

#include <map>
#include <string>
#include <vector>

// The table of every key the receiver can send by position: its platform-independent remote
// index and its code in the Windows set-1 scan code, X11 (evdev) and macOS virtual key systems.
// Built from a table of 110 keys; an override file adds or replaces rows; the whole table can be
// written back in the same syntax.
//
// The reverse index (native code of the selected column -> remote index) always agrees with the
// table: every code some row holds in the selected column leads to a row that holds it, and no
// two codes lead to the same row. When rows share a code, the lowest remote index wins a rebuild
// (construction, switchSystemType) and the row entered last wins an update.
//
// No lock: one map belongs to one keyboard and mouse session and is used on its input thread.
class KeyboardCodeMap {
public:
    enum SystemMaps { WindowsScanCode = 0, X11KeyCode = 1, MacVirtualKey = 2 };

    // Limits of the override file; a file beyond them is refused whole.
    static constexpr std::size_t MAX_FILE_BYTES = 256 * 1024;
    static constexpr std::size_t MAX_LINE_BYTES = 256;
    static constexpr std::size_t MAX_NAME_BYTES = 64;
    static constexpr int MAX_REMOTE_INDEX = 65535;
    static constexpr int MAX_CODE = 65535;

    explicit KeyboardCodeMap(SystemMaps type);

    // Enters the 110 default rows over what is there (the constructor's first step).
    void loadDefaultMap();
    // Selects the code column and rebuilds the reverse index.
    void switchSystemType(SystemMaps type);
    SystemMaps getSystemType() const { return m_systemType; }

    // The remote index of the key with this code in the selected column, or -1 (with a warning).
    int getRemoteIndex(int code) const;
    // The key's code in the selected column; -1 for a key missing there, or (with a warning) for
    // an unknown remote index.
    int getSystemCode(int remoteIndex) const;
    // The selected-column code of the first row, by remote index, whose name is exactly name; -1.
    int getSystemCode(const std::string& name) const;
    bool isShiftNumpadKey(int remoteIndex) const;

    // Applies an override file line by line: true when every line was read and applied; false at
    // the first malformed line, or one beyond the limits above, with an ERROR line naming it. The
    // rows before that line stay applied and the rest of the file is not read. A file that cannot
    // be opened returns false silently.
    bool loadKeycodeMap(const std::string& path);
    // Enters or replaces the row of info.remoteIndex, and points the reverse entry of its code in
    // the selected column at it; the entry under the row's previous code is left as it was.
    void updateKeyMap(const KeyCodeInfo& info);
    // Writes the whole table as an override file; false (with an ERROR line) when it cannot.
    bool saveKeycodeMap(const std::string& path) const;

    std::map<int, KeyCodeInfo> getCurrentCodeMap() const { return m_codeMap; }
    // Throws std::out_of_range for an index not in the table.
    KeyCodeInfo getCodeInfoForRemoteIndex(int remoteIndex) const { return m_codeMap.at(remoteIndex); }
    // The reverse index as it stands: code of the selected column -> remote index.
    std::map<int, int> getReverseIndex() const { return m_systemCodeMap; }

private:
    int codeOf(const KeyCodeInfo& info) const { return info.codes[m_systemType]; }
    // The rows of the file up to its first bad line; false when there was one.
    bool parseOverrideFile(const std::string& path, std::vector<KeyCodeInfo>& rows) const;

    SystemMaps m_systemType;
    std::map<int, KeyCodeInfo> m_codeMap;
    std::map<int, int> m_systemCodeMap;
    std::vector<int> m_shiftNumpadKeys;
};
