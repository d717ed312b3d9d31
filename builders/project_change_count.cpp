/*
 * Counts project changes in one file-wide counter: a StoreCounted that changes a path adds one,
 * and TakeProjectChangeCount reads the count, clearing it when asked.
 */
#include "builders/project_change_count.h"

namespace {

u32 changeCount = 0;

}  // namespace

void ResetProjectChangeCount() { changeCount = 0; }

u32 TakeProjectChangeCount(bool clear) {
  const u32 count = changeCount;
  if (clear) changeCount = 0;
  return count;
}

void CountProjectChange() { ++changeCount; }

bool StoreCounted(std::string& field, const char* value) {
  return StoreCounted(field, std::string(value ? value : ""));
}

bool StoreCounted(CHeldText& field, const char* value) { return StoreCounted(field, CHeldText(value)); }

bool StoreCounted(CPathName& field, const CPathName& value) {
  // An equal path stores nothing and counts nothing, so the result is false.
  if (value.IsSameValue(field)) return false;
  field = value;
  CountProjectChange();
  return true;
}
