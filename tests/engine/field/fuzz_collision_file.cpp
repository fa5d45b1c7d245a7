// Arbitrary bytes loaded as a map collision file, then the loaded mesh walked and queried, so
// that every count, index and fan the loader accepted is followed once; then walkers, flyers
// and sweeps taken from the input's last bytes move over it, with a landed body in their way.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/field/collision/block_by_objects.h"
#include "engine/field/collision/map_collision.h"
#include "engine/field/collision/move_requests.h"
#include "engine/field/collision/object_index.h"
#include "engine/field/collision/vec_math.h"
#include "engine/field/collision/wall_sweep.h"
#include "engine/script/script_vm.h"
#include "framework/core/core.h"
#include "framework/core/report.h"
#include "framework/file/file.h"
#include "framework/spatial/spatial.h"

namespace {

// The framework started once, reports silent and their exit hook returning, so that a refused
// file ends the load rather than the run.
bool start() {
    pelSpatialRegisterModule();
    pelFileRegisterModule();
    pelInitialize();
    pelReportSetSink([](int32_t, const char16_t*) {});
    pelReportSetExitHook([](int32_t) {});
    return true;
}

// The input lives in an anonymous memory file that the loader opens through /proc/self/fd: no
// file is ever written, so a run that dies mid-input leaves nothing behind.
int memoryFile() {
    const int fd = memfd_create("map.cpvm", 0);
    if (fd < 0) std::abort();
    return fd;
}

void fill(int fd, const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t written = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (written <= 0) std::abort();
        done += static_cast<size_t>(written);
    }
}

// Follows every link of the loaded layers and runs each query once over the bounds.
void walk(vor::MapCollision& map) {
    uint32_t sum = 0;
    for (const vor::TriangleLayer& layer : map.layers) {
        for (uint32_t i = 0; i < layer.capacity; ++i) {
            const vor::CollTriangle& t = layer.slots[i];
            for (const vor::CollTriangle* n : t.neighbours) sum += n ? n->attribute : 0;
            for (const auto& fan : t.fans)
                for (const vor::CollTriangle* const* f = fan; *f; ++f) sum += (*f)->attribute;
            if (t.group) sum += t.group->flags;
        }
    }
    for (const vor::MapGroup& group : map.groups)
        for (uint32_t k = 0; k < group.eventCount; ++k) sum += group.events[k]->flags;
    if (!map.mesh.exists()) return;
    const kel::FixedVec3 low = map.mesh.boundsMinimum(), high = map.mesh.boundsMaximum();
    const kel::FixedVec3 middle{static_cast<int32_t>((int64_t{low.x} + high.x) / 2),
                                static_cast<int32_t>((int64_t{low.y} + high.y) / 2),
                                static_cast<int32_t>((int64_t{low.z} + high.z) / 2)};
    kel::FixedVec3 point;
    int32_t height = 0;
    map.mesh.putOnLand(middle, point);
    map.mesh.findLandBelow(high, height);
    map.mesh.findLandCrossing(high, low, point);
    map.mesh.findCeilingCrossing(high, low, 1024, point);
    vor::BulletRay ray{low.toFloat(), high.toFloat()};
    map.mesh.hitBullet(ray);
    (void)sum;
}

// The input read backwards from its end, four bytes a value (0 once it runs out): the numbers
// the movement takes, which the fuzzer steers along with the file.
class Tail {
public:
    Tail(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    int32_t next() {
        uint32_t value = 0;
        for (int i = 0; i < 4 && left_ > 0; ++i) value = value << 8 | data_[--left_];
        return static_cast<int32_t>(value);
    }
    kel::FixedVec3 point() {
        const int32_t x = next(), y = next();
        return {x, y, next()};
    }

private:
    const uint8_t* data_;
    size_t left_;
};

// One of the loaded land triangles chosen by the value, or null without any.
vor::CollTriangle* landTriangle(vor::MapCollision& map, int32_t choice) {
    const vor::TriangleLayer& land = map.layers[vor::LayerLand];
    if (land.count == 0) return nullptr;
    return &land.slots[static_cast<uint32_t>(choice) % land.count];
}

// A sweep, the object check, a land walk, a push-out and a flight from points of the input,
// with a landed body in the object index while they run.
void move(vor::MapCollision& map, vor::ObjectIndex& objects, Tail& in) {
    uint32_t retryCounter = 0;
    vor::MapSpace space{map, objects, retryCounter};
    const kel::FixedVec3 start = in.point(), end = in.point();
    const int32_t radius = in.next(), height = in.next();

    vor::CollCylinder body;
    body.node.owner = &body;
    const kel::FixedVec3 at = in.point();
    body.x = at.x;
    body.y = at.y;
    body.z = at.z;
    body.radius = radius;
    body.top = height;
    kel::FixedVec3 low, high;
    vor::walkerBox(at, at, radius, height, low, high);
    objects.indexInsert(low, high, body.node);
    objects.indexSetMask(vor::kIndexLanded, body.node);

    vor::SweepOutcome outcome;
    vor::sweepPoint(map.mesh, outcome, start, end, radius,
                    vor::normalise(vor::unitsBetween(start, end)), in.next(), retryCounter);
    kel::FixedVec3 position, remaining;
    vor::blockByObjects(objects, start, end, radius, height, nullptr, position, remaining);

    if (vor::CollTriangle* triangle = landTriangle(map, in.next())) {
        vor::LandMoveRequest walk;
        walk.triangle = triangle;
        walk.radius = radius;
        walk.height = height;
        walk.position = start;
        walk.budget = in.next();
        walk.angle = in.next();
        walk.options = static_cast<uint32_t>(in.next());
        walk.slideLimit = in.next();
        walk.slipLimit = in.next();
        walk.slipFall = in.next();
        vor::moveLand(space, walk);
        vor::PushRequest push;
        push.triangle = triangle;
        push.radius = radius;
        push.height = height;
        push.position = end;
        vor::pushApart(space, push);
    }

    vor::AirMoveRequest flight;
    flight.radius = radius;
    flight.height = height;
    flight.position = end;
    flight.verticalSpeed = in.next();
    flight.horizontalSpeed = in.next();
    flight.angle = in.next();
    flight.landTriangle = landTriangle(map, in.next());
    flight.options = static_cast<uint32_t>(in.next());
    flight.slideLimit = in.next();
    vor::moveAir(space, flight);

    objects.indexRemove(body.node);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = start();
    static const int fd = memoryFile();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static const std::u16string widePath(path.begin(), path.end());
    static ScriptVM* vm = new ScriptVM();
    static vor::ObjectIndex* objects = new vor::ObjectIndex();
    (void)started;
    fill(fd, data, size);
    vor::MapCollision map;
    map.loadFile(widePath.c_str(), vm->vm(), *objects);
    walk(map);
    if (map.mesh.exists()) {
        Tail tail(data, size);
        move(map, *objects, tail);
    }
    // The object index the load built goes with it, so that the next input starts without one.
    objects->destroyObjectIndex();
    return 0;
}
