#include "mediaStream/receive/H264NalParser.h"

namespace MediaStream {

std::vector<NalData> H264NalParser::parseNals(const unsigned char* data, int length) const
{
    std::vector<NalData> nals;
    if (!data) {
        return nals;
    }
    for (int i = 0; i + 5 <= length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1) {
            const unsigned char header = data[i + 4];
            nals.push_back(NalData{header & 0x1F, header & 0x60, i});
        }
    }
    return nals;
}

bool H264NalParser::isStartOfNal(const unsigned char* data, int startCodeLength) const
{
    if (startCodeLength == 3) {
        return data[0] == 0 && data[1] == 0 && data[2] == 1;
    }
    return data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1;
}

std::vector<int> H264NalParser::getTypes(const std::vector<NalData>& nals) const
{
    std::vector<int> types;
    types.reserve(nals.size());
    for (const NalData& nal : nals) {
        types.push_back(nal.type);
    }
    return types;
}

bool H264NalParser::isIDRFrame(const std::vector<NalData>& nals) const
{
    if (nals.empty()) {
        return false;
    }
    if (nals.size() == 3 && nals[0].type == 7 && nals[1].type == 8 && nals[2].type == 1) {
        return true;
    }
    for (const NalData& nal : nals) {
        if (nal.type == 5) {
            return true;
        }
    }
    return false;
}

bool H264NalParser::isPFrame(const unsigned char* data, int length) const
{
    if (!data) {
        return true;
    }
    int count = 0;
    int firstTypes[3] = {0, 0, 0};
    bool idrSlice = false;
    for (int i = 0; i + 5 <= length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1) {
            const int type = data[i + 4] & 0x1F;
            if (count < 3) {
                firstTypes[count] = type;
            }
            ++count;
            idrSlice = idrSlice || type == 5;
        }
    }
    if (count == 3 && firstTypes[0] == 7 && firstTypes[1] == 8 && firstTypes[2] == 1) {
        return false;
    }
    return !idrSlice;
}

} // namespace MediaStream
