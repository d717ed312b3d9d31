#include "platform/system_info.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(SystemInfo, NamesTheMachineAndTheUser) {
  std::string machine, user;
  ASSERT_TRUE(plat::GetMachineName(&machine));
  EXPECT_FALSE(machine.empty());
  ASSERT_TRUE(plat::GetUserName(&user));
  EXPECT_FALSE(user.empty());
}

TEST(SystemInfo, CalendarFollowsTheTimeZone) {
  struct Case {
    const char* zone;
    double unixSeconds;
    int year, month, day, hour, week;
  } cases[] = {
      {"UTC", 978307200, 2001, 1, 1, 0, 1},
      {"CET-1", 978307200, 2001, 1, 1, 1, 1},
      {"EST5", 978307200, 2000, 12, 31, 19, 52},
      {"UTC", 1104451200, 2004, 12, 31, 0, 53},  // a Friday in the year's 53rd week
      {"UTC", 1230508800, 2008, 12, 29, 0, 1},   // a Monday already in the next year's week 1
  };
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    plat::CalendarDate date;
    ASSERT_TRUE(plat::AbsoluteTimeToCalendar(plat::UnixToAbsoluteTime(c.unixSeconds), &date));
    EXPECT_EQ(date.year, c.year) << c.zone << " " << c.unixSeconds;
    EXPECT_EQ(date.month, c.month) << c.zone;
    EXPECT_EQ(date.day, c.day) << c.zone;
    EXPECT_EQ(date.hour, c.hour) << c.zone;
    EXPECT_EQ(date.weekOfYear, c.week) << c.zone << " " << c.unixSeconds;
  }
  setenv("TZ", "UTC", 1);
  EXPECT_EQ(plat::TimeZoneName(0), "UTC");
  plat::CalendarDate date;
  EXPECT_FALSE(plat::AbsoluteTimeToCalendar(1e300, &date));
}

TEST(SystemInfo, ProcessesAreAliveWhileTheirPidExists) {
  ProcessSerialNumber self = plat::CurrentProcess();
  EXPECT_TRUE(plat::IsProcessAlive(self));
  EXPECT_TRUE(plat::IsSameProcess(self, plat::CurrentProcess()));

  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  ProcessSerialNumber gone;
  gone.lowLongOfPSN = UInt32(child);
  EXPECT_FALSE(plat::IsProcessAlive(gone));
  EXPECT_FALSE(plat::IsSameProcess(gone, self));
  EXPECT_FALSE(plat::IsProcessAlive(ProcessSerialNumber()));  // pid 0 is no process
  ProcessSerialNumber negative;
  negative.lowLongOfPSN = 0xFFFFFFFF;
  EXPECT_FALSE(plat::IsProcessAlive(negative));
}

// An instance is one run of a process: it is gone once its process ended
// (also while it waits for its parent), and a later process with the same
// pid is another instance.
TEST(SystemInfo, AProcessInstanceLivesAsLongAsThatRunOfItsProcess) {
  const plat::ProcessInstance self = plat::CurrentProcessInstance();
  EXPECT_EQ(self.pid, UInt32(getpid()));
  EXPECT_NE(self.started, 0u);
  EXPECT_TRUE(plat::IsProcessInstanceAlive(self));
  plat::ProcessInstance later = self;
  later.started += 1;
  EXPECT_FALSE(plat::IsProcessInstanceAlive(later));
  // A start the host did not tell is taken at its pid's word.
  plat::ProcessInstance unknown = self;
  unknown.started = 0;
  EXPECT_TRUE(plat::IsProcessInstanceAlive(unknown));

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    close(ready[1]);
    char byte = 0;
    static_cast<void>(read(ready[0], &byte, 1));
    _exit(0);
  }
  ASSERT_GT(child, 0);
  const plat::ProcessInstance running = plat::ProcessInstanceOf(UInt32(child));
  EXPECT_NE(running.started, 0u);
  EXPECT_TRUE(plat::IsProcessInstanceAlive(running));
  close(ready[1]);  // the child ends, and waits for us as a zombie
  for (int i = 0; i < 500 && plat::IsProcessInstanceAlive(running); ++i) usleep(2000);
  EXPECT_FALSE(plat::IsProcessInstanceAlive(running));
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  close(ready[0]);
  EXPECT_FALSE(plat::IsProcessInstanceAlive(running));
  EXPECT_FALSE(plat::IsProcessInstanceAlive(plat::ProcessInstance()));
}

TEST(SystemInfo, MachineControlDoesNothingAndSaysSo) {
  float level = 0.25f;
  OSErr results[] = {plat::RequestRestart(),          plat::RequestShutDown(),
                     plat::RequestSleep(),            plat::RequestLogOut(),
                     plat::SetOutputVolumeLevel(0.5), plat::GetOutputVolumeLevel(&level),
                     plat::ShowMouseCursor(),         plat::HideMouseCursor(),
                     plat::MoveMouseCursor(1, 2)};
  for (OSErr result : results) EXPECT_EQ(result, unimpErr);
  EXPECT_EQ(level, 0.25f);
}

}  // namespace
