/*
 * Declares the wrapper classes and their shared_ptr aliases without defining them, so a header can
 * name a wrapper without pulling in its Ice types; code that constructs or calls one needs the
 * full definition.
 */
#pragma once

#include <memory>

// The receiver's wrappers of the sender's VideoStream objects, held by std::shared_ptr.
class VideoStreamControllerProxy;
class VideoStreamSourceProxy;
class EncodePipelineProxy;
class CursorSourceProxy;
class ExperienceControlProxy;
class PipelineControlProxy;

using VideoStreamControllerProxyPtr = std::shared_ptr<VideoStreamControllerProxy>;
using VideoStreamSourceProxyPtr = std::shared_ptr<VideoStreamSourceProxy>;
using EncodePipelineProxyPtr = std::shared_ptr<EncodePipelineProxy>;
using CursorSourceProxyPtr = std::shared_ptr<CursorSourceProxy>;
using ExperienceControlProxyPtr = std::shared_ptr<ExperienceControlProxy>;
using PipelineControlProxyPtr = std::shared_ptr<PipelineControlProxy>;
