// The official program's declaration index, iddeclaracoes.xml in its data folder.
//
// The file is XML: a root element `classe` whose children are self-closed `item` elements,
// one per declaration, each carrying the identification block (cpf="999.999.999-99", nome,
// resultadoDeclaracao, ...). The official program writes it too, with whatever whitespace
// and line breaks it likes, so it is read with a real XML parser (libxml2), never by
// counting characters. Two headers exist:
//   written by an export  <?xml version="1.0" encoding="UTF-8"?><classe xmlns="..."
//                         classeJava="serpro.ppgd.irpf.DeclaracaoIRPF" dataHoraSalvamento="...">
//   rebuilt (RECUP_INDICE) <classe xmlns="..." classeJava="serpro.ppgd.irpf.ColecaoIdDeclaracao"
//                         tipoItens="serpro.ppgd.irpf.IdentificadorDeclaracao">
//
// Every rewrite holds the lock file iddeclaracoes.lck of the folder (a byte-range lock, so
// terminals on other machines sharing the folder wait too), reads the current file, writes
// the new content under a temporary name in the same folder, syncs it and renames it over
// the index: two terminals exporting at once both keep their entry, and a crash leaves the
// old index or the new one, never half of one. A file that does not parse is refused with a
// message and left exactly as it was.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"

namespace kardo::exporter {

inline constexpr const char* kIndexName = "iddeclaracoes.xml";

// The index in a folder (ending with '/').
std::string index_path(const std::string& folder);

// Holds the folder's index lock while alive; waits up to `wait` for another holder.
class IndexLock {
 public:
  IndexLock() = default;
  IndexLock(IndexLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  IndexLock& operator=(IndexLock&&) = delete;
  ~IndexLock();
  static base::Result<IndexLock> take(const std::string& folder, std::chrono::milliseconds wait);

 private:
  int fd_ = -1;
};

// The items of a parsed index: each item's attributes in document order (UTF-8 values).
struct IndexItem {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string cpf() const;
};
struct ParsedIndex {
  std::vector<std::pair<std::string, std::string>> root_attributes;  // empty: no root yet
  std::vector<IndexItem> items;
};
// Parses index text; a text that is not well-formed XML, or whose root is not `classe`, is
// DAMAGED with the parser's reason.
base::Result<ParsedIndex> parse_index(const std::string& text);

// Puts `item_block` (the identification block: ` cpf="..." ... versaoBeta="N"/>`) as the item
// of `masked_cpf`, last, dropping every earlier item of that CPF and keeping the others in
// order (a CPF listed twice keeps its first item). `now` fills dataHoraSalvamento of a new
// header. Locked, atomic; a damaged index is refused and left as it was.
base::Status update_index(const std::string& folder, const std::string& masked_cpf, const std::string& item_block,
                          const std::string& now, std::chrono::milliseconds wait = std::chrono::seconds(10));
// The same for several items (masked CPF, item block) in one rewrite: each put last in the
// order given (a CPF given twice keeps its later item). Nothing given: nothing written.
// `flush`, when given, puts the new index on the disk before it is renamed into place (with
// the documents written before it), as write_atomically says.
base::Status update_index(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& items,
                          const std::string& now, std::chrono::milliseconds wait = std::chrono::seconds(10),
                          const std::function<base::Status()>& flush = {});

// RECUP_INDICE: the index rebuilt from the declarations in the folder's 11-character
// sub-folders (the copiaIdentificador of each <cpf>/<cpf>.xml). Empty sub-folders are
// removed; the summary's counts say what happened. A declaration without its copy is repaired
// when `identification` gives the taxpayer's identification block (from the register): the
// block becomes its index item and is written into the file, before "</classe>", as its
// copiaIdentificador (the file rewritten whole, by rename). Taxpayers it cannot find are listed
// in `unrepaired` and counted in `no_copy`.
struct RebuildSummary {
  int candidates = 0, restored = 0, missing_cpf = 0, empty_folder = 0, defective = 0, no_copy = 0;
  std::vector<std::string> unrepaired;  // CPFs (11 digits)
};
using Identification = std::function<std::optional<std::string>(const std::string& cpf)>;
base::Result<RebuildSummary> rebuild_index(const std::string& folder,
                                           const std::function<bool(const std::string& cpf)>& registered,
                                           std::chrono::milliseconds wait = std::chrono::seconds(10),
                                           const Identification& identification = {});

}  // namespace kardo::exporter
