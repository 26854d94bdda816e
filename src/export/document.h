// The declaration document of one taxpayer for the official program (MANDA_JAVA and the rest
// of GERAR's document): written from a loaded declaration and its stored results; the tax is
// not recomputed here.
//
// Top-level order, after `<?xml version="1.0" encoding="UTF-8"?>` CR LF and the root start tag
// `classe` (xmlns, classeJava, dataHoraSalvamento):
//   contribuinte dependentes alimentandos conjuge
//   rendPJ rendPJComExigibilidade rendPFTitular rendPFDependente rendAcm rendIsentos
//   rendTributacaoExclusiva impostoPago herdeiros pagamentos doacoes
//   bens dividas espolio resumo colecaoEstatutoCriancaAdolescente comparativo
//   doacoesEleitorais saida rendaVariavel rendaVariavelDependente fundosInvestimentos
//   fundosInvestimentosDependente atividadeRural
//   gcap
//   copiaIdentificador (the identification block again), then </classe>.
// The identification block (IDENTIF) is also written inside resumo, twice, and as the
// taxpayer's item of the declaration index (index.h).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/operator.h"
#include "base/status.h"
#include "decl/declaration.h"
#include "export/xml.h"

namespace kardo::exporter {

// The official program's declaration namespace, the same in documents and in the index.
inline constexpr const char* kNamespace = "http://www.receita.fazenda.gov.br/declaracao";

// The rural activity of one location: totals, properties, assets and debts (IMP15 … IMP18).
struct RuralRows {
  std::vector<store::imp15::Record> IMP15;
  std::vector<store::imp16::Record> IMP16;
  std::vector<store::imp17::Record> IMP17;
  std::vector<store::imp18::Record> IMP18;
};

struct DocumentInput {
  std::string now;         // "dd/mm/yyyy hh:mm:ss": dataHoraSalvamento and dataUltimoAcesso
  base::Date today;
  std::string municipality;  // the taxpayer's municipality code (BUSCA_CIDADE), blank when unknown
  // NOMPAIS of a country code of TABPAIS; blank when unknown.
  std::function<std::string(std::string_view code)> country_name;
  // BUSCA_CIDADE of another address (a property sold, a company): the municipality code of a
  // name and UF; blank when unknown or when not given.
  std::function<std::string(std::string_view name, std::string_view uf)> municipality_of;
  // The stored rural rows of the location ("S" Brazil, "N" abroad) the declaration has not
  // loaded (it holds one location at a time); not given: that location has none.
  std::function<base::Result<RuralRows>(const std::string& location)> rural_rows;
  // CQUER, the memory of the automatic-debit question: "1" or "2" ask, "3" no longer asks.
  std::string* cquer = nullptr;
};

// What the document did to the register's record (written back by the caller).
struct DocumentEffects {
  bool debit_authorised = false;  // the operator answered 1 to the automatic-debit question
  int gains_operations = 0;       // capital-gain operations written
};

// The masked CPF of the open declaration (999.999.999-99).
std::string masked_cpf(const decl::Vars& v);

// Appends the identification block (IDENTIF) after a tag name the caller wrote; ends with "/>".
void IDENTIF(XmlWriter& w, const decl::Vars& v, const std::string& now);

// Writes the whole document into `w` (which flushes section by section when it has a file).
// The declaration is taken by value where the export replaces stored totals for its own use.
// A failure (a value too large for its field, a part of the declaration this version cannot
// write) names its cause; the caller then publishes nothing.
base::Status write_document(XmlWriter& w, const decl::Declaration& d, const DocumentInput& in, base::Operator& op,
                            DocumentEffects* effects = nullptr);

}  // namespace kardo::exporter
