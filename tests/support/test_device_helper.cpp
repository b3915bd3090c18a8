// A shared library that one of the tests' device libraries needs and that
// is never where the loader looks: that library cannot be loaded.
extern "C" __attribute__((visibility("default"))) int T6TestDeviceHelper() { return 0; }
