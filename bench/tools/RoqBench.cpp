// The RoQ encoder's costs: training a 4x4 codebook from the cels of a 256 x 256 picture
// beside OpenCV's k-means on the same vectors, and coding one 320 x 240 frame whose codebooks
// come from the cache (/0) or are trained for it (/1), as every frame of a first run trains.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/FrameworkFuzzSupport.h"
#include "tools/roqencoder/RoqCodec.h"
#include "tools/roqencoder/RoqEncoder.h"

#ifdef VX_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

// Keeps written files where the readers find them.
class vxBenchRoqFiles : public vxFuzzFiles {
public:
    // A file opened for writing lives in memory until CloseFile picks up its contents under the
    // name it was opened with.
    class vxWritten : public vxFile_Memory {
    public:
        explicit vxWritten(const char* name) : vxFile_Memory(name) {}
        // The null check covers a file closed before anything gave it a buffer. Building a
        // std::string from a null pointer is not allowed, so that case yields an empty string.
        std::string Bytes() const { return filePtr ? std::string(filePtr, static_cast<size_t>(fileSize)) : ""; }
    };
    vxFile* OpenFileWrite(const char* name, const char*) override { return new vxWritten(name); }
    // The cast tells written files from those opened for reading, which are just deleted. The
    // bytes must be copied out before the delete, and a second write to the same name replaces the
    // first. This is how the codebook cache of one encoder run is there for the next.
    void CloseFile(vxFile* f) override {
        if (vxWritten* w = dynamic_cast<vxWritten*>(f)) {
            files[f->GetName()] = w->Bytes();
        }
        delete f;
    }
};

vxBenchRoqFiles benchFiles;

// The library calls a benchmark function several times while it settles on an iteration count, and
// two benchmarks start the core, so a static flag lets the start-up run once per process.
void Start() {
    static bool started = false;
    if (!started) {
        started = true;
        StartFuzzEngineCore(&benchFiles);
        cvarSystem->Init();
    }
}

// A picture with smooth colours and a little deterministic texture.
byte Texel(int x, int y, int channel) {
    // Unsigned products wrap, so large coordinates are well defined and each run sees the same
    // picture. At (1, 0) the noise is 73856093 % 23 = 11, which makes channel 0 equal to 12.
    const unsigned noise = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u);
    const int base = channel == 0 ? x : (channel == 1 ? y : (x + y) / 2);
    // The mask wraps rather than clamps: a sum of 260 becomes 4.
    return static_cast<byte>((base + static_cast<int>(noise % 23u)) & 255);
}

// The 4x4 training set of a first frame: every 8x8 cel's four quarters, RGB.
std::vector<byte> TrainingSet(int width, int height) {
    std::vector<byte> vectors;
    for (int y = 0; y < height; y += 8) {
        for (int x = 0; x < width; x += 8) {
            for (int q = 0; q < 4; q++) {
                for (int p = 0; p < 16; p++) {
                    for (int c = 0; c < 3; c++) {
                        // q picks the quarter (bit 0 right, bit 1 lower) and p the pixel inside
                        // it. In the cel at the origin, q = 3 and p = 6 read x = 4 + 2 = 6, y = 4
                        // + 1 = 5. Each quarter adds 16 x 3 = 48 bytes, the vector size the
                        // callers divide by.
                        vectors.push_back(Texel(x + (q & 1) * 4 + p % 4, y + (q >> 1) * 4 + p / 4, c));
                    }
                }
            }
        }
    }
    return vectors;
}

// Builds an uncompressed true-colour TGA: an 18-byte header, then four bytes a pixel. Descriptor
// 0x20 puts the origin at the top left, so rows are written from the top down.
std::string PictureTga(int width, int height) {
    std::string tga(12, '\0');
    tga[2] = 2;
    // Sizes are stored low byte first: 320 becomes 64, 1.
    const int fields[4] = {width & 255, width >> 8, height & 255, height >> 8};
    for (int f : fields) {
        tga += static_cast<char>(f);
    }
    tga += static_cast<char>(32);
    tga += static_cast<char>(0x20);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // TGA keeps pixels as blue, green, red, alpha, so channel 2 goes first.
            tga += static_cast<char>(Texel(x, y, 2));
            tga += static_cast<char>(Texel(x, y, 1));
            tga += static_cast<char>(Texel(x, y, 0));
            tga += static_cast<char>(255);
        }
    }
    return tga;
}

void BM_RoqCodebook_ours(benchmark::State& state) {
    Start();
    const std::vector<byte> vectors = TrainingSet(256, 256);
    // 32 x 32 cels of four quarters give 4,096 vectors.
    const int count = static_cast<int>(vectors.size() / 48);
    std::unique_ptr<vxRoqCodec> codec(new vxRoqCodec);
    std::vector<double> book(256 * 48);
    for (auto _ : state) {
        // The codec gets a writable pointer, so the weights are filled afresh to start each pass
        // from equal values. The fill is part of the measured time.
        std::vector<float> weights(static_cast<size_t>(count), 1.0f);
        codec->QuantizeVectors(count, 48, vectors.data(), weights.data(), book.data(), true);
        benchmark::DoNotOptimize(book.data());
        testCommon.Reset();
    }
    state.counters["vectors"] = count;
}
BENCHMARK(BM_RoqCodebook_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_BENCH_OPENCV
void BM_RoqCodebook_opencv(benchmark::State& state) {
    const std::vector<byte> vectors = TrainingSet(256, 256);
    const int count = static_cast<int>(vectors.size() / 48);
    cv::Mat data(count, 48, CV_32F);
    for (int i = 0; i < count; i++) {
        for (int k = 0; k < 48; k++) {
            data.at<float>(i, k) = vectors[static_cast<size_t>(i) * 48 + k];
        }
    }
    // One thread, so that the peer's time is not divided among cores.
    cv::setNumThreads(1);
    for (auto _ : state) {
        // Reseeding gives each iteration the same random starting centres, and so the same work.
        cv::setRNGSeed(1);
        cv::Mat labels;
        cv::Mat centers;
        cv::kmeans(data, 256, labels, cv::TermCriteria(cv::TermCriteria::MAX_ITER, 8, 0.0), 1,
                   cv::KMEANS_RANDOM_CENTERS, centers);
        benchmark::DoNotOptimize(centers.data);
    }
    state.counters["vectors"] = count;
}
BENCHMARK(BM_RoqCodebook_opencv)->Unit(benchmark::kMillisecond);
#endif

void BM_RoqEncodeFrame_ours(benchmark::State& state) {
    Start();
    // Drops the files of an earlier call, so the cache used below comes from this call's own first
    // run.
    benchFiles.files.clear();
    benchFiles.files["bench.tga"] = PictureTga(320, 240);
    benchFiles.files["bench.rqp"] = "filename bench.roq\ninput\nbench.tga\nend_input\n";
    // The first run trains the books and leaves them in the cache.
    {
        std::unique_ptr<vxRoqEncoder> encoder(new vxRoqEncoder);
        // The global must point at the encoder while it runs, and is cleared before the unique_ptr
        // destroys the object so that it is not left dangling.
        roqEncoder = encoder.get();
        encoder->encodeStream("bench.rqp");
        roqEncoder = nullptr;
    }
    const bool train = state.range(0) != 0;
    for (auto _ : state) {
        // Erasing the cached codebook inside the loop makes each /1 iteration train again. With /0
        // the file from the untimed run stays.
        if (train) {
            benchFiles.files.erase("bench.tga.cb");
        }
        std::unique_ptr<vxRoqEncoder> encoder(new vxRoqEncoder);
        roqEncoder = encoder.get();
        encoder->encodeStream("bench.rqp");
        roqEncoder = nullptr;
        testCommon.Reset();
    }
    // The size of the last RoQ file written, reported so that a change in speed can be weighed
    // against a change in output.
    state.counters["bytes"] = static_cast<double>(benchFiles.files["bench.roq"].size());
}
BENCHMARK(BM_RoqEncodeFrame_ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
