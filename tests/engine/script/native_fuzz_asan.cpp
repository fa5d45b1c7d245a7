// AddressSanitizer's defaults for the native fuzz targets, whose every input starts an engine
// and ends it again: allocations and frees by the hundred thousand. Freed memory stays
// quarantined for 32 MB (a fault within an input is still caught; the default 256 MB mostly
// holds engines of inputs before) and an allocation keeps a stack of 5 frames (a report's own
// stack is complete). ASAN_OPTIONS set on the command line wins over both.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32:malloc_context_size=5";
}
