#pragma once
#include <atomic>
#include <cstdint>

#include "net/net.h"

// A source of 16 buttons over one received input word: button i reads 1.0 while bit i is
// set. The source follows the word it points at, so it never needs filling again; the word is
// atomic because the delivery thread clears it while the game reads it.
NetInputSource netInputSourceOverWord(const std::atomic<uint32_t>* word);
