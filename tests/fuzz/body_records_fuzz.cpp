// Fuzz target: hull, cylinder and compound creation records, then one island solve. The input is read
// as a run of records: a selector byte (0 hull, 1 cylinder, 2 compound of up to 15 children, 3 box),
// then the record's sizes, counts and arrays copied from the input into zero-padded buffers of the
// largest size a record may name, so a creator never reads past what it was given. Every created body
// is dropped, awake, onto a static box and stepped once; then everything is released.
#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/program_ids.h"
#include "core/quat.h"
#include "core/task_registry.h"
#include "physics/engine/compound_body.h"
#include "physics/engine/hull_body.h"
#include "physics/engine/island_solver.h"
#include "physics/engine/physics_object_list.h"
#include "physics/engine/physics_world.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

void Quiet(const char*) {}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Float()
    {
        std::uint8_t b[4] = {Byte(), Byte(), Byte(), Byte()};
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
    void Bytes(void* out, std::size_t n)
    {
        auto* o = static_cast<std::uint8_t*>(out);
        for (std::size_t i = 0; i < n; ++i)
            o[i] = Byte();
    }
    bool Done() const { return at >= size; }
};

// Arrays a hull record may name: 255 vertices of 255 bytes, 255 16-bit indices.
struct HullArrays
{
    alignas(16) std::uint8_t vertices[255 * 255];
    alignas(16) std::uint8_t indices[255 * 2];
};

BodyCreateRecord ReadHull(Reader& r, HullArrays* arrays)
{
    std::uint8_t count = r.Byte(), stride = r.Byte(), indexCount = r.Byte(), form = r.Byte();
    std::memset(arrays, 0, sizeof(*arrays));
    r.Bytes(arrays->vertices, static_cast<std::size_t>(count % 40) * stride);
    r.Bytes(arrays->indices, static_cast<std::size_t>(indexCount) * 2);
    return BodyCreateRecord_Hull(arrays->vertices, count, stride, arrays->indices, indexCount, form,
                                 PhysicsMaterial{r.Float(), r.Float(), r.Float(), r.Float()});
}

BodyCreateRecord ReadSimple(Reader& r, std::uint8_t selector)
{
    float a = r.Float(), b = r.Float(), c = r.Float();
    PhysicsMaterial m{r.Float(), r.Float(), r.Float(), r.Float()};
    switch (selector % 4)
    {
    case 1:
    {
        BodyCreateRecord d = BodyCreateRecord_Cylinder(a, b, r.Byte(), m);
        d.kindWords[0] = static_cast<std::uint32_t>(r.Byte()) | (static_cast<std::uint32_t>(r.Byte()) << 8);
        return d;
    }
    case 2:
        return BodyCreateRecord_Make(kBodySphere, a, 0.0f, 0.0f, m);
    default:
        return BodyCreateRecord_Make(kBodyBox, a, b, c, m);
    }
}

struct Engine
{
    PhysicsWorld* world = nullptr;
    PhysicsBodyProxy* ground = nullptr;
    Engine()
    {
        Diag_SetSink(&Quiet);
        Mem_InitHeaps();
        TaskRegistry_Init();
        ProgramId_Reset();
        PhysicsStepSettings_Restore();
        PhysicsObjectList_Init();
        world = static_cast<PhysicsWorld*>(PhysicsWorld_BootCreate());
        PhysicsWorld_BootFinish(world);
        BodyCreateRecord g = BodyCreateRecord_Make(kBodyStaticBox, 10.0f, 0.5f, 10.0f, PhysicsMaterial{0, 0.5f, 1, 0});
        g.placement = Vec4{0, -0.5f, 0, 0};
        ground = PhysicsObject_CreateStatic(&g);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Engine engine;
    static HullArrays arrays[16];
    Reader r{data, size};
    std::vector<PhysicsBodyProxy*> bodies;
    while (!r.Done() && bodies.size() < 24)
    {
        std::uint8_t selector = r.Byte();
        BodyCreateRecord d;
        CompoundChildRecord children[15];
        if (selector % 4 == 0)
        {
            d = ReadHull(r, &arrays[0]);
        }
        else if (selector % 4 == 2 && (selector & 0x80))
        {
            std::uint8_t count = r.Byte() % 17;
            for (std::uint8_t i = 0; i < count && i < 15; ++i)
            {
                std::uint8_t childSelector = r.Byte();
                BodyCreateRecord child =
                    childSelector % 4 == 0 ? ReadHull(r, &arrays[1 + i]) : ReadSimple(r, childSelector);
                children[i] = CompoundChildRecord_Make(child, Vec4{r.Float(), r.Float(), r.Float(), 0.0f});
                children[i].orientation = Quat{r.Float(), r.Float(), r.Float(), r.Float()};
            }
            d = BodyCreateRecord_Compound(children, count, PhysicsMaterial{r.Float(), r.Float(), r.Float(), r.Float()});
        }
        else
        {
            d = ReadSimple(r, selector);
        }
        if (PhysicsBodyProxy* p = PhysicsObject_CreateFromDesc(&d, false))
            bodies.push_back(p);
    }
    PhysicsSubWorld* sub = &engine.world->subWorlds[0];
    PhysicsSubWorld_ResetLists(sub);
    const Vec4 zero{0, 0, 0, 0};
    float y = 1.0f;
    for (PhysicsBodyProxy* p : bodies)
    {
        p->objectClass->setState(p, Vec4{0.1f, y, 0, 0}, Quat{0, 0, 0, 1}, zero, Vec4{0.5f, 0.25f, 0, 0});
        p->body->flags &= ~kBodyAsleep;
        PhysicsSubWorld_AddBody(p->body, sub);
        y += 1.5f;
    }
    PhysicsSubWorld_AddBody(engine.ground->body, sub);
    PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
    for (PhysicsBodyProxy* p : bodies)
        p->objectClass->release(p);
    PhysicsObjectList_FlushReleased();
    return 0;
}
