/*
 * Holds one record of the run, made on first use in State(), which each setter writes and each
 * getter reads; ResetSession overwrites it with a fresh record.
 */
#include "app/session.h"

namespace {

struct Session {
  bool headless = false;
  bool stopped = false;
  bool replacing = false;
  // Appended in call order, one entry per NoteCommandOutcome, and emptied only by ResetSession.
  std::vector<CCommandOutcome> outcomes;
};

Session& State() {
  static Session session;
  return session;
}

}  // namespace

void SetHeadless(bool headless) { State().headless = headless; }
bool IsHeadless() { return State().headless; }

void SetReplacingOutputs(bool replacing) { State().replacing = replacing; }
bool ReplacingOutputs() { return State().replacing; }

void NoteCommandOutcome(UInt32 command, bool succeeded) { State().outcomes.push_back({command, succeeded}); }
const std::vector<CCommandOutcome>& CommandOutcomes() { return State().outcomes; }

void NoteStartupStopped() { State().stopped = true; }
bool StartupStopped() { return State().stopped; }

void ResetSession() { State() = Session(); }
