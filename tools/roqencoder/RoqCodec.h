// The RoQ coding engine: a quad tree of cels over each picture, the frame's codebooks, a type
// for every cel chosen under a byte budget, and the reference pictures a player would show.
#ifndef VX_TOOLS_ROQENCODER_ROQCODEC_H
#define VX_TOOLS_ROQENCODER_ROQCODEC_H

#include <cstdint>
#include <vector>

#include "core/lib/Lib.h"
#include "tools/roqencoder/RoqImage.h"

enum vxRoqCelType { ROQ_SPLIT = 0, ROQ_FCC = 1, ROQ_CCC = 2, ROQ_SLD = 3, ROQ_PAT = 4, ROQ_MOT = 5, ROQ_DEAD = 6 };

// One 16x16, 8x8 or 4x4 square of the picture.
struct vxRoqQuadCel {
    uint8_t size = 0;  // 0: not coded
    uint16_t x = 0;
    uint16_t y = 0;
    float rmse = 0.0f;
    uint16_t motion = 0;  // high byte dx + 128, low byte dy + 128
    uint16_t index4 = 0;
    uint16_t index2[4] = {0, 0, 0, 0};
    int type = ROQ_SPLIT;
    bool forceMot = false;
    float err[6] = {0, 0, 0, 0, 0, 0};
};

const int ROQ_BOOK_ENTRIES = 256;
const int ROQ_BOOK_BYTES = 2560;  // file form: 256 x 6 bytes of 2x2 entries, 256 x 4 of 4x4

class vxRoqCodec {
public:
    vxRoqCodec();
    ~vxRoqCodec();
    vxRoqCodec(const vxRoqCodec&) = delete;
    vxRoqCodec& operator=(const vxRoqCodec&) = delete;

    // Codes the encoder's current picture and writes it.
    void sparseEncode();
    // The encoder wrote a frame that repeats the previous picture: the player's buffers
    // swap as for any frame, so the next frame is coded against that picture.
    void repeatFrame();

    // Codebook training, exposed for tests and benchmarks. Vectors are dim bytes each (a
    // multiple of 12). windowed looks for merge partners only among each cluster's nearest
    // neighbours along the set's main axis, for large sets; otherwise among all clusters.
    void QuantizeVectors(int count, int dim, const byte* vectors, float* weights, double* book, bool windowed);
    static int NearestEntry(const byte* vector, int dim, const double* book);
    // Builds both books of the frame from the cel state (or the picture's cache file).
    void MakeCodebooks();
    // The file form into the working books.
    void RebuildBooks(const byte* fileForm);
    // The working books' 2x2 entries as YUV bytes and the 4x4 entries as 2x2 numbers.
    void MakeFileForm(byte* fileForm) const;

    const std::vector<vxRoqQuadCel>& Cels() const { return cels; }
    std::vector<vxRoqQuadCel>& Cels() { return cels; }
    vxRoqImage* Reference(int n) { return references[n]; }
    int FrameCount() const { return frameCount; }
    int Slop() const { return slop; }
    // The budget of the next frame in bytes.
    int FrameBudget() const;
    double* Book2() { return book2; }
    double* Book4() { return book4; }
    int EstimateSize() const;
    float AverageRmse() const;
    void ChooseCelType(vxRoqQuadCel& cel) const;
    static void SortByError(float* errors, int* indexes, int count);
    // Paints the coded frame into reference[frameCount AND 1].
    void drawImage();

private:
    void initImage();
    void MakeQuadCels();
    void AddQuadCels(int x, int y, int size);
    void SearchMotion(const byte* block, int size, int x, int y, vxRoqQuadCel& cel);
    void EvaluateSld(const byte* block, vxRoqQuadCel& cel);
    void EvaluatePat(const byte* block, vxRoqQuadCel& cel);
    void EvaluateCcc(const byte* block, vxRoqQuadCel& cel);
    void RefineCel(int index);
    void CollectSorted(std::vector<float>& errors, std::vector<int>& indexes) const;
    void FirstPass();
    void SecondPass();
    bool OutsideMean(uint16_t motion) const;
    void ReportBadMotion(const vxRoqQuadCel& cel) const;
    void Refine(const std::vector<float>& errors, const std::vector<int>& indexes, int budget);
    void PrintStatistics() const;
    // The 4x4 entry's pixels at (c, r) of an 8x8 or 4x4 block, truncated.
    void EntryBlock(int index4, int scale, byte* out) const;
    void QuartersBlock(const uint16_t* index2, byte* out) const;
    bool HasReferences() const { return references[0] != nullptr; }
    // Codebook training steps.
    int KillDuplicates(int count, int dim, const byte* vectors, float* weights);
    void MainAxis(int count, int dim, const float* points, const float* pointWeights);
    float AlongAxis(const float* x, int dim) const;
    float MergeCost(int a, int b, int dim, float bound) const;
    void FindPartner(int c, int dim, int window);
    void MergeClusters(int dim, int window, int& remaining);
    int NearestCentroid(const float* x, int dim, int entries, int start) const;
    void RefineEntries(int dim, int entries);

    vxRoqImage* image = nullptr;  // the encoder's picture
    vxRoqImage* references[2] = {nullptr, nullptr};
    int numQuadCels = 0;
    int frameCount = 0;
    int slop = 0;
    bool noForce = false;
    std::vector<vxRoqQuadCel> cels;
    int meanX = 0;
    int meanY = 0;
    int width = 0;
    int height = 0;
    bool used2[ROQ_BOOK_ENTRIES];
    bool used4[ROQ_BOOK_ENTRIES];
    int dim2 = 12;
    int dim4 = 48;
    std::vector<byte> luma;
    double book2[ROQ_BOOK_ENTRIES * 16];
    double book4[ROQ_BOOK_ENTRIES * 64];
    // Codebook training state, kept between frames so that training allocates little.
    std::vector<int> order;
    std::vector<char> alive;
    std::vector<float> axis;
    std::vector<float> points;  // the distinct training vectors
    std::vector<float> pointWeights;
    std::vector<float> centroids;  // clusters in the order along the axis
    std::vector<float> clusterWeights;
    std::vector<int> clusterSource;  // the training vector that founded the cluster
    std::vector<char> clusterAlive;
    std::vector<int> previousAlive;
    std::vector<int> nextAlive;
    std::vector<int> partners;
    std::vector<float> partnerCosts;
    std::vector<float> refined;  // the entries being refined
    std::vector<float> entryAlong;
    std::vector<int> assignment;
};

#endif
