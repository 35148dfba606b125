#pragma once

// The sender's servants, one per Slice interface it serves.
#include "CursorSourceService.h"
#include "EncodePipelineService.h"
#include "ExperienceControlService.h"
#include "PipelineControlService.h"
#include "VideoStreamControllerService.h"
#include "VideoStreamSourceService.h"
