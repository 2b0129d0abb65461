// Tagging one upload in a large file area: 100,000 files whose TXT file
// holds 20 MB of descriptions, the upload being the last file of the index
// (the whole IDX is searched). Beside it, one plain read of that IDX file,
// the least any search of it costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/description_tagging.h"
#include "bench_files.h"
#include "door/runtime/door_state.h"
#include "records/bbs_config.h"

namespace {

using namespace marq;

constexpr std::size_t kFiles = 100000;
constexpr std::size_t kDescription = 200;  // 100,000 x 200 bytes: 20 MB

struct LargeArea {
    bench::BenchDir dir;
    std::string idxPath, uploadPath;

    LargeArea() {
        const std::string root = dir.path();
        std::string idx(kFiles * 41, '\0'), hdr(kFiles * 194, '\0'), txt;
        txt.reserve(kFiles * kDescription);
        for (std::size_t i = 0; i < kFiles; ++i) {
            std::string name = std::string("F").append(std::to_string(i)).append(".ZIP");
            idx[i * 41] = static_cast<char>(name.size());
            std::memcpy(&idx[i * 41 + 1], name.data(), name.size());
            bench::putU32(idx, i * 41 + 37, static_cast<std::uint32_t>(txt.size()));
            bench::putU32(hdr, i * 194 + 170, static_cast<std::uint32_t>(txt.size()));
            std::string d = "Description of file " + std::to_string(i) + "\r\n";
            d.resize(kDescription - 1, 'x');
            txt += d;
            txt.push_back('\0');
        }
        idxPath = root + "FDB/IDX/FDB1.IDX";
        bench::writeWholeFile(idxPath, idx);
        bench::writeWholeFile(root + "FDB/HDR/FDB1.HDR", hdr);
        bench::writeWholeFile(root + "FDB/TXT/FDB1.TXT", txt);

        // FILES.RA with the one area.
        std::string area(168, '\0');
        std::string upload = root + "FILES/NEW/";
        area[46] = static_cast<char>(upload.size());
        std::memcpy(&area[47], upload.data(), upload.size());
        bench::writeWholeFile(root + "RA/FILES.RA", area);
        std::filesystem::create_directories(root + "MSGBASE");

        DoorState& s = doorState();
        s.raPath = root + "RA/";
        s.msgBasePath = root + "MSGBASE/";
        s.bbsConfig.setText<60>(BbsConfig::kFileBasePath, root + "FDB/");
        s.callerRecord.setName("John Smith");
        s.callerRecord.setHandle("Smithy");
        uploadPath = upload + "F" + std::to_string(kFiles - 1) + ".ZIP";
    }
};

LargeArea& largeArea() {
    static LargeArea area;
    return area;
}

void BM_TagUploadInLargeArea(benchmark::State& state) {
    LargeArea& area = largeArea();
    for (auto _ : state) tagUpload(area.uploadPath);
}
BENCHMARK(BM_TagUploadInLargeArea)->Unit(benchmark::kMillisecond);

void BM_ReadLargeAreaIndexOnce(benchmark::State& state) {
    LargeArea& area = largeArea();
    for (auto _ : state) benchmark::DoNotOptimize(bench::readWholeFileOnce(area.idxPath));
}
BENCHMARK(BM_ReadLargeAreaIndexOnce)->Unit(benchmark::kMillisecond);

}  // namespace
