#include "check/housekeeping_screens.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/explain.h"
#include "base/xtext.h"
#include "browse/select.h"
#include "check/deletion.h"
#include "check/maintenance.h"
#include "ids/ids.h"
#include "store/abertura.h"
#include "store/configura.h"

namespace kardo::check {

using namespace base::literals;
using namespace std::literals;
using base::Decimal;
using base::Status;

namespace {

constexpr int kRegister = 9;

std::string folder_name(const store::Session& s) { return std::string(base::RTRIM(s.folders.LOCARQ)); }
std::string punctuated(const std::string& cpf) {
  auto c = ids::Cpf::parse(cpf);
  return c ? c->display() : cpf;
}

// The taxpayers marked "S" in the register, in CPF order.
std::vector<std::string> marked(store::Session& s) {
  std::vector<std::string> out;
  if (!store::ABERTURA(s, kRegister)) return out;
  xbase::Table* t = s.table(kRegister);
  const int cpf = t->field_index("CPF"), mark = t->field_index("IMPRE");
  t->set_order(1);
  for (Status st = t->go_top(); st && !t->eof(); st = t->skip(1))
    if (base::RTRIM(t->raw(mark)) == "S") out.push_back(t->text(cpf));
  return out;
}

// The deletions asked about before a folder is packed.
ConfirmLoss ask_loss(ui::Ui& ui) {
  return [&ui](const std::string& folder, const std::vector<Deletion>& recoverable) {
    std::string cpfs;
    for (size_t i = 0; i < recoverable.size() && i < 4; ++i) cpfs += (i ? " " : "") + punctuated(recoverable[i].cpf);
    if (recoverable.size() > 4) cpfs += " ...";
    return ui.AVISOSN({"Na pasta "s + folder, "há "_cps + std::to_string(recoverable.size()) +
                                                  " exclusão(ões) ainda recuperável(is):"_cps,
                       cpfs, "Reorganizando, elas não poderão mais ser recuperadas. Continua?"_cps},
                      base::BOX_YES_NO) == "S";
  };
}

}  // namespace

void EXCLUI_MARKED(ui::Ui& ui, store::Session& s, int mode) {
  const bool rural = mode == 2;
  const std::string title = rural ? "Exclusão apenas da Atividade Rural"_cps : "Exclusão de toda a declaração"_cps;
  if (!store::ABERTURA(s, kRegister)) return;
  xbase::Table* reg = s.table(kRegister);
  if (reg->record_count() == 0) {
    ui.AVISOSN({"Não há registro para ser selecionado"_cps}, base::BOX_ERROR);
    return;
  }
  // With the rural command only the taxpayers with a rural annex are listed, when there are any.
  bool any_rural = false;
  const int temrural = reg->field_index("TEMRURAL");
  for (Status st = reg->go_top(); st && !reg->eof() && !any_rural; st = reg->skip(1))
    any_rural = base::RTRIM(reg->raw(temrural)) == "S";
  browse::SelectOptions o;
  o.grid.caption = title;
  o.clear_first = true;
  o.columns = {{"Sel", "IMPRE", 3, {}}, {"CPF", "CPF", 11, {}}, {"Nome", "NOMECONTR", 40, {}}};
  o.orders[0] = 2, o.orders[1] = 1, o.orders[2] = 3;
  if (rural && any_rural) o.listed = [temrural](xbase::Table& t) { return base::RTRIM(t.raw(temrural)) == "S"; };
  browse::SelectResult r = browse::SELECIONA(ui, s, kRegister, o);
  if (r.marked == 0) return;
  if (ui.AVISOSN({"Confirma a Exclusão de "_cps + std::to_string(r.marked) + " contribuinte" + (r.marked > 1 ? "s" : "") +
                      "?",
                  "da pasta " + folder_name(s)},
                 base::BOX_YES_NO) != "S")
    return;
  std::vector<std::string> cpfs = marked(s);
  s.close_slot(kRegister);
  std::vector<std::string> refused;
  for (const std::string& cpf : cpfs) {
    ui.message_line(rural ? "Excluindo os dados da Atividade Rural..." : "Excluindo os dados...");
    Status st = delete_declaration(s, cpf, rural ? DeletionKind::RURAL : DeletionKind::WHOLE);
    if (!st) refused.push_back(punctuated(cpf) + ": " + st.message());
  }
  ui.message_line("");
  if (!refused.empty()) {
    refused.insert(refused.begin(), "Não foram excluídos:"_cps);
    if (refused.size() > 12) refused.resize(12), refused.push_back("...");
    ui.AVISOSN(refused, base::BOX_ERROR);
  }
  store::ABERTURA(s, kRegister);
}

void EXCLUI_ONE(ui::Ui& ui, store::Session& s, const std::string& cpf, const std::string& name) {
  if (ui.AVISOSN({"Confirma exclusao do CPF " + punctuated(cpf), "Nome:" + base::SUBSTR(name, 1, 20),
                  "Na pasta " + folder_name(s)},
                 base::BOX_YES_NO) != "S")
    return;
  Status st = delete_declaration(s, cpf, DeletionKind::WHOLE);
  if (st) ui.AVISOSN({"Excluida a declaração de "_cps + base::SUBSTR(name, 1, 20)});
  else ui.AVISOSN(base::explain("A declaração não foi excluída."_cps, st), base::BOX_ERROR);
}

void DES_DELETA(ui::Ui& ui, store::Session& s) {
  auto deletions = recoverable_deletions(s);
  if (!deletions) {
    ui.AVISOSN(base::explain("As exclusões não puderam ser lidas."_cps, deletions.status()), base::BOX_ERROR);
    return;
  }
  std::vector<std::string> cpfs;
  for (const Deletion& d : *deletions)
    if (std::find(cpfs.begin(), cpfs.end(), d.cpf) == cpfs.end()) cpfs.push_back(d.cpf);
  std::sort(cpfs.begin(), cpfs.end());
  if (cpfs.empty()) {
    ui.AVISOSN({"Não há contribuinte para ser recuperado."_cps});
    return;
  }
  const bool many = cpfs.size() > 1;
  if (ui.AVISOSN({"Confirme! " + std::to_string(cpfs.size()) + " contribuinte" + (many ? "s" : "") + " pode" +
                  (many ? "m" : "") + " ser recuperado" + (many ? "s" : "")},
                 base::BOX_YES_NO) != "S")
    return;
  std::vector<std::string> refused;
  for (const std::string& cpf : cpfs) {
    ui.message_line("Recuperando os dados...");
    if (Status st = recover_declaration(s, cpf); !st) refused.push_back(punctuated(cpf) + ": " + st.message());
  }
  ui.message_line("");
  if (!refused.empty()) {
    refused.insert(refused.begin(), "Não foram recuperados:"_cps);
    if (refused.size() > 12) refused.resize(12), refused.push_back("...");
    ui.AVISOSN(refused, base::BOX_ERROR);
  }
}

void REINDEXA_SCREEN(ui::Ui& ui, store::Session& s) {
  if (ui.AVISOSN({"Esta opção refará todos arquivos índices (CDX).   "_cps, "Todos registros marcados para exclusão serão      "_cps,
                  "definitivamente excluidos.                        ", "Operação recomendada a ser feita após uma queda   "_cps,
                  "da energia,quando arquivos forem copiados de um   ", "equipamento para outro ou após uma nova instalação."_cps,
                  "Se equipamento está na rede fique só em um terminal"_cps},
                 base::BOX_YES_NO) != "S")
    return;
  ui.message_line("Reindexando...");
  const std::string current = s.folders.LOCARQ;
  ReindexReport r = REINDEXA(s, ask_loss(ui));
  s.folders.LOCARQ = current;
  ui.message_line("");
  if (r.failures.empty()) {
    ui.AVISOSN({"Reindexação concluída: "_cps + std::to_string(r.done.size()) + " pasta(s)"});
    return;
  }
  std::vector<std::string> lines = {"Pastas não reindexadas:"};
  for (const auto& [f, st] : r.failures) lines.push_back(f + ": " + st.message());
  ui.AVISOSN(lines, base::BOX_ERROR);
}

void MUDA_CPF_SCREEN(ui::Ui& ui, store::Session& s) {
  for (;;) {
    base::Mens ask;
    ask.mode = 4;
    ask.caption = "Muda CPF";
    ask.text = "CPF original:";
    ask.value = std::string(11, ' ');
    ask.input_width = 14;
    ask.mask = "@R 999.999.999-99";
    const std::string from(base::ALLTRIM(ui.MENS(ask)));
    if (from.empty()) return;
    ask.text = "CPF novo:";
    ask.check = [&ui](const std::string& v) {
      if (ids::Cpf::parse(v)) return true;
      ui.AVISOSN({"CPF inválido"_cps}, base::BOX_ERROR);
      return false;
    };
    const std::string to(base::ALLTRIM(ui.MENS(ask)));
    auto old_cpf = ids::Cpf::parse(from), new_cpf = ids::Cpf::parse(to);
    if (!new_cpf) return;
    if (!old_cpf) {
      ui.AVISOSN({"CPF original não encontrado. Confira o número digitado"_cps}, base::BOX_ERROR);
      continue;
    }
    Status st = MUDA_CPF(s, old_cpf->digits(), new_cpf->digits());
    if (st) ui.AVISOSN({"Pronto. CPF Trocado!"});
    else ui.AVISOSN({st.message()}, base::BOX_ERROR);
  }
}

void PROTECTED_STATUS(ui::Ui& ui, store::Session& s) {
  base::Mens m;
  m.mode = 4;
  m.caption = "Status para travar alteração"_cps;
  m.text = "Informe o status onde uma declaração passa ser inalteravel:";
  m.input = base::Mens::Input::NUMBER;
  m.value = s.define.STATRAVA.text(0);
  m.input_width = 2;
  m.mask = "@z 99";
  auto n = Decimal::parse(base::ALLTRIM(ui.MENS(m)));
  if (!n || n->is_negative() || *n > Decimal(99)) return;
  Status st = store::update_define(s, [&](store::define::Record& d) { d.STATRAVA = *n; });
  if (!st) ui.AVISOSN(base::explain("O status não foi gravado."_cps, st), base::BOX_ERROR);
}

}  // namespace kardo::check
