#include "Logger.h"

Utilities::Logger g_logger(Utilities::Log::NONE, Utilities::Log::DEBUG);
