// Form 8: the gains list of one kind and holder, the gain's fields with their rules, the lot
// grid and the grid of the months of an instalment sale.
#include "screens/entry/gains_form.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "base/codepage.h"
#include "base/mask.h"
#include "base/xtext.h"
#include "base/year.h"
#include "browse/grid.h"
#include "darf/slip.h"
#include "screens/entry/choose.h"
#include "screens/entry/form.h"
#include "screens/entry/grid_parts.h"
#include "screens/entry/internal.h"
#include "screens/entry/postcode.h"
#include "screens/entry/record_grid.h"
#include "ids/checks.h"
#include "store/monthly.h"
#include "term/keys.h"
#include "ui/colours.h"

namespace kardo::entry {

using base::Date;
using base::Decimal;
using namespace base::literals;
namespace k = term::key;
namespace f7 = store::imp07;
namespace f8 = store::imp08;
using gains::Gain;
using gains::Lot;

namespace {

// Money mask shared by the gain's money fields, the figures panel and the instalment grid;
// `money()` formats with it at 14 cells and 2 decimals.
constexpr const char* kMoney = "@Ez 999,999,999.99";
constexpr int kYear = base::NANOANTER;

std::string money(Decimal v) { return base::Mask::parse(kMoney).format(v, 14, 2); }
using base::trimmed;
// Goes through `flag`, so 's' and 'S' compare equal and an empty value gives ' ', which matches
// neither 'S' nor 'N'.
char first(std::string_view s) { return flag(s); }
// Used wherever a Decimal holds a code, a record number or a count, so the comparisons below are
// on plain ints.
int whole(const Decimal& d) { return int(d.whole()); }
// Splits at every '\n', keeping empty pieces: "a\nb" gives {"a", "b"}, "a\n" gives {"a", ""}. When
// no '\n' is left, npos passed as the length takes the rest of the text.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
    if (nl == std::string::npos) return out;
    start = nl + 1;
  }
}
// Only an "S" answer counts as yes; Esc or any other answer of the box counts as no.
bool yes(ui::Ui& ui, std::vector<std::string> lines) { return ui.AVISOSN(std::move(lines), base::BOX_YES_NO) == "S"; }
void error(ui::Ui& ui, std::vector<std::string> lines) { ui.AVISOSN(std::move(lines), base::BOX_ERROR); }
void info(ui::Ui& ui, std::vector<std::string> lines) { ui.AVISOSN(std::move(lines), base::BOX_INFO); }

// The natures of operation of a kind, in list order.
std::vector<std::string> natures(int kind, bool abroad, bool final_estate) {
  // A final-estate declaration has one nature for kinds 1 and 2; `open` copies it into NATUOPER,
  // and the checks compare trimmed text, so the trailing blanks do not matter.
  if ((kind == 1 || kind == 2) && final_estate) return {"Transmissao Causa Mortis     "};
  if (kind == 1 || kind == 2) {
    std::vector<std::string> n = {"Venda", "Desapropriacao", "Dacao em pagamento", "Dacao em Adianta. da Legitima",
                                  "Outras Doacoes", "Procuracao em Causa Propria", "Promessa de Compra e Venda",
                                  "Cessao de Direitos/Creditos", "Dissolucao Sociedade Conjugal"};
    // Kind 1 alone has the exchange entry and kind 2 abroad alone has the redemption entry;
    // "Outros" stays last in both lists.
    if (kind == 1) n.push_back("Permuta com Recebime.de Torna");
    if (kind == 2 && abroad) n.push_back("Resgate Aplicacao Financeira");
    n.push_back("Outros");
    return n;
  }
  if (kind == 3)
    return {"Acoes", "Quotas", "FII (Fundo Inves.Imobiliario)", "Fundos de Inves.Participacoes",
            "FI.Cotas de Inv.Fundos Partic", "FInves em Empresas Emergentes", "Outros"};
  // Every kind other than 1, 2 and 3 gets the currency list. The static array is built once and
  // copied into a new vector on each call.
  static const char* const currencies[] = {
      "Bolivar (Venezuela)", "Boliviano (Bolivia)", "Coroa (Suecia)", "Coroa Dinamarquesa (Dinamarca)",
      "Coroa Eslovaca (Republica Eslovaca)", "Coroa Norueguesa (Noruega)", "Coroa Tcheca (Republica Theca)",
      "Dolar (Australia)", "Dolar (Canada)", "Dolar (Estados Unidos)", "Escudo (Portugal)", "Euro (Uniao Europeia)",
      "Florim (Hungria)", "Florim Holandes (Holanda)", "Franco (Belgica)", "Franco (Franca)", "Franco (Luxemburgo)",
      "Franco (Suica)", "Guarani (Paraguai)", "Iene (Japao)", "Iuan Renmimbi (China)", "Libra (Egito)",
      "Libra Esterlina (Reino Unido)", "Lira (Italia)", "Marco (Alemanha)", "Marco Finlandes (Finlandia)",
      "Novo Sol (Peru)", "Outra moeda 1", "Outra moeda 2", "Outra moeda 3", "Outra moeda 4", "Outra moeda 5",
      "Peseta (Espanha)", "Peso (Argentina)", "Peso (Chile)", "Peso (Colombia)", "Peso (Filipinas)", "Peso (Mexico)",
      "Peso (Uruguai)", "Rand (Africa do Sul)", "Rublo (Russia)", "Rupia (India)", "Shekel (Israel)",
      "Sucre (Equador)", "Won (Coreia do Norte)", "Won (Coreia do Sul)", "Xelim (Austria)"};
  return {std::begin(currencies), std::end(currencies)};
}

// Each default is an entry of its kind's list (`natures`), so `nature_check` accepts it without
// opening the list.
std::string default_nature(int kind) {
  return kind == 3 ? "Acoes" : kind == 5 ? "Dolar (Estados Unidos)" : "Venda";
}

// A field of the gain screen: a field of the gain record with its label and rules. Its place
// on the screen is worked out from the fields before it.
struct GainFieldDef {
  // Index of the gain record's field (an `f7::` constant) that `field_of` reads and `set_field`
  // writes.
  int field = -1;
  std::string label;  // code page 850
  std::string mask;
  // Empty: always shown. Evaluated by `layout` on every paint, and by the editor before it enters
  // the field.
  std::function<bool()> when;
  std::function<bool(ui::Field&)> check;
  std::function<void()> changed;
  bool new_row = false;  // starts a row of its own
  // Set by `layout`: row -100 for a field not shown now, otherwise the cell where the value
  // starts, its label ending one cell before.
  int row = 0, col = 0;
};

// Edits one gain in the copy `g_`, which is written back to IMP07 only by `save` and `leave`. Lots
// are edited in place in IMP08 through the pointers of `lots()`.
class GainEntry {
 public:
  GainEntry(decl::ScreenContext& c, decl::OpenDeclaration& o, int kind, bool dependant, bool abroad)
      : c_(c), o_(o), kind_(kind), dependant_(dependant), abroad_(abroad) {}

  void run(int mode, int number);

 private:
  decl::Vars& v() { return o_.d.vars; }
  ui::Ui& ui() { return c_.ui; }
  base::Operator& op() { return c_.s.op; }
  // Compares the trimmed text exactly with "S", so a lower-case "s" does not count here, unlike
  // the `first()` tests.
  bool final_estate() const { return trimmed(o_.d.vars.DecFinal) == "S"; }
  bool earlier() const { return first(g_.VENDAANT) == 'S'; }
  bool instalment() const { return first(g_.VEN_PRAZO) == 'S'; }
  // Kinds 3 and 5 always keep their costs in lots. The other kinds do so only while "Aquisição
  // parcelada" (PARCOMPRA) starts with S.
  bool in_lots() const { return kind_ == 3 || kind_ == 5 || first(g_.PARCOMPRA) == 'S'; }
  // False while either date is empty, so a gain without dates is never treated as bought and sold
  // in one year.
  bool same_year() const {
    return !g_.DATA_ADQ.empty() && !g_.DATA_ALI.empty() && g_.DATA_ADQ.year() == g_.DATA_ALI.year();
  }
  // Finds the stored gain by number, skipping records with a nonzero RVAR_NRO and those of
  // TIPO_BEM 4. The pointer points into IMP07 and is used at once, before that vector changes.
  Gain* record() {
    for (Gain& r : o_.d.IMP07)
      if (r.BEM_NRO == g_.BEM_NRO && r.RVAR_NRO.is_zero() && whole(r.TIPO_BEM) != 4) return &r;
    return nullptr;
  }
  // Pointers into IMP08. `add_lot` may move that vector's elements, so after adding a lot the
  // callers fetch `lots()` again rather than keep an older list.
  std::vector<Lot*> lots() {
    std::vector<Lot*> out;
    for (Lot& l : o_.d.IMP08)
      if (l.BEM_NRO == g_.BEM_NRO && l.RVAR_NRO.is_zero()) out.push_back(&l);
    return out;
  }
  // The new lot gets the declaration's CPF and the gain's number, so `lots()` and the lot grid's
  // filter find it.
  Lot& add_lot() {
    Lot l;
    l.CPF = v().CPF;
    l.BEM_NRO = g_.BEM_NRO;
    o_.d.IMP08.push_back(l);
    return o_.d.IMP08.back();
  }

  bool open(int mode, int number);
  bool ask_dependant();
  void define_fields();
  void layout();
  std::vector<ui::Field> make_fields();
  void reload(std::vector<ui::Field>& fields);
  void draw();
  void paint();
  void recompute();
  void save();
  bool leave();

  // Field rules.
  bool ACHA_BEM(ui::Field& f);
  bool nature_check(ui::Field& f);
  bool buyer_list_check(ui::Field& f);
  bool sale_date_check(ui::Field& f);
  bool CHECK_VAL(ui::Field& f);
  bool VER_UNIC(ui::Field& f);
  bool PODE_31();
  bool CHECK_PARTE(ui::Field& f);
  bool VE_LETRAN(ui::Field& f);
  bool VE_CUST() const;
  bool single_property_question();

  int lot_grid();
  int month_grid();

  decl::ScreenContext& c_;
  decl::OpenDeclaration& o_;
  int kind_;
  bool dependant_, abroad_;
  Gain g_;  // the gain's values while it is edited
  std::vector<GainFieldDef> defs_;
  std::vector<ui::Field>* fields_ = nullptr;
  size_t editing_ = 0;  // the field being checked
  gains::Notices shown_;  // the warnings last shown, so a repeated computation does not repeat them
  bool from_list_ = false;  // the description came from the assets list
  bool told_same_year_ = false;
  int PARLAN = 0;  // pending instalments to bring in as lots (the answer to the question)
};

// --- opening ---

bool GainEntry::open(int mode, int number) {
  // Mode 0 appends the new gain to IMP07 at once, under the first free number, so `record()` finds
  // it and DEL_GP can remove it when the entry is abandoned.
  if (mode == 0) {
    Gain r;
    r.BEM_NRO = Decimal(free_gain_number(o_.d));
    r.TIPO_BEM = Decimal(kind_);
    r.CPF = v().CPF;
    // A kind 2 gain records whether the asset was acquired abroad. `gains_list` compares this
    // letter with the list's `abroad` flag.
    if (kind_ == 2) r.BEMBRASIL = abroad_ ? "N" : "S";
    // A holder's gain carries the declaration's CPF. A dependant's gain gets its CPF from
    // `ask_dependant`.
    if (!dependant_) r.CPFALIEN = v().CPF;
    if (kind_ == 3 || kind_ == 5) r.PARCOMPRA = "S";
    r.DAY_TRADE = "1";
    o_.d.IMP07.push_back(r);
    g_ = r;
  } else {
    // Otherwise the stored record is looked up by number. When it is missing, `run` returns before
    // anything is drawn.
    g_.BEM_NRO = Decimal(number);
    Gain* r = record();
    if (!r) return false;
    g_ = *r;
  }
  // Defaults for older or incomplete records, so the S/N fields and the nature check start from a
  // valid value.
  if (base::is_blank(g_.MAISDE1)) g_.MAISDE1 = "N";
  if (g_.TIPO_BEM.is_zero()) g_.TIPO_BEM = Decimal(1);
  if (base::is_blank(g_.NATUOPER)) g_.NATUOPER = default_nature(kind_);
  // A final-estate declaration always forces its single nature and CAUSA "S". Every other open
  // resets CAUSA to "N".
  if (final_estate()) {
    g_.NATUOPER = natures(kind_, abroad_, true).front();
    g_.CAUSA = "S";
  } else {
    g_.CAUSA = "N";
  }
  if (kind_ == 3 || kind_ == 5) g_.PARCOMPRA = "S";
  // Decimal::of(2000001, 2) is 20000.01, so a kind 3 sale of more than 20000.00 can never keep the
  // small-value flag.
  if (kind_ == 3 && g_.VAL_ALI > Decimal::of(2000001, 2)) g_.PEQ_VALOR = "N";
  // Counts the asset-list entries with code 1 to 19 and both I7_3 and I7_4 positive. With two or
  // more, the gain is marked as not the only property. With zero or one, UNIC_IMOV stays blank for
  // the operator to answer.
  if (kind_ == 1 && base::is_blank(g_.UNIC_IMOV)) {
    int properties = 0;
    for (const auto& a : o_.d.IMP04) {
      const int code = whole(a.I7_5);
      if (code >= 1 && code <= 19 && a.I7_3 > Decimal() && a.I7_4 > Decimal()) ++properties;
    }
    if (properties > 1) {
      g_.USU_440 = "S";
      g_.UNIC_IMOV = "N";
    }
  }
  return true;
}

bool GainEntry::ask_dependant() {
  // Asks until a CPF of the dependant list is given, or the operator abandons, which makes `run`
  // drop a new gain.
  for (;;) {
    base::Mens m;
    m.mode = 4;
    m.text = "CPF do dependente: ";
    m.value = g_.CPFALIEN;
    m.input_width = 11;
    m.mask = "@R 999.999.999-99";
    m.caption = "Dependente";
    std::string cpf;
    // Only the digits of the answer are kept, so "123.456.789-01" and "12345678901" both become
    // "12345678901".
    for (char ch : ui().MENS(m))
      if (std::isdigit(static_cast<unsigned char>(ch))) cpf += ch;
    if (cpf.empty()) {
      if (yes(ui(), {"E obrigatório o preenchimento do CPF do dependente!"_cps, "Deseja abandonar esse ganho?"})) return false;
      continue;
    }
    // A match compares digits only, on both sides. Entries with CODIDEPEN of 98 or more never
    // count as dependants.
    const bool found = std::any_of(o_.d.IMP03.begin(), o_.d.IMP03.end(), [&](const store::imp03::Record& r) {
      std::string digits;
      for (char ch : r.CPFDEPEN)
        if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
      return digits == cpf && whole(r.CODIDEPEN) < 98;
    });
    if (!found) {
      error(ui(), {"CPF não consta da relação de dependentes"_cps});
      continue;
    }
    // Stored as bare digits. The next open uses this value as the default of the question.
    g_.CPFALIEN = cpf;
    return true;
  }
}

// --- the fields of each kind ---

void GainEntry::define_fields() {
  // Rebuilt from scratch. The order of the `add` calls is the order on the screen and of reading,
  // and indices match the editor fields that `make_fields` builds.
  defs_.clear();
  // Returns a reference into `defs_`, which the next `push_back` may move. Each reference below is
  // used only before the next `add`.
  auto add = [this](int field, std::string label, std::string mask = {}) -> GainFieldDef& {
    GainFieldDef d;
    d.field = field;
    d.label = std::move(label);
    d.mask = std::move(mask);
    defs_.push_back(std::move(d));
    return defs_.back();
  };
  // Accepts S or N in either case. Otherwise it shows the given lines and keeps the cursor in the
  // field.
  auto sn = [this](ui::Field& f, std::vector<std::string> lines) {
    const char ch = first(f.text);
    if (ch == 'S' || ch == 'N') return true;
    error(ui(), std::move(lines));
    return false;
  };
  // False only for kind 2 acquired abroad, the one branch below with dollar fields instead of the
  // cost field.
  const bool brazil = !(kind_ == 2 && abroad_);

  auto item = [&] {
    add(f7::NRO_ITEM, "Item", "@Z 999").check = [this](ui::Field& f) { return ACHA_BEM(f); };
  };
  auto small_value = [&] {
    auto& d = add(f7::PEQ_VALOR, "Peq.valor", "@!");
    // Decimal::of(3500001, 2) is 35000.01, so the question is shown for sale values up to
    // 35000.00, including an empty value.
    d.when = [this] { return g_.VAL_ALI < Decimal::of(3500001, 2); };
    d.check = [sn](ui::Field& f) { return sn(f, {"Informe com S (Sim) ou N(Não)  "_cps}); };
  };
  auto nature = [&](std::string label) {
    auto& d = add(f7::NATUOPER, std::move(label), "@S22");
    d.new_row = true;
    d.check = [this](ui::Field& f) { return nature_check(f); };
  };
  auto buyer = [&] {
    auto& m = add(f7::MAISDE1, "Vários adq."_cps, "@!");
    m.check = [this, sn](ui::Field& f) {
      if (!sn(f, {"Informe com S (Sim) ou N(Não)  "_cps, "se serão mais que um adquirente"_cps})) return false;
      // The reminder of the list format appears only when the answer switches to S, not each time
      // an S is confirmed.
      if (first(f.text) == 'S' && first(f.text) != first(g_.MAISDE1))
        info(ui(), {"Para vários adquirentes digite o CPF ou CNPJ com os pontos "_cps,
                    "separando-o do nome com uma virgula (,) sem espaco."_cps,
                    "Ex: 111.111.111-11,Fulano,222.222.222-22,Ciclano,"});
      return true;
    };
    auto& l = add(f7::CPFNOME, "Adquirentes", "@S34");
    l.new_row = true;
    l.when = [this] { return first(g_.MAISDE1) == 'S'; };
    l.check = [this](ui::Field& f) { return buyer_list_check(f); };
    auto& cpf = add(f7::CPFADQ, "CPF/CNPJ adquirente", "@!");
    cpf.new_row = true;
    cpf.when = [this] { return first(g_.MAISDE1) != 'S'; };
    // A blank buyer is allowed here. `leave` asks about it on Esc. Eleven or fourteen bare digits
    // are punctuated before CPFCGC checks them, and the punctuated form is what gets stored.
    cpf.check = [this](ui::Field& f) {
      const std::string typed = trimmed(f.text);
      if (typed.empty()) return true;
      const std::string p = punctuate_buyer(typed);
      if (!ids::CPFCGC(op(), p, false)) return false;
      f.text = base::PADR(p, size_t(f.width));
      return true;
    };
    auto& name = add(f7::NOME_ADQ, "Nome", "@!S41");
    name.new_row = true;
    name.when = [this] { return first(g_.MAISDE1) != 'S'; };
  };
  auto description = [&](std::string label, std::string mask) {
    auto& d = add(f7::ESPC_BEM, std::move(label), std::move(mask));
    d.new_row = true;
    // Cleaning always happens. The notice appears only when cleaning changed the text and the text
    // was not just filled from the asset list. The flag is reset afterwards, so a later edit is
    // reported again.
    d.check = [this](ui::Field& f) {
      const std::string before = std::string(base::RTRIM(f.text));
      const std::string clean = clean_description(f.text);
      if (std::string(base::RTRIM(clean)) != before && !from_list_)
        info(ui(), {"Texto editado para tirar os caracteres especiais", "e/ou ajustado o tamanho para até 15 palavras"_cps});
      from_list_ = false;
      f.text = base::PADR(clean, size_t(f.width));
      return true;
    };
  };
  auto dates = [&](bool acquisition) {
    if (acquisition) {
      auto& a = add(f7::DATA_ADQ, "Aquisição"_cps, "@D");
      a.new_row = true;
      // An empty acquisition date keeps the cursor. The sale-date check compares years with the
      // stored acquisition date.
      a.check = [this](ui::Field& f) {
        if (f.date.empty()) {
          error(ui(), {"Informe a data de aquisição"_cps});
          return false;
        }
        return true;
      };
    }
    auto& s = add(f7::DATA_ALI, "Venda", "@D");
    // Kind 3 has no acquisition field, so the sale date opens its own row there.
    s.new_row = !acquisition;
    s.check = [this](ui::Field& f) { return sale_date_check(f); };
    auto& p = add(f7::PER_TRI, "%diferimento", "@ez 999.999999");
    p.when = [this] { return earlier(); };
    // Only an upper bound is enforced: 100 passes, 100.000001 is refused.
    p.check = [this](ui::Field& f) {
      if (f.number > Decimal(100)) {
        error(ui(), {"O maior valor do diferimento é 100%!"_cps});
        return false;
      }
      return true;
    };
  };
  auto sale_value = [&] {
    auto& s = add(f7::VAL_ALI, "Valor venda", kMoney);
    s.new_row = true;
    // For an earlier-year sale only kind 1 keeps the sale value and broker fee. The other kinds
    // enter the earlier values instead.
    s.when = [this] { return kind_ == 1 || !earlier(); };
    s.check = [this](ui::Field& f) { return CHECK_VAL(f); };
    auto& b = add(f7::VAL_CORR, "Corret.", "@Ez 99,999,999.99");
    b.when = [this] { return kind_ == 1 || !earlier(); };
  };
  auto cost = [&] {
    auto& d = add(f7::CUS_ATUAL, "Custo", kMoney);
    d.new_row = true;
    d.when = [this] { return VE_CUST(); };
    // With a single cost the gain's only lot must hold the same value, because the computation
    // reads the lots. With lots, the lot grid owns the costs.
    d.changed = [this] {
      // A single cost lives in the gain's one lot.
      if (in_lots()) return;
      std::vector<Lot*> l = lots();
      if (!l.empty()) l.front()->VALOR_CUST = g_.CUS_ATUAL;
    };
  };
  auto instalments = [&] {
    auto& p = add(f7::VEN_PRAZO, "Venda a prazo", "@!");
    p.new_row = true;
    // Hidden for an earlier-year sale, which `sale_date_check` already marks as instalments. Kind
    // 3 shows it only for transfer nature code 1 or no code.
    p.when = [this] { return !earlier() && (kind_ != 3 || whole(g_.CODNATUR) <= 1); };
    p.check = [](ui::Field& f) {
      // Anything other than S is stored as "N", so the field never stays blank.
      if (first(f.text) != 'S') f.text = "N";
      return true;
    };
    auto& d = add(f7::DATA_PAR, "Última parcela"_cps, "@D");
    d.when = [this] { return earlier() || instalment(); };
  };
  auto deferred_listed = [&] {
    auto& d = add(f7::FOIDIFE, "Já declarado"_cps, "@!");
    d.when = [this] { return earlier(); };
  };
  auto earlier_gain = [&] {
    auto& d = add(f7::GANHOAN, "Gan.ant.", kMoney);
    d.new_row = true;
    // Kind 3 shows the earlier gain only for participation types 1 and 2. The other kinds always
    // show it.
    if (kind_ == 3) d.when = [this] { return whole(g_.TIPOPART) == 1 || whole(g_.TIPOPART) == 2; };
  };
  auto tax_paid = [&] {
    auto& d = add(f7::IMPPAGO, "Imp.pago", kMoney);
    // Kind 5 always shows the tax paid. The others hide it for instalment sales, where the month
    // grid takes the tax paid.
    if (kind_ != 5) d.when = [this] { return !instalment(); };
  };
  auto earlier_values = [&] {
    auto& a = add(f7::VAL_ANTE, "Vl.ant.", kMoney);
    a.new_row = true;
    a.when = [this] { return earlier(); };
    auto& d = add(f7::VAL_DIFE, "Diferido", kMoney);
    d.when = [this] { return earlier(); };
  };

  if (kind_ == 1) {
    item();
    auto& u = add(f7::UNIC_IMOV, "Único imóvel"_cps, "@!");
    // VER_UNIC reads the stored sale value, which is typed further down, so on a first pass it
    // sees the value of the record as opened.
    u.check = [this](ui::Field& f) { return VER_UNIC(f); };
    small_value();
    nature("Natureza");
    buyer();
    description("Descrição"_cps, "@S36");
    dates(true);
    sale_value();
    cost();
    auto& r = add(f7::USA_ART31, "Residencial", "@!");
    r.new_row = true;
    r.check = [this](ui::Field& f) {
      if (first(f.text) != 'S') f.text = "N";
      return true;
    };
    // Runs PODE_31 for its effect alone: when the reinvestment is not allowed, the amount and its
    // percentage are zeroed. The result is ignored.
    r.changed = [this] { PODE_31(); };
    auto& p = add(f7::VAL_PARTE, "Aplicado", kMoney);
    // PODE_31 is part of the visibility test, so every layout pass may zero the reinvested amount.
    p.when = [this] { return first(g_.USA_ART31) == 'S' && PODE_31(); };
    p.check = [this](ui::Field& f) { return CHECK_PARTE(f); };
    auto& street = add(f7::RUAIMO, "Logr.", "@!");
    street.new_row = true;
    street.check = [this](ui::Field& f) { return street_type_lookup(c_, f); };
    add(f7::ENDEIMO, "End.", "@S23");
    add(f7::NUMIMO, "Nº"_cps).new_row = true;
    add(f7::COMPIMO, "Compl.", "@S20");
    add(f7::BAIRIMO, "Bairro").new_row = true;
    // The postcode directory fills the property's address (a whole town's postcode: state
    // and city only).
    add(f7::CEPIMO, "CEP", "@R 99999-999").changed = [this] {
      std::optional<PostcodeAddress> a = BUSCA_CEP(c_, g_.CEPIMO, g_.BAIRIMO);
      if (!a) return;
      g_.UFIMO = base::PADR(a->uf, 2);
      g_.MUNICIMO = base::PADR(a->city, 30);
      if (!a->whole_town) {
        g_.RUAIMO = base::PADR(a->street_type, 11);
        g_.ENDEIMO = base::PADR(a->street, 30);
        g_.BAIRIMO = base::PADR(a->district, 20);
      }
    };
    auto& uf = add(f7::UFIMO, "UF", "@!");
    uf.new_row = true;
    uf.check = [this](ui::Field& f) {
      // A blank state is accepted. Kind 1 passes false and kind 3 passes true to `valid_state`.
      if (base::is_blank(f.text) || valid_state(trimmed(f.text), false)) return true;
      error(ui(), {"Estado inválido"_cps});
      return false;
    };
    add(f7::MUNICIMO, "Município"_cps, "@S28");
    auto& lots = add(f7::PARCOMPRA, "Aquisição parcelada"_cps, "@!");
    lots.new_row = true;
    lots.check = [this](ui::Field& f) { return VE_LETRAN(f); };
    instalments();
    deferred_listed();
    earlier_gain();
    tax_paid();
    earlier_values();
  } else if (kind_ == 2 && brazil) {
    // The same fields as kind 1 without the item's property rules, with the small-value question
    // placed before the item.
    small_value();
    item();
    nature("Natureza");
    buyer();
    description("Descrição"_cps, "@S36");
    dates(true);
    sale_value();
    cost();
    auto& r = add(f7::SUJREG, "Sujeito a registro", "@!");
    r.new_row = true;
    r.check = [sn](ui::Field& f) { return sn(f, {"Informe com S (Sim) ou N(Não)  "_cps}); };
    instalments();
    deferred_listed();
    earlier_gain();
    tax_paid();
    earlier_values();
  } else if (kind_ == 2) {
    // Abroad: the costs and the sale are typed in the original currency and in dollars, with the
    // two dollar rates, and no field of the single cost is defined.
    small_value();
    item();
    nature("Natureza");
    buyer();
    description("Descrição"_cps, "@S36");
    dates(true);
    auto dollar = [&](int field, std::string label, bool row) {
      auto& d = add(field, std::move(label), "@ez 999.9999");
      d.new_row = row;
    };
    dollar(f7::DOLARAQU, "Dólar aquisição"_cps, true);
    dollar(f7::DOLARVEN, "venda", false);
    add(f7::AQUI_BR, "Custo origem R$ (US$)", kMoney).new_row = true;
    add(f7::AQUI_US, "Custo origem US$ (US$)", kMoney).new_row = true;
    add(f7::VALALIUS, "Venda US$", kMoney).new_row = true;
    auto& b = add(f7::VAL_CORR, "Corretagem US$", kMoney);
    b.new_row = true;
    instalments();
    auto& country = add(f7::CODEXTE, "País"_cps, "@!");
    country.new_row = true;
    // The country code is checked against lookup table 60; `code_lookup` may replace the typed
    // code.
    country.check = [this](ui::Field& f) { return code_lookup(c_, f, 60, 1, "CODPAIS", "NOMPAIS", "m->CODPAIS"); };
    deferred_listed();
    earlier_gain();
    earlier_values();
    auto& id = add(f7::IMP_DIFE, "Imposto diferido", kMoney);
    id.new_row = true;
    id.when = [this] { return earlier(); };
    auto& p = add(f7::VAL_PARTE, "Imposto pago exterior", kMoney);
    p.new_row = true;
    // The foreign tax paid is asked only when a country is given and the sale is not in
    // instalments.
    p.when = [this] { return !instalment() && !base::is_blank(g_.CODEXTE); };
    tax_paid();
  } else if (kind_ == 3) {
    auto& n = add(f7::CODNATUR, "Natureza transferência"_cps, "@Z 9");
    // Codes 1 to 4 pass as typed. Any other value opens the list, and choice index i is stored as
    // code i + 1; Esc keeps the cursor.
    n.check = [this](ui::Field& f) {
      const int code = whole(f.number);
      if (code >= 1 && code <= 4) return true;
      const std::vector<std::string> items = {"1 Alienacao/Resgate e outros    ", "2 Transmissao Causa Mortis      ",
                                              "3 Doacao em Adianta. da Legitima", "4 Dissolucao Sociedade Conjugal "};
      const int i = choose_item(ui(), items, 0, "Natureza");
      if (i < 0) return false;
      f.number = Decimal(i + 1);
      return true;
    };
    nature("Participação"_cps);
    // The participation type is derived from the chosen nature each time it changes. It decides
    // the small-value limit, several `when` tests and the lot types.
    defs_.back().changed = [this] { g_.TIPOPART = gains::participation_type(g_.NATUOPER); };
    buyer();
    dates(false);
    description("Sociedade", "@S36");
    auto& cnpj = add(f7::CGC_SOCIE, "CNPJ", "@R 99.999.999/9999-99");
    cnpj.new_row = true;
    cnpj.check = [this](ui::Field& f) { return ids::VAL_CGC(op(), f.text, false); };
    auto& uf = add(f7::EST_SOCIE, "UF", "@!");
    uf.new_row = true;
    uf.check = [this](ui::Field& f) {
      if (base::is_blank(f.text) || valid_state(trimmed(f.text), true)) return true;
      error(ui(), {"Estado inválido"_cps});
      return false;
    };
    add(f7::CID_SOCIE, "Cidade", "@S28");
    auto& cm = add(f7::CM_PONDER, "Custo médio"_cps, "@E 99,999,999.999999");
    cm.new_row = true;
    cm.when = [this] { return earlier(); };
    auto& q = add(f7::MOV_ACAO, "Quantidade", "@Z 999999999");
    q.when = [this] { return earlier(); };
    sale_value();
    instalments();
    deferred_listed();
    earlier_gain();
    earlier_values();
    auto& p = add(f7::VAL_PARTE, "Imposto Lei 11.033", kMoney);
    p.new_row = true;
    p.when = [this] { return whole(g_.TIPOPART) == 1 && !instalment(); };
    tax_paid();
  } else {
    nature("Moeda");
    auto& cpf = add(f7::CPFADQ, "CPF/CNPJ adquirente", "@!");
    cpf.new_row = true;
    cpf.check = [this](ui::Field& f) {
      const std::string typed = trimmed(f.text);
      if (typed.empty()) return true;
      const std::string p = punctuate_buyer(typed);
      if (!ids::CPFCGC(op(), p, false)) return false;
      f.text = base::PADR(p, size_t(f.width));
      return true;
    };
    add(f7::NOME_ADQ, "Nome", "@!S41").new_row = true;
    auto& s = add(f7::VAL_ALI, "Valor da venda", kMoney);
    s.new_row = true;
    tax_paid();
  }
  // Gives every definition its first place before `make_fields` copies the places into the editor
  // fields.
  layout();
}

// Places the fields shown now left to right on the left half of the form, a new row where a
// field asks for one or does not fit; the fields not shown are kept off the screen.
void GainEntry::layout() {
  // Fields go in columns 1 to 48. Column 49 holds the separator drawn by `draw`, and the figures
  // start at column 50.
  int row = 2, col = 1;
  bool first_field = true;
  for (size_t i = 0; i < defs_.size(); ++i) {
    GainFieldDef& d = defs_[i];
    // A hidden field is parked at row -100. `paint` skips negative rows, and the editor field
    // moves there too.
    if (d.when && !d.when()) {
      d.row = -100;
      d.col = 0;
    } else {
      ui::Field probe = field_of(g_, d.field, d.mask);
      const int width = probe.shown_width();
      // Example: label "Custo" (5 cells) with a 14-cell value needs 20 cells. From column 1 the
      // label is drawn at 1, the value starts at 7, and the next field starts at column 22.
      const int need = int(d.label.size()) + 1 + width;
      // A row wraps when the field asks for it or when it would pass column 49: at column 30 that
      // field needs 50 > 49 and goes to the next row. The first shown field stays on row 2
      // whatever it asks.
      if (!first_field && (d.new_row || col + need > 49)) {
        ++row;
        col = 1;
      }
      d.row = row;
      d.col = col + int(d.label.size()) + 1;
      col = d.col + width + 1;
      first_field = false;
    }
    // While the form runs, the editor fields take the new places, so a field that appears or
    // disappears after a change moves the ones after it.
    if (fields_ && i < fields_->size()) {
      (*fields_)[i].row = d.row;
      (*fields_)[i].col = d.col;
    }
  }
}

// One editor field per definition, at the same index, which the `when` and `valid` closures use to
// find their definition.
std::vector<ui::Field> GainEntry::make_fields() {
  std::vector<ui::Field> out;
  for (size_t i = 0; i < defs_.size(); ++i) {
    const GainFieldDef& d = defs_[i];
    ui::Field f = field_of(g_, d.field, d.mask);
    f.row = d.row;
    f.col = d.col;
    if (d.when) f.when = [this, i](const ui::Field&) { return defs_[i].when(); };
    // The order matters. The check may refuse or rewrite the typed value. Only then is it stored
    // in `g_`, so `changed` sees the new value. Next comes `recompute`, so the computation sees
    // what `changed` set. After that every field is refreshed, and the form is repainted. A
    // refused value leaves `g_` unchanged.
    f.valid = [this, i](ui::Field& field) {
      editing_ = i;
      const GainFieldDef& def = defs_[i];
      if (def.check && !def.check(field)) return false;
      set_field(g_, def.field, field);
      if (def.changed) def.changed();
      recompute();
      // Other values may have changed with this one: every field shows its value again.
      if (fields_) {
        for (size_t j = 0; j < fields_->size(); ++j) {
          ui::Field fresh = field_of(g_, defs_[j].field, defs_[j].mask);
          // The field being checked is updated through the reference the editor passed in; the
          // others through `fields_`.
          ui::Field& old = j == i ? field : (*fields_)[j];
          old.text = fresh.text;
          old.number = fresh.number;
          old.date = fresh.date;
        }
      }
      paint();
      return true;
    };
    out.push_back(std::move(f));
  }
  return out;
}

// Copies the values of `g_` into the fields after a save. Places and visibility are left to the
// next `paint`.
void GainEntry::reload(std::vector<ui::Field>& fields) {
  for (size_t j = 0; j < fields.size(); ++j) {
    ui::Field fresh = field_of(g_, defs_[j].field, defs_[j].mask);
    fields[j].text = fresh.text;
    fields[j].number = fresh.number;
    fields[j].date = fresh.date;
  }
}

// --- drawing ---

std::string kind_title(int kind, bool abroad) {
  // Every kind other than 1, 2 and 3 gets the foreign-currency title.
  switch (kind) {
    case 1: return "Ganho de Capital - Bens Imóveis"_cps;
    case 2: return abroad ? "Ganho de Capital - Bens Móveis no Exterior"_cps : "Ganho de Capital - Bens Móveis"_cps;
    case 3: return "Ganho de Capital - Participação Societária"_cps;
    default: return "Ganho de Capital - Moeda Estrangeira";
  }
}

// The frame carries the gain's number. The bar in column 49 on rows 2 to 22 separates the fields
// from the figures.
void GainEntry::draw() {
  ui().draw_frame({1, 0, 23, 79}, static_cast<unsigned char>(ui().colours().COR_TEL2),
                  static_cast<unsigned char>(ui().colours().COR_TEL1),
                  kind_title(kind_, abroad_) + " - Nro " + base::STR(g_.BEM_NRO, 2));
  ui().message_line("Enter no último campo grava o ganho   Esc volta à lista"_cps);
  for (int r = 2; r <= 22; ++r) ui().screen().write(r, 49, "\xb3", static_cast<unsigned char>(ui().colours().COR_TEL2));
  paint();
}

// The labels and values of the fields and the figures on the right.
void GainEntry::paint() {
  // Runs `layout` first, so visibility follows the present values, then clears columns 1 to 48 so
  // no field that is now hidden keeps its text.
  const unsigned char text = static_cast<unsigned char>(ui().colours().COR_TEL1);
  const unsigned char value = static_cast<unsigned char>(ui::colour_of_set(ui().colours().CORNORM(), 4));
  term::Screen& s = ui().screen();
  layout();
  for (int r = 2; r <= 22; ++r) s.write(r, 1, std::string(48, ' '), text);
  for (size_t i = 0; i < defs_.size(); ++i) {
    const GainFieldDef& d = defs_[i];
    if (d.row < 0) continue;
    s.write(d.row, d.col - int(d.label.size()) - 1, d.label, text);
    // While reading, it shows what the editor fields hold, including values being typed. Before
    // the fields exist, the values come from `g_`.
    ui::Field f = fields_ ? (*fields_)[i] : field_of(g_, d.field, d.mask);
    s.write(d.row, d.col, f.display().substr(0, size_t(f.shown_width())), value);
  }
  // The figures.
  auto line = [&](int row, std::string label, const std::string& shown) {
    // A 15-cell label and a value cut to 14 cells, from column 50 to 78.
    s.write(row, 50, base::PADR(label, 15) + base::PADR(shown, 14).substr(0, 14), text);
  };
  for (int r = 2; r <= 22; ++r) s.write(r, 50, std::string(29, ' '), text);
  if (kind_ == 2 && abroad_) {
    line(2, "Venda R$", money(g_.VAL_ALI));
    line(3, "Ganho orig.R$", money(g_.GCAP_BR));
    line(4, "Ganho orig.US$", money(g_.GCAP_US));
  } else {
    // The net value is the sale minus the broker fee: 100000.00 sold with 5000.00 of fees shows
    // 95000.00.
    line(2, "Valor líquido"_cps, money(g_.VAL_ALI - g_.VAL_CORR));
    line(3, "Custo", money(g_.CUS_ATUAL));
    if (kind_ == 1) {
      line(4, "Redução 1989"_cps, money(g_.REDUCAO));
      line(5, "Redução FR1"_cps, money(g_.FATOR1));
      line(6, "Redução FR2"_cps, money(g_.FATOR2));
    }
  }
  line(7, "Não tributável"_cps, money(g_.VAL_NAOTRI));
  line(8, "Tributável"_cps, money(g_.GAN_TRIV));
  line(9, "Alíquota %"_cps, base::Mask::parse("@E 999.999999").format(g_.PERIMP, 10, 6));
  line(10, "Imposto devido", money(g_.VAL_IMPOSV));
  // "S" only when the single-property reduction is in use: USU_440 N and UNIC_IMOV S. Otherwise
  // the line is blank.
  if (kind_ == 1) line(11, "Redução"_cps, first(g_.USU_440) == 'N' && first(g_.UNIC_IMOV) == 'S' ? "S" : "");
  line(12, "% tributado", base::Mask::parse("@E 999.999999").format(g_.PER_TRI, 10, 6));
  if (kind_ != 5) {
    // Each deferral row takes two lines, its value and then its tax. The four rows of
    // `deferral_panel` fill rows 14 to 21.
    int row = 14;
    for (const DeferralRow& r : deferral_panel(g_)) {
      line(row++, r.label, money(r.value));
      line(row++, "   imposto", money(r.tax));
    }
  }
}

// --- the computation ---

void GainEntry::recompute() {
  // Every field change calls this. A notice is shown only when the previous run did not give it
  // too. Since `shown_` is replaced each time, a notice that goes away and comes back is shown
  // again.
  gains::Notices notices;
  gains::compute(g_, lots(), first(v().EXTERIOR) == 'S', &notices);
  for (const std::string& n : notices)
    if (std::find(shown_.begin(), shown_.end(), n) == shown_.end()) info(ui(), split_lines(n));
  shown_ = std::move(notices);
}

// --- field rules ---

bool GainEntry::ACHA_BEM(ui::Field& f) {
  // An earlier-year sale keeps its typed data: the item is not looked up.
  if (earlier()) return true;
  const int item = whole(f.number);
  // Item 0 is accepted with a reminder. The description and the cost are then typed by hand.
  if (item == 0) {
    info(ui(), {"Digitando 0 o texto e o valor do custo deve ser ", "igual ao declarado na relação dos bens"_cps});
    return true;
  }
  // Returning to the same item with a description present refills nothing, so edits made since are
  // kept.
  if (!base::is_blank(g_.ESPC_BEM) && whole(g_.NRO_ITEM) == item) return true;
  const store::imp04::Record* asset = nullptr;
  for (const auto& a : o_.d.IMP04)
    if (whole(a.I7_1) == item) {
      asset = &a;
      break;
    }
  if (!asset) {
    error(ui(), {"Item não localizado"_cps});
    return false;
  }
  // The description is taken from the asset only when blank: the first 150 characters, cleaned,
  // padded to 152. `from_list_` keeps the description check from reporting this cleaning.
  if (base::is_blank(g_.ESPC_BEM)) {
    g_.ESPC_BEM = base::PADR(clean_description(base::SUBSTR(asset->I7_2, 0, 150)), 152);
    from_list_ = true;
  }
  const int reference = whole(asset->I7_6);
  // Instalments are pending when they have the asset's reference, a positive amount, are not yet
  // brought in and have a blank heir CPF.
  bool pending = false;
  for (const auto& r : o_.d.IMP20)
    if (whole(r.REFEREN) == reference && r.VALPARCE > Decimal() && !r.PARCELAN && base::is_blank(r.CPFHERDE)) pending = true;
  // PARLAN holds the asset's reference when the operator agrees to bring the instalments in, and 0
  // otherwise.
  PARLAN = pending && yes(ui(), {"Esse imovel tem parcelas a serem lançadas!"_cps, "Deseja fazer isso agora?"}) ? reference : 0;
  // With a single cost, the first matching asset entry with a nonzero I7_3 gives the cost, copied
  // to the one lot too. With no such value, a warning appears only for a sale in the current base
  // year.
  if (!in_lots()) {
    Decimal value;
    for (const auto& a : o_.d.IMP04)
      if (whole(a.I7_1) == item && !a.I7_3.is_zero()) {
        value = a.I7_3;
        break;
      }
    if (!value.is_zero()) {
      g_.CUS_ATUAL = value;
      std::vector<Lot*> l = lots();
      if (!l.empty()) l.front()->VALOR_CUST = value;
    } else if (!g_.DATA_ALI.empty() && g_.DATA_ALI.year() == kYear) {
      info(ui(), {"ATENÇÃO! Valor de aquisição não localizado."_cps});
    }
  }
  if (kind_ == 1) {
    const std::string street = trimmed(asset->ENDEIMO);
    const size_t blank = street.find(' ');
    // The asset's street is split at its first blank: "RUA DAS FLORES" gives street type "RUA "
    // (blank kept) and street "DAS FLORES". Without a blank the type is blank and all goes to the
    // street.
    g_.RUAIMO = base::PADR(blank == std::string::npos ? std::string() : street.substr(0, blank + 1), 11);
    g_.ENDEIMO = base::PADR(blank == std::string::npos ? street : street.substr(blank + 1), 30);
    g_.NUMIMO = base::PADR(asset->NUMIMO, 6);
    g_.COMPIMO = base::PADR(asset->COMPIMO, 21);
    g_.BAIRIMO = base::PADR(asset->BAIRIMO, 20);
    g_.CEPIMO = base::PADR(asset->CEPIMO, 8);
    g_.MUNICIMO = base::PADR(asset->MUNICIMO, 30);
    g_.UFIMO = base::PADR(asset->UFIMO, 2);
  }
  if (!asset->DATA_IMO.empty()) g_.DATA_ADQ = asset->DATA_IMO;
  // Apart from kind 2 abroad, a gain always ends with at least one lot, holding the cost and the
  // acquisition date.
  if (!(kind_ == 2 && abroad_)) {
    if (lots().empty()) {
      Lot& l = add_lot();
      l.VALOR_CUST = g_.CUS_ATUAL;
      l.DATA_CUST = g_.DATA_ADQ;
    }
    // Each pending instalment becomes a lot with its amount and date. The first lot is reused only
    // when it is the only one and has no cost. Marking each instalment brought in keeps it from
    // being offered again, and PARCOMPRA "S" makes the grid own the costs.
    if (PARLAN) {
      std::vector<Lot*> existing = lots();
      bool first_used = existing.size() == 1 && existing.front()->VALOR_CUST.is_zero();
      for (auto& r : o_.d.IMP20) {
        if (whole(r.REFEREN) != PARLAN || r.VALPARCE <= Decimal() || r.PARCELAN || !base::is_blank(r.CPFHERDE)) continue;
        // `lots()` is fetched again because an earlier `add_lot` may have moved IMP08's elements.
        Lot& l = first_used ? *lots().front() : add_lot();
        first_used = false;
        l.VALOR_CUST = r.VALPARCE;
        l.DATA_CUST = r.DATPARCE;
        r.PARCELAN = true;
      }
      g_.PARCOMPRA = "S";
    }
  }
  return true;
}

// An exact match of trimmed text passes as typed. Otherwise the list opens at the first entry
// starting with what was typed: for kind 1, "Dac" opens at "Dacao em pagamento". Empty text opens
// at the top.
bool GainEntry::nature_check(ui::Field& f) {
  const std::vector<std::string> list = natures(kind_, abroad_, final_estate());
  const std::string typed = trimmed(f.text);
  auto match = std::find_if(list.begin(), list.end(), [&](const std::string& n) { return trimmed(n) == typed; });
  if (match == list.end() || typed.empty()) {
    int current = 0;
    for (size_t i = 0; i < list.size(); ++i)
      if (!typed.empty() && trimmed(list[i]).starts_with(typed)) {
        current = int(i);
        break;
      }
    const int i = choose_item(ui(), list, current, kind_ == 5 ? "Moeda" : "Natureza");
    // Esc on kind 5 keeps the typed text, even blank, after a notice. The other kinds keep the
    // cursor.
    if (i < 0) {
      if (kind_ == 5) {
        info(ui(), {"Escolha a Moeda do Ganho!"});
        return true;
      }
      error(ui(), {"Escolha a Natureza do Ganho!"});
      return false;
    }
    f.text = base::PADR(list[size_t(i)], size_t(f.width));
  }
  // For kind 5 the currency chosen is also the description: its first 36 characters padded to 152.
  if (kind_ == 5) g_.ESPC_BEM = base::PADR(base::SUBSTR(base::PADR(f.text, 36), 0, 36), 152);
  return true;
}

// The list alternates CPF/CNPJ and name. "111.111.111-11,Fulano,222.222.222-22,Ciclano," splits
// into four items after the empty one at the end is dropped.
bool GainEntry::buyer_list_check(ui::Field& f) {
  std::vector<std::string> items;
  std::string text(base::RTRIM(f.text));
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      items.push_back(text.substr(start));
      break;
    }
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  while (!items.empty() && trimmed(items.back()).empty()) items.pop_back();
  if (items.empty()) {
    error(ui(), {"Escolhendo vários adquirentes é necessário preencher"_cps,
                 "ao menos um CPF e um nome separado por uma virgula! "});
    return false;
  }
  auto has_digit = [](const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
  };
  // Even positions must contain a digit and pass CPFCGC. Odd positions must contain none, so a
  // name typed before its CPF is caught at once.
  for (size_t i = 0; i < items.size(); ++i) {
    if (i % 2 == 0) {
      if (!has_digit(items[i])) {
        error(ui(), {"Atenção! Sempre digitar primeiro o CPF e depois o Nome"_cps});
        return false;
      }
      if (!ids::CPFCGC(op(), trimmed(items[i]), true)) return false;
    } else if (has_digit(items[i])) {
      error(ui(), {"Atenção! Após o CPF deve ser o Nome do adquirente!"_cps, "Não pode ser invertido nome e depois CPF "_cps});
      return false;
    }
  }
  // An odd count means the last CPF/CNPJ has no name after it.
  if (items.size() % 2 == 1) {
    error(ui(), {"Esta faltando um nome após o último CPF/CNPJ"_cps});
    return false;
  }
  return true;
}

bool GainEntry::sale_date_check(ui::Field& f) {
  const Date d = f.date;
  if (d.empty()) {
    error(ui(), {"Informe a data da venda"});
    return false;
  }
  // A final-estate sale must be dated on the partition: the judicial decision date when DecJudi is
  // "S", the notary's date otherwise.
  if (final_estate()) {
    const bool judicial = trimmed(v().DecJudi) == "S";
    const Date partition = judicial ? v().DataParti : v().DataLavra;
    if (d != partition) {
      error(ui(), {"A data venda deve ser " + partition.DTOC(),
                   judicial ? "Data decisão Judicial da partilha"_cps : "Data da Lavratura no Cartório"_cps});
      return false;
    }
  }
  // A sale in the base year is never an earlier-year sale.
  if (d.year() == kYear) {
    g_.VENDAANT = "N";
  } else if (d.year() < kYear) {
    // The question is asked only when the gain is not already marked. Agreeing makes it an
    // earlier-year sale in instalments, and kind 3 also moves to lots. No keeps the cursor.
    if (first(g_.VENDAANT) != 'S') {
      std::vector<std::string> lines = {"A data informada para esse ganho de capital    ",
                                        "indica que esse bem foi vendido em outro exercício e "_cps,
                                        "parcelas estão sendo pagas este ano?                 "_cps};
      if (kind_ == 2 && !abroad_) {
        lines.push_back("Nesse caso deve apenas informar abaixo valor  do ");
        lines.push_back(" diferimento calculado no ano da venda anterior.   ");
      } else {
        lines.push_back("Nesse caso os dados de alienaçao e aquisição devem   "_cps);
        lines.push_back("ser de acordo com a alienação do ano anterior.    "_cps);
      }
      if (!yes(ui(), lines)) return false;
      g_.VENDAANT = "S";
      g_.VEN_PRAZO = "S";
      if (kind_ == 3) g_.PARCOMPRA = "S";
    }
  } else if (g_.DATA_ADQ.empty() || d.year() != g_.DATA_ADQ.year()) {
    error(ui(), {"Atenção! O cálculo para o ganho de capital"_cps, " só é válido para o ano base de 20" + std::string("18")});
    return false;
  }
  // Bought and sold in one year: kind 1 is forced into parcelled acquisition. Kind 2 with an item
  // shows its notice once for each entry.
  const bool same = !g_.DATA_ADQ.empty() && g_.DATA_ADQ.year() == d.year();
  if (same) {
    if (kind_ == 1 && first(g_.PARCOMPRA) != 'S') {
      info(ui(), {"Atenção! Para compra e venda no mesmo exercício"_cps, "é necessário informar como aquisição parcelada "_cps,
                  "mesmo que aquisição tenha apenas uma parcela."_cps});
      g_.PARCOMPRA = "S";
    } else if (kind_ == 2 && whole(g_.NRO_ITEM) != 0 && !told_same_year_) {
      told_same_year_ = true;
      info(ui(), {"Atenção! Para compra e venda no mesmo exercício"_cps, "Basta informar o valor no custo de aquisição"_cps});
    }
    return true;
  }
  // An acquisition after the sale is only warned about; the date is accepted.
  if (!g_.DATA_ADQ.empty() && d < g_.DATA_ADQ) info(ui(), {"Confira! A data de aquisição está posterior a da alienação!"_cps});
  return true;
}

bool GainEntry::CHECK_VAL(ui::Field& f) {
  const Decimal value = f.number;
  // The limit is 20000.00 for kind 3 shares (participation type 1) and 35000.00 otherwise. A value
  // over it always clears the small-value flag.
  const bool shares = kind_ == 3 && whole(g_.TIPOPART) == 1;
  const Decimal limit = shares ? Decimal(20000) : Decimal(35000);
  if (value > limit) g_.PEQ_VALOR = "N";
  // A nonzero value within the limit, on a gain marked not small, asks whether that month's sales
  // of the same nature pass the limit. "  " stands for the month when there is no sale date. The
  // answer sets both flags. For kind 1 a No also zeroes the reinvested amount and percentage.
  if (first(g_.PEQ_VALOR) == 'N' && value <= limit && !value.is_zero()) {
    const std::string month = g_.DATA_ALI.empty() ? "  " : base::STRZERO(Decimal(int(g_.DATA_ALI.month())), 2);
    const bool over = yes(ui(), {"O valor do conjunto dos bens ou direitos da mesma natureza,",
                                 "alienados em " + month + "/20" + "18" + ", é superior a "_cps + " R$ " +
                                     (shares ? "20.000,00" : "35.000,00") + "?"});
    g_.PEQ_VALOR = over ? "N" : "S";
    g_.OUTRAVEN = over ? "S" : "N";
    if (kind_ == 1) {
      g_.USU_440 = "S";
      if (!over) {
        g_.VAL_PARTE = Decimal();
        g_.PERART31 = Decimal();
      }
    }
    return true;
  }
  if (kind_ != 1) return true;
  // The single-property exemption.
  if (value <= Decimal(440000) && first(g_.UNIC_IMOV) == 'S' && (dependant_ || first(g_.USU_440) != 'S')) {
    const Date last = v().ULTIMOV;
    // The holder loses the reduction when the last sale (ULTIMOV) is a different, earlier date and
    // the sale's year is less than five after it. Last sale in year Y: a sale in Y + 3 is refused,
    // one in Y + 5 is not.
    if (!dependant_ && !last.empty() && last != g_.DATA_ALI && !g_.DATA_ALI.empty() &&
        g_.DATA_ALI.year() < last.year() + 5 && g_.DATA_ALI > last) {
      info(ui(), {"ATENÇÃO! Embora sendo o único imóvel existe o registro "_cps,
                  "de outra alienação em "_cps + last.DTOC() + " feito a menos de 5 anos."_cps,
                  "Logo ele não poderá usar o recurso da redução do único imóvel."_cps,
                  "Confira essa informação na Tela F11"_cps});
      g_.USU_440 = "S";
      return true;
    }
    g_.OUTRAVEN = "S";
    std::vector<std::string> lines = {"Nos últimos 5 anos foi efetuada outra alienação"_cps,
                                      "de imóvel a qualquer título, tributada ou não?"_cps};
    if (dependant_) lines.push_back("no CPF desse dependente? ");
    // The answer decides both the other-sale flag and the use of the reduction: yes, not used; no,
    // used.
    const bool other = yes(ui(), lines);
    g_.OUTRAVEN = other ? "S" : "N";
    g_.USU_440 = other ? "S" : "N";
    g_.PEQ_VALOR = "N";
    return true;
  }
  // Over 440000.00, or not the only property, the reduction is never used.
  if (value > Decimal(440000) || first(g_.UNIC_IMOV) != 'S') g_.USU_440 = "S";
  return true;
}

bool GainEntry::VER_UNIC(ui::Field& f) {
  const char ch = first(f.text);
  if (ch != 'S' && ch != 'N') {
    error(ui(), {"Informe com S (Sim) ou N(Não)  "_cps});
    return false;
  }
  // Not the only property: the reduction is off.
  if (ch == 'N') {
    g_.USU_440 = "S";
    return true;
  }
  // The reduction is turned on only for sale values over 35000.00 and up to 440000.00, read from
  // the stored value. A warning, shown as two digits such as "02", appears when the asset list has
  // more than one property.
  if (g_.VAL_ALI > Decimal(35000) && g_.VAL_ALI <= Decimal(440000)) {
    g_.USU_440 = "N";
    int properties = 0;
    for (const auto& a : o_.d.IMP04) {
      const int code = whole(a.I7_5);
      if (code >= 1 && code <= 19 && a.I7_3 > Decimal() && a.I7_4 > Decimal()) ++properties;
    }
    if (properties > 1)
      info(ui(), {"Consta na Declaração de Bens a existência de "_cps + base::STRZERO(Decimal(properties), 2) + " imóveis"_cps,
                  "portanto não deveria ser utilizada essa opcão para o ganho de capital."_cps});
  } else {
    g_.USU_440 = "S";
  }
  return true;
}

// Whether the reinvested amount may be typed; when not, the amount and its percentage are 0.
bool GainEntry::PODE_31() {
  auto none = [this] {
    g_.VAL_PARTE = Decimal();
    g_.PERART31 = Decimal();
    return false;
  };
  // Refused outright for a declaration marked abroad, for a small sale, for the single-property
  // reduction combined with a small sale or the only-property answer, and for a "No" answer on
  // residential use. A blank answer does not refuse.
  const bool single = first(g_.USU_440) == 'N';
  const bool small = first(g_.PEQ_VALOR) == 'S' && g_.VAL_ALI <= Decimal(35000);
  if (first(v().EXTERIOR) == 'S' || (single && (small || first(g_.UNIC_IMOV) == 'S')) || small ||
      first(g_.USA_ART31) == 'N')
    return none();
  // An earlier-year sale skips the date test.
  if (earlier()) return true;
  const Date last = v().ULTRESI;
  // With a gain, a previous residential sale (ULTRESI) on another date refuses the reinvestment
  // when the sale's year is less than five after it and more than 180 days have passed.
  if (g_.GAN_TRIV + g_.VAL_NAOTRI > Decimal() && !last.empty() && last != g_.DATA_ALI && !g_.DATA_ALI.empty() &&
      g_.DATA_ALI.year() < last.year() + 5 && days_between(last, g_.DATA_ALI) > 180)
    return none();
  return true;
}

bool GainEntry::CHECK_PARTE(ui::Field& f) {
  const Decimal net = g_.VAL_ALI - g_.VAL_CORR;
  // Sold 500000.00 with 20000.00 of fees, at most 480000.00 may be applied.
  if (f.number > net) {
    error(ui(), {"O valor não pode ser maior do que o da alienação"_cps +
                 (g_.VAL_CORR.is_zero() ? std::string("!") : std::string(" menos a corretagem!"))});
    return false;
  }
  const Date last = v().ULTRESI;
  // The same five-year and 180-day test as PODE_31, only for a nonzero amount and not for an
  // earlier-year sale. The message names the last day of the 180 and the year of the next use. The
  // field is zeroed and the cursor kept.
  if (!earlier() && !f.number.is_zero() && !last.empty() && last != g_.DATA_ALI && !g_.DATA_ALI.empty() &&
      g_.DATA_ALI.year() < last.year() + 5 && days_between(last, g_.DATA_ALI) > 180) {
    error(ui(), {"A lei 11.119 não poderá ser usada nesse imóvel."_cps, "Esse recurso ou parte dele, só pode ser usado"_cps,
                 "a cada 5 anos. Outros poderiam serem vendidos"_cps,
                 "até "_cps + last.plus_days(180).DTOC() + " pois consta venda em " + last.DTOC(),
                 "Só poderá ser usado novamente no ano de "_cps + std::to_string(last.year() + 5),
                 "Confira essa informação na tela F11"_cps});
    f.number = Decimal();
    return false;
  }
  return true;
}

bool GainEntry::VE_LETRAN(ui::Field& f) {
  // Anything but S counts as a single acquisition and is stored as "N".
  const bool to_single = first(f.text) != 'S';
  if (to_single) f.text = "N";
  std::vector<Lot*> l = lots();
  // Leaving lots with more than one lot asks first; No keeps the cursor. Yes erases every lot of
  // this gain except the first, which then carries the single cost.
  if (to_single && first(g_.PARCOMPRA) == 'S' && l.size() > 1) {
    if (!yes(ui(), {"Já  existem "_cps + base::STR(Decimal(int(l.size())), 2) + " lançamentos de aquisição parcelada"_cps,
                    "ao mudar para aquisição à vista esses lançamentos serão excluidos. "_cps, "         Confirma ? "}))
      return false;
    const Lot* keep = l.front();
    std::erase_if(o_.d.IMP08, [&](const Lot& x) {
      return &x != keep && x.BEM_NRO == g_.BEM_NRO && x.RVAR_NRO.is_zero();
    });
  }
  return true;
}

bool GainEntry::VE_CUST() const {
  // An earlier-year sale shows the cost when it has no deferral percentage or when the costs are
  // not in lots.
  if (earlier()) return g_.PER_TRI.is_zero() || !in_lots();
  // The checks are in order: kind 2 bought and sold in one year shows the cost before the lot test
  // could hide it.
  if (kind_ == 2 && same_year()) return true;
  if (kind_ == 2 && abroad_) return false;
  if (kind_ == 3 || kind_ == 5) return false;
  if (in_lots()) return false;
  // With a single cost, the field is typed only for item 0. Any other item takes its cost from the
  // asset list.
  return whole(g_.NRO_ITEM) == 0;
}

// --- saving and leaving ---

void GainEntry::save() {
  std::vector<Lot*> l = lots();
  // Apart from kind 2 abroad, a saved gain always has a first lot with a date and, for a single
  // cost, the gain's cost.
  if (!(kind_ == 2 && abroad_)) {
    if (l.empty()) {
      Lot& lot = add_lot();
      lot.VALOR_CUST = g_.CUS_ATUAL;
      lot.DATA_CUST = g_.DATA_ADQ;
      l = lots();
    }
    Lot& lot = *l.front();
    if (lot.DATA_CUST.empty()) lot.DATA_CUST = g_.DATA_ADQ;
    if (lot.VALOR_CUST.is_zero() && !in_lots()) lot.VALOR_CUST = g_.CUS_ATUAL;
  }
  if (in_lots() && !(kind_ == 2 && abroad_)) {
    Lot& lot = *lots().front();
    if (lot.DATA_CUST.empty()) {
      // The first lot needs a date. With no acquisition date, the last day of the year before the
      // base year is used.
      if (g_.DATA_ADQ.empty()) g_.DATA_ADQ = Date(kYear - 1, 12, 31);
      lot.DATA_CUST = g_.DATA_ADQ;
      lot.TIPO_OPER = Decimal(1);
    }
    // An earlier-year sale with a deferral percentage sets the first lot's cost from VAL_RECOL:
    // 40% of 1000.00 leaves 600.00, passed through DESPREZA.
    if (earlier() && !g_.PER_TRI.is_zero())
      lot.VALOR_CUST = base::DESPREZA((Decimal(1) - g_.PER_TRI / Decimal(100)) * g_.VAL_RECOL);
    // Kind 3 lots without a type get 1 for participation type 1 and 3 otherwise, operation 1, and
    // the matching name when LOTE is blank.
    if (kind_ == 3) {
      for (Lot* x : lots()) {
        if (x->TIPO_ACAO.is_zero()) x->TIPO_ACAO = Decimal(whole(g_.TIPOPART) == 1 ? 1 : 3);
        if (x->TIPO_OPER.is_zero()) x->TIPO_OPER = Decimal(1);
        if (base::is_blank(x->LOTE))
          x->LOTE = whole(x->TIPO_ACAO) == 1 ? "Acao P.Nominativa" : whole(x->TIPO_ACAO) == 2 ? "Acao O.Nominativa" : "Quotas";
      }
    }
    // For kind 5 the lot name always follows the operation, 1 Saldo, 2 Compra, otherwise Venda,
    // even when one was stored.
    if (kind_ == 5)
      for (Lot* x : lots()) {
        if (x->TIPO_OPER.is_zero()) x->TIPO_OPER = Decimal(1);
        const int m = whole(x->TIPO_OPER);
        x->LOTE = m == 1 ? "Saldo " : m == 2 ? "Compra" : "Venda";
      }
    // The grid's figures must be up to date before it opens over the form.
    recompute();
    paint();
    lot_grid();
  }
  // The computation is run again after each grid so the record copied back holds what the grids
  // changed.
  recompute();
  if (instalment()) month_grid();
  recompute();
  if (kind_ == 5) g_.ESPC_BEM = base::PADR(base::SUBSTR(base::PADR(g_.NATUOPER, 36), 0, 36), 152);
  // The edited copy replaces the stored gain. A gain already deleted is not re-added.
  if (Gain* r = record()) *r = g_;
}

// Esc: the gain is kept (copied back), or dropped when it has no buyer and the operator
// agrees. False: back to the fields.
bool GainEntry::leave() {
  // Kind 5 never asks. The others count as having no buyer only when both the single CPF and the
  // buyer list are blank.
  const bool no_buyer = kind_ != 5 && base::is_blank(g_.CPFADQ) && base::is_blank(g_.CPFNOME);
  if (no_buyer) {
    if (!yes(ui(), {"Falta o CPF adquirente! Termina esse ganho incompleto?"})) return false;
    // Agreeing deletes the gain even when it was already stored before this entry.
    gains::DEL_GP(o_.d, whole(g_.BEM_NRO));
    return true;
  }
  if (Gain* r = record()) *r = g_;
  return true;
}

void GainEntry::run(int mode, int number) {
  if (!open(mode, number)) return;
  if (dependant_ && !ask_dependant()) {
    // Abandoning the dependant's CPF deletes only a gain just created. An existing one stays as
    // stored.
    if (mode == 0) gains::DEL_GP(o_.d, whole(g_.BEM_NRO));
    return;
  }
  define_fields();
  // Computed before the fields are built, so the figures panel is right on the first paint.
  recompute();
  std::vector<ui::Field> fields = make_fields();
  // `fields_` points at this local vector for the closures and `layout`. It is cleared before the
  // vector goes away.
  fields_ = &fields;
  draw();
  int start = 0;
  for (;;) {
    ui::Reader::Options options;
    options.start = start;
    // Other keys go to `declaration_key`. On the sale value field, its Alt+U opens the currency
    // converter at the sale's month.
    options.on_key = [this](int key, ui::Reader& r) {
      AltU alt_u;
      // The sale value opens the reais/dollar converter at the month of the sale.
      const size_t i = size_t(r.current());
      if (i < defs_.size() && defs_[i].field == f7::VAL_ALI) {
        alt_u.kind = AltU::CONVERTER;
        if (!g_.DATA_ALI.empty()) alt_u.month = g_.DATA_ALI.month();
      }
      return declaration_key(c_, o_, key, &r, alt_u);
    };
    ui::Reader reader(ui(), fields, std::move(options));
    const int key = reader.run();
    start = reader.current();
    // A key that is neither Esc nor a usual exit means the last field was passed. The gain is
    // saved, and a dependant's CPF is asked again (abandoning ends the entry). The fields are then
    // reloaded and reading restarts at the first field.
    if (key != k::ESC && !ui::Reader::usual_exit_key(key)) {  // past the last field: save
      save();
      if (dependant_ && !ask_dependant()) break;
      reload(fields);
      draw();
      start = 0;
      continue;
    }
    // Esc or a usual exit key: `leave` keeps or drops the gain. When it returns false, reading
    // goes on from the field where it stopped.
    if (leave()) break;
  }
  fields_ = nullptr;
}

// --- the grids ---

int GainEntry::lot_grid() {
  using R = Lot;
  std::vector<RecordColumn<R>> cols;
  const std::string m = kMoney;
  auto ro = [&](std::string title, int field, std::string mask) {
    RecordColumn<R> c(std::move(title), field, std::move(mask));
    c.editable = false;
    cols.push_back(std::move(c));
  };
  // Movements 1 to 3 pass. Any other value opens the list, and choice index i becomes movement i +
  // 1.
  auto movement_check = [this](R&, ui::Field& f) {
    const int mv = whole(f.number);
    if (mv >= 1 && mv <= 3) return true;
    const std::vector<std::string> items =
        kind_ == 5 ? std::vector<std::string>{"Digite 1 para Saldo anterior  ", "Digite 2 para Compra       ",
                                              "Digite 3 para Venda           "}
                   : std::vector<std::string>{"Digite 1 para Saldo anterior       ", "Digite 2 para Aquisição/Bonificação"_cps,
                                              "Digite 3 para Venda                "};
    const std::string caption = kind_ == 5 ? "Movimento da moeda"
                                           : std::string("Movimento ") + (whole(g_.TIPOPART) == 1 ? "das ações"_cps : std::string("das quotas"));
    const int i = choose_item(ui(), items, 0, caption);
    if (i < 0) return false;
    f.number = Decimal(i + 1);
    return true;
  };
  // Kind 1 shows the computed reduction columns read-only. Only the date and cost of each
  // acquisition are typed.
  if (kind_ == 1) {
    ro("%Custo", f8::PER_CUST, "@E 999.999999");
    ro("%Red", f8::PER_RED, "999");
    ro("FR 1", f8::PER_RED1, "@E 9.99999999");
    ro("FR 2", f8::PER_RED2, "@E 9.99999999");
    ro("Passível red"_cps, f8::CUST_UNI, m);
    ro("Valor Redução"_cps, f8::VALOR_REDU, m);
    cols.push_back({"Data ", f8::DATA_CUST, "@D"});
    cols.push_back({"Custo ", f8::VALOR_CUST, m});
  } else if (kind_ == 2) {
    cols.push_back({"Data", f8::DATA_CUST, "@D"});
    cols.push_back({"Valor da Parcela", f8::VALOR_CUST, m});
  } else {
    ro("C.M.Pond.", f8::CM_PONDER, "@E 9,999,999.999999");
    ro(kind_ == 3 ? "Espécie"_cps : "Operação"_cps, f8::LOTE, "@S17");
    if (kind_ == 3) {
      RecordColumn<R> type("Tipo", f8::TIPO_ACAO, "9");
      // Participation type 1 takes types 1 or 2, every other type takes 3. An invalid value opens
      // the list: choice i gives i + 1 for type 1, otherwise always 3.
      type.check = [this](R&, ui::Field& f) {
        const int t = whole(f.number);
        const int part = whole(g_.TIPOPART);
        if (part == 1 && (t == 1 || t == 2)) return true;
        if (part != 1 && t == 3) return true;
        std::vector<std::string> items;
        std::string caption = part == 1 ? "Tipo das Ações"_cps : part == 3 ? "Tipo do Fundo" : "Escolha";
        if (part == 1) items = {"1=Acao P.Nominativa", "2=Acao O.Nominativa"};
        else items = {"3=Quotas           "};
        const int i = choose_item(ui(), items, 0, caption);
        if (i < 0) return false;
        f.number = Decimal(part == 1 ? i + 1 : 3);
        return true;
      };
      // The lot name follows the type after each accepted change.
      type.after = [](R& r) {
        const int t = whole(r.TIPO_ACAO);
        r.LOTE = t == 1 ? "Acao P.Nominativa" : t == 2 ? "Acao O.Nominativa" : "Quotas           ";
      };
      cols.push_back(std::move(type));
    }
    RecordColumn<R> mv("Mov.", f8::TIPO_OPER, "9");
    mv.check = movement_check;
    if (kind_ == 5)
      mv.after = [](R& r) {
        const int t = whole(r.TIPO_OPER);
        r.LOTE = t == 1 ? "Saldo " : t == 2 ? "Compra" : "Venda";
      };
    cols.push_back(std::move(mv));
    cols.push_back({"Data", f8::DATA_CUST, "@D"});
    cols.push_back({kind_ == 3 ? "Qtd.Ação"_cps : "Qtd. Moeda", f8::MOV_ACAO, "@Z 999999999"});
    RecordColumn<R> cost("Custo Total", f8::VALOR_CUST, m);
    // A sale row (movement 3) must carry no cost; zero is accepted.
    cost.check = [this](R& r, ui::Field& f) {
      if (whole(r.TIPO_OPER) == 3 && !f.number.is_zero()) {
        error(ui(), {"No movimento 3 = VENDA NÃO coloque valor no Custo"_cps});
        return false;
      }
      return true;
    };
    cols.push_back(std::move(cost));
  }
  RecordGrid<R> grid(o_.d.IMP08, std::move(cols));
  const Decimal number = g_.BEM_NRO;
  // The same rows as `lots()`: this gain's lots with RVAR_NRO zero.
  grid.filter = [number](const R& r) { return r.BEM_NRO == number && r.RVAR_NRO.is_zero(); };
  grid.refresh();
  const std::string cpf = v().CPF;
  const int kind = kind_;
  // Captures copies, not the entry, and new rows of kinds 3 and 5 default to movement 2.
  grid.make_new = [number, cpf, kind]() {
    R r;
    r.CPF = cpf;
    r.BEM_NRO = number;
    if (kind == 3 || kind == 5) r.TIPO_OPER = Decimal(2);
    return r;
  };
  grid.stored = [this](R&) {
    recompute();
    paint();
  };
  // The last row cannot be deleted, so a gain in lots always keeps at least one lot.
  grid.on_remove = [this, &grid](ui::Ui& u, size_t row) {
    if (grid.row_count() <= 1) return false;
    if (u.AVISOSN({"Confirma a Exclusão dessa linha?"_cps}, base::BOX_YES_NO) != "S") return false;
    grid.erase(row);
    recompute();
    paint();
    return true;
  };
  // The key context lives on this frame and is referenced by `on_key`. It stays valid while
  // CL5BROWSE runs.
  Ctx x(c_, o_);
  grid.on_key = [&x, &grid](ui::Ui& u, int key, browse::GridCursor& cur) {
    return common_keys(x, u, key, cur, grid.row_count());
  };
  browse::GridOptions opt;
  opt.rect = {13, 0, 22, 79};
  opt.caption = kind_ == 1 || kind_ == 2 ? "Aquisição parcelada"_cps : "Movimentação"_cps;
  opt.hint = "Del-Exclui  Alt+W-Salva  Esc-Sai";
  const int key = browse::CL5BROWSE(ui(), grid, opt);
  // The grid covered the lower form, so the figures are recomputed and the whole form redrawn.
  recompute();
  draw();
  return key;
}

int GainEntry::month_grid() {
  // The abroad and shares column sets exclude each other (kind 2 against kind 3), so WITHHELD and
  // ABROAD_TAX, which share IMP_LEI, never appear together.
  const bool out = kind_ == 2 && abroad_;
  const bool shares = kind_ == 3 && whole(g_.TIPOPART) == 1;
  browse::ArrayGrid a;
  // Columns: the label, then the typed and computed values of the kind.
  enum Col { LABEL, TAXABLE, DUE, DAY, RECEIVED, PAID, WITHHELD, RATE, ABROAD_TAX };
  std::vector<Col> cols = {LABEL, TAXABLE, DUE, DAY, RECEIVED};
  if (out) cols.insert(cols.end(), {RATE, PAID, ABROAD_TAX});
  else if (shares) cols.insert(cols.end(), {PAID, WITHHELD});
  else cols.push_back(PAID);
  auto title = [&](Col c) -> std::string {
    switch (c) {
      case LABEL: return "Mês"_cps;
      case TAXABLE: return out ? "Tributável R$"_cps : "Val.Tributável"_cps;
      case DUE: return "Imposto devido";
      case DAY: return "Dia";
      case RECEIVED: return out ? "Recebido US$" : "Val. Recebido";
      case PAID: return shares ? "Imp.Pago" : "Imposto Pago";
      case WITHHELD: return "I.Lei 11.033";
      case RATE: return "V. Dolar";
      case ABROAD_TAX: return "IMP. EXT.";
    }
    return {};
  };
  // `mo` gives each monthly field of `g_` as twelve entries. The grid reads and writes through
  // them, and then `recompute` runs.
  store::GainMonths mo(g_);
  auto value = [&](Col c, size_t m) -> Decimal {
    switch (c) {
      case TAXABLE: return *mo.VAL_TRI[m];
      case DUE: return *mo.IMP_DEV[m];
      case DAY: return *mo.DIA_REC[m];
      case RECEIVED: return out ? *mo.REC_USA[m] : *mo.REC_MES[m];
      case PAID: return *mo.IMP_PAG[m];
      case WITHHELD: case ABROAD_TAX: return *mo.IMP_LEI[m];
      case RATE: return *mo.VAL_USA[m];
      default: return {};
    }
  };
  const base::Mask mm = base::Mask::parse(kMoney), rate = base::Mask::parse("@EZ 9999.9999"),
                   day = base::Mask::parse("@z 99");
  auto shown = [&](Col c, Decimal v) {
    if (c == DAY) return day.format(v, 2, 0);
    if (c == RATE) return rate.format(v, 9, 4);
    return mm.format(v, 14, 2);
  };
  // Thirteen rows: rows 0 to 11 are the months, labelled like "01-" plus the month's name, and row
  // 12 holds the totals. Day and rate columns have no total.
  auto fill = [&] {
    a.cells.assign(13, std::vector<std::string>(cols.size()));
    std::vector<Decimal> sums(cols.size());
    for (size_t m = 0; m < 12; ++m) {
      a.cells[m][0] = base::STRZERO(Decimal(int(m + 1)), 2) + "-" + std::string(base::RTRIM(darf::month_name(int(m + 1))));
      for (size_t i = 1; i < cols.size(); ++i) {
        const Decimal x = value(cols[i], m);
        a.cells[m][i] = shown(cols[i], x);
        sums[i] += x;
      }
    }
    a.cells[12][0] = "<- Totais ->";
    for (size_t i = 1; i < cols.size(); ++i)
      if (cols[i] != DAY && cols[i] != RATE) a.cells[12][i] = shown(cols[i], sums[i]);
  };
  for (Col c : cols) {
    a.titles.push_back(title(c));
    a.widths.push_back(c == LABEL ? 12 : c == DAY ? 3 : c == RATE ? 9 : 14);
  }
  a.editable_cols.assign(cols.size(), false);
  // Only the typed columns are editable; taxable value and tax due are computed.
  for (size_t i = 0; i < cols.size(); ++i)
    a.editable_cols[i] = cols[i] == DAY || cols[i] == RECEIVED || cols[i] == PAID || cols[i] == WITHHELD ||
                         cols[i] == RATE || cols[i] == ABROAD_TAX;
  // The totals row gives zero, and `changed` refuses edits on it.
  a.value = [&](size_t row, size_t col) { return row < 12 ? value(cols[col], row) : Decimal(); };
  // Received amounts are compared with the deferred value for an earlier-year sale, the dollar
  // sale abroad, and otherwise the net sale.
  const Decimal whole_sale = earlier() ? g_.VAL_DIFE : (out ? g_.VALALIUS : g_.VAL_ALI - g_.VAL_CORR);
  // A day must exist in that month of the base year. A received amount over the whole is only
  // warned about. Each accepted edit recomputes, refills the cells and repaints the figures.
  a.changed = [&](size_t row, size_t col, const Decimal& x) {
    if (row >= 12) return false;
    const Col c = cols[col];
    if (c == DAY && !valid_instalment_day(int(row) + 1, whole(x))) {
      error(ui(), {"Atenção. Dia errado para pagamento"_cps});
      return false;
    }
    switch (c) {
      case DAY: *mo.DIA_REC[row] = x; break;
      case RECEIVED: (out ? *mo.REC_USA[row] : *mo.REC_MES[row]) = x; break;
      case PAID: *mo.IMP_PAG[row] = x; break;
      case WITHHELD: case ABROAD_TAX: *mo.IMP_LEI[row] = x; break;
      case RATE: *mo.VAL_USA[row] = x; break;
      default: return false;
    }
    if (c == RECEIVED && x > whole_sale)
      info(ui(), {"A parcela recebida está maior do que o valor "_cps + (earlier() ? "a Receber" : "da Alienação"_cps)});
    recompute();
    fill();
    paint();
    return true;
  };
  Ctx x(c_, o_);
  a.on_key = [&x, this](int key, browse::GridCursor& cur) { return common_keys(x, ui(), key, cur, 12); };
  fill();
  browse::GridOptions opt;
  // Rows 4 to 21 cover the form while the months are edited. `draw` repaints it afterwards.
  opt.rect = {4, 0, 21, 79};
  opt.caption = "Parcelas recebidas";
  opt.hint = "Esc-Sai  Alt+W-Salva";
  const int key = browse::MBROWSE(ui(), a, opt);
  recompute();
  draw();
  return key;
}

// --- the list ---

int gains_list(decl::ScreenContext& c, decl::OpenDeclaration& o, int kind, bool dependant, bool abroad, bool read) {
  using R = Gain;
  const std::string cpf = o.d.vars.CPF;
  // A row belongs to the list when its kind matches and RVAR_NRO is zero, and for kind 2 its
  // abroad letter matches. A blank holder CPF counts as the holder's own, so the dependants' list
  // shows only rows with another CPF.
  auto mine = [kind, dependant, abroad, cpf](const R& r) {
    if (whole(r.TIPO_BEM) != kind || !r.RVAR_NRO.is_zero()) return false;
    if (kind == 2 && (first(r.BEMBRASIL) == 'N') != abroad) return false;
    const bool holder = base::RTRIM(r.CPFALIEN) == base::RTRIM(cpf) || base::is_blank(r.CPFALIEN);
    return holder != dependant;
  };
  // An empty list goes straight to a new gain. When that is abandoned too, the form is left as
  // with Esc.
  if (read && std::none_of(o.d.IMP07.begin(), o.d.IMP07.end(), mine)) {
    GANHO3(c, o, kind, dependant, abroad, 0);
    if (std::none_of(o.d.IMP07.begin(), o.d.IMP07.end(), mine)) return k::ESC;
  }
  std::vector<RecordColumn<R>> cols;
  auto col = [&](std::string title, int field, std::string mask) {
    RecordColumn<R> x(std::move(title), field, std::move(mask));
    x.editable = false;
    cols.push_back(std::move(x));
  };
  const std::string m = "@Ez 99,999,999.99";  // the six columns fit the list's 75 cells
  col(kind == 1 || kind == 2 ? "Nr" : "Nro.", f7::BEM_NRO, "@Z 99");
  if (kind == 5) {
    col("Nome da Moeda Estrangeira", f7::ESPC_BEM, "@S28");
    col("Tributado", f7::VAL_TRIBU, m);
    col("Imposto", f7::VAL_IMPOSV, m);
  } else {
    col("Item", f7::NRO_ITEM, "@Z 999");
    col(kind == 3 ? "Nome da Sociedade" : "Descrição do Bem"_cps, f7::ESPC_BEM, "@S24");
    col("Tributado", f7::VAL_TRIBU, m);
    col("Nao Tribu.", f7::VAL_NAOTRI, m);
    col("Imposto", f7::VAL_IMPOSV, m);
  }
  RecordGrid<R> grid(o.d.IMP07, std::move(cols));
  grid.filter = mine;
  grid.refresh();
  // Totals of the filtered rows. Kind 5 has no untaxed column, so its footer has one cell fewer.
  grid.footer_texts = [&grid, kind, m] {
    auto money = [&m](Decimal v) { return base::Mask::parse(m).format(v, 13, 2); };
    Decimal taxed, exempt, tax;
    for (size_t i = 0; i < grid.row_count(); ++i) {
      taxed += grid.record(i).VAL_TRIBU;
      exempt += grid.record(i).VAL_NAOTRI;
      tax += grid.record(i).VAL_IMPOSV;
    }
    if (kind == 5) return std::vector<std::string>{"", "Totais........", money(taxed), money(tax)};
    return std::vector<std::string>{"", "", "Totais........", money(taxed), money(exempt), money(tax)};
  };
  Ctx x(c, o);
  grid.on_key = [&](ui::Ui& u, int key, browse::GridCursor& cur) {
    // Ins adds a gain and puts the cursor on the last row, where a new gain appears.
    if (key == k::INS) {
      GANHO3(c, o, kind, dependant, abroad, 0);
      grid.refresh();
      cur.row = grid.row_count() ? grid.row_count() - 1 : 0;
      return true;
    }
    // Past the last row (an empty list) only the common keys apply.
    if (cur.row >= grid.row_count()) return common_keys(x, u, key, cur, grid.row_count());
    const int number = whole(grid.record(cur.row).BEM_NRO);
    if (key == k::ENTER) {
      GANHO3(c, o, kind, dependant, abroad, 1, number);
      grid.refresh();
      cur.row = std::min(cur.row, grid.row_count() ? grid.row_count() - 1 : 0);
      return true;
    }
    // Del and Ctrl+G both delete after a confirmation, then run CALC 7 so the summary drops the
    // gain.
    if (key == k::DEL || key == k::ctrl('G')) {
      if (u.AVISOSN({"Confirma a exclusão do Ganho de Capital nro "_cps + base::STR(Decimal(number), 2) + " ?"},
                    base::BOX_YES_NO) == "S") {
        gains::DEL_GP(o.d, number);
        if (tax::Calc* calc = o.tax.calc()) calc->CALC(7, 0);
        grid.refresh();
        cur.row = std::min(cur.row, grid.row_count() ? grid.row_count() - 1 : 0);
      }
      return true;
    }
    return common_keys(x, u, key, cur, grid.row_count());
  };
  c.ui.draw_frame({1, 0, 23, 79}, static_cast<unsigned char>(c.ui.colours().COR_TEL2),
                  static_cast<unsigned char>(c.ui.colours().COR_TEL1), kind_title(kind, abroad));
  browse::GridOptions opt;
  // Kind 5 has one column fewer, so its grid ends at column 64.
  opt.rect = {6, 2, 19, kind == 5 ? 64 : 78};
  opt.caption = dependant ? "Dependentes" : "Titular";
  opt.hint = "[ESC] Volta p/ Declaração [INS] Inclui um Ganho [DEL] Elimina o Ganho"_cps;
  opt.paint_only = !read;
  // Keys that neither escape nor leave the grid go back to browsing. When only painting, the first
  // pass returns 0.
  for (;;) {
    const int key = browse::CL5BROWSE(c.ui, grid, opt);
    if (!read) return 0;
    if (key == k::ESC || browse::leaves_grid(key)) return key;
  }
}

}  // namespace

// --- public ---

int free_gain_number(const decl::Declaration& d) {
  // Gives the smallest positive number not in use: with gains 1, 2 and 4, the new gain is 3. Zero
  // or negative numbers are ignored.
  std::vector<int> used;
  for (const Gain& g : d.IMP07)
    if (g.BEM_NRO > Decimal()) used.push_back(whole(g.BEM_NRO));
  int n = 1;
  while (std::find(used.begin(), used.end(), n) != used.end()) ++n;
  return n;
}

// Keeps at most 15 words of the trimmed text. ASCII punctuation is dropped, and bytes from 128 up,
// such as accented letters of code page 850, are kept. Leading digits and blanks are dropped and
// runs of blanks are collapsed. "12 - Casa, na praia." gives "Casa na praia", padded to 150.
std::string clean_description(std::string_view text) {
  const std::string t = trimmed(text);
  std::string out;
  int blanks = 0;
  for (char ch : t) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u < 128 && std::ispunct(u)) continue;
    if (out.empty() && (std::isdigit(u) || ch == ' ')) continue;
    if (ch == ' ') {
      // `out` is never empty here, because a blank with nothing kept yet was skipped above. The
      // 15th blank ends the text before a 16th word.
      if (out.back() == ' ') continue;
      if (++blanks == 15) break;
    }
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return base::PADR(out, 150);
}

// Only all-digit text is punctuated: 11 digits as a CPF ("12345678901" gives "123.456.789-01") and
// 14 as a CNPJ ("12345678000195" gives "12.345.678/0001-95"). Other text comes back trimmed.
std::string punctuate_buyer(std::string_view text) {
  const std::string t = trimmed(text);
  if (!std::all_of(t.begin(), t.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) return t;
  if (t.size() == 11) return t.substr(0, 3) + "." + t.substr(3, 3) + "." + t.substr(6, 3) + "-" + t.substr(9, 2);
  if (t.size() == 14)
    return t.substr(0, 2) + "." + t.substr(2, 3) + "." + t.substr(5, 3) + "/" + t.substr(8, 4) + "-" + t.substr(12, 2);
  return t;
}

// Day 0 means no day and is accepted. Otherwise the date must exist in the base year: 31 April
// never does, and 29 February only in a leap year.
bool valid_instalment_day(int month, int day) {
  if (day == 0) return true;
  if (day < 0 || month < 1 || month > 12) return false;
  return Date::valid(kYear, unsigned(month), unsigned(day));
}

// Labels use two-digit years. For a base year ending in 18 they read "Diferido 17", "Valores  18"
// and "Diferido 19". Values and taxes are read from the first four figures of `deferral_rows`, in
// order.
std::vector<DeferralRow> deferral_panel(const Gain& g) {
  const std::string yy = std::to_string(kYear % 100), before = std::to_string((kYear - 1) % 100),
                    after = std::to_string((kYear + 1) % 100);
  std::vector<DeferralRow> rows = {{"Val.Liq Venda", {}, {}},
                                   {"Diferido " + before, {}, {}},
                                   {"Valores  " + yy, {}, {}},
                                   {"Diferido " + after, {}, {}}};
  const auto figures = gains::deferral_rows(g);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].value = figures[i].value;
    rows[i].tax = figures[i].tax;
  }
  return rows;
}

void GANHO3(decl::ScreenContext& c, decl::OpenDeclaration& o, int kind, bool dependant, bool abroad, int mode,
            int number) {
  {
    GainEntry e(c, o, kind, dependant, abroad);
    e.run(mode, number);
  }
  gains::SOMA_NTRIB(o.d);
  if (tax::Calc* calc = o.tax.calc()) calc->CALC(7, 0);
}

int form_gains(decl::ScreenContext& c, decl::OpenDeclaration& o, bool read) {
  const int option = o.OPCIR_1;
  // Options 85 to 88 are the dependants' lists. The others are the holder's.
  const bool dependant = option >= 85 && option <= 88;
  // Option minus 80 (81 to 84), or minus 84 for dependants (85 to 88), gives 1, 2, 3 or 4, and 4
  // is mapped to kind 5. A nonzero o.TIPO_BEM overrides the option.
  const int kind = o.TIPO_BEM ? o.TIPO_BEM : (option - (dependant ? 84 : 80) == 4 ? 5 : option - (dependant ? 84 : 80));
  bool abroad = false;
  // The abroad question is asked only when reading. A paint-only pass of kind 2 always shows the
  // list of assets acquired in Brazil.
  if (kind == 2 && read)
    abroad = c.ui.AVISOSN({"Bens móveis adquiridos no exterior?"_cps}, base::BOX_YES_NO) == "S";
  const int key = gains_list(c, o, kind, dependant, abroad, read);
  if (read) gains::SOMA_NTRIB(o.d);
  return key;
}

}  // namespace kardo::entry
