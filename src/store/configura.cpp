#include "store/configura.h"

#include <cstdlib>

#include "base/codepage.h"
#include "base/xtext.h"
#include "store/abertura.h"
#include "store/catalog.h"
#include "store/files.h"
#include "store/records.h"

namespace kardo::store {
namespace {

using base::Code;
using base::Status;
using namespace base::literals;

// Positions the table in `slot` on the terminal's record, appending it with `defaults` when
// missing, and reads it into `out`.
template <class R>
Status terminal_record(Session& s, int slot, const R& defaults, R& out) {
  s.current = slot;
  xbase::Table& t = *s.table(slot);
  const std::string key = s.NUSU;
  if (Status k = t.seek(key); !k) return k;
  if (!t.found()) {
    if (Status l = FIL_LOCK(s, 5); !l) return l;
    Status st = t.seek(key);
    if (st && !t.found()) {
      st = ADD_REC(s, 5);
      if (st) st = write_record(t, defaults);
    }
    if (Status u = t.unlock(); st && !u) st = u;
    if (!st) return st;
  }
  return read_record(t, out);
}

}  // namespace

SettingsContext settings_context(Session& s) {
  SettingsContext c;
  c.terminal = s.NUSU;
  c.data_folder = s.folders.ARQDEF;
  c.startup_folder = s.startup_folder;
  c.home = s.home;
  c.default_printer = s.default_printer;
  c.today = s.clock().today();
  return c;
}

Status CONFIGURA(Session& s) {
  if (Status o = ABERTURA(s, 42); !o) {
    s.op.AVISOSN("Arquivo de configuração sendo usado no momento"_cp, base::BOX_ERROR);
    return o;
  }
  return terminal_record(s, 42, default_config(settings_context(s)), s.config);
}

Status load_define(Session& s) {
  if (Status o = ABERTURA(s, 43); !o) return o;
  xbase::Table& t = *s.table(43);
  if (Status g = t.go_top(); !g) return g;
  if (t.eof()) {
    // A table without its record (emptied elsewhere): added once, under the file lock.
    if (Status l = FIL_LOCK(s, 5); !l) return l;
    Status st = t.go_top();
    if (st && t.eof()) {
      st = ADD_REC(s, 5);
      if (st) st = write_record(t, default_define(settings_context(s)));
    }
    if (Status u = t.unlock(); st && !u) st = u;
    if (!st) return st;
  }
  if (Status r = read_record(t, s.define); !r) return r;
  s.define.BOL_BANCO = base::PADR("341", 4);
  return {};
}

Status load_cores(Session& s) {
  if (Status o = ABERTURA(s, 56); !o) return o;
  return terminal_record(s, 56, default_cores(settings_context(s)), s.cores);
}

Status load_listaimp(Session& s) {
  if (Status o = ABERTURA(s, 57); !o) return o;
  return terminal_record(s, 57, default_listaimp(settings_context(s)), s.listaimp);
}

std::optional<config::Record> find_config(Session& s) {
  const std::string dbf = s.env.resolve_case(with_dbf(table_file(s, 42)));
  if (!s.env.exists(dbf)) return std::nullopt;
  auto t = xbase::Table::open(s.env, dbf, xbase::Share::SHARED, true);
  if (!t) return std::nullopt;
  const int f = (*t)->field_index("NRO_TERM");
  if (f < 0) return std::nullopt;
  for (Status st = (*t)->go_top(); st && !(*t)->eof(); st = (*t)->skip()) {
    if (base::RTRIM((*t)->raw(f)) != s.NUSU) continue;
    config::Record r;
    if (!read_record(**t, r)) return std::nullopt;
    return r;
  }
  return std::nullopt;
}

bool protected_status(const define::Record& d, const base::Decimal& estatus) {
  return !d.STATRAVA.is_zero() && estatus == d.STATRAVA;
}

namespace {

// Writes the terminal's record of a per-terminal settings table from `record`, under the
// record's lock.
template <class R>
Status write_terminal_record(Session& s, int slot, const char* table, const R& record) {
  if (Status o = ABERTURA(s, slot); !o) return o;
  s.current = slot;
  xbase::Table& t = *s.table(slot);
  if (Status k = t.seek(s.NUSU); !k) return k;
  if (!t.found()) return Status(Code::NOT_FOUND, std::string(table) + ": no record of terminal " + s.NUSU);
  if (Status l = REC_LOCK(s, 5); !l) return l;
  Status w = write_record(t, record);
  Status u = t.unlock();
  return w ? u : w;
}

}  // namespace

Status store_config(Session& s) { return write_terminal_record(s, 42, "CONFIG", s.config); }

Status store_listaimp(Session& s) { return write_terminal_record(s, 57, "ListaIMP", s.listaimp); }

Status update_define(Session& s, const std::function<void(define::Record&)>& change) {
  if (Status o = ABERTURA(s, 43); !o) return o;
  s.current = 43;
  xbase::Table& t = *s.table(43);
  if (Status g = t.go_top(); !g) return g;
  if (t.eof()) return Status(Code::NOT_FOUND, "DEFINE has no record");
  // The lock loads the record as it stands now: what other terminals wrote since this one
  // read it at start-up is kept.
  if (Status l = REC_LOCK(s, 5); !l) return l;
  define::Record now;
  Status st = read_record(t, now);
  if (st) {
    const define::Record before = now;
    change(now);
    st = write_record(t, now);
    if (!st) write_record(t, before);  // a field that does not fit: nothing is written
  }
  Status u = t.unlock();
  if (st && !u) st = u;
  if (!st) return st;
  s.define = now;
  s.define.BOL_BANCO = base::PADR("341", 4);
  return {};
}

Status select_folder_row(Session& s) {
  xbase::Table* t = s.table(50);
  if (!t) return Status(Code::NOT_FOUND, "folder list not open");
  const int fd = t->field_index("DIRETOR"), fs = t->field_index("SELEC");
  const std::string current = base::UPPER(without_slash(s.folders.LOCARQ));
  auto selected = [&] { return std::string(base::ALLTRIM(t->text(fs))); };
  uint32_t match = 0;
  for (Status st = t->go_top(); st && !t->eof(); st = t->skip())
    if (base::UPPER(folder_in_use(s.folders.ARQDEF, t->text(fd))) == current) {
      match = t->recno();
      break;
    }
  // Every row "N" but the match; the match "S".
  for (Status st = t->go_top(); st && !t->eof(); st = t->skip()) {
    const std::string want = t->recno() == match ? "S" : "N";
    if (selected() != want) {
      if (Status w = t->set_text(fs, want); !w) return w;
      if (Status c = t->commit(); !c) return c;
    }
  }
  if (match != 0) return t->go_to(match);
  if (Status a = t->append_blank(); !a) return a;
  if (Status w = t->set_text(fd, base::PADR(stored_folder(s.folders.ARQDEF, s.folders.LOCARQ), 80)); !w) return w;
  if (Status w = t->set_text(fs, "S"); !w) return w;
  return t->commit();
}

Status make_current_folder(Session& s, const std::string& named) {
  const std::string folder = folder_in_use(s.folders.ARQDEF, named);
  if (!is_folder(folder)) return Status(Code::NOT_FOUND, folder + ": folder not found");
  s.close_slot(9);
  s.folders.LOCARQ = with_slash(folder);
  s.config.ROTADOANO = base::PADR(stored_folder(s.folders.ARQDEF, folder), 80);
  if (Status c = store_config(s); !c) return c;
  if (Status m = take_terminal_mark(s); !m) return m;
  return select_folder_row(s);
}

std::map<int, std::string> status_descriptions(Session& s) {
  std::map<int, std::string> out;
  const int caller = s.current;
  if (ABERTURA(s, 66)) {
    xbase::Table& t = *s.table(66);
    const int fc = t.field_index("COD"), fd = t.field_index("DESCRICAO");
    const bool numeric = t.fields()[size_t(fc)].type == 'N';
    for (Status k = t.go_top(); k && !t.eof(); k = t.skip()) {
      const int code = numeric ? int(t.number(fc).whole()) : std::atoi(std::string(base::ALLTRIM(t.text(fc))).c_str());
      out[code] = std::string(base::RTRIM(t.text(fd)));
    }
  }
  s.current = caller;
  return out;
}

}  // namespace kardo::store
