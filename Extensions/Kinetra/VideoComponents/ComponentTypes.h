#pragma once

#include "utilities/EnumOptions.h"
#include "utilities/EnumParser.h"

#include <cstdint>

// The enums that describe coded pictures and components. Their declaration texts are what the
// enum parser prints and reads; names and order are shared with component plug-ins.

CXX_ENUM_CLASS(ChromaSampling, std::int32_t, Chroma_444, Chroma_422, Chroma_420, Chroma_400, Any)
CXX_ENUM_CLASS(ProcessingMode, std::int32_t, Unspecified, CPU, GPU)
CXX_ENUM_CLASS(ImageProcessorRole, std::int32_t, Resize, Rotate, Modify, Differ)

using ImageProcessorRoles = Cxx::EnumOptions<ImageProcessorRole>;

// A preference among components of one kind: candidate lists put higher values first.
using Speed = std::int32_t;
