// Building all four outputs of a project with a 10 MB movie (the Mac
// `.saver`, its installer, the Windows `.scr` and its installer), beside
// the work no build can avoid: four copies of the movie and one zlib
// compress of it.
//
// Each iteration runs the build and then the baseline, so that a machine
// busy with other work weighs on both alike; the line reports the best
// build ("build_ms"), the best baseline ("baseline_ms") and their ratio
// ("x_baseline", lower is better), in wall time and again in the process's
// processor time ("..._cpu_ms", "x_baseline_cpu"). The movie is made of the reference
// movies' tags (or generated tags without the corpus) and twice as many
// bytes of picture and sound data, which zlib hardly shrinks: it packs to
// about two thirds of its size ("packed_ratio"), as real movies do.
//
// A second line builds the same four outputs of a project with a small
// movie and 1,000 extra files listed one by one, and of one with 4,000:
// each file costs the build about the same whatever their number, so four
// times the files take about four times the time ("x_time_for_x4_files",
// near 4; the square of the files would make it near 16), beside the best
// build of each ("files_1000_ms", "files_4000_ms").
//
// A third line gives the peak memory (resident set) of a build of the four
// outputs of a project with a small movie and four extra files of 100 MB
// and of 400 MB in all ("peak_MiB_100MB", "peak_MiB_400MB"), each build run in
// a child process of its own, beside that of a child that builds nothing
// ("idle_child_MiB"): a build that reads its files in pieces holds about as
// much for either.
//
// The runs take place in a scratch folder that stands in for the user's
// home and temporary folders, with stand-in templates of its own.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "benchmarks/bench_support.h"
#include "builders/build_folders.h"
#include "builders/saver_builder.h"
#include "builders/saver_data_list.h"
#include "foundation/path_name.h"
#include "platform/roots.h"

namespace {

constexpr size_t kMovieSize = 10u << 20;

struct Project {
  std::string root;
  std::string templates;  // ".../ss_data/"
  std::string movie;
  std::string output;
  std::string copies;
  std::vector<u8> movieBytes;
  CSaverDataList list;
  CBuildFolders folders;
  bool ready = false;
};

// All four outputs, each replacing one that is there.
void SelectFourOutputs(CSaverDataList& list) {
  list.SetOutputMacUniversal(true);
  list.SetOutputWin(true);
  list.SetOutputMacUniversalInstaller(true);
  list.SetOutputWinInstaller(true);
  list.SetOverwriteMacUniversal(true);
  list.SetOverwriteWin(true);
  list.SetOverwriteMacUniversalInstaller(true);
  list.SetOverwriteWinInstaller(true);
}

bool Put(const std::string& path, const std::string& text) {
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  return CPathName(folder).CreateFolder() && gbbench::WriteFileBytes(path, std::vector<u8>(text.begin(), text.end()));
}

bool MakeFolders(const std::string& base, const std::vector<std::string>& relatives) {
  bool made = CPathName(base).CreateFolder();
  for (const std::string& relative : relatives) {
    std::string path = base;
    for (size_t at = 0; at < relative.size();) {
      const size_t slash = relative.find('/', at);
      if (slash == std::string::npos) break;
      path = base + relative.substr(0, slash + 1);
      made = CPathName(path).CreateFolder() && made;
      at = slash + 1;
    }
  }
  return made;
}

void SetUp(Project& made) {
  {
    made.root = gbbench::MakeScratchFolder("build");
    if (made.root.empty()) return;
    // The user's folders, all inside the scratch folder.
    bool ok = true;
    for (const char* name : {"home/", "tmp/", "config/", "data/"}) ok = CPathName(made.root + name).CreateFolder() && ok;
    setenv("HOME", (made.root + "home").c_str(), 1);
    setenv("TMPDIR", (made.root + "tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (made.root + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (made.root + "data").c_str(), 1);
    plat::ReloadRoots();

    made.templates = made.root + "ss_data/";
    ok = MakeFolders(made.templates, {"ss/u/English.lproj/", "ss/u/Flash Player.plugin/Contents/", "ss/w/",
                                      "ssin/u/English.lproj/", "ssin/w/", "ssin/l/"}) &&
         ok;
    const std::string engine = std::string("\x7F" "ENGINE..class OxSSXXXXXXXXXXXXXXXXZZZZZZZZ") +
                               std::string(200000, 'e');
    ok = ok && Put(made.templates + "ss/u/fssx", engine) &&
              Put(made.templates + "ss/u/English.lproj/Localizable.strings", "strings") &&
              Put(made.templates + "ss/u/Flash Player.plugin/Contents/Info.plist", "<plist/>") &&
              Put(made.templates + "ss/w/ssdt.dat", "MZ" + std::string(300000, 'w')) &&
              Put(made.templates + "ssin/u/Installer", "#!/bin/sh\n") &&
              Put(made.templates + "ssin/u/installer.icns", "icns") &&
              Put(made.templates + "ssin/u/splash.png", "picture") &&
              Put(made.templates + "ssin/u/English.lproj/Localizable.strings", "strings") &&
              Put(made.templates + "ssin/w/ssin.dat", "MZ" + std::string(100000, 'i'));
    made.folders.SetBaseFolder(CPathName(made.templates));

    // Scripts and shapes, and twice as many bytes of pictures and sounds.
    std::vector<u8> tags = gbbench::ReferenceTags();
    if (tags.empty()) tags = gbbench::GeneratedTags(3u << 20);
    const std::vector<u8> media = gbbench::MediaTags(tags.size() * 2);
    tags.insert(tags.end(), media.begin(), media.end());
    made.movieBytes = gbbench::RepeatedMovie(tags, kMovieSize);
    made.movie = made.root + "project/Aquarium.swf";
    ok = ok && CPathName(made.root + "project/").CreateFolder() && gbbench::WriteFileBytes(made.movie, made.movieBytes);
    made.output = made.root + "output/";
    made.copies = made.root + "copies/";
    ok = ok && CPathName(made.output).CreateFolder() && CPathName(made.copies).CreateFolder();

    CSaverDataList& list = made.list;
    list.Reset();
    list.SetName("Aquarium");
    list.SetMacUniversalFileName("Aquarium.saver");
    list.SetWinFileName("Aquarium.scr");
    list.SetMacUniversalInstallerFileName("Install Aquarium.app");
    list.SetWinInstallerFileName("Install Aquarium.exe");
    list.SetOutputFolder(CPathName(made.output));
    ok = ok && list.GetRootItem()->SetSwfFile(CPathName(made.movie));
    SelectFourOutputs(list);
    made.ready = ok;
  }
}

Project& TheProject() {
  static Project project;
  static bool made = false;
  if (!made) SetUp(project);
  made = true;
  return project;
}

// The work no build of the four outputs can avoid: the movie read and
// written four times, and compressed once.
bool Baseline(const Project& project) {
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    const std::vector<u8> bytes = gbbench::ReadFileBytes(project.movie);
    ok = gbbench::WriteFileBytes(project.copies + "copy" + std::to_string(i) + ".swf", bytes) && ok;
  }
  const std::vector<u8>& movie = project.movieBytes;
  std::vector<u8> packed(compressBound(uLong(movie.size())));
  uLongf size = uLongf(packed.size());
  ok = compress(packed.data(), &size, movie.data(), uLong(movie.size())) == Z_OK && ok;
  benchmark::DoNotOptimize(packed.data());
  return ok;
}

void BuildFourOutputs(benchmark::State& state) {
  Project& project = TheProject();
  if (!project.ready) {
    state.SkipWithError("the project could not be set up");
    return;
  }
  // Wall time, and the process's processor time (user and system), which
  // other work on the machine disturbs less.
  struct Times {
    double wall = 0, cpu = 0;
  };
  auto now = [] {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return Times{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                 double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6};
  };
  auto keepBest = [](Times& best, const Times& start, const Times& end) {
    const Times spent{end.wall - start.wall, end.cpu - start.cpu};
    if (best.wall == 0 || spent.wall < best.wall) best.wall = spent.wall;
    if (best.cpu == 0 || spent.cpu < best.cpu) best.cpu = spent.cpu;
  };
  Times bestBuild, bestBaseline;
  for (auto _ : state) {
    CSaverBuilder builder;
    builder.SetBuildFolders(project.folders);
    Times start = now();
    if (!builder.Build(&project.list, nullptr)) {
      const std::vector<std::string>& log = builder.GetStatusLog();
      state.SkipWithError(("the build failed: " + (log.empty() ? std::string() : log.back())).c_str());
      return;
    }
    keepBest(bestBuild, start, now());
    state.PauseTiming();
    start = now();
    if (!Baseline(project)) {
      state.SkipWithError("the baseline failed");
      return;
    }
    keepBest(bestBaseline, start, now());
    state.ResumeTiming();
  }
  state.counters["movie_MB"] = double(project.movieBytes.size()) / 1e6;
  std::vector<u8> packed(compressBound(uLong(project.movieBytes.size())));
  uLongf packedSize = uLongf(packed.size());
  if (compress(packed.data(), &packedSize, project.movieBytes.data(), uLong(project.movieBytes.size())) == Z_OK)
    state.counters["packed_ratio"] = double(packedSize) / double(project.movieBytes.size());
  state.counters["build_ms"] = bestBuild.wall;
  state.counters["baseline_ms"] = bestBaseline.wall;
  state.counters["x_baseline"] = bestBaseline.wall > 0 ? bestBuild.wall / bestBaseline.wall : 0;
  state.counters["build_cpu_ms"] = bestBuild.cpu;
  state.counters["baseline_cpu_ms"] = bestBaseline.cpu;
  state.counters["x_baseline_cpu"] = bestBaseline.cpu > 0 ? bestBuild.cpu / bestBaseline.cpu : 0;
}

// A project of the four outputs with a small movie and `count` extra files
// listed one by one, in the scratch folder of the 10 MB project.
struct ListedProject {
  CSaverDataList list;
  bool ready = false;
};

void SetUpListed(const Project& base, int count, ListedProject& made) {
  const std::string folder = base.root + "listed-" + std::to_string(count) + "/";
  bool ok = CPathName(folder).CreateFolder() && CPathName(folder + "output/").CreateFolder();
  const std::string movie = folder + "Pond.swf";
  ok = ok && gbbench::WriteFileBytes(movie, gbbench::RepeatedMovie(gbbench::GeneratedTags(16 << 10), 16 << 10));
  CSaverDataList& list = made.list;
  list.Reset();
  list.SetName("Pond");
  list.SetOutputFolder(CPathName(folder + "output/"));
  ok = ok && list.GetRootItem()->SetSwfFile(CPathName(movie));
  for (int i = 0; ok && i < count; ++i) {
    const std::string extra = folder + "extra" + std::to_string(i) + ".txt";
    const std::string text = "extra file " + std::to_string(i) + "\n";
    ok = gbbench::WriteFileBytes(extra, std::vector<u8>(text.begin(), text.end()));
    list.GetRootItem()->AddMoreFile(CPathName(extra));
  }
  SelectFourOutputs(list);
  made.ready = ok;
}

void BuildListedExtraFiles(benchmark::State& state) {
  const Project& project = TheProject();
  static ListedProject few, many;
  static bool made = false;
  if (!made && project.ready) {
    SetUpListed(project, 1000, few);
    SetUpListed(project, 4000, many);
  }
  made = true;
  if (!project.ready || !few.ready || !many.ready) {
    state.SkipWithError("the projects could not be set up");
    return;
  }
  double bestFew = 0, bestMany = 0;
  for (auto _ : state) {
    for (auto [listed, best] : {std::pair{&few, &bestFew}, std::pair{&many, &bestMany}}) {
      CSaverBuilder builder;
      builder.SetBuildFolders(project.folders);
      const auto start = std::chrono::steady_clock::now();
      if (!builder.Build(&listed->list, nullptr)) {
        const std::vector<std::string>& log = builder.GetStatusLog();
        state.SkipWithError(("the build failed: " + (log.empty() ? std::string() : log.back())).c_str());
        return;
      }
      const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (*best == 0 || spent < *best) *best = spent;
    }
  }
  state.counters["files_1000_ms"] = bestFew;
  state.counters["files_4000_ms"] = bestMany;
  state.counters["x_time_for_x4_files"] = bestFew > 0 ? bestMany / bestFew : 0;
}

// A project of the four outputs with a small movie and four extra files
// of `megabytes` / 4 MB each: lines of text, and a quarter of
// bytes zlib hardly shrinks.
bool SetUpLargeFiles(const Project& base, int megabytes, CSaverDataList& list) {
  const std::string folder = base.root + "large-" + std::to_string(megabytes) + "/";
  bool ok = CPathName(folder).CreateFolder() && CPathName(folder + "output/").CreateFolder() &&
            CPathName(folder + "Extra/").CreateFolder();
  const std::string movie = folder + "Lake.swf";
  ok = ok && gbbench::WriteFileBytes(movie, gbbench::RepeatedMovie(gbbench::GeneratedTags(16 << 10), 16 << 10));
  const size_t fileBytes = (size_t(megabytes) * 1000 * 1000) / 4;
  u32 seed = 12345;
  for (int i = 0; ok && i < 4; ++i) {
    std::vector<u8> bytes;
    bytes.reserve(fileBytes);
    for (u32 line = 0; bytes.size() < fileBytes; ++line) {
      if (line % 4 == 3) {
        for (int n = 0; n < 64; ++n) bytes.push_back(u8((seed = seed * 1103515245u + 12345u) >> 24));
      } else {
        const std::string text = "line " + std::to_string(line) + " of the extra file " + std::to_string(i) + "\n";
        bytes.insert(bytes.end(), text.begin(), text.end());
      }
    }
    bytes.resize(fileBytes);
    ok = gbbench::WriteFileBytes(folder + "Extra/file" + std::to_string(i) + ".bin", bytes);
  }
  list.Reset();
  list.SetName("Lake");
  list.SetOutputFolder(CPathName(folder + "output/"));
  ok = ok && list.GetRootItem()->SetSwfFile(CPathName(movie));
  // Listed one by one: the Windows outputs hold files only.
  for (int i = 0; i < 4; ++i) list.GetRootItem()->AddMoreFile(CPathName(folder + "Extra/file" + std::to_string(i) + ".bin"));
  SelectFourOutputs(list);
  return ok;
}

// The peak resident set of a child process that runs `work`, in MiB; -1
// when it fails.
template <typename Work>
double ChildPeakMiB(Work work) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BuildPeakMemory(benchmark::State& state) {
  const Project& project = TheProject();
  if (!project.ready) {
    state.SkipWithError("the project could not be set up");
    return;
  }
  static CSaverDataList hundred, fourHundred;
  static bool made = false, ready = false;
  if (!made) ready = SetUpLargeFiles(project, 100, hundred) && SetUpLargeFiles(project, 400, fourHundred);
  made = true;
  if (!ready) {
    state.SkipWithError("the projects could not be set up");
    return;
  }
  double idle = 0, peak100 = 0, peak400 = 0;
  for (auto _ : state) {
    idle = ChildPeakMiB([] { return true; });
    for (auto [list, peak] : {std::pair{&hundred, &peak100}, std::pair{&fourHundred, &peak400}}) {
      *peak = ChildPeakMiB([&project, list = list] {
        CSaverBuilder builder;
        builder.SetBuildFolders(project.folders);
        const bool built = builder.Build(list, nullptr);
        if (!built && !builder.GetStatusLog().empty()) std::fprintf(stderr, "%s\n", builder.GetStatusLog().back().c_str());
        return built;
      });
      if (*peak < 0) {
        state.SkipWithError("a build failed");
        return;
      }
    }
  }
  state.counters["idle_child_MiB"] = idle;
  state.counters["peak_MiB_100MB"] = peak100;
  state.counters["peak_MiB_400MB"] = peak400;
}

}  // namespace

BENCHMARK(BuildFourOutputs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BuildListedExtraFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BuildPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gbbench::RemoveScratchFolders();
  return 0;
}
