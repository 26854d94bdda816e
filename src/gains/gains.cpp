/*
 * Computes each capital gain of a declaration from its cost lots and then sums the gains into the
 * declaration's totals. recompute gathers, for every gain whose TIPO_BEM is not 4 and whose
 * RVAR_NRO is zero, the IMP08 lots with the same BEM_NRO, then calls compute. compute works in
 * steps: the cost sold, the gross gain (split into a national and a foreign part for an asset
 * abroad), reductions and exemptions, the rate from VALIMP, the taxable share, the twelve monthly
 * rows, and the deferral figures. Each step reads fields that earlier steps wrote, so the steps
 * must keep their order. SOMA_NTRIB, deferral_rows and received_abroad read only what compute
 * stored.
 */
#include "gains/gains.h"

#include <algorithm>
#include <cmath>

#include "base/codepage.h"
#include "base/xtext.h"
#include "base/year.h"
#include "store/monthly.h"

namespace kardo::gains {
namespace {

using base::Date;
using base::Decimal;
using base::DESPREZA;
using base::operator""_cps;

constexpr Date kTransition{2005, 10, 14};
constexpr Date kFirstRateEnd{2005, 11, 30};
constexpr Date kSecondRateStart{2005, 12, 1};

// An empty field reads as a blank, so it never matches 'S' or 'N'.
char flag(std::string_view s) { return s.empty() ? ' ' : s[0]; }
// Turns a percent into a fraction: 15 becomes 0.15.
Decimal pct(Decimal v) { return v / Decimal(100); }
Decimal trunc2(Decimal v) { return DESPREZA(v); }
int kind_of(const Gain& g) { return int(g.TIPO_BEM.whole()); }
bool abroad(const Gain& g) { return kind_of(g) == 2 && flag(g.BEMBRASIL) == 'N'; }
bool shares(const Gain& g) { return kind_of(g) == 3 && g.TIPOPART.whole() == 1; }
bool earlier_sale(const Gain& g) { return flag(g.VENDAANT) == 'S'; }
bool instalments(const Gain& g) { return flag(g.VEN_PRAZO) == 'S'; }
// substr(0, 7) on a shorter string returns the whole string, so a short NATUOPER simply fails the
// comparison.
bool exchange(const Gain& g) { return std::string_view(g.NATUOPER).substr(0, 7) == "Permuta"; }
// The limit is 20000 for shares and 35000 otherwise (small_value_limit), and a value equal to the
// limit still qualifies.
bool small_value(const Gain& g) { return flag(g.PEQ_VALOR) == 'S' && g.VAL_ALI <= small_value_limit(g); }
bool single_property(const Gain& g) {
  // A value of 35000 or less is left to small_value; the range here is 35000 exclusive to 440000
  // inclusive.
  return flag(g.UNIC_IMOV) == 'S' && flag(g.USU_440) == 'N' && g.VAL_ALI > Decimal(35000) &&
         g.VAL_ALI <= Decimal(440000);
}

// A null list drops the message, so callers may pass no list.
void notice(Notices* n, std::string text) {
  if (n) n->push_back(std::move(text));
}

// 1 − 1/base^months, as a Decimal.
Decimal reduction(long double base_rate, int months) {
  // For example, base 1.0035 over 12 months gives about 1 − 1/1.04282 ≈ 0.0411. Zero months give 0
  // and negative months give a negative value, which CALC_RED rejects.
  return Decimal::from_long_double(1.0L - 1.0L / std::pow(base_rate, (long double)months), 10);
}

// Costs of kinds 3 and 5: the movements in the order entered. Purchases (and the opening
// balance) add quantity and cost; each sale takes its quantity at the average of what is held
// and reduces the quantity and cost held, so the average stays and later sales take only
// what is left. Returns the cost of all the sales and sets the gain's sale date to the last.
Decimal weighted_average(Gain& g, const std::vector<Lot*>& lots, Notices* notices) {
  // Running totals over the movements: held_qty and held_cost are what remains, and average
  // changes only on a purchase.
  Decimal held_qty, held_cost, sold_cost, sold_qty, average;
  Date last_sale;
  for (Lot* l : lots) {
    // TIPO_OPER 3 is a sale; every other operation adds to what is held.
    if (l->TIPO_OPER.whole() != 3) {
      held_qty += l->MOV_ACAO;
      held_cost += l->VALOR_CUST;
      // Truncated to 6 places. For example, 100 units for 1000.00 give 10.000000; buying 50 more
      // for 600.00 gives 150 units, 1600.00 and 10.666666.
      average = held_qty.is_zero() ? Decimal() : (held_cost / held_qty).truncated(6);
    } else {
      Decimal qty = l->MOV_ACAO;
      // A sale larger than the holding is cut to the holding after the warning.
      if (qty > held_qty) {
        notice(notices, "Atenção! Venda maior que a quantidade de "_cps +
                            (kind_of(g) == 5 ? std::string("Moedas") : "Ações"_cps) + " existentes.");
        qty = held_qty;
      }
      // Selling everything takes the whole held cost, so no truncation residue is left. For
      // example, with 150 units held at 1600.00, selling 75 takes trunc2(799.99995) = 799.99, and
      // selling the last 75 takes the 800.01 that remains.
      const Decimal cost = qty == held_qty ? held_cost : trunc2(average * qty);
      sold_cost += cost;
      sold_qty += l->MOV_ACAO;
      held_qty -= qty;
      held_cost -= cost;
      l->VALOR_CUST = cost;
      // The gain's sale date becomes the last dated sale in list order; undated sales leave it as
      // it is.
      if (!l->DATA_CUST.empty()) last_sale = l->DATA_CUST;
    }
    // Each lot stores the balance, held cost and average as they stand after that lot.
    l->SALDO_ACAO = held_qty;
    l->CMED_COEF = held_cost;
    l->CM_PONDER = average;
  }
  g.CM_PONDER = average;
  g.MOV_ACAO = sold_qty;
  if (!last_sale.empty()) g.DATA_ALI = last_sale;
  return sold_cost;
}

// Real estate: the share of the gain, the reductions of each lot and their totals.
void apportion(Gain& g, const std::vector<Lot*>& lots, Decimal gross, Decimal total_cost, bool lives_abroad,
               bool single, Notices* notices) {
  Decimal reducao, fator1, fator2;
  for (Lot* l : lots) {
    // These warnings do not stop the calculation; the lot is still apportioned.
    const Date date = l->DATA_CUST;
    if (!date.empty() && !g.DATA_ADQ.empty() && date < g.DATA_ADQ)
      notice(notices, "Atenção "_cps + date.DTOC() + " é menor que a data de aquisição!"_cps);
    if (!date.empty() && !g.DATA_ALI.empty() && date > g.DATA_ALI)
      notice(notices, "Atenção "_cps + date.DTOC() + " é maior que a data da venda!"_cps);
    // r is a whole percent from the lot's year. r1 and r2 are the two monthly reduction factors,
    // both zero for a person living abroad.
    const int r = FPER_RED(date, g.DATA_ALI, lives_abroad);
    const auto [r1, r2] = CALC_RED(date, g.DATA_ALI, lives_abroad, notices);
    l->PER_RED = Decimal(r);
    l->PER_RED1 = r1;
    l->PER_RED2 = r2;
    // With no total cost, each lot takes the whole gain.
    Decimal share = Decimal(100);
    if (!total_cost.is_zero()) {
      Decimal ratio = l->VALOR_CUST / total_cost;
      // The ratio is rounded to 8 places only when the lot has no percentage reduction, then
      // truncated to 6 after scaling.
      if (r == 0) ratio = ratio.rounded(8);
      // Capped at 100. For example, a lot of 30000 in a total of 120000 gives 25.000000.
      share = base::min((ratio * Decimal(100)).truncated(6), Decimal(100));
    }
    l->PER_CUST = share;
    // For example, a share of 25, a gross of 50000 and r = 40 give 5000.00.
    l->VALOR_REDU = r == 0 ? Decimal() : trunc2(pct(share) * gross * pct(Decimal(r)));
    // A negative gross is floored here, so a lot's part is never below zero.
    const Decimal part = base::max(pct(share) * gross, Decimal());
    l->CUST_UNI = trunc2(part);
    // The fraction left after the percentage reduction: r = 40 gives 0.60.
    const Decimal keep = pct(Decimal(100 - r));
    // FR1 is cut to cents before the part of the 1989 reduction is taken out.
    const Decimal f1 = trunc2(trunc2(part * r1) * keep);
    // r2 applies to the part left after the truncated r1 amount. For example, with part 12500, r1
    // 0.1, r2 0.05 and keep 0.6: f1 = 1250 × 0.6 = 750.00 and f2 = trunc2(11250 × 0.05) × 0.6 =
    // 337.50.
    const Decimal f2 = trunc2(trunc2((part - trunc2(part * r1)) * r2) * keep);
    l->RESUL_2 = f1;
    l->RESUL_3 = f2;
    reducao += l->VALOR_REDU;
    fator1 += f1;
    fator2 += f2;
  }
  // For a single cost, FATOR2 is recomputed from the whole gross net of REDUCAO and FATOR1 at the
  // first lot's PER_RED2. This replaces the per-lot sum.
  if (single && !lots.empty()) fator2 = trunc2((gross - reducao - fator1) * lots.front()->PER_RED2);
  g.REDUCAO = reducao;
  g.FATOR1 = fator1;
  g.FATOR2 = fator2;
  if (single && !lots.empty()) {
    g.FR1 = lots.front()->PER_RED1;
    g.FR2 = lots.front()->PER_RED2;
  } else {
    // With several lots, FR1 and FR2 are the effective factors of the totals, rounded to 8 places;
    // a zero base gives 0.
    const Decimal result2 = gross - reducao, result3 = result2 - fator1;
    g.FR1 = result2.is_zero() ? Decimal() : (fator1 / result2).rounded(8);
    g.FR2 = result3.is_zero() ? Decimal() : (fator2 / result3).rounded(8);
  }
}

// The tax of an amount of the sale: its taxable share at the sale's rate.
Decimal tax_of(const Gain& g, Decimal amount) { return trunc2(amount * pct(g.PER_TRI) * pct(g.PERIMP)); }

// Zeroes all eight monthly columns for the twelve months, writing through the GainMonths view of
// g.
void clear_months(Gain& g) {
  store::GainMonths m(g);
  for (int i = 0; i < 12; ++i)
    for (auto* col : {&m.REC_MES, &m.VAL_TRI, &m.DIA_REC, &m.IMP_DEV, &m.IMP_PAG, &m.IMP_LEI, &m.REC_USA, &m.VAL_USA})
      *(*col)[size_t(i)] = Decimal();
}

// The tax credit a sale carries: withheld on shares, paid abroad on an asset abroad.
bool carries_credit(const Gain& g) { return shares(g) || abroad(g); }

// Cash sale: the sale month's row holds the whole sale.
void cash_months(Gain& g) {
  // The months are cleared first, so only the sale month holds figures.
  clear_months(g);
  const Decimal net = g.VAL_ALI - g.VAL_CORR;
  g.VAL_RECOL = net;
  // A sale dated outside base::NANOANTER, or undated, keeps all its months at zero; VAL_RECOL is
  // still set.
  if (g.DATA_ALI.empty() || g.DATA_ALI.year() != base::NANOANTER) return;
  const size_t m = g.DATA_ALI.month() - 1;
  store::GainMonths mo(g);
  // The dollars received become reais at the sale rate DOLARVEN, cut to cents.
  if (abroad(g)) {
    *mo.REC_USA[m] = g.VALALIUS;
    *mo.VAL_USA[m] = g.DOLARVEN;
    *mo.REC_MES[m] = trunc2(g.VALALIUS * g.DOLARVEN);
    g.VAL_RECUS = g.VALALIUS;
  } else {
    *mo.REC_MES[m] = net;
  }
  *mo.DIA_REC[m] = Decimal(int(g.DATA_ALI.day()));
  *mo.VAL_TRI[m] = g.VAL_TRIBU;
  *mo.IMP_DEV[m] = g.VAL_IMPOSV;
  *mo.IMP_PAG[m] = g.IMPPAGO;
  // Only shares and assets abroad record the credit in the month.
  if (carries_credit(g)) *mo.IMP_LEI[m] = g.VAL_PARTE;
}

// The asset abroad's share of the cost paid with money earned in Brazil, in percent to 2
// decimals; the rest was paid with money earned abroad.
Decimal national_share(const Gain& g) {
  const Decimal sum = g.AQUI_BR + g.AQUI_US;
  // For example, AQUI_BR 3000 and AQUI_US 1000 give 75.00. With no cost at all it gives 0, and the
  // whole sale then counts as foreign.
  return sum.is_zero() ? Decimal() : (g.AQUI_BR / sum * Decimal(100)).truncated(2);
}

// One month of an asset abroad sold in instalments (FX_GANHO): `rus` US$ received at `rate`.
struct AbroadMonth {
  // Most figures are US$ until they are converted at rate (received) or DOLARAQU (cost).
  Decimal national_us, foreign_us;        // the US$ received split by the cost percentages
  Decimal cost_national, cost_foreign;    // the cost of the share received, US$
  Decimal national_reais, cost_reais;     // the national part and its cost in reais
  Decimal gain_national, gain_foreign_us; // the national gain (R$), the foreign one (US$)
  Decimal gain_foreign;                   // the foreign gain in reais, not cut to cents
  Decimal taxable;
};
// q is the fraction of VALALIUS received this month, truncated to 8 places. For example, 2500 of
// 10000 gives 0.25, so an AQUI_BR of 3000 gives a cost_national of 750.00. The foreign cost never
// exceeds AQUI_US.
AbroadMonth abroad_month(const Gain& g, Decimal rus, Decimal rate) {
  AbroadMonth m;
  const Decimal b = national_share(g);
  const Decimal q = g.VALALIUS.is_zero() ? Decimal() : (rus / g.VALALIUS).truncated(8);
  m.national_us = rus * pct(b);
  m.foreign_us = rus * pct(Decimal(100) - b);
  m.cost_national = (g.AQUI_BR * q).rounded(2);
  m.cost_foreign = base::min((g.AQUI_US * q).rounded(2), g.AQUI_US);
  m.national_reais = trunc2(m.national_us * rate);
  m.cost_reais = trunc2(m.cost_national * g.DOLARAQU);
  // A national loss offsets the foreign gain, and only the combined result is floored at zero.
  m.gain_national = m.national_reais - m.cost_reais;
  m.gain_foreign_us = m.foreign_us - m.cost_foreign;
  m.gain_foreign = m.gain_foreign_us * rate;
  m.taxable = trunc2(base::max(m.gain_national + m.gain_foreign, Decimal()));
  return m;
}

// Instalments (FX_GANHO for each month, then the totals read back).
void instalment_months(Gain& g, Notices* notices) {
  store::GainMonths mo(g);
  // An exempt sale still fills and sums the months, but every month's taxable amount and tax stays
  // zero.
  const bool exempt = small_value(g);
  Decimal taxable_sum, due_sum, received, received_us, paid, credit;
  int last_month = 0;
  for (size_t i = 0; i < 12; ++i) {
    // For an asset abroad, each month's reais are rebuilt from its dollars and rate, replacing any
    // typed value.
    if (abroad(g)) *mo.REC_MES[i] = trunc2(*mo.REC_USA[i] * *mo.VAL_USA[i]);
    const Decimal r = *mo.REC_MES[i];
    Decimal taxable, due;
    if (!exempt && (r > Decimal() || *mo.REC_USA[i] > Decimal())) {
      if (abroad(g)) {
        taxable = abroad_month(g, *mo.REC_USA[i], *mo.VAL_USA[i]).taxable;
        const Rate rt = VALIMP(g, taxable);
        // The month's credit is taken from the tax after it is cut to cents, and the result never
        // goes below zero.
        due = base::max(trunc2(taxable * pct(rt.percent)) - *mo.IMP_LEI[i], Decimal());
      } else {
        // For example, a receipt of 10000 with PER_TRI 40 is taxed on 4000.00, which at 15 % gives
        // 600.00. For shares, the credit is taken off before the cut to cents.
        taxable = trunc2(r * pct(g.PER_TRI));
        const Rate rt = VALIMP(g, taxable);
        Decimal t = taxable * pct(rt.percent);
        if (shares(g)) t -= *mo.IMP_LEI[i];
        due = trunc2(t);
      }
    }
    *mo.VAL_TRI[i] = taxable;
    *mo.IMP_DEV[i] = due;
    taxable_sum += taxable;
    due_sum += due;
    received += r;
    received_us += *mo.REC_USA[i];
    paid += *mo.IMP_PAG[i];
    credit += *mo.IMP_LEI[i];
    // The 1-based number of the last month with any receipt, or 0 when nothing was received.
    if (r > Decimal() || *mo.REC_USA[i] > Decimal()) last_month = int(i) + 1;
  }
  // The month sums overwrite the figures of the whole sale that compute stored before this call.
  g.VAL_TRIBU = taxable_sum;
  g.VAL_IMPOSP = due_sum;
  g.VAL_RECOL = received;
  g.VAL_RECUS = received_us;
  g.IMPPAGO = paid;
  if (carries_credit(g)) g.VAL_PARTE = credit;
  if (kind_of(g) == 1) g.GAN_TRIP = taxable_sum;

  // Completion: received in full, the last receipt's day and month of the year. An asset
  // abroad counts its dollars: the deferred amount of an earlier-year sale, else the sale in
  // US$ net of brokerage or, as its cash sale records it, the whole VALALIUS.
  const Decimal whole = earlier_sale(g) ? g.VAL_DIFE : g.VAL_ALI - g.VAL_CORR;
  // Requires exact equality, so an amount short by one cent leaves the completion date empty.
  bool in_full = received == whole;
  if (abroad(g))
    in_full = earlier_sale(g) ? received_us == g.VAL_DIFE
                              : received_us == g.VALALIUS - g.VAL_CORR || received_us == g.VALALIUS;
  // DATA_PAR is cleared first and set again only for a valid day of the last month.
  g.DATA_PAR = Date();
  if (last_month && in_full) {
    const int day = int(mo.DIA_REC[size_t(last_month - 1)]->whole());
    if (day == 0)
      notice(notices, "Falta colocar o dia da última parcela"_cps);
    else if (!Date::valid(base::NANOANTER, unsigned(last_month), unsigned(day)))
      notice(notices, "O dia da última parcela não existe nesse mês"_cps);
    else
      g.DATA_PAR = Date(base::NANOANTER, unsigned(last_month), unsigned(day));
  }
  // An asset abroad compares dollars against VALALIUS, and any other asset compares reais against
  // the whole sale. An asset abroad over its amount with no brokerage gets no warning.
  const bool over = abroad(g) ? received_us > g.VALALIUS : received > whole;
  if (over && !g.VAL_CORR.is_zero())
    notice(notices, "Atenção! O valor recebido nas parcelas está maior que o valor\nlíquido! O valor recebido deve ter "
                    "abatido a corretagem.     \nSem essa correção haverá problema com o programa da Receita."_cps);
  else if (over && !abroad(g))
    notice(notices, "Atenção! O valor recebido nas parcelas está maior que o valor \ndeclarado inicialmente. Se os "
                    "valores estão com juros / multa \nesses não podem ser lançados aqui, mas nos tributados da\n"
                    "Pessoa Física ou Pessoa Jurídica.                             \nSem essa correção haverá "
                    "problema com o programa da Receita."_cps);
}

// The deferral panel's stored figures.
void deferral(Gain& g) {
  // A credit exists only for shares and assets abroad.
  const Decimal credit = carries_credit(g) ? g.VAL_PARTE : Decimal();
  if (earlier_sale(g)) {
    // An earlier-year sale keeps its typed amounts and takes their tax through tax_of.
    g.IMP_ANTE = tax_of(g, g.VAL_ANTE);
    g.IMP_DIFE = tax_of(g, g.VAL_DIFE);
  } else if (instalments(g)) {
    // A sale in instalments defers nothing: VAL_ANTE is the whole net sale, and its tax is the
    // sale's tax less the credit, never below zero.
    g.VAL_ANTE = abroad(g) ? g.VALALIUS - g.VAL_CORR : g.VAL_ALI - g.VAL_CORR;
    g.VAL_DIFE = Decimal();
    g.IMP_DIFE = Decimal();
    g.IMP_ANTE = base::max(g.VAL_IMPOSV - credit, Decimal());
  }
}

}  // namespace

int DIF_MESES(Date later, Date earlier) {
  // Counts months inclusively. Lots before 1995-12-31 count from 1996-01-01. For example,
  // 2004-03-10 to 2006-05-20 gives 24 + 5 − 3 + 1 = 27. The same month gives 1, and a later date
  // in an earlier month of the same year gives zero or less.
  if (later.empty() || earlier.empty()) return 0;
  if (earlier < Date(1995, 12, 31)) earlier = Date(1996, 1, 1);
  const int years = later.year() > earlier.year() ? later.year() - earlier.year() : 0;
  return 12 * years + int(later.month()) - int(earlier.month()) + 1;
}

int FPER_RED(Date lot_date, Date sale, bool lives_abroad) {
  // Five points for each year before 1989: 1988 gives 5, 1980 gives 45, 1970 gives 95, and any
  // year before 1970 gives 100.
  if (lives_abroad || sale.empty() || lot_date.empty()) return 0;
  const int y = lot_date.year();
  if (y > 1988) return 0;
  if (y < 1970) return 100;
  return (1989 - y) * 5;
}

std::pair<Decimal, Decimal> CALC_RED(Date a, Date v, bool lives_abroad, Notices* notices) {
  // Both factors are zero for a person living abroad or when a date is missing.
  if (lives_abroad || a.empty() || v.empty()) return {};
  Decimal r1, r2;
  // The first two branches truncate to 6 places; the later ones round to 8.
  if (v < kTransition) {
    r2 = reduction(1.0035L, DIF_MESES(v, a)).truncated(6);
  } else if (v <= kFirstRateEnd) {
    r1 = reduction(1.0060L, DIF_MESES(v, a)).truncated(6);
  } else if (a.year() > 2005) {
    r2 = reduction(1.0035L, DIF_MESES(v, a)).rounded(8);
  } else {
    r1 = reduction(1.0060L, DIF_MESES(kFirstRateEnd, a)).rounded(8);
    r2 = reduction(1.0035L, DIF_MESES(v, kSecondRateStart)).rounded(8);
  }
  // A lot dated after the sale month gives a negative factor; both factors are then dropped with a
  // notice.
  if (r1.is_negative() || r2.is_negative()) {
    notice(notices, "Data invalida. Posterior ao mes da venda");
    return {};
  }
  return {r1, r2};
}

namespace {
// The bands' tax before the cents are cut: the products rounded to 6 decimals.
Decimal band_amount(Decimal t) {
  // Bands at 5, 10 and 30 million taxed at 15 %, 17.5 %, 20 % and 22.5 %. The constants 750000,
  // 875000 and 4000000 are the full tax of each lower band.
  const Decimal m5(5'000'000), m10(10'000'000), m30(30'000'000);
  if (t <= Decimal()) return {};
  if (t <= m5) return (t * Decimal::of(15, 2)).rounded(6);
  if (t <= m10) return ((t - m5) * Decimal::of(175, 3)).rounded(6) + Decimal(750'000);
  if (t <= m30) return ((t - m10) * Decimal::of(20, 2)).rounded(6) + Decimal(875'000) + Decimal(750'000);
  return ((t - m30) * Decimal::of(225, 3)).rounded(6) + Decimal(4'000'000) + Decimal(875'000) + Decimal(750'000);
}
}  // namespace

// For example, 6000000 gives 1000000 × 0.175 + 750000 = 925000. The first and top bands are cut to
// cents, and the middle ones keep 6 places.
Decimal band_tax(Decimal t) {
  const Decimal m5(5'000'000), m10(10'000'000), m30(30'000'000);
  if (t <= Decimal()) return {};
  if (t <= m5) return trunc2(t * Decimal::of(15, 2));
  if (t <= m10) return ((t - m5) * Decimal::of(175, 3)).rounded(6) + Decimal(750'000);
  if (t <= m30) return ((t - m10) * Decimal::of(20, 2)).rounded(6) + Decimal(875'000) + Decimal(750'000);
  return trunc2((t - m30) * Decimal::of(225, 3)) + Decimal(4'000'000) + Decimal(875'000) + Decimal(750'000);
}

// Splits an earlier amount and a current one over the four bands, the current one filling what the
// earlier one left. For example, 4000000 earlier and 2000000 current give earlier [4000000, 0, 0,
// 0] and current [1000000, 1000000, 0, 0]. Negative inputs count as zero.
Bands FAIXAIMP(Decimal earlier, Decimal current) {
  const Decimal bounds[5] = {Decimal(), Decimal(5'000'000), Decimal(10'000'000), Decimal(30'000'000),
                             Decimal(1'000'000'000'000LL)};
  const Decimal a = base::max(earlier, Decimal()), t = base::max(current, Decimal());
  auto filled = [&](Decimal amount, int band) {
    return base::min(base::max(amount - bounds[band], Decimal()), bounds[band + 1] - bounds[band]);
  };
  Bands b;
  for (int i = 0; i < 4; ++i) {
    b.earlier[i] = filled(a, i);
    b.current[i] = filled(a + t, i) - b.earlier[i];
  }
  return b;
}

bool is_exchange(const Gain& g) { return kind_of(g) == 1 && exchange(g); }

Decimal CUS_TORNA(const Gain& g) {
  // Only an exchange gets a cost here; any other sale gives zero.
  if (!is_exchange(g)) return {};
  const Decimal cost = g.CUS_ATUAL;
  // For example, a cost of 300000 and VAL_ALI of 100000 give p 0.25, so the cost is 75000.00.
  const Decimal p = (cost + g.VAL_ALI).is_zero() ? Decimal() : (g.VAL_ALI / (cost + g.VAL_ALI)).rounded(6);
  return trunc2(cost * p);
}

Decimal RESUL_I(const Gain& g) {
  // For an asset abroad, the gain is the GCAP split stored by compute, so compute must have run
  // first.
  if (abroad(g)) return g.GCAP_US + g.GCAP_BR;
  const Decimal cost = is_exchange(g) ? CUS_TORNA(g) : g.CUS_ATUAL;
  return base::max(g.VAL_ALI - cost - g.VAL_CORR, Decimal());
}

// Re-derives each month of an asset abroad sold in instalments, summing the national and foreign
// parts and the tax and credit by month.
ReceivedAbroad received_abroad(const Gain& g) {
  ReceivedAbroad r;
  if (!abroad(g)) return r;
  store::GainMonths mo(g);
  for (size_t i = 0; i < 12; ++i) {
    const Decimal rus = *mo.REC_USA[i], rate = *mo.VAL_USA[i];
    if (!(rus > Decimal())) continue;
    const AbroadMonth m = abroad_month(g, rus, rate);
    // The national part cut to cents, the foreign one the rest: the parts add up to the month.
    const Decimal national_us = trunc2(m.national_us);
    r.received_us[0] += national_us;
    r.received_us[1] += rus - national_us;
    r.received_reais[0] += m.national_reais;
    r.received_reais[1] += trunc2(m.foreign_us * rate);
    r.cost_us[0] += m.cost_national;
    r.cost_us[1] += m.cost_foreign;
    r.cost_reais += m.cost_reais;
    r.gain_reais[0] += m.gain_national;
    r.gain_dollars += trunc2(m.gain_foreign_us);
    r.gain_reais[1] += trunc2(m.gain_foreign);
    // An exempt small sale still sums its amounts but takes no tax or credit.
    if (small_value(g)) continue;
    const Decimal tax = trunc2(m.taxable * pct(VALIMP(g, m.taxable).percent));
    r.tax += tax;
    // This equals min(tax, IMP_LEI) for a nonnegative tax. For example, a tax of 300 with 500
    // withheld credits 300, and with 100 withheld credits 100.
    r.credit += tax - base::max(tax - *mo.IMP_LEI[i], Decimal());
  }
  if (g.VAL_TRIBU > Decimal())
    r.average_rate = base::max((r.tax / g.VAL_TRIBU * Decimal(100)).rounded(6), Decimal(15));
  return r;
}

std::array<DeferralRow, 4> deferral_rows(const Gain& g) {
  // Rows: before the year, deferred, received in the year, still to receive. Rows not filled in
  // stay zero.
  std::array<DeferralRow, 4> rows{};
  const bool credit = carries_credit(g);
  const Decimal received = abroad(g) ? g.VAL_RECUS : g.VAL_RECOL;
  const Decimal received_tax = abroad(g) ? g.VAL_IMPOSP : tax_of(g, received);
  if (earlier_sale(g)) {
    rows[0] = {g.VAL_ANTE, g.IMP_ANTE};
    rows[1] = {g.VAL_DIFE, g.IMP_DIFE};
    rows[2] = {received, received_tax};
    // The remaining tax is floored at zero, but the remaining amount is not.
    rows[3] = {g.VAL_DIFE - received, base::max(g.IMP_DIFE - received_tax, Decimal())};
  } else if (instalments(g)) {
    rows[0] = {g.VAL_ANTE, g.VAL_IMPOSV};
    rows[2] = {received, received_tax};
    const Decimal whole_tax = base::max(g.VAL_IMPOSV - (credit ? g.VAL_PARTE : Decimal()), Decimal());
    Decimal rest = g.VAL_ANTE - received;
    // A remainder below zero by no more than the brokerage is the brokerage not taken off.
    if (rest.is_negative()) rest = -rest <= g.VAL_CORR ? Decimal() : rest + g.VAL_CORR;
    rows[3] = {rest, base::max(whole_tax - received_tax, Decimal())};
  } else {
    rows[0] = {g.VAL_ALI - g.VAL_CORR, g.VAL_IMPOSV};
  }
  return rows;
}

Decimal participation_type(std::string_view nature) {
  // Matched on the trimmed text. The codes are 1 for shares and 3 for FII, the same codes shares()
  // and VALIMP test, and anything unmatched gives 2.
  const std::string_view n = base::ALLTRIM(nature);
  if (n.starts_with("Acoes")) return Decimal(1);
  if (n.starts_with("FII")) return Decimal(3);
  if (n.starts_with("Outro")) return Decimal(4);
  return Decimal(2);
}

Decimal small_value_limit(const Gain& g) { return shares(g) ? Decimal(20000) : Decimal(35000); }

Rate VALIMP(const Gain& g, Decimal t) {
  Rate r;
  // A zero or negative gain gives a zero rate and a zero tax.
  if (t <= Decimal()) return r;
  const int kind = kind_of(g);
  const bool fii = kind == 3 && g.TIPOPART.whole() == 3;
  // An undated sale counts as 2017 or later and uses the bands, unless its kind is 3.
  const bool before_2017 = !g.DATA_ALI.empty() && g.DATA_ALI.year() < 2017;
  if (before_2017 || kind == 3) {
    r.percent = fii ? Decimal(20) : Decimal(15);
    r.tax = trunc2(t * pct(r.percent));
    return r;
  }
  // GANHOAN, the gain already taxed before the year, fills the lower bands first. For example,
  // with 4000000 before and 2000000 now, the tax is 925000 − 600000 = 325000 at 16.25 %.
  const Decimal a = base::max(g.GANHOAN, Decimal());
  r.tax = trunc2(band_tax(a + t) - band_tax(a));
  // The rate is that of the bands, not of the tax cut to cents: 15 % stays 15, never 14.999999,
  // since the months of an instalment sale are taxed at it.
  r.percent = ((band_amount(a + t) - band_amount(a)) / t * Decimal(100)).rounded(6);
  return r;
}

void compute(Gain& g, std::vector<Lot*> lots, bool lives_abroad, Notices* notices) {
  const int kind = kind_of(g);
  // TIPO_BEM 4 rows are not computed here at all.
  if (kind == 4) return;
  // Earlier-year sale: the sale value is the net value typed (in dollars for an asset abroad).
  if (earlier_sale(g) && !g.VAL_ANTE.is_zero()) {
    if (abroad(g)) g.VALALIUS = g.VAL_ANTE;
    else g.VAL_ALI = g.VAL_ANTE;
  }
  // Kind 3 defaults TIPOPART to 2; kind 1 keeps its value; every other kind clears it.
  if (kind == 3) {
    if (g.TIPOPART.is_zero()) g.TIPOPART = Decimal(2);
  } else if (kind != 1 || g.TIPOPART.is_zero()) {
    g.TIPOPART = Decimal();
  }

  // 1. Cost of what was sold.
  Decimal cost;
  // Lives until compute returns, so the pointer pushed into lots stays valid through apportion.
  Lot single_lot;  // a single cost with no lot stored yet
  const bool in_lots = kind == 3 || kind == 5 || (kind == 1 && flag(g.PARCOMPRA) == 'S');
  if (kind == 3 || kind == 5) {
    cost = weighted_average(g, lots, notices);
  } else if (in_lots) {
    for (const Lot* l : lots) cost += l->VALOR_CUST;
  } else if (!abroad(g)) {
    // Without a stored lot, a temporary lot carries CUS_ATUAL. Only the first lot is used, and its
    // date is overwritten with DATA_ADQ, which writes through to a stored lot.
    if (lots.empty()) {
      single_lot.VALOR_CUST = g.CUS_ATUAL;
      lots.push_back(&single_lot);
    }
    lots.resize(1);
    lots.front()->DATA_CUST = g.DATA_ADQ;
    cost = lots.front()->VALOR_CUST;
  }

  // 2. Gross gain; the asset abroad has its own split.
  Decimal gross;
  // For example, with VALALIUS 10000, no brokerage, a share of 75, AQUI_US 1000, AQUI_BR 3000,
  // DOLARVEN 5 and DOLARAQU 4: ALIE_BR = 7500, ALIE_US = 2500, GCAP_US = 7500.00, GCAP_BR = 37500
  // − 12000 = 25500, and gross = 33000.
  if (abroad(g)) {
    const Decimal b = national_share(g);
    const Decimal u = Decimal(100) - b;
    const Decimal net = g.VALALIUS - g.VAL_CORR;
    g.ALIE_BR = trunc2(net * pct(b));
    g.ALIE_US = trunc2(net * pct(u));
    g.GCAP_US = trunc2(base::max(g.ALIE_US - g.AQUI_US, Decimal()) * g.DOLARVEN);
    const Decimal cost_br = trunc2(g.AQUI_BR * g.DOLARAQU);
    g.GCAP_BR = base::max(trunc2(g.ALIE_BR * g.DOLARVEN) - cost_br, Decimal());
    gross = g.GCAP_US + g.GCAP_BR;
    cost = cost_br + trunc2(g.AQUI_US * g.DOLARAQU);
    // VAL_ALI is rebuilt in reais from the dollar sale, with the brokerage converted separately.
    g.VAL_ALI = trunc2(g.VALALIUS * g.DOLARVEN) - trunc2(g.VAL_CORR * g.DOLARVEN);
    if (std::string(base::ALLTRIM(g.CODEXTE)).empty()) g.VAL_PARTE = Decimal();
  } else {
    // This is set before RESUL_I, which reads CUS_ATUAL.
    g.CUS_ATUAL = cost;
    gross = RESUL_I(g);
  }
  gross = base::max(gross, Decimal());
  g.CUS_ATUAL = cost;

  // Earlier-year sale (CALCINVER): what was received before the year sets GANHOAN.
  if (earlier_sale(g) && !g.PER_TRI.is_zero() && !g.VAL_ANTE.is_zero() && !g.VAL_DIFE.is_zero()) {
    const Decimal before = base::max(g.VAL_ANTE - g.VAL_DIFE, Decimal());
    // For example, VAL_ANTE 100000, VAL_DIFE 60000 and PER_TRI 40 give before = 40000 and GANHOAN
    // = 100000 × 0.4 × 0.4 = 16000.00. VALIMP later reads GANHOAN as band space already used.
    g.GANHOAN = trunc2(g.VAL_ANTE * pct(g.PER_TRI) * (before / g.VAL_ANTE));
    if (kind != 1) {
      // For other kinds, the cost becomes the deferred amount and the gross becomes what was
      // received before the year.
      cost = g.VAL_ANTE - before;
      g.CUS_ATUAL = cost;
      gross = base::max(g.VAL_ANTE - cost, Decimal());
    }
  }

  // An earlier-year sale without a taxable share was an exempt small-value sale; above the
  // limit shares lose the exemption, other assets keep it with the warning.
  bool exempt_earlier = false;
  if (earlier_sale(g) && g.PER_TRI.is_zero() && (kind == 2 || kind == 3) && !g.VAL_ANTE.is_zero()) {
    const bool over = g.VAL_ANTE > small_value_limit(g);
    if (over)
      notice(notices, "Ganho Isento o valor não pode ser Superior a "_cps +
                          (kind == 3 ? std::string("R$20.000,00") : std::string("R$35.000,00")) +
                          "\nCorrija o diferimento ou o valor digitado."_cps);
    // Shares above the limit lose the exemption; kind 2 keeps it in spite of the warning.
    if (!over || kind == 2) {
      exempt_earlier = true;
      g.GANHOAN = Decimal();
      g.PEQ_VALOR = "S";
    }
  }

  // 3–6. Reductions, exemptions and the taxable gain.
  Decimal taxable = gross, exempt;
  // Reset so that only kind 1, through apportion, sets these fields.
  g.REDUCAO = g.FATOR1 = g.FATOR2 = Decimal();
  if (kind == 1) {
    // single is true when the cost was not entered in lots; only then does apportion use the first
    // lot's own factors.
    apportion(g, lots, gross, cost, lives_abroad, !in_lots, notices);
    const Decimal rest = gross - g.REDUCAO - g.FATOR1 - g.FATOR2;
    const Decimal reductions = g.REDUCAO + g.FATOR1 + g.FATOR2;
    const Decimal net = g.VAL_ALI - g.VAL_CORR;
    g.PERART31 = Decimal();
    if (flag(g.USA_ART31) == 'S' && g.VAL_PARTE > Decimal() && !lives_abroad && net > Decimal()) {
      // For example, VAL_PARTE 60000 on a net of 200000 gives 30.000000; on a rest of 50000, 15000
      // is exempt.
      g.PERART31 = (base::min(g.VAL_PARTE, net) / net * Decimal(100)).rounded(6);
      const Decimal p = trunc2(rest * pct(g.PERART31));
      exempt = reductions + p;
      taxable = rest - p;
    } else if (small_value(g) || single_property(g)) {
      exempt = gross;
      taxable = Decimal();
    } else {
      exempt = reductions;
      taxable = rest;
    }
  } else if ((kind == 2 || kind == 3) && small_value(g)) {
    exempt = gross;
    taxable = Decimal();
  }
  // The later overrides win in this order: exempt earlier sale, no exemption figure for an
  // earlier-year sale, zero gross, and the typed share of an earlier-year sale.
  if (exempt_earlier) taxable = Decimal();
  if (earlier_sale(g)) exempt = Decimal();
  if (gross.is_zero()) taxable = exempt = Decimal();
  if (earlier_sale(g) && kind != 1 && !g.PER_TRI.is_zero() && !g.VAL_ANTE.is_zero())
    taxable = trunc2(g.VAL_ANTE * pct(g.PER_TRI));
  g.GAN_TRIV = base::max(taxable, Decimal());
  g.VAL_NAOTRI = exempt;

  // 11. Rate and tax of the whole sale.
  if (kind == 3 && !shares(g)) g.VAL_PARTE = Decimal();
  // VALIMP reads GANHOAN and DATA_ALI, so both must be settled before this call.
  const Rate rate = VALIMP(g, g.GAN_TRIV);
  g.PERIMP = rate.percent;
  g.VAL_IMPOSV = rate.tax;

  // 12. Taxable share of the net sale (typed for an earlier-year sale, at most 100).
  if (earlier_sale(g)) {
    if (g.PER_TRI > Decimal(100)) {
      notice(notices, "O maior valor do diferimento é 100%!"_cps);
      g.PER_TRI = Decimal(100);
    }
  } else {
    const Decimal net = g.VAL_ALI - g.VAL_CORR;
    // For example, GAN_TRIV 40000 on a net of 100000 gives 40. instalment_months and tax_of read
    // PER_TRI, so it is set before them.
    g.PER_TRI = g.GAN_TRIV > Decimal() && g.VAL_ALI > Decimal() && net > Decimal()
                    ? (g.GAN_TRIV / net * Decimal(100)).rounded(8)
                    : Decimal();
  }

  // 13–15. The months and the deferral panel.
  if (instalments(g) || earlier_sale(g)) {
    instalment_months(g, notices);
  } else {
    // A cash sale is taxed whole, and cash_months copies VAL_TRIBU into the sale month.
    g.VAL_TRIBU = g.GAN_TRIV;
    cash_months(g);
  }
  deferral(g);
}

Totals SOMA_NTRIB(decl::Declaration& d) {
  decl::Vars& v = d.vars;
  Totals t;
  // These totals are rebuilt from zero on each call. The I3_04 fields without a C suffix are not
  // reset here, yet are added at the end.
  for (Decimal* f : {&v.I3_04GCPVC, &v.I3_04UNICC, &v.I3_04REDUC, &v.I4_02, &v.I4_11, &v.I4_12, &v.I13_46, &v.I13_48,
                     &v.PREJVEN, &v.VALFUTUR, &v.CUSTOANO, &v.CUSTOANT, &v.ENTRADGP, &v.ISENTNAO})
    *f = Decimal();
  // Finds the first gain with the lot's BEM_NRO, a zero RVAR_NRO and a kind other than 4, with a
  // linear search for each lot.
  auto gain_of = [&](const Lot& l) -> const Gain* {
    for (const Gain& g : d.IMP07)
      if (g.BEM_NRO == l.BEM_NRO && g.RVAR_NRO.is_zero() && kind_of(g) != 4) return &g;
    return nullptr;
  };
  // Costs paid in the year and before it.
  for (const Lot& l : d.IMP08) {
    const int op = int(l.TIPO_OPER.whole());
    // Only lots with a zero RVAR_NRO and a TIPO_OPER other than 1 or 2 count.
    if (!l.RVAR_NRO.is_zero() || op == 1 || op == 2) continue;
    const Gain* g = gain_of(l);
    if (!g) continue;
    const bool lots = flag(g->PARCOMPRA) == 'S' || kind_of(*g) == 3 || kind_of(*g) == 5;
    // A sale lot is valued at the average stored after it by weighted_average.
    const Decimal cost = op == 3 ? trunc2(l.MOV_ACAO * l.CM_PONDER) : l.VALOR_CUST;
    // A cost dated in base::NANOANTER goes to CUSTOANO; anything else goes to CUSTOANT, unless the
    // gain is an exchange.
    if (!l.DATA_CUST.empty() && l.DATA_CUST.year() == base::NANOANTER) {
      v.CUSTOANO += cost;
      continue;
    }
    if (kind_of(*g) == 1 && exchange(*g)) continue;
    if (!instalments(*g)) v.CUSTOANT += lots ? cost : g->CUS_ATUAL;
    else if (flag(g->FOIDIFE) == 'S') v.CUSTOANT += lots ? cost : g->VAL_RECOL;
    else if (!g->VAL_ALI.is_zero())  // the part of the cost that the amounts received carry
      v.CUSTOANT += trunc2((lots ? cost : g->CUS_ATUAL) * g->VAL_RECOL / g->VAL_ALI);
  }
  // Exchanges sold in the year take their CUS_ATUAL out of CUSTOANT.
  for (const Gain& g : d.IMP07)
    if (kind_of(g) == 1 && exchange(g) && !g.DATA_ALI.empty() && g.DATA_ALI.year() == base::NANOANTER)
      v.CUSTOANT -= g.CUS_ATUAL;

  for (const Gain& g : d.IMP07) {
    const int kind = kind_of(g);
    store::GainMonths mo(g);
    if (kind == 4) {
      // Among kind 4 rows, only RVAR_NRO 24 with a DAY_TRADE other than '2' adds its monthly
      // receipts.
      if (g.RVAR_NRO.whole() == 24 && flag(g.DAY_TRADE) != '2')
        for (const Decimal* m : mo.REC_MES) v.I13_48 += *m;
      continue;
    }
    if (instalments(g) && carries_credit(g))
      for (const Decimal* m : mo.IMP_LEI) v.I13_48 += *m;
    if (kind == 1) {
      // For kind 1, exempt amounts are split by sale value: small values by PEQ_VALOR, up to
      // 440000 as single property, and everything else as reductions.
      if (g.VAL_ALI <= Decimal(35000)) {
        if (flag(g.PEQ_VALOR) == 'S') v.I3_04GCPVC += g.VAL_NAOTRI;
        else v.I3_04REDUC += base::max(g.VAL_NAOTRI, Decimal());
      } else if (flag(g.USU_440) == 'N' && flag(g.UNIC_IMOV) == 'S' && g.VAL_ALI <= Decimal(440000)) {
        v.I3_04UNICC += g.VAL_NAOTRI;
      } else {
        v.I3_04REDUC += base::max(g.VAL_NAOTRI, Decimal());
      }
    } else if ((kind == 2 || kind == 3) && flag(g.PEQ_VALOR) == 'S') {
      v.I3_04GCPVC += g.VAL_NAOTRI;
    }
    v.ENTRADGP += g.VAL_RECOL;
    if (!earlier_sale(g)) {
      // Whatever of the net sale is not yet received goes to VALFUTUR.
      if (g.VAL_RECOL < g.VAL_ALI - g.VAL_CORR) v.VALFUTUR += g.VAL_ALI - g.VAL_RECOL - g.VAL_CORR;
      v.ISENTNAO += g.VAL_NAOTRI + g.GAN_TRIV - g.IMPPAGO;
      if (kind == 5) {
        v.I4_12 += base::max(g.GAN_TRIV - g.IMPPAGO, Decimal());
        v.I13_46 += g.VAL_PARTE;
      } else if (abroad(g)) {
        v.I4_11 += base::max(g.GAN_TRIV - g.IMPPAGO - g.VAL_PARTE, Decimal());
        v.I13_46 += g.VAL_PARTE;
      } else if (shares(g)) {
        v.I4_02 += base::max(g.GAN_TRIV - g.IMPPAGO - g.VAL_PARTE, Decimal());
        v.I13_46 += g.VAL_PARTE;
      } else {
        v.I4_02 += base::max(g.GAN_TRIV - g.IMPPAGO, Decimal());
      }
    } else if (flag(g.FOIDIFE) == 'N') {
      // An earlier-year sale not marked FOIDIFE 'N' adds nothing to VALFUTUR.
      v.VALFUTUR += g.VAL_DIFE - g.VAL_RECOL - g.VAL_CORR;
    }
    v.I13_46 += g.IMPPAGO;
    // An asset abroad's brokerage is in dollars and is converted at DOLARVEN.
    t.TOTCORRET += abroad(g) ? trunc2(g.VAL_CORR * g.DOLARVEN) : g.VAL_CORR;

    // Five-year registry: the latest sale that used the reinvestment or the single-property
    // exemption; an older sale never replaces a later one.
    if (kind == 1 && !g.DATA_ALI.empty()) {
      // Only a later date replaces the stored one, whatever the order of IMP07.
      if (g.VAL_PARTE > Decimal() && flag(g.USA_ART31) == 'S' && (v.ULTRESI.empty() || v.ULTRESI < g.DATA_ALI))
        v.ULTRESI = g.DATA_ALI;
      if (flag(g.USU_440) == 'N' && flag(g.UNIC_IMOV) == 'S' && (v.ULTIMOV.empty() || v.ULTIMOV < g.DATA_ALI))
        v.ULTIMOV = g.DATA_ALI;
    }
  }
  v.CUSTOANO += t.TOTCORRET;
  // The sum needs every component, including those this function does not reset.
  v.I3_04 = v.I3_04GCPV + v.I3_04UNIC + v.I3_04REDU + v.I3_04EXTR + v.I3_04GCPVC + v.I3_04UNICC + v.I3_04REDUC;
  return t;
}

base::Status DEL_GP(decl::Declaration& d, int number) {
  // Matches the same way gain_of does, so lots and gains pair up identically.
  auto it = std::find_if(d.IMP07.begin(), d.IMP07.end(), [&](const Gain& g) {
    return g.BEM_NRO.whole() == number && g.RVAR_NRO.is_zero() && kind_of(g) != 4;
  });
  if (it == d.IMP07.end()) return base::Status(base::Code::NOT_FOUND, "Ganho de Capital não existente"_cps);
  if (!it->DATA_ALI.empty()) {
    // Clears a registry date only when it equals this sale's date. SOMA_NTRIB below then refills
    // it from the remaining gains, since it replaces only an empty or older date.
    if (d.vars.ULTRESI == it->DATA_ALI) d.vars.ULTRESI = Date();
    if (d.vars.ULTIMOV == it->DATA_ALI) d.vars.ULTIMOV = Date();
  }
  // Copied before erase, which invalidates it.
  const Decimal key = it->BEM_NRO;
  d.IMP07.erase(it);
  std::erase_if(d.IMP08, [&](const Lot& l) { return l.BEM_NRO == key && l.RVAR_NRO.is_zero(); });
  // Recalculated so the totals drop the deleted gain; the returned Totals are discarded.
  SOMA_NTRIB(d);
  return {};
}

Totals recompute(decl::Declaration& d, Notices* notices) {
  // EXTERIOR 'S' turns off the reductions of FPER_RED and CALC_RED for every gain.
  const bool lives_abroad = flag(d.vars.EXTERIOR) == 'S';
  for (Gain& g : d.IMP07) {
    if (kind_of(g) == 4 || !g.RVAR_NRO.is_zero()) continue;
    // Pointers into IMP08; IMP08 must not grow or shrink while compute runs, or they would dangle.
    std::vector<Lot*> lots;
    for (Lot& l : d.IMP08)
      if (l.BEM_NRO == g.BEM_NRO && l.RVAR_NRO.is_zero()) lots.push_back(&l);
    compute(g, std::move(lots), lives_abroad, notices);
  }
  // Summed only after every gain is computed, since the totals read each gain's stored results.
  return SOMA_NTRIB(d);
}

}  // namespace kardo::gains
