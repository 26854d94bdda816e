/*
 * Keeps the work time of an open declaration as time points (period start, last save, last key)
 * and a stopped flag; start must run first. elapsed adds the running stretch to TEM_USO without
 * storing it. toggle, close_period and key_pressed fold stretches into TEM_USO, capped at the
 * field's 999999 seconds. log_usage appends one closed period to USOLOG.
 */
#include "decl/workclock.h"

#include <algorithm>
#include <cstdio>

#include "base/xtext.h"
#include "store/abertura.h"
#include "store/records.h"

namespace kardo::decl {
namespace {

using Clock = base::Clock;
using base::Decimal;
using base::Status;

// An end at or before the start gives 0, so a clock that steps back adds nothing.
long seconds_between(Clock::TimePoint a, Clock::TimePoint b) {
  return b <= a ? 0 : long(std::chrono::duration_cast<std::chrono::seconds>(b - a).count());
}

long stored_seconds(const Vars& v) { return long(v.TEM_USO.whole()); }

// The local time of day of a time point, "hh:mm:ss", and its day.
std::string clock_text(Clock::TimePoint t) {
  const auto day = std::chrono::floor<std::chrono::days>(t);
  return seconds_text(long(std::chrono::duration_cast<std::chrono::seconds>(t - day).count()));
}
base::Date day_of(Clock::TimePoint t) { return base::Date::from_days(std::chrono::floor<std::chrono::days>(t)); }

// TEM_USO is N 6: the seconds it can hold.
constexpr long kMaxSeconds = 999999;

}  // namespace

std::string seconds_text(long s) {
  char buf[32];
  // Hours wrap at 100: 3725 seconds gives "01:02:05" and 360000 gives "00:00:00".
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600 % 100, s / 60 % 60, s % 60);
  return buf;
}

void WorkClock::start(Clock& clock) {
  started_ = last_save_ = last_key_ = clock.now();
  stopped_ = false;
}

long WorkClock::elapsed(const Vars& v, Clock& clock) const {
  const long period = stopped_ ? 0 : seconds_between(started_, clock.now());
  return std::min(kMaxSeconds, stored_seconds(v) + period);
}

bool WorkClock::toggle(Vars& v, Clock& clock) {
  if (!stopped_) {
    // Stopping folds the stretch in; restarting adds nothing, since time while stopped is never
    // counted.
    v.TEM_USO = Decimal(static_cast<long long>(elapsed(v, clock)));
    stopped_ = true;
  } else {
    stopped_ = false;
  }
  started_ = last_key_ = clock.now();
  return stopped_;
}

WorkClock::Period WorkClock::close_period(Vars& v, Clock& clock) {
  Period p{started_, clock.now()};
  // A stopped clock gives an empty period, and TEM_USO keeps its stored value.
  if (stopped_) p.start = p.end;
  v.TEM_USO = Decimal(static_cast<long long>(elapsed(v, clock)));
  started_ = p.end;
  return p;
}

long WorkClock::minutes_since_save(Clock& clock) const { return seconds_between(last_save_, clock.now()) / 60; }

void WorkClock::key_pressed(Vars& v, Clock& clock, int idle_minutes) {
  const Clock::TimePoint now = clock.now();
  const auto idle = std::chrono::minutes(idle_minutes);
  // For example, with the period started at minute 0, the last key at minute 3, the next key at
  // minute 20 and idle 5, eight minutes are added and the period restarts at minute 20.
  if (!stopped_ && idle_minutes > 0 && now - last_key_ > idle) {
    // The clock stopped by itself `idle_minutes` after the last key: the time up to then
    // counts, the rest of the stretch does not.
    const long worked = seconds_between(started_, std::max(started_, last_key_ + idle));
    v.TEM_USO = Decimal(static_cast<long long>(std::min(kMaxSeconds, stored_seconds(v) + worked)));
    started_ = now;
  }
  last_key_ = now;
}

Status log_usage(store::Session& s, const std::string& operator_name, const Vars& v, const WorkClock::Period& period) {
  if (Status o = store::ABERTURA(s, 73); !o) return o;
  s.current = 73;
  if (Status a = store::ADD_REC(s, 5); !a) return a;
  store::usolog::Record r;
  r.NOMEAG = operator_name;
  r.CPF = v.CPF;
  r.NOMECONTR = v.NOMECONTR;
  r.DATAUSO = day_of(period.start);
  r.INIUSO = clock_text(period.start);
  r.FIMUSO = clock_text(period.end);
  r.TEMUSO = seconds_text(seconds_between(period.start, period.end));
  xbase::Table& t = *s.table(73);
  Status w = store::write_record(t, r);
  // The record is let go even when its write failed; the write's failure is the one returned.
  Status u = t.unlock();
  return w ? u : w;
}

}  // namespace kardo::decl
