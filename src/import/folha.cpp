/*
 * Loads a comma-separated payroll file into income statements, keeps them in the staging table
 * opened in slot kSlot, and applies them to taxpayers' declarations. parse_folha splits each line,
 * converts number fields by each record field's width and decimals, and checks the CPF and the
 * payer's number; any failing line goes to the refused list with its reason. open_folha opens the
 * table, rebuilding it when its layout is outdated, and the staged_* helpers, write_staged,
 * delete_staged and replace_staged need it open. TRANSFERE reads the undeleted rows and decides
 * each statement's destination, grouped by folder and CPF. It then writes each declaration through
 * GRAVA_VALOR and a folder job save, and deletes and packs only the written rows, restoring
 * s.folders.LOCARQ at the end.
 */
#include "import/folha.h"

#include <map>
#include <set>

#include "base/codepage.h"
#include "base/xtext.h"
#include "decl/folder_job.h"
#include "export/xml.h"
#include "ids/ids.h"
#include "import/plain_text.h"
#include "store/abertura.h"
#include "store/catalog.h"
#include "store/files.h"
#include "store/records.h"

namespace kardo::import {

using namespace base::literals;
using base::Code;
using base::Decimal;
using base::Status;

namespace {

// parse_folha refuses any line whose split count differs from this, and kContents and
// folha_layout_lines index Statement::fields() by the same positions.
constexpr size_t kFields = 29;

// The contents as the layout help names them, in field order.
constexpr const char* kContents[kFields] = {
    "Cpf do contribuinte",  "Nome contribuinte",    "Nome fonte pagadora",  "Cnpj fonte pagadora",
    "Rendimentos",          "Previdencia Oficial",  "Previdencia Privada",  "Pensao paga",
    "Imposto Retido fonte", "Aposentad. 65 anos",   "Diarias",              "Aposen. molestia",
    "Lucro e Dividendo",    "Socio",                "Indenizacao/PDV",      "13ro salario",
    "Complemento",          "Desc. outros isento",  "Desc. outros t.fonte", "Valor outros isentos",
    "Valor outros t.fonte", "IR sobre o 13ro",      "Rendimento no RRA",    "Acao p/ receber RRA",
    "Previdencia no RRA",   "Pensao paga RRA",      "IR retido RRA",        "Molestia Grave RRA",
    "Quant.de meses RRA"};

// The fields of a comma-separated line: a field in double quotes may hold commas, and a
// doubled quote inside it is one quote; blanks around an unquoted field are dropped.
std::vector<std::string> split_delimited(std::string_view line) {
  // Example: ` "A, B " , 12` gives `A, B` and `12`, and `a,` gives `a` and an empty field. A blank
  // line gives one empty field.
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    std::string f;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          // A doubled quote adds one quote and stays inside the field.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            f += '"';
            i += 2;
            continue;
          }
          // The closing quote is consumed. A quote never closed runs to the end of the line and
          // keeps what was read.
          ++i;
          break;
        }
        f += line[i++];
      }
      // Anything between the closing quote and the comma belongs to the field.
      while (i < line.size() && line[i] != ',') f += line[i++];
      // Only the right side is trimmed, so blanks typed inside the quotes at the start survive.
      f = std::string(base::RTRIM(f));
    } else {
      while (i < line.size() && line[i] != ',') f += line[i++];
      f = std::string(base::ALLTRIM(f));
    }
    out.push_back(std::move(f));
    // After the last field the loop ends. A comma at the very end makes one more pass, which adds
    // an empty field.
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  return out;
}

// A plain number with an optional sign and decimal point, fitting `width`.`decimals`.
std::optional<Decimal> plain_number(std::string_view text, int width, int decimals, std::string* why) {
  // An empty or all-blank field reads as zero, not as an error.
  text = base::ALLTRIM(text);
  if (text.empty()) return Decimal(0);
  size_t i = 0;
  // Only a leading sign is allowed. A second point or any other character fails in the loop below.
  bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') ++i;
  size_t whole = 0, fraction = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      (point ? fraction : whole)++;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      *why = "não é um número"_cps;
      return std::nullopt;
    }
  }
  // Text with no digits at all, such as "-" or ".", is refused here.
  if (whole + fraction == 0) {
    *why = "não é um número"_cps;
    return std::nullopt;
  }
  // A leading plus is cut off before Decimal::parse, while a minus is passed on.
  auto v = Decimal::parse(text[0] == '+' ? text.substr(1) : text);
  if (!v) {
    *why = "não é um número"_cps;
    return std::nullopt;
  }
  // Leading zeros do not count against the width.
  Decimal limit = 1;
  // The limit is 10 raised to the whole digits the field allows. For width 14 and 2 decimals that
  // is 14-3 = 11, so up to 99999999999.99 fits; a negative value loses one more digit for its
  // sign.
  for (int k = 0; k < width - (decimals ? decimals + 1 : 0) - (negative ? 1 : 0); ++k) limit *= 10;
  // A value that changes when cut to `decimals` places is refused, e.g. 1.234 in a 2-decimal
  // field.
  if (v->truncated(decimals) != *v) {
    *why = "com mais de "_cps + std::to_string(decimals) + " casas decimais";
    return std::nullopt;
  }
  if (v->abs() >= limit) {
    *why = "grande demais para o campo"_cps;
    return std::nullopt;
  }
  return v;
}

// An id with 11 or 14 digits after TIRA_PONTO is reformatted by CONTAPONTO. Any other text is kept
// as typed, trimmed.
std::string punctuated_id(std::string_view text) {
  std::string digits = ids::TIRA_PONTO(text);
  if (digits.size() == 14 || digits.size() == 11) return std::string(base::RTRIM(ids::CONTAPONTO(digits)));
  return std::string(base::ALLTRIM(text));
}

using base::trimmed;

// When either side has digits after TIRA_PONTO, the digit forms must match, so "12.345" and
// "12345" are the same payer. Only when both are empty are the trimmed texts compared.
bool same_payer(std::string_view a, std::string_view b) {
  std::string da = ids::TIRA_PONTO(a), db = ids::TIRA_PONTO(b);
  if (!da.empty() || !db.empty()) return da == db;
  return trimmed(a) == trimmed(b);
}

}  // namespace

FolhaParse parse_folha(std::string_view bytes) {
  FolhaParse out;
  // Converted to code page 850 before splitting, so field text and refusal quotes share that code
  // page.
  const std::string text = plain_text_to_cp850(bytes);
  const std::vector<std::string> lines = text_lines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    // Blank lines are skipped without refusal, but `n` still counts them, so "linha N" matches the
    // file's own line number.
    if (base::is_blank(line)) continue;
    const std::string at = "linha "_cps + std::to_string(n + 1) + ": ";
    std::vector<std::string> f = split_delimited(line);
    // The refusal names how many fields were found.
    if (f.size() != kFields) {
      out.refused.push_back(at + std::to_string(f.size()) + " campos em vez de 29");
      continue;
    }
    Statement st;
    std::string why;
    // visit walks the record's members with their field index. After the first error `why` is set
    // and the rest of the members are left alone.
    st.visit([&](std::string_view, auto index, auto& member) {
      if (!why.empty()) return;
      const size_t i = size_t(index);
      const store::FieldSpec& field = Statement::fields()[i];
      using M = std::decay_t<decltype(member)>;
      // Number fields are checked against the field's own width and decimals. The reason quotes
      // the field number, its content name and the raw text.
      if constexpr (std::is_same_v<M, Decimal>) {
        std::string bad;
        auto v = plain_number(f[i], field.width, field.decimals, &bad);
        if (!v)
          why = "campo "_cps + std::to_string(i + 1) + " (" + kContents[i] + ") " + bad + ": \"" + f[i] + "\"";
        else
          member = *v;
      } else if constexpr (std::is_same_v<M, std::string>) {
        // Text fields are padded with PADR to the field width. Members of other types are not
        // touched.
        member = base::PADR(f[i], size_t(field.width));
      }
    });
    if (why.empty()) {
      // The CPF as digits, punctuated or not; a number that lost its leading zeros is refused.
      const std::string cpf = ids::TIRA_PONTO(f[0]);
      const bool only_id_chars = f[0].find_first_not_of("0123456789.-/ ") == std::string::npos;
      // Both tests are needed: letters stripped by TIRA_PONTO could leave 11 digits, and the
      // character test alone does not bound the length.
      if (cpf.size() != 11 || !only_id_chars)
        why = "CPF do contribuinte \""_cps + f[0] + "\" não tem 11 dígitos"_cps;
      else if (!ids::Cpf::parse(cpf))
        why = "CPF do contribuinte \""_cps + f[0] + "\" com dígitos verificadores errados"_cps;
      else
        st.CPF = cpf;
    }
    // A blank payer number is allowed. When given, its digits are accepted only as a 14-digit CNPJ
    // or an 11-digit CPF with valid check digits.
    if (why.empty() && !base::is_blank(f[3])) {
      // The source is a company or a person: its number must carry right check digits, or the
      // statement would put an income line under a payer the official program rejects.
      const std::string id = ids::TIRA_PONTO(f[3]);
      const bool valid = f[3].find_first_not_of("0123456789.-/ ") == std::string::npos &&
                         ((id.size() == 14 && ids::Cnpj::parse(id)) || (id.size() == 11 && ids::Cpf::parse(id)));
      if (!valid) why = "CNPJ da fonte pagadora \""_cps + f[3] + "\" inválido"_cps;
    }
    if (!why.empty()) {
      out.refused.push_back(at + why);
      continue;
    }
    // CONVCAR's result is trimmed (fully or on the right) and padded back to the field's current
    // length, so the record keeps its width.
    auto plain = [](std::string& field, bool trim) {
      std::string v = exporter::CONVCAR(field);
      field = base::PADR(trim ? trimmed(v) : std::string(base::RTRIM(v)), field.size());
    };
    plain(st.NOMECONTR, false);
    plain(st.NOMEFONTE, false);
    plain(st.COMPLENTA, false);
    plain(st.OUTROS, true);
    plain(st.OUTROSEXC, true);
    // The payer number is stored punctuated and padded to 18.
    st.CNPJFONTE = base::PADR(punctuated_id(st.CNPJFONTE), 18);
    out.statements.push_back(std::move(st));
  }
  return out;
}

// Each row is the content name padded to 21, the field's type letter, and the size ("14" or
// "14,2") right-aligned in 7.
std::vector<std::string> folha_layout_lines() {
  std::vector<std::string> out = {"Conteudo            Tipo tamanho", std::string(33, '-')};
  for (size_t i = 0; i < kFields; ++i) {
    const store::FieldSpec& field = Statement::fields()[i];
    std::string size = std::to_string(field.width);
    if (field.decimals) size += "," + std::to_string(field.decimals);
    out.push_back(base::PADR(kContents[i], 21) + std::string(1, field.type) + base::PADL(size, 7) + "   ");
  }
  return out;
}

std::string imported_message(size_t count) {
  // The plural is used only above one, so zero reads "Importado    0 contribuinte".
  const std::string s = count > 1 ? "s" : "";
  return "Importado" + s + " " + base::PADL(std::to_string(count), 4) + " contribuinte" + s;
}

std::vector<std::string> load_box_lines(const FolhaParse& parsed) {
  std::vector<std::string> out = {imported_message(parsed.statements.size())};
  if (!parsed.refused.empty()) {
    const std::string s = parsed.refused.size() > 1 ? "s" : "";
    // The refused-lines row appears only when at least one line was refused, with the same plural
    // rule.
    out.push_back("Recusada" + s + "  " + base::PADL(std::to_string(parsed.refused.size()), 4) + " linha" + s);
  }
  return out;
}

// --- the staging table ---

namespace {

// Every staging function looks up the table in this same session slot. open_folha puts it there.
constexpr int kSlot = 63;

// Whether the open table lacks a field of the current layout.
bool outdated(xbase::Table& t) {
  // The table is outdated when a current field is missing or has another type. Fields the table
  // has beyond the layout do not count.
  for (const store::FieldSpec& f : Statement::fields()) {
    int i = t.field_index(f.name);
    if (i < 0 || t.fields()[size_t(i)].type != f.type) return true;
  }
  return false;
}

// Rebuilds the open (exclusive) staging table with the current layout beside it and renames it
// over the old one; its rows are carried by field name.
Status update_layout(store::Session& s) {
  xbase::Table* t = s.table(kSlot);
  const std::string path = t->path();
  // All rows are read into memory first, because the old table stays open until the new one is
  // written.
  std::vector<Statement> rows;
  for (Status st = t->go_top(); !t->eof(); st = t->skip()) {
    if (!st) return st;
    Statement r;
    if (Status rs = store::read_record(*t, r); !rs) return rs;
    rows.push_back(r);
  }
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  // The temporary file sits in the same folder so the rename below stays within one directory.
  const std::string temp = folder + store::temp_name("FOLHAPG", s.NUSU) + ".DBF";
  {
    auto fresh = xbase::Table::create(s.env, temp, store::field_defs(Statement::fields()));
    if (!fresh) return fresh.status();
    for (const Statement& r : rows) {
      if (Status st = (*fresh)->append_blank(); !st) return st;
      if (Status st = store::write_record(**fresh, r); !st) return st;
      if (Status st = (*fresh)->commit(); !st) return st;
    }
    if (Status st = (*fresh)->flush(); !st) return st;
    if (Status st = (*fresh)->close(); !st) return st;
  }
  // The slot is closed first because the old file is still open in it.
  s.close_slot(kSlot);
  if (std::rename(temp.c_str(), path.c_str()) != 0) return Status(Code::IO, path + ": the updated layout could not be put in place");
  // The index describes the old file; the next open rebuilds it.
  for (const char* ext : {".CDX", ".cdx"}) {
    // Both spellings of the index beside the .DBF are removed. A missing index or a failed removal
    // is ignored.
    std::string cdx = path.substr(0, path.size() - 4) + ext;
    std::remove(cdx.c_str());
  }
  return {};
}

}  // namespace

Status open_folha(store::Session& s) {
  if (Status st = store::ABERTURA(s, kSlot, true); !st) return st;
  if (outdated(*s.table(kSlot))) {
    if (Status st = update_layout(s); !st) return st;
    // update_layout leaves the slot closed, so the rebuilt table is opened again here.
    return store::ABERTURA(s, kSlot, true);
  }
  return {};
}

base::Result<std::vector<Staged>> staged_rows(store::Session& s) {
  xbase::Table* t = s.table(kSlot);
  if (!t) return Status(Code::INVALID, "FOLHAPG is not open");
  std::vector<Staged> out;
  // The loop walks physical record numbers and skips deleted records. The recno kept is what
  // write_staged and delete_staged take.
  for (uint32_t r = 1; r <= t->record_count(); ++r) {
    if (Status st = t->go_to(r); !st) return st;
    if (t->deleted()) continue;
    Staged x;
    x.recno = r;
    if (Status st = store::read_record(*t, x.st); !st) return st;
    out.push_back(x);
  }
  return out;
}

base::Result<std::vector<Statement>> staged_statements(store::Session& s) {
  auto rows = staged_rows(s);
  if (!rows) return rows.status();
  std::vector<Statement> out;
  for (Staged& x : *rows) out.push_back(std::move(x.st));
  return out;
}

base::Result<uint32_t> write_staged(store::Session& s, uint32_t recno, const Statement& st) {
  xbase::Table* t = s.table(kSlot);
  if (!t) return Status(Code::INVALID, "FOLHAPG is not open");
  // Record 0, a number past the end or a deleted record gets a fresh appended record; otherwise
  // the existing record is overwritten.
  Status pos = recno && recno <= t->record_count() ? t->go_to(recno) : Status(Code::NOT_FOUND, "");
  if (!pos || t->deleted()) {
    if (Status a = t->append_blank(); !a) return a;
  }
  if (Status w = store::write_record(*t, st); !w) return w;
  if (Status c = t->commit(); !c) return c;
  if (Status f = t->flush(); !f) return f;
  // After an append this is the new record's number, which the caller may hold for later edits.
  return t->recno();
}

Status delete_staged(store::Session& s, uint32_t recno) {
  xbase::Table* t = s.table(kSlot);
  if (!t) return Status(Code::INVALID, "FOLHAPG is not open");
  if (Status st = t->go_to(recno); !st) return st;
  // The record is only marked deleted, with no pack, so the other records keep their numbers.
  if (Status st = t->delete_record(); !st) return st;
  if (Status st = t->commit(); !st) return st;
  return t->flush();
}

Status replace_staged(store::Session& s, const std::vector<Statement>& statements) {
  xbase::Table* t = s.table(kSlot);
  if (!t) return Status(Code::INVALID, "FOLHAPG is not open");
  // zap empties the table first. A failure partway leaves only the statements appended so far.
  if (Status st = t->zap(); !st) return st;
  for (const Statement& x : statements) {
    if (Status st = t->append_blank(); !st) return st;
    if (Status st = store::write_record(*t, x); !st) return st;
    if (Status st = t->commit(); !st) return st;
  }
  return t->flush();
}

// --- one statement into a declaration ---

void GRAVA_VALOR(const Statement& st, decl::Declaration& d) {
  using store::imp02::Record;
  // The CPF comes from the declaration, not the statement, so every record created here belongs to
  // the loaded taxpayer.
  const std::string cpf = d.vars.CPF;
  const std::string name = trimmed(st.NOMEFONTE), cnpj = trimmed(st.CNPJFONTE);
  auto fresh = [&](const char* kind) {
    Record r;
    r.CPF = cpf;
    r.I1_1 = kind;
    r.I1_2 = name;
    r.I1_3 = cnpj;
    r.I1_11 = "S";
    return r;
  };
  // The source's lines already there: the income line (the first of kind "J" with its CNPJ)
  // and its extra lines (kind "J", same CNPJ, no income, other income with a description).
  std::vector<size_t> source;
  // This source's lines are those of kind "J" with blank I1_8 and the same payer number. The first
  // is taken as the income line, and the rest are candidates for extra lines.
  for (size_t i = 0; i < d.IMP02.size(); ++i)
    if (trimmed(d.IMP02[i].I1_1) == "J" && base::is_blank(d.IMP02[i].I1_8) && same_payer(d.IMP02[i].I1_3, cnpj))
      source.push_back(i);
  const bool has_main = !source.empty();
  // The search skips the income line. A candidate matches by zero income, a nonzero I1_34 or I1_9
  // amount and the same trimmed description; with no match a new "J" line is appended.
  auto extra_line = [&](bool exclusive, std::string_view description) -> size_t {
    for (size_t k = has_main ? 1 : 0; k < source.size(); ++k) {
      const Record& r = d.IMP02[source[k]];
      bool is_extra = r.I1_4.is_zero() && (exclusive ? !r.I1_34.is_zero() : !r.I1_9.is_zero());
      if (is_extra && trimmed(r.I1_35) == trimmed(description)) return source[k];
    }
    d.IMP02.push_back(fresh("J"));
    return d.IMP02.size() - 1;
  };

  size_t main_at;
  if (has_main) {
    main_at = source.front();
  } else {
    d.IMP02.push_back(fresh("J"));
    main_at = d.IMP02.size() - 1;
  }
  {
    Record& r = d.IMP02[main_at];
    r.I1_1 = "J";
    r.I1_2 = name;
    r.I1_3 = cnpj;
    r.I1_11 = "S";
    r.I1_4 = st.RENDIMENT;
    r.I1_5 = st.IRRETIDO;
    r.I1_6 = st.PREVOFICA;
    r.I1_7 = st.DECIMO3RO;
    r.I1_39 = st.IRRF13;
    r.I1_15 = st.LUCRODIV;
    r.I1_16 = st.SOCIO;
    r.I1_17 = st.ISENTOAPO;
    r.I1_18 = st.PENSAOREC;
    r.I1_30 = st.IDENIZA;
    // The extra amounts and description are cleared here. They are set again below from the
    // allowances and other amounts.
    r.I1_9 = 0;
    r.I1_34 = 0;
    r.I1_35 = "";
    // The statement gives the year's amounts: months typed before no longer add up to them.
    for (int m = 1; m <= 12; ++m) {
      const std::string mm = base::STRZERO(m, 2);
      r.visit([&](std::string_view field, auto, auto& member) {
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Decimal>)
          if (field == "I1_4" + mm || field == "I1_5" + mm || field == "I1_6" + mm) member = 0;
      });
    }
  }
  // `last` follows the line written most recently. The accumulated-income illness amount is added
  // to that line.
  size_t last = main_at;
  // An exempt (or exclusively taxed) amount that does not go on the employer's line: a line of
  // its own with the description, reused when the same description is there already.
  auto further_line = [&](bool exclusive, const auto& amount, std::string_view description) {
    last = extra_line(exclusive, description);
    Record& r = d.IMP02[last];
    // A reused line is reset completely, so amounts from an earlier transfer under that
    // description are replaced, not added.
    r = fresh("J");
    if (exclusive) {
      r.I1_34 = amount;
    } else {
      r.I1_9 = amount;
    }
    r.I1_35 = trimmed(description);
  };
  // Allowances take the income line first, then other exempt amounts, then exclusive ones.
  // Example: DIARIAS 0, VALOUTRO 100, VALOUTRE 50 puts I1_9 = 100 with OUTROS on the income line
  // and a separate line with I1_34 = 50 and OUTROSEXC.
  const bool allowances = st.DIARIAS > 0, other_exempt = st.VALOUTRO > 0, other_exclusive = st.VALOUTRE > 0;
  if (allowances) {
    d.IMP02[main_at].I1_9 = st.DIARIAS;
    d.IMP02[main_at].I1_35 = "DIARIAS E AJUDA DE CUSTO";
    if (other_exempt) further_line(false, st.VALOUTRO, st.OUTROS);
    if (other_exclusive) further_line(true, st.VALOUTRE, st.OUTROSEXC);
  } else if (other_exempt) {
    d.IMP02[main_at].I1_9 = st.VALOUTRO;
    d.IMP02[main_at].I1_35 = trimmed(st.OUTROS);
    if (other_exclusive) further_line(true, st.VALOUTRE, st.OUTROSEXC);
  } else if (other_exclusive) {
    d.IMP02[main_at].I1_34 = st.VALOUTRE;
    d.IMP02[main_at].I1_35 = trimmed(st.OUTROSEXC);
  }

  // The accumulated-income line is written when either its income or its illness amount is
  // positive.
  if (st.VALRENRRA > 0 || st.VALMOLRRA > 0) {
    // The illness pension received with the accumulated income adds to the line's own.
    d.IMP02[last].I1_18 += st.VALMOLRRA;
    size_t at = d.IMP02.size();
    // Of several matching "A" lines, the last one is reused, and it is reset below.
    for (size_t i = 0; i < d.IMP02.size(); ++i)
      if (trimmed(d.IMP02[i].I1_1) == "A" && base::is_blank(d.IMP02[i].I1_8) && same_payer(d.IMP02[i].I1_3, cnpj)) at = i;
    if (at == d.IMP02.size()) d.IMP02.push_back(fresh("A"));
    Record& r = d.IMP02[at];
    r = fresh("A");
    r.I1_36 = "12";
    r.TIPOCR = "N";
    r.I1_21 = st.QTDMES;
    // The line's income is net of the lawsuit amount, e.g. 10000 - 1500 = 8500.
    r.I1_4 = st.VALRENRRA - st.VALACAO;
    r.I1_5 = st.VALIRFRRA;
    r.I1_6 = st.VALPRERRA;
    r.I1_12 = st.VALPENRRA;
  }

  // Payments: one per code and beneficiary text, so each source keeps its own.
  const std::string beneficiary = base::is_blank(st.COMPLENTA) ? name : trimmed(st.COMPLENTA);
  auto payment = [&](int code, Decimal amount) {
    // A zero or negative amount writes nothing, so a payment written before keeps its old amount.
    if (amount <= 0) return;
    for (store::imp06::Record& p : d.IMP06)
      if (p.I6_3 == code && trimmed(p.I6_1) == trimmed(base::PADR(beneficiary, 50))) {
        p.I6_4 = amount;
        return;
      }
    store::imp06::Record p;
    p.CPF = cpf;
    p.I6_1 = beneficiary;
    p.I6_3 = code;
    p.I6_4 = amount;
    d.IMP06.push_back(p);
  };
  payment(30, st.PENSAOPAG);
  payment(38, st.PREVPRIVA);
}

// --- the transfer ---

std::vector<std::string> transfer_box_lines(const TransferCounts& c) {
  // Counts are right-aligned in 4 columns. The pending row appears only when statements remain.
  auto n = [](int v) { return base::PADL(std::to_string(v), 4); };
  std::vector<std::string> out = {"De ..........." + n(c.read) + " registros", "Saltou........" + n(c.skipped),
                                  "CPF Invalido.." + n(c.invalid), "Lancou........" + n(c.transferred),
                                  "Novos........." + n(c.fresh)};
  if (c.remaining > 0) out.push_back("Pendentes....." + n(c.remaining));
  return out;
}

namespace {

std::string masked(const std::string& cpf) {
  // An invalid CPF is shown as stored rather than formatted.
  auto c = ids::Cpf::parse(cpf);
  return c ? c->display() : cpf;
}

// The statements going to one taxpayer of one folder.
struct Destination {
  std::string folder;  // empty: the current folder
  std::string cpf;
  bool register_it = false;  // a taxpayer in no folder, included
  std::vector<size_t> items;  // indices into the run's items / statements
};

}  // namespace

base::Result<TransferCounts> TRANSFERE(store::Session& s, const TransferSettings& settings,
                                       const std::function<void(const TransferItem&)>& each) {
  xbase::Table* staging = s.table(kSlot);
  if (!staging) return Status(Code::INVALID, "FOLHAPG is not open");
  // The staged statements with their record numbers.
  std::vector<Statement> statements;
  std::vector<uint32_t> recnos;
  // Only undeleted rows are read, each with its physical record number for the deletions at the
  // end.
  for (uint32_t r = 1; r <= staging->record_count(); ++r) {
    if (Status st = staging->go_to(r); !st) return st;
    if (staging->deleted()) continue;
    Statement x;
    if (Status st = store::read_record(*staging, x); !st) return st;
    statements.push_back(x);
    recnos.push_back(r);
  }

  // The current folder is saved because the write phase switches LOCARQ per folder and restores it
  // afterwards.
  const std::string home = s.folders.LOCARQ;
  std::map<std::string, std::string> elsewhere = registered_in_other_folders(s);
  std::set<std::string> here;
  {
    decl::FolderJob job(s);
    if (Status st = job.open(); !st) return st;
    auto listed = job.taxpayers();
    if (!listed) return listed.status();
    for (const decl::Taxpayer& t : *listed) here.insert(t.cpf);
  }

  // First the decisions, in table order, with the questions they need.
  TransferCounts counts;
  std::vector<TransferItem> items(statements.size());
  std::vector<Destination> destinations;
  std::map<std::pair<std::string, std::string>, size_t> by_destination;
  std::map<std::string, Unknown> answered;  // per unknown CPF
  std::optional<Unknown> for_all;
  size_t reached = 0;
  // No declaration is written in this loop. Statements are only classified and grouped, and
  // questions are asked in table order.
  for (size_t i = 0; i < statements.size(); ++i) {
    // A stop ends the decisions. Later statements are not reported and stay staged.
    if (settings.stop && settings.stop()) break;
    const Statement& st = statements[i];
    TransferItem& it = items[i];
    it.record = int(recnos[i]);
    it.cpf = trimmed(st.CPF);
    it.name = trimmed(st.NOMECONTR);
    if (settings.progress)
      settings.progress(base::PADL(std::to_string(recnos[i]), 4) + " - " + masked(it.cpf) + " " + it.name);
    auto cpf = ids::Cpf::parse(it.cpf);
    if (!cpf) {
      it.kind = TransferItem::INVALID;
      it.why = "CPF inválido"_cps;
      reached = i + 1;
      continue;
    }
    std::string folder;
    bool register_it = false;
    // A CPF already in the current folder is skipped when asked, otherwise it is transferred
    // there.
    if (here.count(it.cpf)) {
      if (settings.skip_existing) {
        it.kind = TransferItem::SKIPPED;
        it.why = "já cadastrado na pasta"_cps;
        reached = i + 1;
        continue;
      }
      it.kind = TransferItem::TRANSFERRED;
    } else if (auto e = elsewhere.find(it.cpf); e != elsewhere.end()) {
      folder = e->second;
      it.kind = TransferItem::NEW;
      it.why = folder;
    } else {
      Unknown a;
      // An answer is remembered per CPF, and an "all" answer applies to every later unknown CPF.
      // Without a callback, unknown CPFs are skipped.
      if (auto prev = answered.find(it.cpf); prev != answered.end())
        a = prev->second;
      else if (for_all)
        a = *for_all;
      else
        a = settings.unknown ? settings.unknown(st) : Unknown::SKIP_ALL;
      // Abandoning leaves `reached` before this statement, so it and the rest go unreported.
      if (a == Unknown::ABANDON) break;
      if (a == Unknown::INCLUDE_ALL || a == Unknown::SKIP_ALL) for_all = a;
      answered[it.cpf] = a;
      if (a == Unknown::SKIP || a == Unknown::SKIP_ALL) {
        it.kind = TransferItem::SKIPPED;
        it.why = "não cadastrado nas pastas indicadas"_cps;
        reached = i + 1;
        continue;
      }
      it.kind = TransferItem::NEW;
      register_it = true;
    }
    reached = i + 1;
    // Statements for the same folder and CPF share one destination, so the declaration is loaded
    // and saved once with all of them applied.
    auto key = std::make_pair(folder, it.cpf);
    auto [pos, added] = by_destination.emplace(key, destinations.size());
    if (added) destinations.push_back({folder, it.cpf, register_it, {}});
    destinations[pos->second].items.push_back(i);
  }
  // Only items decided before a stop or abandon are kept for the counts and the callback.
  items.resize(reached);

  // Then the writes, a taxpayer at a time, the current folder first, then each other folder.
  decl::SaveOptions save;
  save.final = true;
  save.batch = true;
  save.keep_order = true;
  // The current folder ("") comes first, then each other folder in order of first appearance.
  std::vector<std::string> folders = {""};
  for (const Destination& d : destinations)
    if (!d.folder.empty() && std::find(folders.begin(), folders.end(), d.folder) == folders.end()) folders.push_back(d.folder);
  std::vector<uint32_t> done;
  for (const std::string& folder : folders) {
    // The session's current folder is set before that folder's job is built.
    s.folders.LOCARQ = folder.empty() ? home : folder;
    decl::FolderJob job(s);
    // A folder that cannot be opened fails only its own destinations, and the other folders still
    // run.
    Status opened = job.open();
    for (const Destination& dest : destinations) {
      if (dest.folder != folder) continue;
      auto fail = [&](const std::string& why) {
        for (size_t i : dest.items) {
          items[i].kind = TransferItem::FAILED;
          items[i].why = why;
        }
      };
      if (!opened) {
        fail(opened.message());
        continue;
      }
      decl::Declaration d;
      // A new taxpayer starts from cleared variables with the CPF, the first statement's name and
      // ESTATUS 1.
      if (dest.register_it) {
        decl::LIMPVAR(d.vars);
        d.vars.CPF = dest.cpf;
        d.vars.NOMECONTR = trimmed(statements[dest.items.front()].NOMECONTR);
        d.vars.ESTATUS = 1;
      } else {
        // An existing taxpayer must still be listed and not open on another terminal, or its
        // statements fail.
        auto listed = job.taxpayers(dest.cpf);
        if (!listed || listed->empty()) {
          fail(listed ? "não está mais cadastrado"_cps : listed.status().message());
          continue;
        }
        if (!listed->front().open_on.empty()) {
          fail("aberto no terminal " + listed->front().open_on);
          continue;
        }
        if (Status st = job.load(dest.cpf, d); !st) {
          fail(st.message());
          continue;
        }
      }
      // Statements are applied in table order, so a later statement for the same source replaces
      // what an earlier one wrote.
      for (size_t i : dest.items) GRAVA_VALOR(statements[i], d);
      if (settings.progress)
        settings.progress("Transferindo o cpf " + masked(dest.cpf) + " " +
                          base::SUBSTR(trimmed(statements[dest.items.front()].NOMECONTR), 1, 20));
      if (Status st = job.save(d, save); !st) {
        std::string msg = st.message();
        // A LOCKED save reporting "open on terminal X" is reworded with the text after those 17
        // characters, e.g. "aberto no terminal X".
        if (size_t t = msg.find("open on terminal "); st.code() == Code::LOCKED && t != std::string::npos)
          msg = "aberto no terminal " + msg.substr(t + 17);
        fail(msg);
        continue;
      }
      // Only statements whose declaration was saved are queued for removal from the staging table.
      for (size_t i : dest.items) done.push_back(recnos[i]);
    }
  }
  s.folders.LOCARQ = home;

  // Only what was written leaves the staging table.
  for (uint32_t r : done) {
    if (Status st = staging->go_to(r); !st) return st;
    if (Status st = staging->delete_record(); !st) return st;
    if (Status st = staging->commit(); !st) return st;
  }
  if (!done.empty())
    if (Status st = staging->pack(); !st) return st;

  // Every reported item counts as read. FAILED items count only there.
  for (const TransferItem& it : items) {
    ++counts.read;
    switch (it.kind) {
      case TransferItem::TRANSFERRED: ++counts.transferred; break;
      case TransferItem::NEW: ++counts.fresh; break;
      case TransferItem::SKIPPED: ++counts.skipped; break;
      case TransferItem::INVALID: ++counts.invalid; break;
      case TransferItem::FAILED: break;
    }
    if (each) each(it);
  }
  // Remaining counts every undeleted row read minus those written, including rows past a stop.
  counts.remaining = int(statements.size() - done.size());
  return counts;
}

}  // namespace kardo::import
