// Capital gains of an open declaration, headless: for each sale (a row of IMP07, with its
// cost lots and share movements in IMP08) the cost of what was sold, the gross gain, the
// reductions and exemptions, the taxable gain, the tax rate and the tax, month by month for
// sales in instalments; then SOMA_NTRIB carries the totals into the declaration's fields
// (exempt and exclusive income, capital-gains tax paid, amounts still to be received) that
// the annual computation, the DARFs and the export read.
//
// Every figure is derived again from the gain's inputs and its lots; the only state that
// outlives a gain is the five-year registry of the taxpayer (ULTRESI, ULTIMOV). Variable-
// income rows (TIPO_BEM 4) are computed by their own statements and only summed here.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"
#include "decl/declaration.h"

namespace kardo::gains {

using Gain = store::imp07::Record;
using Lot = store::imp08::Record;

// Warnings met while computing (dates out of order, a sale above the quantity held, receipts
// above the sale value); nothing is refused.
using Notices = std::vector<std::string>;

// DIF_MESES: calendar months from `earlier` to `later`, both counted; an earlier date before
// 31/12/1995 counts from 01/01/1996.
int DIF_MESES(base::Date later, base::Date earlier);

// FPER_RED: the percentage of the gain on a property acquired on `lot_date` that the
// holding before 1989 exempts (0 … 100); 0 for a taxpayer living abroad or without a sale date.
int FPER_RED(base::Date lot_date, base::Date sale, bool lives_abroad);

// CALC_RED: the two reduction rates of a property acquired on `lot_date` and sold on `sale`
// (PER_RED1, PER_RED2); both 0 for a taxpayer living abroad or when dates are out of order.
std::pair<base::Decimal, base::Decimal> CALC_RED(base::Date lot_date, base::Date sale, bool lives_abroad,
                                                 Notices* notices = nullptr);

// The progressive tax on capital gains of a total taxable gain (15 % up to 5 million, 17.5 %
// to 10 million, 20 % to 30 million, 22.5 % above).
base::Decimal band_tax(base::Decimal total);

// VALIMP: the rate and tax of the taxable gain `taxable` of gain `g` (by its kind, sub-type
// and sale date). Earlier parts of the same asset (GANHOAN) fill the bands first: the tax is
// band_tax(GANHOAN + taxable) − band_tax(GANHOAN).
struct Rate {
  base::Decimal percent;  // PERIMP
  base::Decimal tax;
};
Rate VALIMP(const Gain& g, base::Decimal taxable);

// FAIXAIMP: a gain spread over the four rate bands (up to 5 million at 15 %, to 10 million at
// 17.5 %, to 30 million at 20 %, above at 22.5 %). The earlier sales of the asset (GANHOAN)
// fill the bands from the bottom and the current gain goes on from where they end, so each
// band's parts add up to the band and the parts of all bands to the gains.
struct Bands {
  base::Decimal earlier[4];
  base::Decimal current[4];
};
Bands FAIXAIMP(base::Decimal earlier, base::Decimal current);

// The shareholding sub-type TIPOPART of a participation's nature: "Acoes" 1 (shares),
// "FII…" 3 (real-estate funds), "Outro…" 4, any other (quotas, the other funds) 2.
base::Decimal participation_type(std::string_view nature);

// The small-value exemption limit of a gain: 20,000.00 for shares (kind 3, TIPOPART 1),
// 35,000.00 for any other kind or sub-type; the sale value may equal it.
base::Decimal small_value_limit(const Gain& g);

// The cost of the cash balance ("torna") of a property exchange (nature "Permuta…"): the cost
// CUS_ATUAL × the balance's share VAL_ALI ÷ (CUS_ATUAL + VAL_ALI), that share rounded to 6
// decimals and the product cut to cents. 0 for any other sale.
base::Decimal CUS_TORNA(const Gain& g);
bool is_exchange(const Gain& g);

// The gross gain ("Resultado 1") of a sale from its stored figures: sale value less the cost
// (of the cash balance for an exchange) and the brokerage, never below 0; for an asset abroad
// the two gains in reais, GCAP_US + GCAP_BR.
base::Decimal RESUL_I(const Gain& g);

// The deferral panel of a gain, rows "Val.Liq Venda", deferred from the year before, received
// in the year, deferred to the year after: each an amount and its tax (the tax of an amount is
// amount × PER_TRI % × PERIMP %, cut to cents; after the tax credit for shares and assets
// abroad). A cash sale fills the first row only.
struct DeferralRow {
  base::Decimal value, tax;
};
std::array<DeferralRow, 4> deferral_rows(const Gain& g);

// An asset abroad sold in instalments: what the months received carry of each origin of the
// money ([0] national, bought with money earned in Brazil; [1] foreign, with money earned
// abroad), summed over the months exactly as they are taxed: the US$ received split by the
// cost percentages, those parts in reais at the month's dollar rate, the cost of the share
// received (the month's US$ ÷ VALALIUS of AQUI_BR and AQUI_US) in US$ and, national, in reais
// at the acquisition rate, and the gain (foreign also in dollars). The tax of the months
// before the tax paid abroad is set off is `tax`; `credit` is what was set off (in each month
// at most that month's tax), so tax − credit = VAL_IMPOSP. `average_rate` is tax ÷ VAL_TRIBU
// × 100 to 6 decimals, at least 15.
struct ReceivedAbroad {
  base::Decimal received_us[2], received_reais[2], cost_us[2];
  base::Decimal cost_reais;    // of the national part
  base::Decimal gain_dollars;  // of the foreign part
  base::Decimal gain_reais[2];
  base::Decimal tax, credit, average_rate;
};
ReceivedAbroad received_abroad(const Gain& g);

// FCALGAN → FCUS_TOT → CALC_LUCRO and the months: recomputes gain `g` and its lots (the
// rows of `lots` with its BEM_NRO, in their order). `lives_abroad`: the taxpayer's EXTERIOR.
void compute(Gain& g, std::vector<Lot*> lots, bool lives_abroad, Notices* notices = nullptr);

// Working totals of SOMA_NTRIB that are not stored.
struct Totals {
  base::Decimal TOTCORRET;  // brokerage of every sale, in reais
  base::Decimal INDIPAGO;
};

// SOMA_NTRIB: the totals of every gain of the declaration into its fields, and the five-year
// registry. `typed` exempt line 04 parts stay as typed; I3_04 is rebuilt.
Totals SOMA_NTRIB(decl::Declaration& d);

// DEL_GP without the question: deletes gain `number` with its lots, clears a five-year
// registry date that was its sale date and totals again. NOT_FOUND "Ganho de Capital não
// existente" when there is no such gain.
base::Status DEL_GP(decl::Declaration& d, int number);

// Recomputes every gain of the declaration from its stored inputs, then SOMA_NTRIB.
Totals recompute(decl::Declaration& d, Notices* notices = nullptr);

}  // namespace kardo::gains
