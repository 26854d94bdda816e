/*
 * Reads, merges and rewrites the folder's declaration index with libxml2, and rebuilds it from the
 * per-declaration files. `parse` turns text into a libxml2 document that a `Doc` owns and frees,
 * and `parse_index` copies the root's and items' attributes into plain strings. `update_index`
 * holds an `IndexLock` across the whole read–merge–write, then hands the rebuilt text to
 * `write_atomically`. `rebuild_index` scans the sub-folders without the lock and takes it only for
 * the final write. All output is assembled as strings, with attribute values re-escaped by
 * `escape_into`.
 */
#include "export/index.h"

#include <dirent.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/codepage.h"
#include "export/document.h"
#include "export/files.h"

namespace kardo::exporter {

using namespace base::literals;

namespace {

struct ParserInit {
  ParserInit() { xmlInitParser(); }
};

// The function-local static makes `xmlInitParser` run once, even with concurrent first calls.
void ensure_parser() { static ParserInit init; }

// A null libxml2 string becomes an empty string, so missing names, prefixes or values never reach
// `std::string` as null.
std::string text_of(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Escapes the four characters that matter inside a double-quoted attribute; for example, a"b&c
// becomes a&quot;b&amp;c. Apostrophes pass unchanged because values are always written between
// double quotes.
void escape_into(std::string& out, const std::string& value) {
  for (char ch : value) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
}

// Each pair is emitted as a leading space plus name="value", so the result slots directly after
// "<item" or "<classe"; [("cpf","1&2")] gives ` cpf="1&amp;2"`.
std::string attributes_text(const std::vector<std::pair<std::string, std::string>>& attrs) {
  std::string out;
  for (const auto& [name, value] : attrs) {
    out += ' ';
    out += name;
    out += "=\"";
    escape_into(out, value);
    out += '"';
  }
  return out;
}

// Namespace declarations come first, as xmlns or xmlns:prefix, so a rewritten root keeps its
// default namespace. The attributes follow in document order, with entity references resolved by
// the third argument, 1, to `xmlNodeListGetString`.
std::vector<std::pair<std::string, std::string>> attributes_of(xmlDocPtr doc, xmlNodePtr node) {
  std::vector<std::pair<std::string, std::string>> out;
  for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
    out.emplace_back(ns->prefix ? "xmlns:" + text_of(ns->prefix) : "xmlns", text_of(ns->href));
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
    out.emplace_back(text_of(a->name), text_of(v));
    xmlFree(v);
  }
  return out;
}

// Owns a parsed document so that every early return frees it.
struct Doc {
  xmlDocPtr doc = nullptr;
  ~Doc() {
    if (doc) xmlFreeDoc(doc);
  }
};

base::Status damaged(const std::string& what) {
  return {base::Code::DAMAGED, "O arquivo "_cps + kIndexName + " do programa da Receita está danificado ("_cps + what +
                                   "); ele não foi alterado."_cps};
}

// `XML_PARSE_NONET` keeps the parser off the network, and the two quiet flags stop libxml2
// printing to stderr. On success the caller owns the returned document.
base::Result<xmlDocPtr> parse(const std::string& text, const char* name) {
  ensure_parser();
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), name, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    std::string why = e && e->message ? std::string(e->message) : std::string("XML malformado");
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    if (e) why += ", linha " + std::to_string(e->line);
    return base::Status(base::Code::DAMAGED, why);
  }
  return doc;
}

std::string export_header(const std::string& now) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><classe xmlns=\"") + kNamespace +
         "\" classeJava=\"serpro.ppgd.irpf.DeclaracaoIRPF\" dataHoraSalvamento=\"" + now + "\">";
}

}  // namespace

// No separator is added, so `folder` must already end with '/'.
std::string index_path(const std::string& folder) { return folder + kIndexName; }

// Returns the first cpf attribute, or an empty string when the item has none.
std::string IndexItem::cpf() const {
  for (const auto& [name, value] : attributes)
    if (name == "cpf") return value;
  return {};
}

base::Result<ParsedIndex> parse_index(const std::string& text) {
  auto parsed = parse(text, kIndexName);
  if (!parsed) return damaged(parsed.status().message());
  // Ownership is taken before any check, so the damaged-root returns below also free the document.
  Doc d{*parsed};
  xmlNodePtr root = xmlDocGetRootElement(d.doc);
  if (!root || text_of(root->name) != "classe") return damaged("sem o elemento classe");
  ParsedIndex out;
  out.root_attributes = attributes_of(d.doc, root);
  for (xmlNodePtr n = root->children; n; n = n->next) {
    // Whitespace, comments and text between items are skipped; any element other than `item`
    // refuses the whole file.
    if (n->type != XML_ELEMENT_NODE) continue;
    if (text_of(n->name) != "item") return damaged("elemento inesperado " + text_of(n->name));
    out.items.push_back({attributes_of(d.doc, n)});
  }
  return out;
}

// Closing the descriptor releases the byte lock held on it.
IndexLock::~IndexLock() {
  if (fd_ >= 0) ::close(fd_);
}

// Retries a non-blocking open-file-description lock on byte 0 every 50 ms until the deadline. Such
// locks belong to the descriptor, so two `IndexLock`s in one process also exclude each other. With
// `wait` of zero it tries once and then returns LOCKED.
base::Result<IndexLock> IndexLock::take(const std::string& folder, std::chrono::milliseconds wait) {
  std::string path = folder + "iddeclaracoes.lck";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return file_error(errno, path);
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &l) == 0) break;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
      // `errno` is saved before `close` can overwrite it.
      int err = errno;
      ::close(fd);
      return file_error(err, path);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return base::Status(base::Code::LOCKED, "ATENÇÃO! Registro não disponível. Dado não será gravado."_cps);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  IndexLock lock;
  lock.fd_ = fd;
  return lock;
}

base::Status update_index(const std::string& folder, const std::string& masked_cpf, const std::string& item_block,
                          const std::string& now, std::chrono::milliseconds wait) {
  return update_index(folder, {{masked_cpf, item_block}}, now, wait);
}

base::Status update_index(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& items,
                          const std::string& now, std::chrono::milliseconds wait,
                          const std::function<base::Status()>& flush) {
  // Returns success without taking the lock or touching the file.
  if (items.empty()) return {};
  auto lock = IndexLock::take(folder, wait);
  if (!lock) return lock.status();
  const std::string path = index_path(folder);
  std::string content;
  if (file_exists(path)) {
    auto text = read_whole(path);
    // The read error's code is kept, but its message is replaced.
    if (!text) return base::Status(text.status().code(), "Erro de leitura! Execute uma vez o programa da receita."_cps);
    auto index = parse_index(*text);
    if (!index) return index.status();
    // An index with a root but no items (the program's empty index) gets the export header.
    if (index->items.empty()) {
      // An index with no items gets a fresh header with `now`, and any root attributes it had are
      // discarded.
      content = export_header(now);
    } else {
      content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><classe" + attributes_text(index->root_attributes) + ">";
    }
    std::unordered_set<std::string> seen;
    // The set is seeded with the new CPFs, so old items of those CPFs are dropped. The insert
    // below also keeps only the first of repeated old CPFs; for example, old A,B,A with new B
    // keeps A and drops B. Items without a cpf all share the key "", so only the first of them
    // survives.
    for (const auto& [cpf, block] : items) seen.insert(cpf);
    for (const IndexItem& item : index->items) {
      std::string cpf = item.cpf();
      if (!seen.insert(cpf).second) continue;
      // Old items are re-serialised from parsed attributes, so their original whitespace and
      // entity forms are not preserved.
      content += "<item" + attributes_text(item.attributes) + "/>";
    }
  } else {
    content = export_header(now);
  }
  // The new items in the order given; a CPF given twice keeps its later item.
  std::unordered_map<std::string, size_t> last;
  // For items (A,x),(B,y),(A,z), `last` maps A to 2 and B to 1, so the output appends y, then z.
  for (size_t i = 0; i < items.size(); ++i) last[items[i].first] = i;
  for (size_t i = 0; i < items.size(); ++i)
    if (last[items[i].first] == i) content += "<item" + items[i].second;
  content += "</classe>";
  // The lock is still held here and is released only when `lock` goes out of scope after the
  // write.
  return write_atomically(path, content, flush);
}

base::Result<RebuildSummary> rebuild_index(const std::string& folder,
                                           const std::function<bool(const std::string& cpf)>& registered,
                                           std::chrono::milliseconds wait, const Identification& identification) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return file_error(errno, folder);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;  // wherever the listing puts them
    // Only 11-character names that are directories count; the sort gives a stable item order
    // whatever `readdir` returns.
    if (name.size() == 11 && is_folder(folder + name)) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  // With no candidates, the existing index is left untouched.
  if (names.empty())
    return base::Status(base::Code::NOT_FOUND,
                        "Não existem arquivos para serem recuperados! A Pasta esta correta?"_cps);
  RebuildSummary sum;
  std::string content = std::string("<classe xmlns=\"") + kNamespace +
                        "\" classeJava=\"serpro.ppgd.irpf.ColecaoIdDeclaracao\" "
                        "tipoItens=\"serpro.ppgd.irpf.IdentificadorDeclaracao\">";
  for (const std::string& name : names) {
    ++sum.candidates;
    std::string file = folder + name + "/" + name + ".xml";
    if (!file_exists(file)) {
      ::rmdir((folder + name).c_str());  // only an empty folder goes
      ++sum.empty_folder;
      continue;
    }
    auto text = read_whole(file);
    // Read failures and parse failures are both counted as defective.
    auto parsed = text ? parse(*text, name.c_str()) : base::Result<xmlDocPtr>(text.status());
    if (!parsed) {
      ++sum.defective;
      continue;
    }
    Doc d{*parsed};
    xmlNodePtr root = xmlDocGetRootElement(d.doc);
    xmlNodePtr copy = nullptr;
    // Only direct children of the root are searched, and the last `copiaIdentificador` wins.
    for (xmlNodePtr n = root ? root->children : nullptr; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE && text_of(n->name) == "copiaIdentificador") copy = n;
    if (!copy) {
      // Repaired from the register: the copy goes where the root closes.
      std::optional<std::string> block = identification ? identification(name) : std::nullopt;
      // Repair needs both a block and a "</classe>" in the raw text. Everything from the last
      // "</classe>" onward is replaced, so any trailing newline after it is lost.
      const size_t end = block ? text->rfind("</classe>") : std::string::npos;
      if (end == std::string::npos) {
        ++sum.no_copy;
        sum.unrepaired.push_back(name);
        continue;
      }
      const std::string repaired = text->substr(0, end) + "<copiaIdentificador" + *block + "</classe>";
      // If the rewrite fails, the declaration is left out of the index.
      if (base::Status st = write_atomically(file, repaired); !st) {
        ++sum.defective;
        continue;
      }
      // Without a `registered` callback, `missing_cpf` stays at zero; unregistered declarations
      // are still restored.
      if (registered && !registered(name)) ++sum.missing_cpf;
      content += "<item" + *block;
      ++sum.restored;
      continue;
    }
    if (registered && !registered(name)) ++sum.missing_cpf;
    content += "<item" + attributes_text(attributes_of(d.doc, copy)) + "/>";
    ++sum.restored;
  }
  content += "</classe>";
  // Scanning and repairs above run without the lock. If taking it fails, repaired declaration
  // files stay repaired, but the index is not written.
  auto lock = IndexLock::take(folder, wait);
  if (!lock) return lock.status();
  if (base::Status st = write_atomically(index_path(folder), content); !st) return st;
  return sum;
}

}  // namespace kardo::exporter
