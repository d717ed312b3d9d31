#include "platform/system_info.h"

#include <pwd.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace plat {

bool GetMachineName(std::string* name) {
  char buffer[HOST_NAME_MAX + 1] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return false;
  *name = buffer;
  return true;
}

bool GetUserName(std::string* name) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return false;
  // The full name is the first comma-separated field of the comment.
  std::string full = found->pw_gecos ? found->pw_gecos : "";
  full = full.substr(0, full.find(','));
  std::string login = found->pw_name ? found->pw_name : "";
  *name = full.empty() ? login : full;
  return !name->empty();
}

namespace {

[[nodiscard]] bool LocalTime(CFAbsoluteTime time, struct tm* out, double* seconds) {
  double unixSeconds = AbsoluteTimeToUnix(time);
  if (!std::isfinite(unixSeconds) || unixSeconds < -1e15 || unixSeconds > 1e15) return false;
  double whole = std::floor(unixSeconds);
  time_t stamp = time_t(whole);
  tzset();
  if (!localtime_r(&stamp, out)) return false;
  if (seconds) *seconds = out->tm_sec + (unixSeconds - whole);
  return true;
}

}  // namespace

bool AbsoluteTimeToCalendar(CFAbsoluteTime time, CalendarDate* out) {
  struct tm local;
  double seconds = 0;
  if (!LocalTime(time, &local, &seconds)) return false;
  out->year = local.tm_year + 1900;
  out->month = local.tm_mon + 1;
  out->day = local.tm_mday;
  out->hour = local.tm_hour;
  out->minute = local.tm_min;
  out->second = seconds;
  char week[8] = {};
  strftime(week, sizeof week, "%V", &local);
  out->weekOfYear = std::atoi(week);
  return true;
}

std::string TimeZoneName(CFAbsoluteTime time) {
  struct tm local;
  if (!LocalTime(time, &local, nullptr)) return std::string();
  char name[64] = {};
  strftime(name, sizeof name, "%Z", &local);
  return name;
}

ProcessSerialNumber CurrentProcess() {
  ProcessSerialNumber process;
  process.lowLongOfPSN = UInt32(getpid());
  return process;
}

bool IsSameProcess(const ProcessSerialNumber& a, const ProcessSerialNumber& b) {
  return a.highLongOfPSN == b.highLongOfPSN && a.lowLongOfPSN == b.lowLongOfPSN;
}

bool IsProcessAlive(const ProcessSerialNumber& process) {
  if (process.highLongOfPSN != 0 || process.lowLongOfPSN == 0 || process.lowLongOfPSN > INT_MAX)
    return false;
  pid_t pid = pid_t(process.lowLongOfPSN);
  return kill(pid, 0) == 0 || errno == EPERM;
}

namespace {

// The state and start of a process from /proc/<pid>/stat: the state letter
// follows the name in parentheses (which may hold blanks and parentheses of
// its own), the start is the 20th field after it. False when there is no
// such process to read.
[[nodiscard]] bool ReadProcessStat(UInt32 pid, char* state, UInt64* started) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  *started = 0;
  for (int i = 1; i <= 20 && fields >> field; ++i) {
    if (i == 1) *state = field.empty() ? '?' : field[0];
    if (i == 20) *started = std::strtoull(field.c_str(), nullptr, 10);
  }
  return true;
}

}  // namespace

ProcessInstance CurrentProcessInstance() { return ProcessInstanceOf(UInt32(getpid())); }

ProcessInstance ProcessInstanceOf(UInt32 pid) {
  ProcessInstance instance;
  instance.pid = pid;
  char state = 0;
  UInt64 started = 0;
  if (pid != 0 && pid <= INT_MAX && ReadProcessStat(pid, &state, &started)) instance.started = started;
  return instance;
}

bool IsProcessInstanceAlive(const ProcessInstance& instance) {
  ProcessSerialNumber process;
  process.lowLongOfPSN = instance.pid;
  if (!IsProcessAlive(process)) return false;
  char state = 0;
  UInt64 started = 0;
  // A host that does not say is taken at its pid's word.
  if (!ReadProcessStat(instance.pid, &state, &started)) return true;
  // A process that ended and waits for its parent runs no more.
  if (state == 'Z' || state == 'X') return false;
  return instance.started == 0 || started == 0 || instance.started == started;
}

OSErr RequestRestart() { return unimpErr; }
OSErr RequestShutDown() { return unimpErr; }
OSErr RequestSleep() { return unimpErr; }
OSErr RequestLogOut() { return unimpErr; }
OSErr SetOutputVolumeLevel(float) { return unimpErr; }
OSErr GetOutputVolumeLevel(float*) { return unimpErr; }
OSErr ShowMouseCursor() { return unimpErr; }
OSErr HideMouseCursor() { return unimpErr; }
OSErr MoveMouseCursor(int, int) { return unimpErr; }

}  // namespace plat
