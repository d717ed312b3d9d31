// Opening a project of many extra files through the main window, as the
// Open command does: the file read into a list of its own, the pages (the
// extra files' list among them) shown anew. Projects of 1,000 and of 4,000
// extra files are opened in turn; each file costs about the same whatever
// their number, so four times the files take about four times the time
// ("x_time_for_x4_files", near 4 when opening takes time in proportion to
// the files, far more when each row inserted refreshes the rows before it).
// The line reports the best time of each ("files_1000_ms",
// "files_4000_ms").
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gbbench::RemoveScratchFolders();
  return 0;
}
