#include "video/ZaDore/ZaDoreDecoder.h"

#include <gtest/gtest.h>
