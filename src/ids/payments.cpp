#include "ids/payments.h"

#include <algorithm>
#include <array>

namespace kardo::ids {

namespace {

// Beneficiaries identified by a CNPJ (schools, hospitals, funds, …) and by a CPF (doctors,
// professionals, alimony recipients, …); 50, the domestic employee, by the NIT.
constexpr std::array<int, 11> kCnpjCodes{1, 21, 26, 36, 37, 38, 40, 41, 42, 43, 98};
constexpr std::array<int, 16> kCpfCodes{9, 10, 11, 12, 13, 14, 15, 30, 31, 33, 34, 66, 76, 80, 81, 94};
constexpr int kNitCode = 50;

template <size_t N>
bool listed(const std::array<int, N>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

PaymentCode payment_code(int code) {
  PaymentCode p;
  p.code = code;
  if (listed(kCnpjCodes, code)) p.id = PaymentCode::CNPJ;
  else if (listed(kCpfCodes, code)) p.id = PaymentCode::CPF;
  else if (code == kNitCode) p.id = PaymentCode::NIT;
  p.abroad = code == 2 || (code >= 15 && code <= 20) || code == 22;
  if (code == 30 || code == 33) p.alimony = 1;
  else if (code == 31 || code == 34) p.alimony = 2;
  else if (code == 32) p.alimony = 3;
  p.person = code <= 38;
  return p;
}

}  // namespace kardo::ids
