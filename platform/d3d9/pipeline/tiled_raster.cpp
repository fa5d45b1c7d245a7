#include "platform/d3d9/pipeline/tiled_raster.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

#include "platform/d3d9/pipeline/tile_workers.h"
#include "platform/d3d9/pipeline/triangle_setup.h"

namespace platform::d3d9 {
namespace {

// A thread with fewer tiles than this of a draw has little to take when it runs out early.
constexpr unsigned kTilesPerThread = 4;

// Triangles a thread sets up at a time: enough that taking them costs little beside the work.
constexpr std::size_t kSetupChunk = 128;

// How a draw divides into tiles: columns 1 << widthShift pixels wide from `left`, rows
// 1 << heightShift high from 0. Sides are powers of two, so that sorting divides by shifting
// (an arithmetic shift rounds toward minus infinity); they are even, so no 2x2 quad straddles
// two tiles.
struct TileGrid {
    int left, widthShift, heightShift;

    // The tile columns and rows that pixels (not empty) touch, [left, right) x [top, bottom).
    PixelRect tilesOf(const PixelRect& pixels) const {
        return {(pixels.left - left) >> widthShift, pixels.top >> heightShift,
                ((pixels.right - 1 - left) >> widthShift) + 1,
                ((pixels.bottom - 1) >> heightShift) + 1};
    }
    // The pixels of tile (column, row) inside the clip.
    PixelRect tileClip(const PixelRect& clip, int column, int row) const {
        const int x = left + (column << widthShift), y = row << heightShift;
        return {std::max(clip.left, x), std::max(clip.top, y),
                std::min(clip.right, x + (1 << widthShift)),
                std::min(clip.bottom, y + (1 << heightShift))};
    }
};

std::size_t tileCount(const PixelRect& tiles) {
    return static_cast<std::size_t>(tiles.right - tiles.left) *
           static_cast<std::size_t>(tiles.bottom - tiles.top);
}

constexpr int log2Of(unsigned side) { return std::countr_zero(side); }
static_assert(std::has_single_bit(unsigned{kTileSize}) &&
              std::has_single_bit(unsigned{kMinTileSize}));

// Full-size tiles, halved in turn while the pixels `span` covers make fewer than
// kTilesPerThread tiles for each of `threads`. A band is one column at least as wide as the
// clip.
TileGrid chooseGrid(TileShape shape, const PixelRect& clip, const PixelRect& span,
                    unsigned threads) {
    const bool band = shape == TileShape::band;
    const auto clipWidth = static_cast<unsigned>(std::max(1, clip.right - clip.left));
    TileGrid grid{band ? clip.left : 0, log2Of(band ? std::bit_ceil(clipWidth) : kTileSize),
                  log2Of(kTileSize)};
    while (threads > 1 && grid.heightShift > log2Of(kMinTileSize) &&
           tileCount(grid.tilesOf(span)) < std::size_t{kTilesPerThread} * threads) {
        --grid.heightShift;
        if (!band) grid.widthShift = grid.heightShift;
    }
    return grid;
}

}  // namespace

TiledRaster::TiledRaster(TileQueues& queues, AttributeMask attributes, D3DCULL cull,
                         const PixelRect& clip, TileShape shape)
    : queues_(queues), attributes_(attributes), cull_(cull), clip_(clip), shape_(shape) {
    queues_.vertexCount = 0;
    clear();
}

void TiledRaster::reserve(std::size_t triangles) {
    queues_.items.reserve(triangles);
    queues_.triangles.reserve(triangles);
    reserveVertices(3 * triangles);
}

void TiledRaster::reserveVertices(std::size_t count) {
    if (count <= queues_.vertexCapacity) return;
    auto vertices = std::make_unique_for_overwrite<RasterVertex[]>(count);
    auto points = std::make_unique_for_overwrite<ScreenPoint[]>(count);
    std::copy_n(queues_.vertices.get(), queues_.vertexCount, vertices.get());
    std::copy_n(queues_.points.get(), queues_.vertexCount, points.get());
    queues_.vertices = std::move(vertices);
    queues_.points = std::move(points);
    queues_.vertexCapacity = count;
}

TiledRaster::VertexRoom TiledRaster::addVertices(std::size_t count) {
    const std::size_t first = queues_.vertexCount;
    if (first + count > queues_.vertexCapacity)
        reserveVertices(std::max(first + count, 2 * queues_.vertexCapacity));
    queues_.vertexCount = first + count;
    return {queues_, static_cast<std::uint32_t>(first)};
}

void TiledRaster::add(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    queues_.items.push_back({{}, static_cast<std::uint32_t>(queues_.triangles.size()), false});
    queues_.triangles.push_back({{a, b, c}});
}

void TiledRaster::addRectangle(const PixelRect& pixels, std::uint32_t tag) {
    if (pixels.left >= pixels.right || pixels.top >= pixels.bottom) return;
    queues_.items.push_back({pixels, static_cast<std::uint32_t>(queues_.rectangles.size()), true});
    queues_.rectangles.push_back({pixels, tag});
}

void TiledRaster::setUpTriangles(TileWorkers& workers) {
    const std::size_t count = queues_.triangles.size();
    if (count > queues_.setupCapacity) {
        queues_.setups = std::make_unique_for_overwrite<TriangleSetup[]>(count);
        queues_.setupCapacity = count;
    }
    const auto setUp = [this](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            TileQueues::Item& item = queues_.items[i];
            if (item.rectangle) continue;
            TriangleSetup& s = queues_.setups[item.index];
            item.pixels = setUpTriangle(queues_.points.get(), queues_.triangles[item.index].vertex,
                                        cull_, clip_, s)
                              ? PixelRect{static_cast<int>(s.left), static_cast<int>(s.top),
                                          static_cast<int>(s.right), static_cast<int>(s.bottom)}
                              : PixelRect{0, 0, 0, 0};
        }
    };
    const std::size_t items = queues_.items.size();
    const std::size_t chunks = (items + kSetupChunk - 1) / kSetupChunk;
    if (chunks < 2 || workers.threads() < 2) {
        setUp(0, items);
        return;
    }
    workers.runAny(static_cast<unsigned>(chunks), [&](unsigned chunk) {
        setUp(chunk * kSetupChunk, std::min(items, (chunk + 1) * kSetupChunk));
    });
}

void TiledRaster::draw(QuadSink& quads, RectangleSink& rectangles, TileWorkers& workers) {
    std::vector<TileQueues::Item>& items = queues_.items;
    if (items.empty()) return;
    setUpTriangles(workers);
    const auto empty = [](const PixelRect& r) { return r.left >= r.right || r.top >= r.bottom; };
    constexpr int kLeast = std::numeric_limits<int>::min(), kMost = std::numeric_limits<int>::max();
    PixelRect span{kMost, kMost, kLeast, kLeast};
    for (const TileQueues::Item& item : items) {
        if (empty(item.pixels)) continue;
        span.left = std::min(span.left, item.pixels.left);
        span.top = std::min(span.top, item.pixels.top);
        span.right = std::max(span.right, item.pixels.right);
        span.bottom = std::max(span.bottom, item.pixels.bottom);
    }
    if (empty(span)) {
        clear();
        return;
    }
    const TileGrid grid = chooseGrid(shape_, clip_, span, workers.threads());
    const PixelRect spanTiles = grid.tilesOf(span);
    const int columns = spanTiles.right - spanTiles.left;
    const std::size_t tiles = tileCount(spanTiles);
    auto& bins = queues_.bins;
    if (bins.size() < tiles) bins.resize(tiles);
    for (std::size_t tile = 0; tile < tiles; ++tile) bins[tile].clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (empty(items[i].pixels)) continue;
        const PixelRect t = grid.tilesOf(items[i].pixels);
        for (int row = t.top; row < t.bottom; ++row)
            for (int column = t.left; column < t.right; ++column)
                bins[static_cast<std::size_t>(row - spanTiles.top) * columns +
                     (column - spanTiles.left)]
                    .push_back(static_cast<std::uint32_t>(i));
    }

    // Chosen once; an ordinary function pointer rather than an ifunc, which sanitizer builds
    // cannot run.
    static const auto walk = __builtin_cpu_supports("avx2") ? walkQuadsAvx2 : walkQuadsSse2;
    const std::function<void(unsigned)> drawTile = [&](unsigned tile) {
        const PixelRect clip =
            grid.tileClip(clip_, spanTiles.left + static_cast<int>(tile % columns),
                          spanTiles.top + static_cast<int>(tile / columns));
        quads.drawTile([&](QuadSink& tileSink) {
            for (const std::uint32_t i : bins[tile]) {
                const TileQueues::Item& item = items[i];
                if (item.rectangle) {
                    const TileQueues::Rectangle& r = queues_.rectangles[item.index];
                    const PixelRect part{std::max(clip.left, r.pixels.left),
                                         std::max(clip.top, r.pixels.top),
                                         std::min(clip.right, r.pixels.right),
                                         std::min(clip.bottom, r.pixels.bottom)};
                    rectangles.shadeRectangle(r.tag, part);
                } else {
                    walk(queues_.setups[item.index], queues_.vertices.get(), attributes_, clip,
                         tileSink);
                }
            }
        });
    };
    // A draw of a few tiles (a pass over a small target) gains nothing from each thread
    // drawing its own part, and would wait for a late worker's tile: any thread takes any.
    if (tiles < std::size_t{2} * workers.threads())
        workers.runAny(static_cast<unsigned>(tiles), drawTile);
    else
        workers.run(static_cast<unsigned>(tiles), drawTile);
    clear();
}

void TiledRaster::clear() {
    queues_.items.clear();
    queues_.triangles.clear();
    queues_.rectangles.clear();
}

}  // namespace platform::d3d9
