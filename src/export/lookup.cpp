#include "export/lookup.h"

#include "base/xtext.h"
#include "store/abertura.h"
#include "store/municipality.h"

namespace kardo::exporter {

namespace {
constexpr int kRegister = 9, kCountries = 60;
}

std::string Lookups::municipality(std::string_view name, std::string_view uf) {
  if (base::is_blank(name)) return {};
  if (!towns_) {
    auto loaded = store::Municipalities::load(s_);
    towns_.emplace(loaded ? std::move(*loaded) : store::Municipalities());
  }
  auto m = towns_->find(name, uf);
  return m ? m->code : std::string();
}

std::string Lookups::country(std::string_view code) {
  if (!countries_) {
    countries_.emplace();
    if (store::ABERTURA(s_, kCountries)) {
      xbase::Table* t = s_.table(kCountries);
      int f_code = t->field_index("CODPAIS"), f_name = t->field_index("NOMPAIS");
      if (f_code >= 0 && f_name >= 0 && t->go_top())
        while (!t->eof()) {
          (*countries_)[std::string(base::ALLTRIM(t->text(f_code)))] = std::string(base::RTRIM(t->text(f_name)));
          if (!t->skip(1)) break;
        }
    }
  }
  auto it = countries_->find(std::string(base::ALLTRIM(code)));
  return it == countries_->end() ? std::string() : it->second;
}

base::Result<std::vector<std::string>> register_cpfs(store::Session& s, bool marked_only) {
  if (base::Status st = store::ABERTURA(s, kRegister); !st) return st;
  xbase::Table* t = s.table(kRegister);
  int cpf = t->field_index("CPF");
  int mark = t->field_index("IMPRE");
  std::vector<std::string> out;
  if (base::Status st = t->set_order(1); !st) return st;
  if (base::Status st = t->go_top(); !st) return st;
  while (!t->eof()) {
    std::string c(base::RTRIM(t->text(cpf)));
    if (!c.empty() && (!marked_only || (mark >= 0 && base::RTRIM(t->text(mark)) == "S"))) out.push_back(c);
    if (base::Status st = t->skip(1); !st) return st;
  }
  return out;
}

base::Status update_register(store::Session& s, const std::string& cpf, base::Date today, bool debit_authorised,
                             std::optional<base::Decimal> status) {
  if (base::Status st = store::ABERTURA(s, kRegister); !st) return st;
  xbase::Table* reg = s.table(kRegister);
  s.current = kRegister;
  if (base::Status st = reg->set_order(1); !st) return st;
  if (base::Status st = reg->seek(cpf); !st) return st;
  if (!reg->found()) return {};
  if (base::Status st = store::REC_LOCK(s, 5); !st) return st;
  base::Status st = reg->set_date(reg->field_index("DENTREGA"), today);
  if (st && debit_authorised) st = reg->set_text(reg->field_index("DEBITAUT"), "S");
  if (st && status) st = reg->set_number(reg->field_index("ESTATUS"), *status);
  base::Status unlocked = reg->unlock();
  return st ? unlocked : st;
}

}  // namespace kardo::exporter
