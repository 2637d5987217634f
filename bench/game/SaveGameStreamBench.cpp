// A save's object stream: 4,096 objects of 40 members each (ints, floats, vectors, a name and
// references to other objects of the table) written through the save-game stream into a memory
// file, beside cereal's binary archive writing the same values into the same memory file (the
// references as table indexes, found through a hash) and the same bytes written to a file on
// tmpfs; and the stream read back into the objects beside cereal reading its archive.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/files/File.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"

namespace {

// Times a table of 4,096 linked objects going through the game's save stream and through cereal,
// with a plain file write of the finished bytes as a further measure. The fixture builds the
// objects under its own game and then puts the previous one back, so a benchmark that calls the
// fixture's Save or Restore first installs that game again with a scoped guard. Both formats share
// the fixture's buffer through memory files, and both readers fill the same objects that were
// written.
const int NUM_OBJECTS = 4096;
const int NUM_INTS = 12;
const int NUM_FLOATS = 12;
const int NUM_VECS = 8;
const int NUM_REFS = 7;  // with the name, 40 members

class vxStreamBenchGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    // Must not return, so an error raised during a run prints its message and ends the process.
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
};

}  // namespace

// An object of the table with its 40 members.
class vxSaveBenchObject : public vxClass {
public:
    CLASS_PROTOTYPE(vxSaveBenchObject);

    int ints[NUM_INTS] = {};
    float floats[NUM_FLOATS] = {};
    vxVec3 vecs[NUM_VECS];
    vxStr name;
    vxClass* refs[NUM_REFS] = {};

    // Values go out with no tags or counts from this method, so Restore has to read the same
    // members in the same order and number.
    void Save(vxSaveGame* savefile) const {
        for (int value : ints)
            savefile->WriteInt(value);
        for (float value : floats)
            savefile->WriteFloat(value);
        for (const vxVec3& v : vecs)
            savefile->WriteVec3(v);
        savefile->WriteString(name.c_str());
        for (const vxClass* ref : refs)
            savefile->WriteObject(ref);
    }
    void Restore(vxRestoreGame* savefile) {
        for (int& value : ints)
            savefile->ReadInt(value);
        for (float& value : floats)
            savefile->ReadFloat(value);
        for (vxVec3& v : vecs)
            savefile->ReadVec3(v);
        savefile->ReadString(name);
        for (vxClass*& ref : refs)
            savefile->ReadObject(ref);
    }
};

CLASS_DECLARATION(vxClass, vxSaveBenchObject)
END_CLASS

namespace {

// The objects, their references into the table, and room for the stream.
class vxStreamFixture {
public:
    // Takes the current game before the body replaces it. The 16 MiB buffer leaves 4,096 bytes for
    // each object.
    vxStreamFixture() : savedGame(gameLocal), buffer(1 << 24) {
        gameLocal = &game;
        static bool started = false;
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        // All objects exist before any is filled, because references also point forward: object 0
        // refers to object 613.
        for (int i = 0; i < NUM_OBJECTS; i++) {
            objects.emplace_back(new vxSaveBenchObject);
        }
        for (int i = 0; i < NUM_OBJECTS; i++) {
            vxSaveBenchObject& o = *objects[i];
            // Object 1 starts at 1 * 31 + 0 = 31, the value the reading benchmarks compare with
            // after their loops.
            for (int k = 0; k < NUM_INTS; k++)
                o.ints[k] = i * 31 + k;
            // Values are multiples of a half, at most 2047.5 + 11 = 2058.5, which a float holds
            // exactly.
            for (int k = 0; k < NUM_FLOATS; k++)
                o.floats[k] = static_cast<float>(i) * 0.5f + static_cast<float>(k);
            for (int k = 0; k < NUM_VECS; k++)
                o.vecs[k] = vxVec3(static_cast<float>(i), static_cast<float>(k), 1.0f);
            o.name = ("object_" + std::to_string(i)).c_str();
            // Object 4095 with k = 6 gives 28665 + 3678 = 32343, which wraps to 3671. The steps of
            // 613 stay below 4,096 in total, so an object's seven references are distinct, and
            // none is null.
            for (int k = 0; k < NUM_REFS; k++)
                o.refs[k] = objects[(i * 7 + k * 613) % NUM_OBJECTS].get();
        }
        // Put back at once, so the fixture alone does not leave its game installed; calls to Save
        // and Restore need a vxStreamGame around them.
        gameLocal = savedGame;
    }

    // The bytes of one save of the whole table.
    int Save() {
        // Each save opens a new file over the start of the buffer and overwrites the previous one.
        vxFile_Memory out("bench", buffer.data(), static_cast<int>(buffer.size()));
        vxSaveGame savefile(&out);
        // Every object joins the table before the table is written and before any member is saved,
        // since references may name objects that come later.
        for (const auto& o : objects)
            savefile.AddObject(o.get());
        savefile.WriteObjectTable();
        for (const auto& o : objects)
            o->Save(&savefile);
        return out.Tell();
    }
    // Reads the stream back into the same objects; the instances the table makes go again.
    void Restore(int length) {
        vxFile_Memory in("bench", static_cast<const char*>(buffer.data()), length);
        vxRestoreGame savefile(&in);
        // The table stands at the front of the stream, so it is read before any object's values.
        savefile.CreateObjects();
        for (const auto& o : objects)
            o->Restore(&savefile);
        // Runs after the last object is read, because references are resolved against these
        // instances. From then on the references serve only as pointer values and must not be
        // followed.
        savefile.DeleteObjects();
    }

    vxStreamBenchGame game;
    vxGameLocal* savedGame;
    std::vector<std::unique_ptr<vxSaveBenchObject>> objects;
    std::vector<char> buffer;
};

// The globals of one benchmark's run: the fixture's game, put back after.
class vxStreamGame {
public:
    // Declare the guard after its fixture: locals are destroyed in reverse, so the global is reset
    // before the game it points to goes away.
    explicit vxStreamGame(vxStreamFixture& fixture) : saved(gameLocal) { gameLocal = &fixture.game; }
    ~vxStreamGame() { gameLocal = saved; }
    // A copy would put the saved pointer back a second time, at the end of its own life.
    vxStreamGame(const vxStreamGame&) = delete;
    vxStreamGame& operator=(const vxStreamGame&) = delete;

private:
    vxGameLocal* saved;
};

// A stream over a memory file, for cereal's archives.
class vxFileStreamBuffer : public std::streambuf {
public:
    // The file is borrowed and must outlive the buffer. No write area is set up, so single
    // characters reach overflow, blocks reach xsputn, and nothing waits for a flush.
    explicit vxFileStreamBuffer(vxFile* file) : file(file) {}

protected:
    int_type overflow(int_type c) override {
        // An end-of-file argument carries no character to write; any other value than end-of-file
        // reports success.
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char byte = static_cast<char>(c);
        return file->Write(&byte, 1) == 1 ? c : traits_type::eof();
    }
    // The count is narrowed to int, so a single block must fit in one.
    std::streamsize xsputn(const char* s, std::streamsize n) override { return file->Write(s, static_cast<int>(n)); }
    int_type underflow() override {
        if (file->Read(&current, 1) != 1)
            return traits_type::eof();
        // The readable area is this one byte, so the next single-character read comes back here.
        setg(&current, &current, &current + 1);
        // The conversion keeps a byte of 0xFF as 255, distinct from the end-of-file value.
        return traits_type::to_int_type(current);
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize got = 0;
        // A byte fetched by underflow has already left the file, so it must be handed out first.
        // With one pending and n = 4, it is copied, three more are read and 4 is returned.
        if (gptr() < egptr() && n > 0) {
            *s++ = *gptr();
            gbump(1);
            got = 1;
            n--;
        }
        return got + file->Read(s, static_cast<int>(n));
    }

private:
    vxFile* file;
    char current = 0;
};

// The table as cereal would keep it: the class names, then each object's values in the same
// order, the references as indexes (0 for none).
void CerealSave(const vxStreamFixture& fixture, std::unordered_map<const vxClass*, int>& indexes,
                cereal::BinaryOutputArchive& archive) {
    // The caller's map is refilled on each call, so building the index counts towards the measured
    // time.
    indexes.clear();
    for (size_t i = 0; i < fixture.objects.size(); i++)
        indexes[fixture.objects[i].get()] = static_cast<int>(i) + 1;
    // The count leads, telling the reader how many class names follow and bounding the reference
    // indexes.
    archive(static_cast<int>(fixture.objects.size()));
    for (const auto& o : fixture.objects)
        archive(std::string(o->ClassName()));
    // Each object has 12 ints, 12 floats, 24 vector components and 7 indexes: 55 four-byte values,
    // or 220 bytes, plus its name.
    for (const auto& o : fixture.objects) {
        for (int value : o->ints)
            archive(value);
        for (float value : o->floats)
            archive(value);
        for (const vxVec3& v : o->vecs)
            archive(v.x, v.y, v.z);
        archive(std::string(o->name.c_str()));
        for (const vxClass* ref : o->refs) {
            // Indexes start at 1, so object 0 is written as 1, while a null or unlisted pointer is
            // not found and becomes 0.
            auto it = indexes.find(ref);
            archive(it == indexes.end() ? 0 : it->second);
        }
    }
}

void BM_WriteSaveGame_ours(benchmark::State& state) {
    vxStreamFixture fixture;
    const vxStreamGame use(fixture);
    int length = 0;
    for (auto _ : state) {
        length = fixture.Save();
        benchmark::DoNotOptimize(fixture.buffer.data());
    }
    // The length counts once per pass, as only writing is timed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_WriteSaveGame_ours)->Unit(benchmark::kMillisecond);

void BM_WriteSaveGame_cereal(benchmark::State& state) {
    vxStreamFixture fixture;
    std::unordered_map<const vxClass*, int> indexes;
    int length = 0;
    for (auto _ : state) {
        vxFile_Memory out("bench", fixture.buffer.data(), static_cast<int>(fixture.buffer.size()));
        vxFileStreamBuffer stream(&out);
        std::ostream os(&stream);
        {
            cereal::BinaryOutputArchive archive(os);
            CerealSave(fixture, indexes, archive);
        }
        // The stream buffer holds nothing back, so the file position is already the full archive
        // length.
        length = out.Tell();
        benchmark::DoNotOptimize(fixture.buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_WriteSaveGame_cereal)->Unit(benchmark::kMillisecond);

// The bytes of our save written to a file on tmpfs.
void BM_WriteSaveGame_fwrite(benchmark::State& state) {
    vxStreamFixture fixture;
    int length = 0;
    {
        // The game is needed only while the bytes are made; the timed loop just writes them out.
        const vxStreamGame use(fixture);
        length = fixture.Save();
    }
    // The process id keeps benchmarks running at the same time from writing to one path.
    const std::string path = "/dev/shm/vx_bench_save_" + std::to_string(getpid());
    for (auto _ : state) {
        // Opening truncates the file, so every pass pays for the open, the write and the close,
        // which flushes what stdio still holds.
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) {
            state.SkipWithError("no file on /dev/shm");
            return;
        }
        fwrite(fixture.buffer.data(), 1, static_cast<size_t>(length), f);
        fclose(f);
    }
    remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_WriteSaveGame_fwrite)->Unit(benchmark::kMillisecond);

void BM_ReadSaveGame_ours(benchmark::State& state) {
    vxStreamFixture fixture;
    const vxStreamGame use(fixture);
    // One save outside the timing serves all passes, as Restore opens its own file from the first
    // byte each time.
    const int length = fixture.Save();
    for (auto _ : state) {
        fixture.Restore(length);
        benchmark::DoNotOptimize(fixture.objects[0]->refs[0]);
    }
    if (fixture.objects[1]->ints[0] != 31) {
        state.SkipWithError("the save did not read back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_ReadSaveGame_ours)->Unit(benchmark::kMillisecond);

void BM_ReadSaveGame_cereal(benchmark::State& state) {
    vxStreamFixture fixture;
    std::unordered_map<const vxClass*, int> indexes;
    int length = 0;
    {
        vxFile_Memory out("bench", fixture.buffer.data(), static_cast<int>(fixture.buffer.size()));
        vxFileStreamBuffer stream(&out);
        std::ostream os(&stream);
        cereal::BinaryOutputArchive archive(os);
        CerealSave(fixture, indexes, archive);
        // Flushed before the position is taken, because the archive and stream are still alive
        // here.
        os.flush();
        length = out.Tell();
    }
    // One extra slot lets the archive's indexes be used directly, with slot 0 left null for no
    // reference.
    std::vector<vxClass*> table(fixture.objects.size() + 1, nullptr);
    std::string text;
    for (auto _ : state) {
        // A new file, stream and archive start each pass at the first byte.
        vxFile_Memory in("bench", static_cast<const char*>(fixture.buffer.data()), length);
        vxFileStreamBuffer stream(&in);
        std::istream is(&stream);
        cereal::BinaryInputArchive archive(is);
        int count = 0;
        archive(count);
        // The table's classes made by name, as the save game's table is.
        for (int i = 1; i <= count; i++) {
            archive(text);
            const vxClassRecord* type = vxClassRecord::FindByName(text.c_str());
            // An unknown class leaves its slot null, so later objects keep their indexes and
            // references to it read as null.
            table[i] = type ? type->CreateInstance() : nullptr;
        }
        for (const auto& o : fixture.objects) {
            for (int& value : o->ints)
                archive(value);
            for (float& value : o->floats)
                archive(value);
            for (vxVec3& v : o->vecs)
                archive(v.x, v.y, v.z);
            // The name is read into a std::string, the type cereal's string support handles, then
            // copied; reusing one string saves making a new one for each name.
            archive(text);
            o->name = text.c_str();
            for (vxClass*& ref : o->refs) {
                int index = 0;
                archive(index);
                // An index outside 1 to count becomes null and never reaches the table.
                ref = index > 0 && index <= count ? table[index] : nullptr;
            }
        }
        // Freed only after all references are resolved, and inside the timed loop, to match
        // DeleteObjects in the fixture's Restore.
        for (int i = 1; i <= count; i++) {
            delete table[i];
            table[i] = nullptr;
        }
        benchmark::DoNotOptimize(fixture.objects[0]->refs[0]);
    }
    if (fixture.objects[1]->ints[0] != 31) {
        state.SkipWithError("the archive did not read back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_ReadSaveGame_cereal)->Unit(benchmark::kMillisecond);

}  // namespace
