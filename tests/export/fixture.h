// Declarations built in memory for the export tests, and reading documents back.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "base/codepage.h"
#include "base/decimal.h"
#include "base/operator.h"
#include "base/xtext.h"
#include "decl/declaration.h"
#include "export/document.h"

namespace kardo::exporter::testing {

using namespace base::literals;

inline base::Decimal D(const char* s) { return base::Decimal::parse(s).value(); }

// A taxpayer with an address in Brazil and nothing else.
inline decl::Declaration minimal_declaration() {
  decl::Declaration d;
  decl::LIMPVAR(d.vars);
  decl::Vars& v = d.vars;
  v.CPF = "12345678909";
  v.NOMECONTR = base::PADR("José da Conceição & Filhos"_cp, 60);
  v.USAPADRAO = "N";
  v.EXTERIOR = "N";
  v.EBRASIL = "S";
  v.ENDERECO = "Rua das Flores";
  v.NUMERO = "12";
  v.BAIRRO = "Centro Histórico da Cidade"_cp;
  v.CEP = "01001000";
  v.MUNICIPIO = "SAO PAULO";
  v.UF = "SP";
  v.DDDTEL = "1";
  v.TELEFO = "32221111";
  v.TIPOEND = "rua";
  v.NASCIMENTO = base::Date(1970, 5, 4);
  return d;
}

inline DocumentInput fixed_input() {
  DocumentInput in;
  in.now = "15/03/2019 10:20:30";
  in.today = base::Date(2019, 3, 15);
  in.municipality = "7107";
  in.country_name = [](std::string_view code) { return code == "249" ? std::string("Estados Unidos") : std::string(); };
  return in;
}

// The text from `start` (e.g. "<contribuinte ") to the end of that element: its "/>" when it
// closes itself, else its end tag.
inline std::string element(const std::string& doc, const std::string& name, size_t from = 0) {
  size_t at = doc.find("<" + name + " ", from);
  if (at == std::string::npos) at = doc.find("<" + name + ">", from);
  if (at == std::string::npos) return "(missing " + name + ")";
  size_t gt = doc.find('>', at);
  if (doc[gt - 1] == '/') return doc.substr(at, gt + 1 - at);
  std::string close = "</" + name + ">";
  size_t end = doc.find(close, at);
  return doc.substr(at, end + close.size() - at);
}

// The names of the root's children, or the parser's complaint.
inline std::vector<std::string> top_level(const std::string& doc, std::string* error = nullptr) {
  std::vector<std::string> names;
  xmlDocPtr x = xmlReadMemory(doc.data(), int(doc.size()), "doc.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
  if (!x) {
    if (error) *error = "not well formed";
    return names;
  }
  for (xmlNodePtr n = xmlDocGetRootElement(x)->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) names.emplace_back(reinterpret_cast<const char*>(n->name));
  xmlFreeDoc(x);
  return names;
}

inline bool pure_ascii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace kardo::exporter::testing
