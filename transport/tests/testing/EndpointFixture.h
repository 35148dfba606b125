// A test of the reliable endpoint: its log category open and the segment size a connected flow
// gets (the link's 1500 less the transport's headers), with the process-wide endpoint settings
// put back afterwards so the next test starts from the defaults.
#pragma once

#include "transport/src/vessaep/congestion.h"
#include "transport/src/vessaep/vessaepContext.h"
#include "transport/tests/testing/TransportFixture.h"

namespace VessaTesting {

class EndpointFixture : public TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        openCategory(VESSAEP_CATEGORY);
        setvessaepMtu(1400);
    }

    void TearDown() override
    {
        setvessaepMtu(1500);
        setvessaepCcTuneMode(1);
        TransportTest::TearDown();
    }
};

} // namespace VessaTesting
