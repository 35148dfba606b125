#pragma once

#include "utilities/CustomEvent.h"

// Posted by a thumbnail's builder thread to its thumbnail when the picture is ready; carries
// nothing (the thumbnail takes the picture from the thread).
class ThumbBuilderDone : public Utilities::CustomEvent<ThumbBuilderDone> {};
