// Rural activity (records "50" … "56") and capital gains (records "60" … "79") of a
// declaration file. The figures are stored as the file has them; nothing is recomputed here.
#include <algorithm>

#include "base/xtext.h"
#include "base/year.h"
#include "gains/gains.h"
#include "ids/ids.h"
#include "store/monthly.h"
#include "import/convert_internal.h"

namespace kardo::import::detail {

using base::Date;
using base::Decimal;

namespace {

std::string location(const Record& r) { return r.raw(14, 14) == "0" ? "S" : "N"; }

std::array<Decimal*, 24> rural_months(store::imp15::Record& x) {
  return {&x.I3_01OD, &x.I3_01OR, &x.I3_02OD, &x.I3_02OR, &x.I3_03OD, &x.I3_03OR, &x.I3_04OD, &x.I3_04OR,
          &x.I3_05OD, &x.I3_05OR, &x.I3_06OD, &x.I3_06OR, &x.I3_07OD, &x.I3_07OR, &x.I3_08OD, &x.I3_08OR,
          &x.I3_09OD, &x.I3_09OR, &x.I3_10OD, &x.I3_10OR, &x.I3_11OD, &x.I3_11OR, &x.I3_12OD, &x.I3_12OR};
}

// The herd fields of a species (initial stock, purchases, births, consumption, sales).
std::array<Decimal*, 5> herd(store::imp15::Record& x, int species) {
  switch (species) {
    case 1: return {&x.I7_1B, &x.I7_2B, &x.I7_3B, &x.I7_4B, &x.I7_5B};
    case 2: return {&x.I7_1S, &x.I7_2S, &x.I7_3S, &x.I7_4S, &x.I7_5S};
    case 3: return {&x.I7_1C, &x.I7_2C, &x.I7_3C, &x.I7_4C, &x.I7_5C};
    case 4: return {&x.I7_1A, &x.I7_2A, &x.I7_3A, &x.I7_4A, &x.I7_5A};
    default: return {&x.I7_1V1, &x.I7_2V1, &x.I7_3V1, &x.I7_4V1, &x.I7_5V1};
  }
}

const char* const kRealEstateNature[] = {"Venda", "Desapropriacao", "Dacao em pagamento", "Doacao",
                                         "Proc. Causa Propria", "Prom. Compra e Venda",
                                         "Cessao de direitos/Creditos", "Outros", "Permuta com recebimento torna",
                                         "", "Dissolucao da sociedade conjugal", "Transmisao Causa Mortis"};
const char* const kMovableNature[] = {"Venda", "Desapropriacao", "Dacao em pagamento",
                                      "Dacao em Adianta. da Legitima", "Outras Doacoes",
                                      "Procuracao em Causa Propria", "Promessa de Compra e Venda",
                                      "Cessao de Direitos/Creditos", "Resgate Aplicacao Financeira", "Outros",
                                      "Dissolucao Sociedade Conjugal"};

std::string nature_text(const char* const* list, size_t count, const std::string& code) {
  if (!base::all_digits(code)) return "";
  size_t n = size_t(std::stoi(code));
  return n >= 1 && n <= count ? base::PADR(list[n - 1], 30) : "";
}

}  // namespace

// Quantities of shares and currency come with hundredths while the movement fields hold whole
// units: a fraction is rounded and a note keeps the quantity the file gave.
Decimal Converter::whole_quantity(const Record& r, Decimal q) {
  Decimal w = q.rounded(0);
  if (w != q) note("Quantidade " + q.text(2) + " arredondada para " + w.text(0) + " (linha " + std::to_string(r.line()) + ")");
  return w;
}

void Converter::rural(const std::vector<const Record*>& recs) {
  const bool ty = this_year();
  auto location_row = [&](const std::string& atv) -> store::imp15::Record& {
    for (auto& x : d.IMP15)
      if (base::RTRIM(x.ATV_BRASIL) == atv) return x;
    store::imp15::Record x;
    x.CPF = d.vars.CPF;
    x.ATV_BRASIL = atv;
    d.IMP15.push_back(x);
    return d.IMP15.back();
  };
  std::string opt20 = "N", opt20e = "N";
  int asset_count = 0, debt_count = 0;
  for (const Record* p : recs) {
    const Record& r = *p;
    const std::string t = r.type();
    if (t == "50") {
      d.vars.TEMRURAL = "S";
      d.vars.ATV_BRASIL = "S";
      store::imp16::Record x;
      x.CPF = d.vars.CPF;
      x.ATV_BRASIL = location(r);
      x.I2R_03 = r.trimmed(15, 22);
      x.I2R_01 = r.text(23, 82);
      x.I2R_06 = r.text(83, 137);
      x.I2R_02 = amount(r, 138, 147, 1);
      x.I2R_04 = amount(r, 148, 152);
      x.I2R_05 = amount(r, 153, 153, 0);
      x.I2R_07 = amount(r, 154, 155, 0);
      d.IMP16.push_back(x);
    } else if (t == "51") {
      if (!ty) continue;
      std::string mm = r.raw(16, 17);
      int m = base::all_digits(mm) ? std::stoi(mm) : 0;
      if (m < 1 || m > 12) {
        err().add({r.line(), t, 16, 17, "not a month: '" + mm + "'"});
        continue;
      }
      bool missing = std::none_of(d.IMP15.begin(), d.IMP15.end(),
                                  [](const store::imp15::Record& x) { return base::RTRIM(x.ATV_BRASIL) == "S"; });
      store::imp15::Record& x = location_row("S");
      if (missing) x.SO_TOTAL = true;
      auto cells = rural_months(x);
      *cells[size_t(2 * (m - 1))] = amount(r, 17, 29);
      *cells[size_t(2 * (m - 1) + 1)] = amount(r, 30, 42);
    } else if (t == "52") {
      const std::string atv = location(r);
      store::imp15::Record& x = location_row(atv);
      if (ty) {
        x.I4R_04 = amount(r, 54, 66);
        x.I5_09 = amount(r, 119, 131);
        x.I5_10 = amount(r, 132, 144);
        (atv == "S" ? opt20 : opt20e) = r.flag(171);
      } else {
        x.I4R_04 = amount(r, 106, 118);
        x.I5_09 = Decimal();
        x.I5_10 = amount(r, 119, 131);
      }
      for (auto& y : d.IMP15) {
        y.OPT_20 = opt20;
        y.OPT_20E = opt20e;
      }
    } else if (t == "53") {
      std::string sp = r.raw(15, 15);
      int species = base::all_digits(sp) ? std::stoi(sp) : 0;
      if (species < 1 || species > 5) {
        err().add({r.line(), t, 15, 15, "not a species 1-5: '" + sp + "'"});
        continue;
      }
      Decimal c[5];
      for (int k = 0; k < 5; ++k) c[k] = Decimal(amount(r, 16 + 10 * k, 25 + 10 * k).whole());
      store::imp15::Record& x = location_row(location(r));
      auto f = herd(x, species);
      if (ty) {
        for (int k = 0; k < 5; ++k) *f[size_t(k)] = c[k];
      } else {
        // Last year's final stock is this year's initial stock.
        *f[0] = c[0] + c[1] + c[2] - c[3] - c[4];
      }
      if (species == 5) x.I7_V1 = "OUTROS";
    } else if (t == "54") {
      store::imp17::Record x;
      x.CPF = d.vars.CPF;
      x.ATV_BRASIL = location(r);
      x.I8R_3 = r.trimmed(15, 17);
      x.CODIGO = amount(r, 18, 19, 0);
      x.I8R_1 = r.text(20, 531);
      x.I8R_0 = 1 + 10 * asset_count;
      x.ITEM = ++asset_count;
      if (ty) x.I8R_2 = amount(r, 532, 544);
      d.IMP17.push_back(x);
    } else if (t == "55") {
      Decimal start = amount(r, 527, 539), end = amount(r, 540, 552);
      if (!ty && end.is_zero()) continue;
      store::imp18::Record x;
      x.CPF = d.vars.CPF;
      x.ATV_BRASIL = location(r);
      x.I9R_1 = r.text(15, 526);
      x.I9R_2 = ty ? start : end;
      x.I9R_3 = ty ? end : Decimal();
      x.I9R_0 = 1 + 10 * debt_count;
      x.ITEM = ++debt_count;
      d.IMP18.push_back(x);
    } else if (t == "56") {
      auto it = std::find_if(d.IMP16.begin(), d.IMP16.end(), [](const store::imp16::Record& x) {
        return base::RTRIM(x.ATV_BRASIL) == "N" && base::is_blank(x.CODPAIS);
      });
      if (it == d.IMP16.end()) continue;
      Decimal receipts = amount(r, 17, 29), expenses = amount(r, 30, 42), original = amount(r, 43, 55),
              dollars = amount(r, 56, 68);
      it->CODPAIS = r.trimmed(14, 16);
      it->RECEXT = receipts;
      it->DESEXT = expenses;
      it->VALUSE = dollars.is_zero() ? Decimal() : base::DESPREZA(original / dollars, 7, 2);
      it->RESUS = dollars;
      it->OPC20US = base::DESPREZA(dollars * Decimal::of(20, 2));
      it->OPC20RS = it->VALUSE.is_zero()
                        ? Decimal()
                        : base::DESPREZA(receipts / it->VALUSE * Decimal::of(20, 2) * in.dollar_rate);
    }
  }
}

void Converter::gains(const std::vector<const Record*>& recs) {
  std::vector<std::string> refs;  // the operations' references, in file order
  auto position = [&](const std::string& ref) -> int {
    auto it = std::find(refs.begin(), refs.end(), ref);
    return it == refs.end() ? 0 : int(it - refs.begin()) + 1;
  };
  auto by_ref = [&](const std::string& ref) -> store::imp07::Record* {
    for (auto& x : d.IMP07)
      if (x.TIPO_BEM != Decimal(4) && base::RTRIM(x.REFIRPF) == ref) return &x;
    return nullptr;
  };
  int counter = 0;
  // Records "73": the running quantity of one operation's movements.
  Decimal running;
  std::string previous_ref;
  Date sale;
  store::imp08::Record last_movement;
  int last_op = 0;
  auto close_previous = [&]() {
    if (running > Decimal()) {
      store::imp08::Record x;
      x.CPF = d.vars.CPF;
      x.TIPO_OPER = 3;
      x.MOV_ACAO = running;
      x.SALDO_ACAO = 0;
      x.CM_PONDER = last_movement.CM_PONDER;
      x.TIPO_ACAO = last_movement.TIPO_ACAO;
      x.LOTE = last_movement.LOTE;
      x.DATA_CUST = sale;
      x.BEM_NRO = last_op;
      d.IMP08.push_back(x);
    }
    running = Decimal();
  };
  std::string previous_currency;
  bool in_73 = false;
  bool cut_note = false;

  for (const Record* p : recs) {
    const Record& r = *p;
    const std::string t = r.type();
    if (in_73 && t != "73") {
      close_previous();
      in_73 = false;
    }
    const std::string ref = r.raw(34, 36);
    if (t == "61" || t == "62" || t == "63") {
      store::imp07::Record x;
      x.CPF = d.vars.CPF;
      x.BEM_NRO = ++counter;
      x.NRO_ITEM = 0;
      x.REFIRPF = ref;
      refs.push_back(ref);
      Decimal earlier;
      if (t == "61") {
        x.TIPO_BEM = 1;
        x.CPFALIEN = r.trimmed(14, 24);
        x.ESPC_BEM = r.text(38, 189);
        x.RUAIMO = r.text(190, 204);
        x.ENDEIMO = r.text(205, 234);
        x.NUMIMO = r.text(245, 250);
        x.COMPIMO = r.text(251, 270);
        x.BAIRIMO = r.text(272, 291);
        x.CEPIMO = r.trimmed(292, 299);
        x.MUNICIMO = r.text(305, 334);
        x.UFIMO = r.trimmed(345, 346);
        x.DATA_ADQ = date(r, 410);
        x.CUS_ATUAL = amount(r, 418, 430);
        x.PARCOMPRA = r.flag(431);
        x.OUTRAVEN = r.flag(432);
        x.UNIC_IMOV = r.flag(434);
        x.USA_ART31 = r.flag(435);
        x.VEN_PRAZO = r.flag(555);
        x.VAL_PARTE = amount(r, 437, 449);
        x.NATUOPER = nature_text(kRealEstateNature, std::size(kRealEstateNature), r.raw(450, 451));
        x.DATA_ALI = date(r, 523);
        x.VAL_ALI = amount(r, 556, 568);
        x.VAL_CORR = amount(r, 569, 581);
        x.GANHOAN = amount(r, 596, 608);
        earlier = amount(r, 609, 621);
        x.GAN_TRIV = amount(r, 648, 660);
        x.PERIMP = amount(r, 661, 669, 6);
        x.VAL_RECOL = amount(r, 696, 708);
        x.VAL_IMPOSV = amount(r, 774, 786);
        x.VAL_IMPOSP = amount(r, 800, 812);
        x.IMPPAGO = amount(r, 826, 838);
        x.VAL_NAOTRI = amount(r, 839, 851);
        x.VAL_TRIBU = amount(r, 852, 864);
        x.DATA_PAR = date(r, 873);
        x.USU_440 = x.VAL_PARTE > Decimal() ? "N" : "S";
      } else if (t == "62") {
        x.TIPO_BEM = 2;
        x.CPFALIEN = r.trimmed(14, 24);
        x.BEMBRASIL = r.flag(37);
        x.ESPC_BEM = r.text(38, 189);
        x.SUJREG = r.flag(190);
        x.DATA_ADQ = date(r, 191);
        x.CUS_ATUAL = amount(r, 199, 211);
        x.NATUOPER = nature_text(kMovableNature, std::size(kMovableNature), r.raw(213, 214));
        x.DATA_ALI = date(r, 286);
        x.VEN_PRAZO = r.flag(318);
        x.VAL_ALI = amount(r, 319, 331);
        x.VAL_CORR = amount(r, 332, 344);
        x.GANHOAN = amount(r, 346, 358);
        earlier = amount(r, 359, 371);
        x.GAN_TRIV = amount(r, 398, 410);
        x.PERIMP = amount(r, 411, 419, 6);
        x.VAL_IMPOSV = amount(r, 420, 432);
        x.IMPPAGO = amount(r, 433, 445);
        x.VAL_TRIBU = amount(r, 602, 614);
        x.DATA_PAR = date(r, 623);
      } else {
        x.TIPO_BEM = 3;
        x.CPFALIEN = r.trimmed(3, 13);
        x.ESPC_BEM = r.text(37, 188);
        x.CGC_SOCIE = r.trimmed(189, 202);
        x.CID_SOCIE = r.text(207, 236);
        x.EST_SOCIE = r.trimmed(247, 248);
        std::string nat = r.raw(249, 250);
        x.CODNATUR = nat == "11" ? 4 : nat == "12" ? 2 : nat == "13" ? 3 : 1;
        // Participation letter: A shares; Q quotas and P, C, E investment-fund quotas; F
        // real-estate investment fund; O other.
        std::string letter = r.raw(321, 321);
        x.TIPOPART = letter == "Q" || letter == "P" || letter == "C" || letter == "E" ? 2
                     : letter == "F"                                                ? 3
                     : letter == "O"                                                ? 4
                                                                                    : 1;
        x.NATUOPER = r.text(322, 351);
        x.DATA_ALI = date(r, 413);
        x.VEN_PRAZO = r.flag(445);
        x.VAL_ALI = amount(r, 446, 458);
        x.VAL_CORR = amount(r, 459, 471);
        x.GANHOAN = amount(r, 474, 486);
        x.CUS_ATUAL = amount(r, 526, 538);
        x.GAN_TRIV = amount(r, 539, 551);
        earlier = amount(r, 552, 564);
        x.GAN_TRIP = amount(r, 591, 603);
        x.PERIMP = amount(r, 604, 612, 6);
        x.VAL_IMPOSP = amount(r, 613, 625);
        x.VAL_PARTE = amount(r, 626, 638);
        x.IMPPAGO = amount(r, 652, 664);
        x.VAL_RECOL = amount(r, 665, 677);
        x.DATA_PAR = date(r, 855);
      }
      if (!x.DATA_ALI.empty() && x.DATA_ALI.year() < base::NANOANTER) {
        x.VENDAANT = "S";
        x.VAL_ANTE = x.VAL_ALI;
        x.VAL_DIFE = x.VAL_ALI - earlier;
      } else {
        x.VENDAANT = "N";
      }
      x.PEQ_VALOR = x.VAL_ALI > gains::small_value_limit(x) ? "N" : "S";
      Decimal base_value = x.VAL_ALI - x.VAL_CORR;
      x.PER_TRI = base_value.is_zero() ? Decimal()
                                       : base::DESPREZA(x.GAN_TRIV / base_value * Decimal(100), 15, 6, 1);
      d.IMP07.push_back(x);
    } else if (t == "64") {
      if (store::imp07::Record* x = by_ref(ref)) {
        x->DOLARVEN = amount(r, 44, 50, 4);
        x->VALALIUS = amount(r, 51, 63);
        x->VAL_CORR = amount(r, 116, 128);
        x->VAL_TRIBU = amount(r, 142, 154);
        x->DOLARAQU = amount(r, 222, 228, 4);
        x->AQUI_BR = amount(r, 242, 254);
        x->AQUI_US = amount(r, 260, 272);
        x->CODEXTE = r.trimmed(278, 280);
        x->VAL_PARTE = amount(r, 341, 353);
      }
    } else if (t == "65") {
      if (store::imp07::Record* x = by_ref(ref)) {
        std::string id = r.id(38, 51);
        if (id.empty()) id = ids::CONTAPONTO(d.vars.CPF);
        std::string buyer = std::string(base::ALLTRIM(id)) + "," + r.text(52, 104) + ",";
        std::string list = std::string(base::RTRIM(x->CPFNOME)) + buyer;
        // The list keeps whole buyers: one that does not fit is left out with a note.
        if (list.size() > 250) {
          if (!cut_note) note("Lista de compradores cortada: operacao " + ref);
          cut_note = true;
        } else {
          x->CPFNOME = list;
        }
        x->MAISDE1 = "S";
      }
    } else if (t == "66") {
      store::imp08::Record x;
      x.CPF = d.vars.CPF;
      x.BEM_NRO = position(ref);
      x.DATA_CUST = date(r, 37);
      x.VALOR_CUST = amount(r, 45, 57);
      x.PER_CUST = amount(r, 58, 66, 6);
      x.CUST_UNI = amount(r, 67, 79);
      x.PER_RED = amount(r, 80, 82, 0);
      x.PER_RED1 = amount(r, 89, 97, 8);
      x.PER_RED2 = amount(r, 98, 106, 8);
      d.IMP08.push_back(x);
    } else if (t == "70" || t == "71" || t == "72") {
      store::imp07::Record* x = by_ref(ref);
      int dc = t == "70" ? 38 : t == "71" ? 39 : 40;
      std::string mm = r.raw(dc + 2, dc + 3);
      int m = base::all_digits(mm) ? std::stoi(mm) : 0;
      if (m < 1 || m > 12) {
        err().add({r.line(), t, dc + 2, dc + 3, "not a month: '" + mm + "'"});
        continue;
      }
      if (!x) continue;
      store::GainMonths g(*x);
      const size_t k = size_t(m - 1);
      Decimal day = amount(r, dc, dc + 1, 0);
      if (t == "70") {
        *g.REC_USA[k] = amount(r, 46, 58);
        *g.IMP_LEI[k] = amount(r, 124, 136);
        *g.IMP_PAG[k] = amount(r, 150, 162);
        *g.DIA_REC[k] = day;
      } else if (t == "71") {
        *g.REC_MES[k] = amount(r, 60, 72);
        *g.IMP_PAG[k] = amount(r, 409, 421);
        *g.DIA_REC[k] = day;
      } else {
        std::string kind = r.raw(38, 38);
        if (kind == "4") {
          *g.VAL_USA[k] = amount(r, 213, 225, 4);
        } else if (kind != "5") {
          *g.REC_MES[k] = amount(r, 61, 73);
          *g.IMP_PAG[k] = amount(r, 200, 212);
          *g.DIA_REC[k] = day;
        }
      }
    } else if (t == "73") {
      in_73 = true;
      if (ref != previous_ref) close_previous();
      previous_ref = ref;
      store::imp08::Record x;
      x.CPF = d.vars.CPF;
      std::string kind = r.raw(41, 41);
      x.TIPO_ACAO = base::all_digits(kind) ? Decimal(std::stoi(kind)) : Decimal();
      Decimal quantity = whole_quantity(r, amount(r, 102, 114));
      x.CM_PONDER = amount(r, 115, 129, 6);
      x.VALOR_CUST = amount(r, 130, 142);
      x.LOTE = kind == "1" ? "Acao P.Nominativa" : kind == "2" ? "Acao O.Nominativa" : kind == "3" ? "Quotas" : kind == "4" ? "Outros" : "";
      x.BEM_NRO = position(ref);
      running += quantity;
      if (store::imp07::Record* op = by_ref(ref)) {
        sale = op->DATA_ALI;
        op->MOV_ACAO = running;
        op->CM_PONDER = x.CM_PONDER;
      }
      x.TIPO_OPER = 2;
      x.MOV_ACAO = quantity;
      x.SALDO_ACAO = running;
      x.DATA_CUST = sale;
      d.IMP08.push_back(x);
      last_movement = x;
      last_op = position(ref);
    } else if (t == "74") {
      std::string currency = r.text(44, 83);
      if (refs.empty() || currency != previous_currency) {
        refs.push_back("");
        previous_currency = currency;
      }
      const int number = int(refs.size());
      std::string kind = r.raw(84, 84);
      store::imp08::Record mv;
      mv.CPF = d.vars.CPF;
      mv.BEM_NRO = number;
      mv.TIPO_OPER = base::all_digits(kind) ? Decimal(std::stoi(kind)) : Decimal();
      mv.LOTE = r.text(85, 90);
      mv.DATA_CUST = date(r, 174);
      mv.CM_PONDER = amount(r, 210, 224, 6);
      mv.SALDO_ACAO = whole_quantity(r, amount(r, 264, 276));
      if (kind == "3") {
        store::imp07::Record x;
        x.CPF = d.vars.CPF;
        x.TIPO_BEM = 5;
        x.BEM_NRO = number;
        x.NRO_ITEM = 0;
        x.CPFALIEN = r.trimmed(14, 24);
        x.NOME_ADQ = r.text(100, 159);
        x.CPFADQ = r.id(160, 173);
        x.NATUOPER = currency;
        x.ESPC_BEM = currency;
        x.VAL_ALI = amount(r, 182, 194);
        x.CUS_ATUAL = amount(r, 225, 237);
        d.IMP07.push_back(x);
        mv.MOV_ACAO = whole_quantity(r, amount(r, 195, 207));
      } else if (kind == "1") {
        mv.MOV_ACAO = mv.SALDO_ACAO;
        mv.VALOR_CUST = amount(r, 251, 263);
      } else {
        mv.MOV_ACAO = whole_quantity(r, amount(r, 195, 207));
        mv.VALOR_CUST = amount(r, 182, 194);
      }
      d.IMP08.push_back(mv);
    }
  }
  if (in_73) close_previous();
}

}  // namespace kardo::import::detail
