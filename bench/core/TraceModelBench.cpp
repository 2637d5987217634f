// Trace models: the set-up of every shape (reusing the topology, and from a model of another
// type), silhouette chains from a point and along a direction, and mass properties.
#include <benchmark/benchmark.h>

#include "core/geometry/TraceModel.h"

namespace {

const vxBounds shapeBounds(vxVec3(-16.0f, -12.0f, -30.0f), vxVec3(16.0f, 12.0f, 40.0f));

enum benchShape_t { SHAPE_BOX, SHAPE_OCTAHEDRON, SHAPE_DODECAHEDRON, SHAPE_CYLINDER, SHAPE_CONE, SHAPE_BONE };

void Setup(vxTraceModel& trm, int shape) {
    switch (shape) {
        case SHAPE_BOX: trm.SetupBox(shapeBounds); break;
        case SHAPE_OCTAHEDRON: trm.SetupOctahedron(shapeBounds); break;
        case SHAPE_DODECAHEDRON: trm.SetupDodecahedron(shapeBounds); break;
        case SHAPE_CYLINDER: trm.SetupCylinder(shapeBounds, 10); break;
        case SHAPE_CONE: trm.SetupCone(shapeBounds, 15); break;
        default: trm.SetupBone(70.0f, 24.0f); break;
    }
}

const char* const shapeNames[] = {"box", "octahedron", "dodecahedron", "cylinder10", "cone15", "bone"};

void NameShapes(benchmark::internal::Benchmark* b) {
    for (int shape = SHAPE_BOX; shape <= SHAPE_BONE; shape++) {
        b->Arg(shape);
    }
}

// The shape a benchmark runs on, from its argument; its name labels the result.
int BenchShape(benchmark::State& state) {
    vxMath::Init();
    const int shape = static_cast<int>(state.range(0));
    state.SetLabel(shapeNames[shape]);
    return shape;
}

// The same type again: only vertices, planes, bounds and edge normals are rewritten.
void BM_TraceModelSetup(benchmark::State& state) {
    const int shape = BenchShape(state);
    vxTraceModel trm;
    Setup(trm, shape);
    for (auto _ : state) {
        Setup(trm, shape);
        benchmark::DoNotOptimize(&trm);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TraceModelSetup)->Apply(NameShapes);

// A model that held another type: the topology is built as well.
void BM_TraceModelSetupNewType(benchmark::State& state) {
    const int shape = BenchShape(state);
    vxTraceModel trm;
    for (auto _ : state) {
        trm.type = TRACEMODEL_INVALID;
        Setup(trm, shape);
        benchmark::DoNotOptimize(&trm);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TraceModelSetupNewType)->Apply(NameShapes);

void BM_TraceModelSetupPolygon(benchmark::State& state) {
    vxMath::Init();
    const int n = static_cast<int>(state.range(0));
    vxVec3 points[MAX_TRACE_MODEL_POLYGON_POINTS];
    for (int i = 0; i < n; i++) {
        const float angle = vxMath::TwoPi * static_cast<float>(i) / static_cast<float>(n);
        points[i].Set(20.0f * vxMath::Cos(angle), 20.0f * vxMath::Sin(angle), 5.0f);
    }
    vxTraceModel trm;
    for (auto _ : state) {
        trm.SetupPolygon(points, n);
        benchmark::DoNotOptimize(&trm);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TraceModelSetupPolygon)->Arg(3)->Arg(10);

// Eyes around the model so that the silhouette changes from call to call.
const vxVec3 eyes[4] = {vxVec3(120.0f, 30.0f, 50.0f), vxVec3(-90.0f, -140.0f, 20.0f), vxVec3(10.0f, 60.0f, 200.0f),
                        vxVec3(-70.0f, 80.0f, -150.0f)};

void BM_TraceModelProjectionSilhouette(benchmark::State& state) {
    vxTraceModel trm;
    Setup(trm, BenchShape(state));
    int silEdges[MAX_TRACE_MODEL_EDGES];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(trm.GetProjectionSilhouetteEdges(eyes[i++ & 3], silEdges));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TraceModelProjectionSilhouette)->Apply(NameShapes);

void BM_TraceModelParallelSilhouette(benchmark::State& state) {
    vxTraceModel trm;
    Setup(trm, BenchShape(state));
    int silEdges[MAX_TRACE_MODEL_EDGES];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(trm.GetParallelProjectionSilhouetteEdges(-eyes[i++ & 3], silEdges));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TraceModelParallelSilhouette)->Apply(NameShapes);

void BM_TraceModelMassProperties(benchmark::State& state) {
    vxTraceModel trm;
    Setup(trm, BenchShape(state));
    float mass;
    vxVec3 centerOfMass;
    vxMat3 inertia;
    for (auto _ : state) {
        trm.GetMassProperties(1.0f, mass, centerOfMass, inertia);
        benchmark::DoNotOptimize(mass);
        benchmark::DoNotOptimize(&inertia);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TraceModelMassProperties)->Apply(NameShapes);

}  // namespace
