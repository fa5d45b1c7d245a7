#pragma once
// Tile-parallel rasterisation. The triangles and rectangles of a draw are queued, sorted into
// tiles of the target (an item goes to every tile its bounds touch) and the tiles are drawn
// on the tile workers. Each tile draws its items in submission order and tiles never share a
// pixel or a 2x2 quad, so every pixel sees the same operations in the same order whatever the
// number of threads; the rasteriser gives a pixel the same values whatever tile it lies in, so
// the size of the tiles does not matter either: frames are bit-identical with any thread
// count.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/pipeline/rasterizer.h"

namespace platform::d3d9 {

class TileWorkers;

// Shades the rectangles queued with TiledRaster::addRectangle.
class RectangleSink {
public:
    virtual ~RectangleSink() = default;
    // Shades `pixels`, the part inside one tile of the rectangle queued with `tag`; called on
    // the tile's thread.
    virtual void shadeRectangle(std::uint32_t tag, const PixelRect& pixels) = 0;
};

// Tiles are kTileSize pixels high, aligned to multiples of their height; a draw over so few
// of them that threads would stand idle gets lower ones (and narrower, where square), down to
// kMinTileSize.
constexpr int kTileSize = 64;
constexpr int kMinTileSize = 16;

enum class TileShape {
    square,  // as wide as high, aligned to multiples of the side
    band,    // the clip's full width: each thread streams whole rows of the target
};

// What a TiledRaster queues and sorts. The device keeps one between draws, so that its
// storage is reused rather than allocated for every draw.
struct TileQueues {
    // The draw's vertices, which triangles name by number, and their screen positions, which
    // are all that setting a triangle up reads: packed apart from the vertices, so that the
    // setup reads a few cache lines where the projection wrote them, not one for every
    // vertex. [0..vertexCount) of room for vertexCapacity. The room only grows, and is never
    // cleared: a vertex is written before a triangle names it.
    std::unique_ptr<RasterVertex[]> vertices;
    std::unique_ptr<ScreenPoint[]> points;
    std::size_t vertexCount = 0;
    std::size_t vertexCapacity = 0;
    struct Triangle {
        std::uint32_t vertex[3];
    };
    struct Rectangle {
        PixelRect pixels;
        std::uint32_t tag;
    };
    struct Item {
        // The pixels it may touch, inside the clip; a triangle's are set where the draw sets
        // it up, and left empty when it draws nothing.
        PixelRect pixels;
        std::uint32_t index;  // into triangles or rectangles
        bool rectangle;
    };
    std::vector<Item> items;
    std::vector<Triangle> triangles;
    // The triangles' setups: room for setupCapacity, which only grows. A draw writes the
    // setup of each of its triangles before anything reads it.
    std::unique_ptr<TriangleSetup[]> setups;
    std::size_t setupCapacity = 0;
    std::vector<Rectangle> rectangles;
    std::vector<std::vector<std::uint32_t>> bins;  // item numbers per tile
};

class TiledRaster {
public:
    // Quads carry `attributes` interpolated. The raster queues into `queues` (emptied
    // first), which must outlive it.
    TiledRaster(TileQueues& queues, AttributeMask attributes, D3DCULL cull, const PixelRect& clip,
                TileShape shape);

    // Room for this many triangles, and for three vertices each.
    void reserve(std::size_t triangles);
    // Room for vertices that triangles will name: vertex i of the room is the raster's vertex
    // number first + i. Any thread may set vertices of a room, until the raster's next
    // addVertices.
    class VertexRoom {
    public:
        VertexRoom() = default;
        VertexRoom(TileQueues& queues, std::uint32_t first)
            : first(first),
              vertices_(queues.vertices.get() + first),
              points_(queues.points.get() + first) {}
        void set(std::size_t i, const RasterVertex& v) {
            vertices_[i] = v;
            points_[i] = v;
        }

        std::uint32_t first = 0;

    private:
        RasterVertex* vertices_ = nullptr;
        ScreenPoint* points_ = nullptr;
    };
    // Room for `count` more vertices.
    VertexRoom addVertices(std::size_t count);
    // The vertex a room set as number `number`.
    const RasterVertex& vertex(std::uint32_t number) const { return queues_.vertices[number]; }
    // Queues the triangle of vertices a, b and c, which hold their values by draw().
    void add(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Queues `pixels` (inside the clip), which draw() hands to its rectangle sink tile by
    // tile, in order with the triangles.
    void addRectangle(const PixelRect& pixels, std::uint32_t tag);
    // Rasterises every queued triangle into `quads` and hands every rectangle to
    // `rectangles`, then empties the queue.
    void draw(QuadSink& quads, RectangleSink& rectangles, TileWorkers& workers);

private:
    // Room for `count` vertices in all, keeping those queued.
    void reserveVertices(std::size_t count);
    // Sets up every queued triangle, and sets the pixels of its item; a draw of many shares
    // them out among the threads.
    void setUpTriangles(TileWorkers& workers);
    // Empties the queue.
    void clear();

    TileQueues& queues_;
    AttributeList attributes_;
    D3DCULL cull_;
    PixelRect clip_;
    TileShape shape_;
};

}  // namespace platform::d3d9
