// Fuzz target of the undo and redo snapshots (files of the shared work
// folder, which another instance or the user may change): any bytes read
// into a project or are refused with the project as it was, and a snapshot
// read is written, read again and written to the same file. A step whose
// snapshot file was changed since it was written is not taken, and leaves
// the project as it was. The movie "clip.swf" and the text "ReadMe.txt" lie
// beside the snapshots, so that the paths a project names can be found.
//
// Seeds: snapshots our writer makes of a sample project and of a new one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/undo_stack.h"
#include "builders/saver_data_list.h"
#include "platform/text_encoding.h"
#include "tests/fuzz/fuzz_samples.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void MakeSeeds(gbfuzz::SeedWriter& seeds) {
  const std::string folder = gbfuzz::SandboxFolder("seeds");
  CSaverDataList list;
  gbfuzz::FillSampleProject(list, folder);
  gbfuzz::Check(WriteDataListSnapshot(list, CPathName(folder + "sample")), "a sample snapshot cannot be written");
  seeds.AddFile(folder + "sample");
  CSaverDataList empty;
  gbfuzz::Check(WriteDataListSnapshot(empty, CPathName(folder + "empty")), "a new project's snapshot cannot be written");
  seeds.AddFile(folder + "empty");
}

// The list's own snapshot, as bytes.
std::vector<uint8_t> Snapshot(CSaverDataList& list, const std::string& path) {
  gbfuzz::Check(WriteDataListSnapshot(list, CPathName(path)), "a snapshot of a project cannot be written");
  return gbfuzz::ReadHostFile(path);
}

}  // namespace

FUZZ_SEEDS(MakeSeeds);

int gbfuzz::TestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string work = gbfuzz::SandboxFolder("work");
    CSaverDataList sample;
    gbfuzz::FillSampleProject(sample, work);
    return work;
  }();
  // Read into a project: the project is as it was unless the read succeeds.
  gbfuzz::WriteHostFile(folder + "snapshot", data, size);
  CSaverDataList list;
  gbfuzz::FillSampleProject(list, folder);
  const std::vector<uint8_t> before = Snapshot(list, folder + "before");
  if (ReadDataListSnapshot(list, CPathName(folder + "snapshot"))) {
    const std::vector<uint8_t> written = Snapshot(list, folder + "written");
    CSaverDataList again;
    gbfuzz::Check(ReadDataListSnapshot(again, CPathName(folder + "written")), "a snapshot written back cannot be read");
    gbfuzz::Check(Snapshot(again, folder + "rewritten") == written,
                  "a snapshot written back reads back with other values");
  } else {
    gbfuzz::Check(Snapshot(list, folder + "after") == before, "a snapshot that was refused changed the project");
  }

  // A step whose "before" file was replaced by these bytes: taken only when
  // they are the bytes it wrote, else refused with the project as it was.
  CSaverDataList project;
  gbfuzz::FillSampleProject(project, folder);
  {
    CUndoSnapshot step(&project);
    if (step.SaveBefore() && step.SaveAfter()) {
      const std::string stepFile = plat::ToHostPath(step.GetBeforePath().GetString());
      const bool same = gbfuzz::ReadHostFile(stepFile) == std::vector<uint8_t>(data, data + size);
      gbfuzz::WriteHostFile(stepFile, data, size);
      const std::vector<uint8_t> held = Snapshot(project, folder + "held");
      const bool undone = step.Undo();
      gbfuzz::Check(undone == same, same ? "a step whose file is as it wrote it is not taken"
                                         : "a step whose file was changed is taken");
      if (!undone) gbfuzz::Check(Snapshot(project, folder + "kept") == held, "a step not taken changed the project");
    }
  }
  gbfuzz::CheckSandbox();
  return 0;
}
