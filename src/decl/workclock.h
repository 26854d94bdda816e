// The work clock of an open declaration, for the office's fees: the seconds worked on a
// declaration accumulate in its register field TEM_USO across openings, and every period of
// work is written to the usage log USOLOG (operator, CPF, name, date, start, end, duration).
//
// The clock keeps time points, not seconds of the day, so a period that passes midnight
// counts its real length.
#pragma once

#include <string>

#include "base/clock.h"
#include "base/status.h"
#include "decl/declaration.h"
#include "store/session.h"

namespace kardo::decl {

class WorkClock {
 public:
  // Starts a period now (INI_DECLA); the last save is now too (SEM_SALV).
  void start(base::Clock& clock);
  // Seconds worked: TEM_USO of the declaration plus the current period (none while stopped).
  long elapsed(const Vars& v, base::Clock& clock) const;
  // Alt H: stops the clock, or starts it again; true when it is now stopped (SEMHORA).
  bool toggle(Vars& v, base::Clock& clock);
  bool stopped() const { return stopped_; }

  // Closes the current period into the declaration (TEM_USO += its seconds) and starts the
  // next; the period's start and end are returned for the usage log.
  struct Period {
    base::Clock::TimePoint start, end;
  };
  Period close_period(Vars& v, base::Clock& clock);

  // Minutes since the last save (for the automatic save) and the mark of a save now.
  long minutes_since_save(base::Clock& clock) const;
  void saved(base::Clock& clock) { last_save_ = clock.now(); }

  // The clock stops by itself `idle_minutes` after the last key (TEMP_DES; 0: never): a key
  // that comes later than that drops the rest of the idle stretch from the period.
  void key_pressed(Vars& v, base::Clock& clock, int idle_minutes);

 private:
  base::Clock::TimePoint started_{}, last_save_{}, last_key_{};
  bool stopped_ = false;
};

// A number of seconds as "hh:mm:ss" (hours beyond 99 wrap: the usage log's field holds 8
// characters).
std::string seconds_text(long seconds);

// Appends one period of work to USOLOG (slot 73, opened here): the operator, the taxpayer's
// CPF and name, the day the period began, its start, end and duration as "hh:mm:ss".
base::Status log_usage(store::Session& s, const std::string& operator_name, const Vars& v,
                       const WorkClock::Period& period);

}  // namespace kardo::decl
