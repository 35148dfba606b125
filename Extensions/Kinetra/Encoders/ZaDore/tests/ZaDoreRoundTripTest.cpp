#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include <gtest/gtest.h>
