#pragma once

#include "mediaStream/Morvel/Task.h"

namespace MediaStream {

class IBeanInfo {
public:
    virtual ~IBeanInfo() = default;
    virtual bool isSupported() = 0;
};

} // namespace MediaStream

// The decoder task of a receive graph. No decoder is supported on this platform: the task has no
// pins, does nothing, and BeanInfo says so, so the pipeline builder makes no video graph.
class MFXDecoderBean : public Morvel::Task {
public:
    class BeanInfo : public MediaStream::IBeanInfo {
    public:
        bool isSupported() override { return false; }
    };

    explicit MFXDecoderBean(const std::string& name);
    ~MFXDecoderBean() override;
    void commence() override;
    void conclude() override;
    bool process(const std::string& group, const std::vector<Morvel::Media*>& medias, Morvel::Output& output) override;
    void reset();
};
