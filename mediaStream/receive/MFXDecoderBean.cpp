#include "mediaStream/receive/MFXDecoderBean.h"

MFXDecoderBean::MFXDecoderBean(const std::string& name) : Morvel::Task(name, "decoder", false) {}

MFXDecoderBean::~MFXDecoderBean() = default;

void MFXDecoderBean::commence() {}

void MFXDecoderBean::conclude() {}

bool MFXDecoderBean::process(const std::string&, const std::vector<Morvel::Media*>&, Morvel::Output&)
{
    return true;
}

void MFXDecoderBean::reset() {}
