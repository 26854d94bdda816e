/*
 * Builds the windows the taxpayer selection opens on a register record. Details are drawn line by
 * line from the IMP09 record, with the age and a birthday notice computed from the birth date.
 * Pending errors are copied from IMP11 into a temporary table of this terminal, indexed by error
 * code, browsed and deleted. Corrected taxes come from the SELIC interest percent, which fills
 * slot 44 before it is browsed. The last two save s.current and set it back before returning from
 * their browse or empty cases.
 */
#include "screens/decl/details.h"

#include <cstdio>
#include <cstdlib>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "base/year.h"
#include "darf/corrected.h"
#include "darf/selic.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/catalog.h"
#include "store/configura.h"
#include "store/files.h"
#include "store/records.h"

namespace kardo::decl {
namespace {

using namespace base::literals;
using base::Decimal;
using base::Status;

// Trims only trailing spaces; leading ones stay.
std::string trim(std::string_view s) { return std::string(base::RTRIM(s)); }

// A CPF that parses is shown formatted; otherwise the raw value is shown without its right
// padding.
std::string cpf_shown(const std::string& cpf) {
  if (auto p = ids::Cpf::parse(cpf)) return p->display();
  return trim(cpf);
}

// The register record of `cpf` in the current folder (or the one slot 9 is on).
std::optional<store::imp09::Record> register_record(store::Session& s, const std::string& cpf) {
  if (!store::ABERTURA(s, 9)) return std::nullopt;
  xbase::Table& t = *s.table(9);
  if (!cpf.empty()) {
    const int order = t.order();
    // The seek uses order 1 and the previous order is put back whether found or not, so the
    // caller's list order is kept. An empty cpf reads whatever record the table is on.
    if (!t.set_order(1) || !t.seek(cpf) || !t.found()) {
      t.set_order(order);
      return std::nullopt;
    }
    t.set_order(order);
  }
  if (t.eof()) return std::nullopt;
  store::imp09::Record r;
  if (!store::read_record(t, r)) return std::nullopt;
  return r;
}

// The description of a status code in the STATUS table ("" when it has none).
std::string status_text(store::Session& s, const Decimal& code) {
  // The whole status table is read for each lookup; the code is matched by its whole part.
  const auto statuses = store::status_descriptions(s);
  auto it = statuses.find(int(code.whole()));
  return it == statuses.end() ? std::string() : it->second;
}

}  // namespace

Age age_at_year_end(base::Date birth) {
  if (birth.empty()) return {};
  // E.g. born in month 3 of the year 40 before NANOANTER gives 40 years and 9 months.
  return {base::NANOANTER - birth.year(), 12 - int(birth.month())};
}

std::string birthday_notice(base::Date birth, base::Date today) {
  // Outside the birth month, only a birthday on the first day of next month, seen on this month's
  // last day, is announced.
  if (birth.empty() || today.empty() || birth.month() != today.month()) {
    // Tomorrow may fall in the next month.
    if (!birth.empty() && !today.empty()) {
      base::Date tomorrow = today.plus_days(1);
      if (birth.month() == tomorrow.month() && birth.day() == tomorrow.day()) return "Faz Aniversário Amanha"_cps;
    }
    return "";
  }
  // E.g. birthday on day 18 seen on day 15 gives 3 and names the weekday three days ahead. A
  // birthday already past gives a negative count and no notice.
  const int ahead = int(birth.day()) - int(today.day());
  if (ahead == 0) return "Faz Aniversário Hoje  "_cps;
  if (ahead == 1) return "Faz Aniversário Amanha"_cps;
  if (ahead < 2 || ahead > 5) return "";
  static const std::string kDays[7] = {"o Domingo", "a Segunda", "a Terça  "_cps, "a Quarta ", "a Quinta ", "a Sexta  ",
                                        "o Sábado "_cps};
  // c_encoding counts Sunday as 0, the order of kDays.
  const std::chrono::weekday wd{today.plus_days(ahead).days()};
  return "Aniversário n"_cps + kDays[wd.c_encoding()];
}

void show_details(ScreenContext& c, const store::imp09::Record& r) {
  ui::Dialog dlg(c.ui, {2, 2, 21, 77}, "Detalhes");
  const term::Rect in = dlg.inside();
  const uint8_t colour = uint8_t(c.ui.colours().COR_TEL1);
  int row = in.top;
  auto line = [&](const std::string& text) {
    // Lines past the window's bottom are dropped, and each line is cut to the inner width less one
    // column.
    if (row <= in.bottom) c.ui.screen().write(row++, in.left + 1, text.substr(0, size_t(in.right - in.left - 1)), colour);
  };
  const Age age = age_at_year_end(r.NASCIMENTO);
  char age_text[48];
  std::snprintf(age_text, sizeof age_text, "%d anos e %d meses", age.years, age.months);
  line("CPF: " + cpf_shown(r.CPF) + "   Senha: " + trim(r.SENACESSO) + "   Código: "_cps + trim(r.CODACESSO) +
       "   AAR: " + trim(r.TEMRURAL));
  line("Idade: " + std::string(age_text) + "   " + birthday_notice(r.NASCIMENTO, c.s.clock().today()));
  line("Nome: " + trim(r.NOMECONTR));
  line("Status: " + r.ESTATUS.text(0) + " - " + status_text(c.s, r.ESTATUS));
  line("Nascimento: " + r.NASCIMENTO.DTOC() + "   Título eleitor: "_cps + trim(r.TITULO));
  line("CPF do cônjuge: "_cps + cpf_shown(r.CPFCONJU));
  line("Residente no Brasil: " + trim(r.EBRASIL) + "   No exterior: " + trim(r.EXTERIOR));
  line("Retificadora: " + trim(r.RETIFICA) + "   Recibo anterior: " + trim(r.NRORECIBO) + "   Recibo atual: " +
       trim(r.RECIBOATU));
  line("Banco: " + trim(r.BANCO) + "   Agência: "_cps + trim(r.AGENCIA) + "   Conta: " + trim(r.CONTACO) +
       "   Débito automático: "_cps + trim(r.DEBITAUT));
  line("Endereço: "_cps + trim(r.TIPOEND) + " " + trim(r.ENDERECO) + ", " + trim(r.NUMERO) + " " + trim(r.COMPLEM));
  line("Bairro: " + trim(r.BAIRRO) + "   CEP: " + trim(r.CEP));
  line("Município: "_cps + trim(r.MUNICIPIO) + " - " + trim(r.UF));
  line("Telefone: (" + trim(r.DDDTEL) + ") " + trim(r.TELEFO) + "   Celular: " + trim(r.TELCELU) +
       "   Comercial: " + trim(r.TELESCR));
  line("E-mail: " + trim(r.EMAIL));
  // Integer division drops the remainder, e.g. 150 gives 2.
  line("Hora: " + c.s.clock().time_text() + "   Tempo de uso: " + std::to_string(r.TEM_USO.whole() / 60) +
       " min   Tamanho: " + std::to_string(r.TAM_USO.whole()) + " bytes");
  // Waits for one key; whatever is pressed closes the window.
  c.ui.terminal().read_key();
}

void show_details(ScreenContext& c, const std::string& cpf) {
  if (auto r = register_record(c.s, cpf)) show_details(c, *r);
}

void show_pending_errors(ScreenContext& c, const std::string& cpf) {
  store::Session& s = c.s;
  const int caller = s.current;
  if (!store::ABERTURA(s, 11)) {
    c.ui.AVISOSN({"Terminal com esse nro aberto em outro local"_cps});
    return;
  }
  // The rows are shown from a list of this terminal's own (the work copy TMP_11 belongs to
  // the work set of the last declaration, which must not be overwritten by a look).
  xbase::Table& from = *s.table(11);
  // The copy lives in LOCTRAB under a temp name built from "PENDEN" and the terminal number NUSU,
  // so each terminal has its own.
  const std::string path = s.folders.LOCTRAB + store::temp_name("PENDEN", s.NUSU) + ".DBF";
  auto list = xbase::Table::create(s.env, path, store::field_defs(store::imp11::kFields), xbase::Share::EXCLUSIVE, true);
  if (!list) {
    c.ui.AVISOSN({"Terminal com esse nro aberto em outro local"_cps, list.status().message()}, base::BOX_ERROR);
    return;
  }
  const int order = from.order();
  int rows = 0;
  if (from.set_order(1) && from.seek(cpf)) {
    const int fc = from.field_index("CPF");
    // Copies consecutive rows from the seek point while the CPF field equals cpf padded to 11. The
    // first failed read, append or write stops the copy, keeping the rows already copied.
    for (; !from.eof() && from.raw(fc) == base::PADR(cpf, 11); from.skip()) {
      store::imp11::Record r;
      if (!store::read_record(from, r) || !(*list)->append_blank() || !store::write_record(**list, r)) break;
      ++rows;
    }
  }
  from.set_order(order);
  // IMP11 is closed before browsing; only the copy is shown.
  s.close_slot(11);
  // With no rows the empty copy is closed and deleted before the notice.
  if (rows == 0) {
    (*list)->close();
    s.env.remove(path);
    c.ui.AVISOSN({"Não existem pendências nesse CPF"_cps, "ou a declaração ainda não foi processada"_cps});
    s.current = caller;
    return;
  }
  xbase::Table& t = **list;
  // The index key is the error code as two characters. go_top runs only when the index is built.
  if (t.create_index(store::with_extension(path, "CDX"), "STR(CODERR,2)")) t.go_top();
  browse::BrowseOptions o;
  o.rect = {4, 1, 20, 78};
  browse::HBROWSE(c.ui, t, {{"Cod", "CODERR", "@Z 99"}, {"Observação"_cps, "OBSERV", "@S60"}, {"Tela", "PAGINA", "@Z 99"}}, o);
  t.close();
  s.env.remove(path);
  // Both the copy and its index are deleted after the browse.
  s.env.remove(store::with_extension(path, "CDX"));
  s.current = caller;
}

void corrected_taxes(ScreenContext& c) {
  store::Session& s = c.s;
  const base::Date today = s.clock().today();
  // In the current base year the option is refused before month 5.
  if (today.year() == base::NANOATUAL && today.month() < 5) {
    c.ui.AVISOSN({"Função só utilizavel após mês de Maio de 20"_cps + std::string(base::CANOATUAL)});
    return;
  }
  auto selic = darf::read_selic(s);
  if (!selic) {
    c.ui.AVISOSN({"UFIRM: " + selic.status().message()}, base::BOX_ERROR);
    return;
  }
  const darf::YearMonth now{today.year(), int(today.month())};
  // January wraps to December of the year before, e.g. month 1 gives 12 of year − 1.
  const darf::YearMonth previous = now.month == 1 ? darf::YearMonth{now.year - 1, 12} : darf::YearMonth{now.year, now.month - 1};
  // A table without a rate for the previous month only warns; the calculation still runs.
  if (selic->last_rated() < previous)
    c.ui.AVISOSN({"Atenção! A tabela da Selic não está atualizada."_cps, "Atualize-a para o cálculo ficar correto!"_cps});
  // Interest percent from month 4 of NANOATUAL up to the current month.
  const Decimal percent = darf::ACHAJURO(*selic, {base::NANOATUAL, 4}, now);

  const int caller = s.current;
  // When slot 44 cannot be opened, it is reported as in use on another terminal and nothing is
  // filled.
  if (!store::ABERTURA(s, 44, true)) {
    c.ui.AVISOSN({"Opção sendo usada em outro terminal"_cps});
    return;
  }
  xbase::Table& out = *s.table(44);
  const Status st = darf::fill_corrected_taxes(s, percent);
  if (!st) {
    c.ui.AVISOSN({"IMPCORRIG: " + st.message()}, base::BOX_ERROR);
  } else {
    out.go_top();
    browse::BrowseOptions o;
    o.rect = {3, 1, 20, 78};
    ui::Dialog title(c.ui, {2, 1, 21, 78}, "Imposto Corrigido");
    browse::HBROWSE(c.ui, out,
                   {{"Nome do Contribuinte", "NOMECONTR", "@S24"},
                    {"CPF", "CPF", "@R 999.999.999-99"},
                    {"Quotas", "QTD_QUOTA", "@Z 9"},
                    {"Imposto", "IMPOSTO", "@Ez 999,999.99"},
                    {"Restituição"_cps, "RESTITU", "@Ez 999,999.99"},
                    {"Corrigido", "CORRIGI", "@Ez 999,999.99"}},
                   o);
  }
  // Slot 44 is closed and the caller's slot restored whether filling failed or the browse ran.
  s.close_slot(44);
  s.current = caller;
}

}  // namespace kardo::decl
