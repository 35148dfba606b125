// A tiny shared library for the loader's tests: one exported function.
extern "C" __attribute__((visibility("default"))) int libraryLoaderTestAnswer()
{
    return 42;
}
