/*
 * Runs the export menu commands that send declarations to the folder named in LOCIRPF, and the one
 * that rebuilds that folder's declaration index. Each send command first passes ready_to_send,
 * then gathers CPFs (one chosen, those marked in the grid, or the whole register) and hands them
 * to export_batch, which loads each declaration with INIC_VAR, runs PREPARA and counts outcomes
 * for one closing box. Only the marked command runs checked_for_sending first and sends just the
 * CPFs without problems. rebuild_index_command calls exporter::rebuild_index, repairs entries from
 * register records fetched through register_record and cached per CPF, then runs the hash tool and
 * reports the counts.
 */
#include "screens/export/menu_export.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "base/codepage.h"
#include "base/progress.h"
#include "base/xtext.h"
#include "base/year.h"
#include "browse/lists.h"
#include "browse/select.h"
#include "check/check.h"
#include "decl/folder_job.h"
#include "screens/decl/registered.h"
#include "decl/workset.h"
#include "export/export.h"
#include "export/index.h"
#include "export/lookup.h"
#include "export/prepara.h"
#include "export/sending.h"
#include "import/import.h"
#include "store/abertura.h"
#include "store/records.h"
#include "tax/engines.h"
#include "ui/screen_operator.h"

namespace kardo::exporter {

using namespace base::literals;

namespace {

bool official_folder_set(ui::Ui& ui, store::Session& s) {
  // Only an empty LOCIRPF stops a command; whether that folder exists is not checked here.
  if (!s.folders.LOCIRPF.empty()) return true;
  ui.AVISOSN({"Preencha abaixo em Pasta do IRPF a pasta do programa da receita"_cps});
  return false;
}

}  // namespace

namespace {

// The checks before a batch of commands 61 to 63: the official folder named, the warning to
// close the official program.
bool ready_to_send(ui::Ui& ui, store::Session& s) {
  if (!official_folder_set(ui, s)) return false;
  // The warning only informs: true is returned after it, so the operator cannot back out at this
  // point.
  ui.AVISOSN({"Evite enviar declarações para a Receita com o IRPF sendo"_cps,
                  "usado. Ele aberto poderá causar problemas com os dados."_cps});
  return true;
}

// Loads and exports each taxpayer of `cpfs` in turn (Esc asks whether to stop), then one
// summary box.
void export_batch(ui::Ui& ui, store::Session& s, const std::vector<std::string>& cpfs) {
  ui::ScreenOperator op(ui);
  exporter::PreparaOptions p;
  p.official_folder = s.folders.LOCIRPF;
  // transmitted_status is filled only when ENV_STAT is exactly 1; otherwise it keeps its default.
  if (s.config.ENV_STAT == base::Decimal(1)) p.transmitted_status = s.config.OPC_TRAN;
  // cquer lives for the whole batch, so the pointer in p stays valid across every PREPARA call,
  // and all of them share this one string.
  std::string cquer = "1";
  p.cquer = &cquer;
  int exported = 0, unstamped = 0, failed = 0;
  // One closing box for the run: what each declaration would have said (not stamped, a
  // failure) is gathered by the progress, never a box per taxpayer.
  base::TaxpayerProgress progress(op, "Transferência para o programa da Receita"_cps, cpfs.size(),
                                  "Abandona a transferência para a receita? "_cps);
  for (const std::string& cpf : cpfs) {
    // next returns false once the operator confirms stopping on Esc; the remaining CPFs are
    // neither loaded nor counted.
    if (!progress.next(cpf)) break;
    decl::Declaration d;
    base::Status st = decl::INIC_VAR(s, d, cpf, {.mark_open = false});
    exporter::ExportResult r;
    if (st) {
      progress.show(cpf + " " + std::string(base::RTRIM(d.vars.NOMECONTR)));
      r = exporter::PREPARA(s, d, progress.for_each(), p);
    } else {
      progress.note(st.message());
    }
    // Tables are closed after every taxpayer, whether or not INIC_VAR succeeded, so each load
    // starts from the same state.
    store::close_all_but_mark(s);
    // A load failure or a FAILED export counts as not sent, NOT_STAMPED as written without the
    // stamp, and any other outcome as sent; for example, 5 CPFs with one load failure and one
    // NOT_STAMPED give 3 sent, 1 unstamped and 1 failed.
    if (!st || r.outcome == exporter::Outcome::FAILED) ++failed;
    else if (r.outcome == exporter::Outcome::NOT_STAMPED) ++unstamped;
    else ++exported;
  }
  progress.close({"Transferidas para o programa da receita: "_cps + std::to_string(exported),
                  "Gravadas sem o carimbo do programa da receita: "_cps + std::to_string(unstamped),
                  "Não transferidas: "_cps + std::to_string(failed)},
                 "Transferência para o programa da Receita"_cps);
}

// The CPFs of the register (all, or those marked IMPRE "S"), or nothing after an error box.
std::optional<std::vector<std::string>> taxpayers(ui::Ui& ui, store::Session& s, bool marked_only) {
  auto cpfs = exporter::register_cpfs(s, marked_only);
  // Slot 9 is closed whether or not the CPF list could be read.
  s.close_slot(9);
  if (!cpfs) {
    ui.AVISOSN({cpfs.status().message()}, base::BOX_ERROR);
    return std::nullopt;
  }
  return std::move(*cpfs);
}

// The consistency check over `cpfs` before they are sent (exporter::check_before_sending).
// Returns the CPFs without errors, the ones to send; a box lists the ones held back before
// anything is sent.
std::vector<std::string> checked_for_sending(ui::Ui& ui, store::Session& s, const std::vector<std::string>& cpfs) {
  ui::ScreenOperator op(ui);
  std::optional<base::Result<exporter::SendingCheck>> checked;
  {
    base::TaxpayerProgress progress(op, "Conferindo as declarações"_cps, cpfs.size(),
                                    "Abandona a conferência? Nada será transferido."_cps);
    checked = exporter::check_before_sending(s, cpfs, [&](const std::string& cpf) { return progress.next(cpf); });
  }
  // A check that could not run sends nothing, not even the CPFs already found clean.
  if (!*checked) {
    ui.AVISOSN({"As declarações não foram conferidas nem transferidas:"_cps, checked->status().message()}, base::BOX_ERROR);
    return {};
  }
  const exporter::SendingCheck& sc = **checked;
  // An operator stop during the check also sends nothing.
  if (sc.stopped) return {};
  const std::vector<std::string>& clean = sc.clean;
  const std::vector<std::string>& held = sc.held;
  const int with_errors = sc.with_errors, open_elsewhere = sc.open_elsewhere, failed = sc.failed;
  // When nothing is held back, the clean list is returned without a box.
  if (held.empty()) return clean;
  std::vector<std::string> lines;
  if (with_errors > 0)
    lines.push_back("Com erros, não serão transferidas: "_cps + std::to_string(with_errors) +
                    " (veja a relação na tela 11 - F11)"_cps);
  if (open_elsewhere > 0)
    lines.push_back("Abertas em outro terminal, não serão transferidas: "_cps + std::to_string(open_elsewhere));
  if (failed > 0) lines.push_back("Não conferidas, não serão transferidas: "_cps + std::to_string(failed));
  constexpr size_t kListed = 12;
  // At most 12 held CPFs are listed; with 15 held, 12 lines are followed by "... e mais 3".
  for (size_t i = 0; i < held.size() && i < kListed; ++i) lines.push_back("  " + held[i]);
  if (held.size() > kListed) lines.push_back("  ... e mais "_cps + std::to_string(held.size() - kListed));
  lines.push_back("Serão transferidas: "_cps + std::to_string(clean.size()));
  ui.AVISOSN(lines, base::BOX_INFO, "Conferência antes da transferência"_cps);
  return clean;
}

// The register record of `cpf`: the current folder's, else that of the first other listed
// folder whose register has it, as the taxpayer selection searches them; nullopt when none has.
std::optional<store::imp09::Record> register_record(store::Session& s, const std::string& cpf) {
  store::imp09::Record r;
  if (store::ABERTURA(s, 9)) {
    xbase::Table* t = s.table(9);
    // In the current folder the CPF is sought through index order 1, and it is returned only if
    // the seek finds it and the record reads.
    if (t->set_order(1) && t->seek(cpf) && t->found() && store::read_record(*t, r)) return r;
  }
  // Otherwise the folder comes from import::folder_registered_in, and that register is scanned row
  // by row, comparing the raw CPF field without trimming.
  std::optional<std::string> folder = import::folder_registered_in(s, cpf);
  if (!folder) return std::nullopt;
  auto reg = xbase::Table::open(s.env, s.env.resolve_case(*folder + "IMP09" + std::string(base::CANOATUAL) + ".DBF"),
                                xbase::Share::SHARED, true);
  if (!reg) return std::nullopt;
  const int f = (*reg)->field_index("CPF");
  // The scan ends as not found at the first failing go_top or skip.
  for (base::Status st = (*reg)->go_top(); st && !(*reg)->eof(); st = (*reg)->skip())
    if (!(*reg)->deleted() && (*reg)->raw(f) == cpf && store::read_record(**reg, r)) return r;
  return std::nullopt;
}

}  // namespace

void export_one_command(ui::Ui& ui, store::Session& s) {
  if (!ready_to_send(ui, s)) return;
  // The CPF typed (or a name, a register list), as the taxpayer selection takes it: a CPF in
  // no listed folder sends nothing.
  decl::ScreenContext c{ui, s, {}, {}};
  auto chosen = decl::choose_registered(c);
  s.close_slot(9);
  // A cancelled choice returns after slot 9 is closed; a chosen CPF goes alone to export_batch,
  // without the consistency check.
  if (!chosen) return;
  export_batch(ui, s, {chosen->cpf});
}

void export_marked_command(ui::Ui& ui, store::Session& s) {
  if (!ready_to_send(ui, s)) return;
  browse::SelectOptions o;
  o.grid.caption = "Selecione os contribuintes para enviar para a receita."_cps;
  o.grid.page_leaves = false;
  o.columns = {{"Nome", "NOMECONTR", 40, {}}, {"CPF", "CPF", 0, {}}};
  o.orders[0] = 2;  // F1 name
  o.orders[1] = 1;  // F2 CPF
  o.orders[2] = 3;  // F3 status
  browse::SelectResult r = browse::SELECIONA(ui, s, 9, o);
  s.close_slot(9);
  // Zero rows means the grid had no taxpayers; zero marked returns silently.
  if (r.rows == 0) {
    ui.AVISOSN({"Não há contribuintes nesta pasta."_cps});
    return;
  }
  if (r.marked == 0) return;
  // The marks set in the grid are read back from the register with marked_only, then checked
  // before any export.
  auto cpfs = taxpayers(ui, s, true);
  if (!cpfs) return;
  std::vector<std::string> clean = checked_for_sending(ui, s, *cpfs);
  if (!clean.empty()) export_batch(ui, s, clean);
}

void export_folder_command(ui::Ui& ui, store::Session& s) {
  if (!ready_to_send(ui, s)) return;
  auto cpfs = taxpayers(ui, s, false);
  // Every register CPF is exported, with no consistency check first.
  if (cpfs) export_batch(ui, s, *cpfs);
}

void rebuild_index_command(ui::Ui& ui, store::Session& s) {
  if (ui.AVISOSN({"Essa opção deve ser usada para recuperar a lista dos CPFs"_cps,
                      "perdidas no programa da Receita. Continua?"_cps},
                     base::BOX_YES_NO) != "S")
    return;
  // The official folder is checked only after the operator confirms.
  if (!official_folder_set(ui, s)) return;
  const std::string folder = s.folders.LOCIRPF;
  // A declaration without its identification copy is repaired from the taxpayer's register
  // record (a final declaration of an estate is not assumed).
  ui::ScreenOperator op(ui);
  // One timestamp serves every identification copy written in this run.
  const std::string now = op.clock().today().DTOC() + " " + op.clock().time_text();
  std::map<std::string, std::optional<store::imp09::Record>> found;
  // record_of caches each CPF's lookup, misses included, so register_record runs once per CPF even
  // though both the predicate and identification ask for it.
  auto record_of = [&](const std::string& cpf) -> const std::optional<store::imp09::Record>& {
    auto it = found.find(cpf);
    if (it == found.end()) it = found.emplace(cpf, register_record(s, cpf)).first;
    return it->second;
  };
  auto identification = [&](const std::string& cpf) -> std::optional<std::string> {
    const std::optional<store::imp09::Record>& r = record_of(cpf);
    if (!r) return std::nullopt;
    decl::Vars v;
    // The vars are cleared first, so only the register fields copied next, the CPF and DecFinal
    // "N" reach IDENTIF.
    decl::LIMPVAR(v);
    v.CPF = cpf;
    v.RETIFICA = r->RETIFICA;
    v.NOVOEND = r->NOVOEND;
    v.NOMECONTR = r->NOMECONTR;
    v.NRORECIBO = r->NRORECIBO;
    v.RECIBOANT = r->RECIBOANT;
    v.USAPADRAO = r->USAPADRAO;
    v.DecFinal = "N";
    exporter::XmlWriter w;
    exporter::IDENTIF(w, v, now);
    return w.text();
  };
  auto sum = exporter::rebuild_index(
      folder, [&](const std::string& cpf) { return record_of(cpf).has_value(); }, std::chrono::seconds(10),
      identification);
  s.close_slot(9);
  if (!sum) {
    ui.AVISOSN({sum.status().message()}, base::BOX_ERROR);
    return;
  }
  // Each CPF the rebuild could not repair gets its own box.
  for (const std::string& cpf : sum->unrepaired)
    ui.AVISOSN({"O contribuinte não foi localizado em nenhuma das pastas indicadas. Impossível recuperar o CPF "_cps +
                    exporter::cpf_mask(cpf)});
  const char* ihash = std::getenv("KARDO_IHASH");
  // The hash command gets KARDO_IHASH when that environment variable is set, otherwise nullopt.
  auto command = exporter::hash_command(ihash ? std::optional<std::string>(ihash) : std::nullopt, folder);
  // The tool runs only when hash_tool_missing reports nothing; if the index file is then absent,
  // an error box ends the command before the summary, while a missing tool still leads to the
  // summary.
  if (exporter::hash_tool_missing(command).empty()) {
    exporter::run_hash_tool(command, exporter::index_path(folder), std::chrono::seconds(300));
    if (!std::filesystem::exists(exporter::index_path(folder))) {
      ui.AVISOSN({"Confira a versão do Java! Deve ser 1.8"_cps, "Confira se a pasta de instalação do IRPF é: "_cps,
                      folder},
                     base::BOX_ERROR);
      return;
    }
  }
  const std::string yy(base::CANOATUAL);
  // Empty folders, defective XML files and missing copies are added together as not restored.
  const int not_restored = sum->empty_folder + sum->defective + sum->no_copy;
  const int restored = sum->restored, missing = sum->missing_cpf;
  std::vector<std::string> lines = {"    Do total de "_cps + std::to_string(sum->candidates) + " pastas foram:"};
  if (restored > 0) {
    std::string line = "    Recuperadas "_cps + std::to_string(restored) + " declarações"_cps;
    // Example: 10 restored with 3 missing CPFs give "sendo 7 com o CPF" and "e 3"; missing equal
    // to restored writes the "Nenhuma" line, and missing 0 writes the "Todas" line.
    if (missing == 0) {
      lines.push_back(line + " Todas com o CPF cadastrado no Kardo" + yy);
    } else if (restored - missing > 0) {
      lines.push_back(line + " sendo " + std::to_string(restored - missing) + " com o CPF no Kardo" + yy);
      lines.push_back("     e " + std::to_string(missing) + " com o CPF não encontrado"_cps);
    } else {
      lines.push_back(line + "  Nenhuma com o CPF cadastrado no Kardo" + yy);
    }
  }
  if (not_restored > 0) {
    lines.push_back("Não recuperadas "_cps + std::to_string(not_restored) + " sendo:");
    if (sum->empty_folder > 0) lines.push_back("   Pasta Vazia  " + std::to_string(sum->empty_folder) + " sem arquivo XML");
    if (sum->defective > 0) lines.push_back("   Arquivo XML  " + std::to_string(sum->defective) + " com defeito");
    if (sum->no_copy > 0) lines.push_back("   Sem o CPF    " + std::to_string(sum->no_copy) + " para reparar");
  }
  ui.AVISOSN(lines, base::BOX_INFO, "Recuperação de CPF´s do programa da Receita"_cps);
}

}  // namespace kardo::exporter
