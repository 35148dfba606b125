#include "video/RERUZ/RERUZ_Decoder.h"

#include <gtest/gtest.h>
