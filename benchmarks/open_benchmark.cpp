// Opening a project of many extra files through the main window, as the
// Open command does: the file read into a list of its own, the pages (the
// extra files' list among them) shown anew. Projects of 1,000 and of 4,000
// extra files are opened in turn; each file costs about the same whatever
// their number, so four times the files take about four times the time
// ("x_time_for_x4_files", near 4 when opening takes time in proportion to
// the files, far more when each row inserted refreshes the rows before it).
// The line reports the best time of each ("files_1000_ms",
// "files_4000_ms").
//
// A second line starts the application's main window as start-up does,
// the preferences read and the window made with its recent-file menus, over
// recent-project lists of 2,000 and of 8,000 projects, each list's projects
// in one folder: four times the projects take about four times the time
// ("x_time_for_x4_projects", near 4; far more when every project lists
// its folder anew, or is compared with every one before it), beside the
// best start-up of each ("projects_2000_ms", "projects_8000_ms").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "app/app_preferences.h"
#include "app/app_version.h"
#include "app/application.h"
#include "app/main_window.h"
#include "app/project_file.h"
#include "benchmarks/bench_support.h"
#include "builders/saver_data_list.h"
#include "foundation/cf_string_holder.h"
#include "platform/menus.h"
#include "platform/roots.h"
#include "platform/text_encoding.h"
#include "platform/ui_driver.h"
#include "platform/windows.h"

namespace {

// A project file of `count` extra files (named, not made) in `folder`.
bool WriteProject(const std::string& folder, int count, CPathName& path) {
  std::string held;
  if (!plat::FromHostPath(folder + "Project" + std::to_string(count) + ".gmx", held)) return false;
  path = CPathName(held);
  CSaverDataList list;
  list.SetName("Many");
  for (int i = 0; i < count; ++i) {
    std::string file;
    if (!plat::FromHostPath(folder + "extra file " + std::to_string(i) + ".txt", file)) return false;
    list.GetRootItem()->AddMoreFile(CPathName(file));
  }
  return WriteProjectFile(list, path) == kProjectFileDone;
}

// The main window as the application shows it, over the nib's menu bar.
std::unique_ptr<CMainWindow> MakeMainWindow() {
  plat::UiDriver::Get().SetQuiet(true);
  if (!CPathName::CreateWorkFolder(kAppWorkFolderName) || !GetApplicationNib()) return nullptr;
  CCFString menuBar("MenuBar");
  if (SetMenuBarFromNib(GetApplicationNib(), menuBar.GetRef()) != noErr) return nullptr;
  auto window = std::make_unique<CMainWindow>();
  if (!window->CreateFromNib(GetApplicationNib(), "IDD_MAIN", nullptr, 0)) return nullptr;
  window->Show();
  return window;
}

void OpenExtraFilesProject(benchmark::State& state) {
  // The run's own home, temporary and preferences folders.
  const std::string scratch = gbbench::MakeScratchFolder("open");
  for (const char* variable : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
    setenv(variable, scratch.c_str(), 1);
  plat::ReloadRoots();
  AppPreferences().SetDefaults();
  CPathName few(nullptr), many(nullptr);
  if (!WriteProject(scratch, 1000, few) || !WriteProject(scratch, 4000, many)) {
    state.SkipWithError("the projects could not be written");
    return;
  }
  std::unique_ptr<CMainWindow> window = MakeMainWindow();
  if (!window) {
    state.SkipWithError("the main window could not be made");
    return;
  }
  double bestFew = 0, bestMany = 0;
  for (auto _ : state) {
    for (auto [path, best] : {std::pair{&few, &bestFew}, std::pair{&many, &bestMany}}) {
      window->NewDocument();
      const auto start = std::chrono::steady_clock::now();
      if (!window->OpenFile(*path)) {
        state.SkipWithError("the project did not open");
        return;
      }
      const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (*best == 0 || spent < *best) *best = spent;
    }
  }
  window.reset();
  plat::DisposeAllWindows();
  plat::DisposeAllMenus();
  state.counters["files_1000_ms"] = bestFew;
  state.counters["files_4000_ms"] = bestMany;
  state.counters["x_time_for_x4_files"] = bestFew > 0 ? bestMany / bestFew : 0;
}

BENCHMARK(OpenExtraFilesProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// Stores preferences whose recent-project list holds `count` projects (empty
// files) of a folder of their own in the scratch folder.
bool StoreRecentProjects(const std::string& scratch, int count) {
  const std::string folder = scratch + "recent " + std::to_string(count) + "/";
  if (!CPathName(folder).CreateFolder()) return false;
  CAppPreferences& preferences = AppPreferences();
  preferences.SetDefaults();
  preferences.recentProjects.SetMaximum(UInt32(count));
  for (int i = 0; i < count; ++i) {
    const std::string host = folder + "Project " + std::to_string(i) + ".gmx";
    std::string held;
    if (!plat::FromHostPath(host, held) || !gbbench::WriteFileBytes(host, {})) return false;
    preferences.recentProjects.AddFile(CPathName(held));
  }
  return preferences.Save();
}

// One start-up over what the preferences store: the time it took, 0 when it failed.
double StartUp() {
  AppPreferences().SetDefaults();
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<CMainWindow> window;
  if (AppPreferences().Load()) window = MakeMainWindow();
  const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const bool started = window != nullptr;
  window.reset();
  plat::DisposeAllWindows();
  plat::DisposeAllMenus();
  return started ? spent : 0;
}

void StartWithRecentProjects(benchmark::State& state) {
  const std::string scratch = gbbench::MakeScratchFolder("startup");
  for (const char* variable : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
    setenv(variable, scratch.c_str(), 1);
  plat::ReloadRoots();
  const std::string few = scratch + "few/", many = scratch + "many/";
  for (const std::string& home : {few, many}) {
    if (!CPathName(home).CreateFolder()) {
      state.SkipWithError("the homes could not be made");
      return;
    }
  }
  // Each list is stored in a home of its own, which start-up then reads.
  const auto inHome = [](const std::string& home) {
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME"}) setenv(variable, home.c_str(), 1);
    plat::ReloadRoots();
  };
  inHome(few);
  const bool fewStored = StoreRecentProjects(few, 2000);
  inHome(many);
  if (!fewStored || !StoreRecentProjects(many, 8000)) {
    state.SkipWithError("the preferences could not be stored");
    return;
  }
  double bestFew = 0, bestMany = 0;
  for (auto _ : state) {
    for (auto [home, best] : {std::pair{&few, &bestFew}, std::pair{&many, &bestMany}}) {
      inHome(*home);
      const double spent = StartUp();
      if (spent == 0) {
        state.SkipWithError("the main window could not be made");
        return;
      }
      if (*best == 0 || spent < *best) *best = spent;
    }
  }
  AppPreferences().SetDefaults();
  state.counters["projects_2000_ms"] = bestFew;
  state.counters["projects_8000_ms"] = bestMany;
  state.counters["x_time_for_x4_projects"] = bestFew > 0 ? bestMany / bestFew : 0;
}

BENCHMARK(StartWithRecentProjects)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gbbench::RemoveScratchFolders();
  return 0;
}
