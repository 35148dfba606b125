#pragma once

// Which SIMD instruction sets the processor offers, read with the processor identification
// instruction. A plain value; reading it twice gives the same answer on one machine.
class CpuFeatures {
public:
    CpuFeatures();
    // Reads the flags again and stores them.
    void getCpuFeatures();
    bool isSseSupported() const { return m_sse; }
    bool isSse2Supported() const { return m_sse2; }
    bool hasSSE4_2() const { return m_sse42; }

private:
    bool m_sse = false;
    bool m_sse2 = false;
    bool m_sse42 = false;
};
