#pragma once
// An open framework file, closed when its owner goes; fatal reports unwind through it.
#include <memory>

#include "framework/file/file.h"

struct Sprite2FileCloser {
    void operator()(PEL_FILE* file) const { pelFileClose(file); }
};
using Sprite2File = std::unique_ptr<PEL_FILE, Sprite2FileCloser>;
