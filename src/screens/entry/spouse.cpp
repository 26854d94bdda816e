// The spouse's figures from the spouse's declaration in one of the taxpayer's folders.
#include "screens/entry/spouse.h"

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "browse/lists.h"
#include "store/files.h"

namespace kardo::entry {
namespace {

using namespace base::literals;
using base::Decimal;

// The path is the folder with a trailing slash, then "IMP09", the CANOATUAL text and ".DBF".
std::string register_path(const std::string& folder) {
  return store::with_slash(folder) + "IMP09" + std::string(base::CANOATUAL) + ".DBF";
}

// The spouse's register open on the spouse's row; nullptr when not there.
std::unique_ptr<xbase::Table> find_in(store::Session& s, const std::string& folder, const std::string& cpf) {
  // An empty folder is not searched and counts as not found.
  if (folder.empty()) return nullptr;
  auto t = xbase::Table::open(s.env, register_path(folder), xbase::Share::SHARED);
  if (!t) return nullptr;
  // A register missing its CPF field reads as not found, like one that fails to open.
  const int fc = (*t)->field_index("CPF");
  if (fc < 0) return nullptr;
  // Deleted rows are skipped and the stored CPF is trimmed before comparing, so the first live row
  // with that CPF wins; the table comes back positioned on it, which is the row BUSCA_CONJU reads.
  for ((*t)->go_top(); !(*t)->eof(); (*t)->skip())
    if (!(*t)->deleted() && base::ALLTRIM((*t)->raw(fc)) == cpf) return std::move(*t);
  return nullptr;
}

}  // namespace

// Example: I13_1C 1000, I13_2C 200, I13_3C 300, I13_5C 50 and I13_4C 100 give I9_2 = 1450.
void SOMA_CONJ(decl::Vars& v) { v.I9_2 = v.I13_1C + v.I13_2C + v.I13_3C + v.I13_5C - v.I13_4C; }

void PRENC_MANU(ui::Ui& ui) {
  ui.AVISOSN({"Atenção! Somente deve-se lançar valores aqui se essa    "_cps, "declaração for a que contiver os bens em comuns do casal."_cps,
              "Isso feito errado é motivo para glosar uma declaração!   "_cps});
}

SpouseSearch BUSCA_CONJU(decl::ScreenContext& c, decl::OpenDeclaration& o) {
  decl::Vars& v = o.d.vars;
  const std::string cpf(base::ALLTRIM(v.CPFCONJU));
  SpouseSearch result;
  std::unique_ptr<xbase::Table> t;
  const std::string remembered = store::folder_in_use(c.s.folders.ARQDEF, base::ALLTRIM(v.DIRCONJU));
  // The current folder is tried before the remembered one; the first register holding the CPF
  // stops the loop.
  for (const std::string& folder : {c.s.folders.LOCARQ, remembered}) {
    if ((t = find_in(c.s, folder, cpf))) {
      result.folder = folder;
      break;
    }
  }
  // Not in this folder nor in the one remembered: in the folder the operator chooses from the
  // terminal's folder list.
  if (!t) {
    base::ProgressLine hint(c.s.op, "Escolha a pasta onde está a declaração do cônjuge"_cps);
    // A cancelled browse or a row without DIRETOR leaves t empty, which gives NOT_FOUND.
    if (auto chosen = browse::GERAL3(c.ui, c.s, c.lookup); chosen && chosen->count("DIRETOR")) {
      const std::string folder = store::folder_in_use(c.s.folders.ARQDEF, base::ALLTRIM((*chosen)["DIRETOR"]));
      if ((t = find_in(c.s, folder, cpf))) result.folder = folder;
    }
  }
  if (!t) {
    c.ui.AVISOSN({"ATENÇÃO!CPF do conjuge não foi localizado nenhuma pasta."_cps});
    result.outcome = SpouseSearch::NOT_FOUND;
    return result;
  }
  auto text = [&](const char* f) { return std::string(base::ALLTRIM(t->text(t->field_index(f)))); };
  auto number = [&](const char* f) { return t->number(t->field_index(f)); };
  // DIRCONJU is rewritten only when the spouse was found outside the current folder; both sides
  // get a trailing slash, so "X" and "X/" compare equal.
  if (store::with_slash(result.folder) != store::with_slash(c.s.folders.LOCARQ))
    v.DIRCONJU = store::stored_folder(c.s.folders.ARQDEF, store::without_slash(result.folder));

  if (base::UPPER(text("I9_4")) == "S") {
    const std::string answer =
        c.ui.AVISOSN({"Na declaração do conjugue já está  marcada para buscar"_cps, "essas informações. Somente na declaração daquele que "_cps,
                      "estiver declarado os bens em comum pode estar marcado"_cps,
                      "Deseja que o programa retire a marca da outra declaração?"_cps},
                     base::BOX_YES_NO);
    // Any answer but "S" keeps the spouse's mark, clearing this declaration's mark and zeroing its
    // five spouse values.
    if (answer != "S") {
      v.I9_4 = "N";
      v.I13_1C = v.I13_2C = v.I13_3C = v.I13_4C = v.I13_5C = Decimal();
      result.outcome = SpouseSearch::MARK_KEPT;
      return result;
    }
    // The other declaration open on another terminal would write its own mark back when it
    // is saved: it is left alone and the operator told.
    const std::string open_at(base::ALLTRIM(text("NUSUAT")));
    if (!open_at.empty() && open_at != c.s.NUSU) {
      c.ui.AVISOSN({"A declaração do cônjuge está aberta no terminal "_cps + open_at + ".",
                    "A marca de busca dela não foi retirada: retire-a naquela declaração."_cps});
      v.I9_4 = "N";
      result.outcome = SpouseSearch::MARK_KEPT;
      return result;
    }
    // Nothing is written unless the record lock succeeds; a failing lock or a failing unlock both
    // leave st false and reach the box below.
    base::Status st = t->lock_record();
    if (st) {
      for (const char* f : {"I13_1C", "I13_2C", "I13_3C", "I13_4C", "I13_5C"}) t->set_number(t->field_index(f), Decimal());
      t->set_text(t->field_index("I9_4"), "N");
      st = t->unlock();
    }
    // On that failure this declaration's own mark is cleared, but its spouse values are left as
    // they were.
    if (!st) {
      c.ui.AVISOSN({"A marca da declaração do cônjuge não foi retirada:"_cps, st.message()}, base::BOX_ERROR);
      v.I9_4 = "N";
      result.outcome = SpouseSearch::MARK_KEPT;
      return result;
    }
  }
  // A blank USAPADRAO on the spouse's row zeroes the spouse values and ends with NO_MODEL.
  if (base::ALLTRIM(text("USAPADRAO")).empty()) {
    c.ui.AVISOSN({"A declaração do conjuge não foi feita ou ainda "_cps, "não foi definido o tipo do formulário. Verique!"_cps});
    v.I13_1C = v.I13_2C = v.I13_3C = v.I13_4C = v.I13_5C = Decimal();
    result.outcome = SpouseSearch::NO_MODEL;
    return result;
  }
  // I13_35 lands in I13_4C, the one value SOMA_CONJ subtracts.
  v.I13_1C = number("I13_20");
  v.I13_4C = number("I13_35");
  v.I13_2C = number("I13_44");
  v.I13_3C = number("I13_45");
  v.I13_5C = number("EXGSUSP");
  v.I9_6 = "S";
  SOMA_CONJ(v);
  result.outcome = SpouseSearch::FOUND;
  return result;
}

}  // namespace kardo::entry
