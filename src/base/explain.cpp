/*
 * Turns a failed Status into Portuguese lines for the operator. file_named first picks out the
 * first .DBF, .CDX or .DBT file in the engine's message. Its extension chooses the wording: an
 * index versus a table and, for damage, whether re-indexing or a restore is offered. The Tables
 * argument adds the last-year phrasing and withholds re-indexing advice. Every failure ends with
 * the engine's raw message in brackets.
 */
#include "base/explain.h"

#include <cctype>

#include "base/codepage.h"

namespace kardo::base {

namespace {

using namespace literals;

// The first table file the engine's message names ("…/IMP0919.CDX: …"), upper-cased without
// its folder; with `extension` its extension ("CDX", "DBF", "DBT"), empty when none.
std::string file_named(const std::string& message, std::string& extension) {
  // Tries each dot in turn, so a dot in a folder name or sentence is passed over until one is
  // followed by a known extension.
  for (size_t dot = message.find('.'); dot != std::string::npos; dot = message.find('.', dot + 1)) {
    std::string ext;
    for (size_t i = dot + 1; i < message.size() && i < dot + 4; ++i)
      ext += char(std::toupper(static_cast<unsigned char>(message[i])));
    if (ext != "DBF" && ext != "CDX" && ext != "DBT") continue;
    // An extension that runs on into more letters or digits, as in ".DBFX", is not a match.
    if (dot + 4 < message.size() && std::isalnum(static_cast<unsigned char>(message[dot + 4]))) continue;
    size_t start = dot;
    while (start > 0 && message[start - 1] != '/' && message[start - 1] != ' ' && message[start - 1] != '\\') --start;
    // A dot with no name before it, such as " .DBF", names nothing and the search goes on.
    if (start == dot) continue;
    std::string name;
    for (size_t i = start; i < dot; ++i) name += char(std::toupper(static_cast<unsigned char>(message[i])));
    extension = ext;
    return name + "." + ext;
  }
  return {};
}

}  // namespace

std::string table_named(const std::string& message) {
  std::string ext;
  return file_named(message, ext);
}

std::vector<std::string> explain(std::string_view headline, const Status& st, Tables tables) {
  std::vector<std::string> lines;
  if (!headline.empty()) lines.emplace_back(headline);
  // A status that tests true is success, and only the headline comes back.
  if (st) return lines;
  std::string ext;
  const std::string file = file_named(st.message(), ext);
  const bool last_year = tables == Tables::LAST_YEAR;
  const std::string of_year = last_year ? " do ano anterior"_cps : "";
  // Builds the subject phrase of most messages with its article: "o índice X" for an index, "a
  // tabela X" otherwise, and "uma tabela" when the message names no file.
  const std::string table = file.empty() ? std::string("uma tabela"_cp) : (ext == "CDX" ? "o índice "_cps : "a tabela "_cps) + file;
  switch (st.code()) {
    case Code::DAMAGED:
      if (ext == "CDX") {
        lines.push_back("O índice "_cps + file + of_year + " está danificado."_cps);
      } else {
        lines.push_back((file.empty() ? "Uma tabela"_cps : "A tabela "_cps + file) + of_year + " está danificada."_cps);
      }
      if (last_year) {
        // Last year's folder is only read: nothing here rebuilds or rewrites it.
        lines.push_back("As tabelas do ano anterior são apenas lidas, nunca alteradas."_cps);
        lines.push_back("Restaure a pasta do ano anterior do seu backup ou chame o suporte."_cps);
      } else if (ext == "CDX") {
        lines.push_back("Use \"Reindexar Dados\" do menu Opções (29) para refazer os índices."_cps);
      } else {
        // Re-indexing rebuilds indexes from their table; it cannot mend the table itself.
        lines.push_back("Restaure a tabela com \"Recupera o Backup\" ou chame o suporte."_cps);
      }
      break;
    case Code::LOCKED:
      lines.push_back("Outro terminal está usando "_cps + table + "."_cps);
      lines.push_back("Aguarde e tente novamente."_cps);
      break;
    case Code::PATH_NOT_FOUND:
      if (file.empty()) {
        // A folder that is not there (the detail names it).
        lines.push_back("A pasta indicada não existe."_cps);
        lines.push_back("Confira o nome da pasta."_cps);
        break;
      }
      // A missing path that names a file is reported as that file not being found.
      [[fallthrough]];
    case Code::NOT_FOUND:
      lines.push_back("Não foi encontrado(a) "_cps + table + of_year + "."_cps);
      lines.push_back("Confira a pasta indicada e a instalação."_cps);
      break;
    case Code::ACCESS_DENIED:
      lines.push_back("Sem permissão de acesso a "_cps + table + "."_cps);
      lines.push_back("Confira as permissões da pasta."_cps);
      break;
    case Code::TOO_MANY_OPEN_FILES:
      lines.push_back("Arquivos abertos demais."_cps);
      lines.push_back("Feche outros programas e tente novamente."_cps);
      break;
    case Code::IO:
    case Code::EXISTS:
      lines.push_back("Erro de leitura ou gravação em "_cps + table + "."_cps);
      lines.push_back("Confira o disco ou a rede."_cps);
      break;
    case Code::DOES_NOT_FIT:
      lines.push_back("Um valor não cabe no seu campo"_cps + (file.empty() ? "" : " em "_cps + file) + "."_cps);
      break;
    case Code::CANCELLED:
      // A wait for a table that ran out names the table.
      lines.push_back(file.empty() ? "Operação cancelada."_cps
                                   : "Operação cancelada: outro terminal está usando "_cps + table + "."_cps);
      break;
    case Code::INVALID:
    case Code::OK:
      lines.push_back("Erro interno do programa."_cps);
      break;
  }
  // The engine's own words, for support.
  lines.push_back("(" + st.message() + ")");
  return lines;
}

}  // namespace kardo::base
