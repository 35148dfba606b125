#include "receiver/channels/KeyboardCodeMap.h"

#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

struct DefaultRow {
    int remoteIndex;
    const char* name;
    int windows;
    int x11;
    int mac;
};

// Windows codes are set-1 make codes, 256 + the byte after an E0 prefix; X11 codes are evdev
// (8 + the Linux input code); macOS codes are the virtual key codes.
constexpr DefaultRow DEFAULT_ROWS[] = {
    {0, "Key_Backspace", 14, 22, 51},
    {1, "Key_Tab", 15, 23, 48},
    {2, "Key_Enter", 28, 36, 36},
    {3, "Key_NumLock", 69, 77, 71},
    {4, "Key_Escape", 1, 9, 53},
    {5, "Key_Space", 57, 65, 49},
    {6, "Key_PageUp", 329, 112, 116},
    {7, "Key_PageDown", 337, 117, 121},
    {8, "Key_End", 335, 115, 119},
    {9, "Key_Home", 327, 110, 115},
    {10, "Key_Left", 331, 113, 123},
    {11, "Key_Up", 328, 111, 126},
    {12, "Key_Right", 333, 114, 124},
    {13, "Key_Down", 336, 116, 125},
    {14, "Key_Print", 311, 107, 105},
    {15, "Key_Insert", 338, 118, 114},
    {16, "Key_Delete", 339, 119, 117},
    {17, "Key_0", 11, 19, 29},
    {18, "Key_1", 2, 10, 18},
    {19, "Key_2", 3, 11, 19},
    {20, "Key_3", 4, 12, 20},
    {21, "Key_4", 5, 13, 21},
    {22, "Key_5", 6, 14, 23},
    {23, "Key_6", 7, 15, 22},
    {24, "Key_7", 8, 16, 26},
    {25, "Key_8", 9, 17, 28},
    {26, "Key_9", 10, 18, 25},
    {27, "Key_A", 30, 38, 0},
    {28, "Key_B", 48, 56, 11},
    {29, "Key_C", 46, 54, 8},
    {30, "Key_D", 32, 40, 2},
    {31, "Key_E", 18, 26, 14},
    {32, "Key_F", 33, 41, 3},
    {33, "Key_G", 34, 42, 5},
    {34, "Key_H", 35, 43, 4},
    {35, "Key_I", 23, 31, 34},
    {36, "Key_J", 36, 44, 38},
    {37, "Key_K", 37, 45, 40},
    {38, "Key_L", 38, 46, 37},
    {39, "Key_M", 50, 58, 46},
    {40, "Key_N", 49, 57, 45},
    {41, "Key_O", 24, 32, 31},
    {42, "Key_P", 25, 33, 35},
    {43, "Key_Q", 16, 24, 12},
    {44, "Key_R", 19, 27, 15},
    {45, "Key_S", 31, 39, 1},
    {46, "Key_T", 20, 28, 17},
    {47, "Key_U", 22, 30, 32},
    {48, "Key_V", 47, 55, 9},
    {49, "Key_W", 17, 25, 13},
    {50, "Key_X", 45, 53, 7},
    {51, "Key_Y", 21, 29, 16},
    {52, "Key_Z", 44, 52, 6},
    {53, "Key_LWin", 347, 133, 55},
    {54, "Key_RWin", 348, 134, 54},
    {55, "Key_Menu", 349, 135, 110},
    {56, "Key_NumPad0", 82, 90, 82},
    {57, "Key_NumPad1", 79, 87, 83},
    {58, "Key_NumPad2", 80, 88, 84},
    {59, "Key_NumPad3", 81, 89, 85},
    {60, "Key_NumPad4", 75, 83, 86},
    {61, "Key_NumPad5", 76, 84, 87},
    {62, "Key_NumPad6", 77, 85, 88},
    {63, "Key_NumPad7", 71, 79, 89},
    {64, "Key_NumPad8", 72, 80, 91},
    {65, "Key_NumPad9", 73, 81, 92},
    {66, "Key_NumAsterisk", 55, 63, 67},
    {67, "Key_NumPlus", 78, 86, 69},
    {68, "Key_NumMinus", 74, 82, 78},
    {69, "Key_Decimal", 83, 91, 65},
    {70, "Key_NumSlash", 309, 106, 75},
    {71, "Key_F1", 59, 67, 122},
    {72, "Key_F2", 60, 68, 120},
    {73, "Key_F3", 61, 69, 99},
    {74, "Key_F4", 62, 70, 118},
    {75, "Key_F5", 63, 71, 96},
    {76, "Key_F6", 64, 72, 97},
    {77, "Key_F7", 65, 73, 98},
    {78, "Key_F8", 66, 74, 100},
    {79, "Key_F9", 67, 75, 101},
    {80, "Key_F10", 68, 76, 109},
    {81, "Key_F11", 87, 95, 103},
    {82, "Key_F12", 88, 96, 111},
    {83, "Key_LShift", 42, 50, 56},
    {84, "Key_RShift", 54, 62, 60},
    {85, "Key_LControl", 29, 37, 59},
    {86, "Key_RControl", 285, 105, 62},
    {87, "Key_LAlt", 56, 64, 58},
    {88, "Key_RAlt", 312, 108, 61},
    {89, "Key_Semicolon", 39, 47, 41},
    {90, "Key_Equal", 13, 21, 24},
    {91, "Key_Comma", 51, 59, 43},
    {92, "Key_Minus", 12, 20, 27},
    {93, "Key_Period", 52, 60, 47},
    {94, "Key_Slash", 53, 61, 44},
    {95, "Key_QuoteLeft", 41, 49, 50},
    {96, "Key_BracketLeft", 26, 34, 33},
    {97, "Key_Backslash", 43, 51, 42},
    {98, "Key_BracketRight", 27, 35, 30},
    {99, "Key_Apostrophe", 40, 48, 39},
    {100, "Key_NumericEnter", 284, 104, 76},
    {101, "Key_ISO_Extra_1", 86, 94, 10},
    {102, "Key_JIS_Extra_1", 115, 97, 94},
    {103, "Key_Muhenkan", 123, 102, -1},
    {104, "Key_Henkan", 121, 100, 102},
    {105, "Key_HiraganaKatakana", 112, 101, 104},
    {106, "Key_JIS_Extra_2", 125, 132, 93},
    // The keypad's own equals key: set-1 0x59 and evdev KEY_KPEQUAL (117 + 8). Giving it the main
    // equals key's codes (13, 21) would send the main key's row for the keypad one and make two
    // rows claim one native code.
    {107, "Key_NumEqual", 89, 125, 81},
    {108, "Key_CapsLock", 58, 66, 57},
    {109, "Key_ScrollLock", 70, 78, 107},
};

constexpr int SHIFT_NUMPAD_KEYS[] = {56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 69};

bool isSeparator(char c)
{
    return c == '{' || c == '}' || c == ',' || c == ' ' || c == '\r' || c == '\n';
}

std::vector<std::string> splitLine(const std::string& line)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : line) {
        if (isSeparator(c)) {
            if (!piece.empty()) {
                pieces.push_back(std::move(piece));
                piece.clear();
            }
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Decimal text to int as the standard conversion reads it: leading blanks and a sign, then digits
// up to the first other character; false without a leading digit or beyond 32 bits.
bool readInt(const std::string& text, int& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

} // namespace

std::ostream& operator<<(std::ostream& stream, const KeyCodeInfo& info)
{
    return stream << "{\"" << info.name << "\"," << info.remoteIndex << ',' << info.codes[0] << ',' << info.codes[1]
                  << ',' << info.codes[2] << '}';
}

KeyboardCodeMap::KeyboardCodeMap(SystemMaps type) : m_systemType(type)
{
    loadDefaultMap();
    switchSystemType(type);
}

void KeyboardCodeMap::loadDefaultMap()
{
    for (const DefaultRow& row : DEFAULT_ROWS) {
        KeyCodeInfo info;
        info.name = row.name;
        info.remoteIndex = row.remoteIndex;
        info.codes = {{row.windows, row.x11, row.mac}};
        m_codeMap[row.remoteIndex] = info;
        if (std::find(std::begin(SHIFT_NUMPAD_KEYS), std::end(SHIFT_NUMPAD_KEYS), row.remoteIndex) !=
            std::end(SHIFT_NUMPAD_KEYS)) {
            m_shiftNumpadKeys.push_back(row.remoteIndex);
        }
    }
}

void KeyboardCodeMap::switchSystemType(SystemMaps type)
{
    m_systemType = type;
    m_systemCodeMap.clear();
    for (const auto& entry : m_codeMap) {
        const int code = codeOf(entry.second);
        if (code != -1) {
            m_systemCodeMap.emplace(code, entry.first);
        }
    }
}

int KeyboardCodeMap::getRemoteIndex(int code) const
{
    const auto found = m_systemCodeMap.find(code);
    if (found == m_systemCodeMap.end()) {
        LOG_WARN("Unknown system key: " << code);
        return -1;
    }
    return found->second;
}

int KeyboardCodeMap::getSystemCode(int remoteIndex) const
{
    const auto found = m_codeMap.find(remoteIndex);
    if (found == m_codeMap.end()) {
        LOG_WARN("Unknown remote key: " << remoteIndex);
        return -1;
    }
    return codeOf(found->second);
}

int KeyboardCodeMap::getSystemCode(const std::string& name) const
{
    for (const auto& entry : m_codeMap) {
        if (entry.second.name == name) {
            return getSystemCode(entry.first);
        }
    }
    return -1;
}

bool KeyboardCodeMap::isShiftNumpadKey(int remoteIndex) const
{
    return std::find(m_shiftNumpadKeys.begin(), m_shiftNumpadKeys.end(), remoteIndex) != m_shiftNumpadKeys.end();
}

void KeyboardCodeMap::updateKeyMap(const KeyCodeInfo& info)
{
    m_codeMap[info.remoteIndex] = info;
    const int newCode = codeOf(info);
    // The entry under the row's previous code stays as it was; the next switchSystemType rebuilds
    // the reverse index from the table.
    if (newCode != -1) {
        m_systemCodeMap[newCode] = info.remoteIndex;
    }
}

bool KeyboardCodeMap::parseOverrideFile(const std::string& path, std::vector<KeyCodeInfo>& rows) const
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        return false;
    }
    // A device or a pipe under the file's name could block the reader or never end.
    if (!std::filesystem::is_regular_file(status)) {
        LOG_ERROR("Keyboard map override " << path << " is not a regular file. Ignoring keycode map: " << path);
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > MAX_FILE_BYTES) {
        LOG_ERROR("Keyboard map override " << path << ": size " << (error ? 0 : size) << " exceeds the limit of "
                                           << MAX_FILE_BYTES << " bytes. Ignoring keycode map: " << path);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    LOG_INFO("Using keyboard override mapping file: " << path);
    std::string line;
    std::size_t lineNumber = 0;
    std::size_t total = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        total += line.size() + 1;
        // The file may have grown since its size was taken.
        if (total > MAX_FILE_BYTES + 1 || line.size() > MAX_LINE_BYTES) {
            LOG_ERROR("Keyboard map override " << path << " line " << lineNumber << ": length " << line.size()
                                               << " exceeds the limit of " << MAX_LINE_BYTES
                                               << " bytes. Ignoring keycode map: " << path);
            return false;
        }
        const std::vector<std::string> pieces = splitLine(line);
        if (pieces.size() != 5) {
            LOG_ERROR("Unable to parse string: " << line);
            return false;
        }
        KeyCodeInfo info;
        info.name = pieces[0];
        info.name.erase(std::remove(info.name.begin(), info.name.end(), '"'), info.name.end());
        bool valid = readInt(pieces[1], info.remoteIndex);
        for (std::size_t column = 0; column < 3 && valid; ++column) {
            valid = readInt(pieces[column + 2], info.codes[column]);
        }
        if (!valid) {
            LOG_ERROR("Error parsing codes for key Id: " << info.name << ". Ignoring keycode map: " << path);
            return false;
        }
        const char* problem = nullptr;
        if (info.name.empty() || info.name.size() > MAX_NAME_BYTES) {
            problem = "name is empty or longer than 64 bytes";
        } else if (info.remoteIndex < 0 || info.remoteIndex > MAX_REMOTE_INDEX) {
            problem = "remote index is outside 0 to 65535";
        } else if (std::any_of(info.codes.begin(), info.codes.end(), [](int c) { return c < -1 || c > MAX_CODE; })) {
            problem = "a code is outside -1 to 65535";
        }
        if (problem != nullptr) {
            LOG_ERROR("Keyboard map override " << path << " line " << lineNumber << ": key " << info.name
                                               << " remote index " << info.remoteIndex << ": " << problem
                                               << ". Ignoring keycode map: " << path);
            return false;
        }
        rows.push_back(std::move(info));
    }
    if (file.bad()) {
        LOG_ERROR("Keyboard map override " << path << ": read error after line " << lineNumber
                                           << ". Ignoring keycode map: " << path);
        return false;
    }
    return true;
}

bool KeyboardCodeMap::loadKeycodeMap(const std::string& path)
{
    // The rows read before a failing line stay applied; nothing is rolled back.
    std::vector<KeyCodeInfo> rows;
    const bool whole = parseOverrideFile(path, rows);
    for (const KeyCodeInfo& row : rows) {
        updateKeyMap(row);
    }
    return whole;
}

bool KeyboardCodeMap::saveKeycodeMap(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const auto& entry : m_codeMap) {
        if (!file) {
            break;
        }
        file << entry.second << '\n';
    }
    file.flush();
    if (!file) {
        LOG_ERROR("Unable to write keyboard map file: " << path);
        return false;
    }
    return true;
}
