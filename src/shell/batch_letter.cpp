#include "shell/batch_letter.h"

#include <ostream>

#include "base/codepage.h"
#include "ids/ids.h"
#include "print/letters.h"
#include "store/abertura.h"
#include "store/configura.h"
#include "store/records.h"
#include "xbase/table.h"

namespace kardo::shell {
namespace {

using base::Status;

constexpr int kRegister = 9;

int usage(BatchContext& c, const std::string& why) {
  c.err << "kardo --batch letter: " << why << "\n";
  return BATCH_CANNOT_RUN;
}

// The text as UTF-8 lines ending in LF.
void print_text(std::ostream& out, std::string_view cp850) {
  std::string text = base::cp850_to_utf8(cp850);
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  out << lines;
  if (!lines.empty() && lines.back() != '\n') out << "\n";
}

// The letter named by the command, read from the declaration folder; nullopt after saying why.
std::optional<print::Letter> load(BatchContext& c, const std::string& name) {
  auto path = print::find_letter(c.session.env, c.session.folders.LOCARQ, base::utf8_to_cp850(name));
  if (path) {
    auto letter = print::read_letter(c.session.env, *path);
    if (letter) {
      if (letter->from_utf8) c.err << "note: letter written in UTF-8, converted to code page 850\n";
      if (letter->bad_header) c.err << "note: the format header could not be read; default settings used\n";
      return *letter;
    }
    path = letter.status();
  }
  c.err << "error: " << failure_line("", path.status()) << "\n";
  return std::nullopt;
}

int show(BatchContext& c) {
  if (c.options.arguments.size() != 1) return usage(c, "letter show NAME");
  auto letter = load(c, c.options.arguments[0]);
  if (!letter) return BATCH_CANNOT_RUN;
  const print::LetterFormat& f = letter->format;
  c.out << "left=" << f.left << "\tright=" << f.right << "\twidth=" << f.width << "\tpage=" << f.page
        << "\ttop=" << f.top << "\tbottom=" << f.bottom << "\theader=" << (letter->header ? "yes" : "no") << "\n";
  print_text(c.out, letter->text);
  return BATCH_OK;
}

int merge(BatchContext& c) {
  auto name = c.options.extra.find("letter");
  auto cpf_text = c.options.extra.find("cpf");
  if (name == c.options.extra.end() || cpf_text == c.options.extra.end() || !c.options.arguments.empty())
    return usage(c, "letter merge --letter NAME --cpf CPF");
  auto cpf = ids::Cpf::parse(cpf_text->second);
  if (!cpf) return usage(c, cpf_text->second + " is not a valid CPF");
  auto letter = load(c, name->second);
  if (!letter) return BATCH_CANNOT_RUN;
  store::Session& s = c.session;
  store::imp09::Record reg;
  Status st = store::load_define(s);
  if (st) st = store::ABERTURA(s, kRegister);
  bool found = false;
  if (st) {
    xbase::Table& t = *s.table(kRegister);
    t.set_order(1);
    st = t.seek(cpf->digits());
    found = st && !t.eof() && t.found();
    if (found) st = store::read_record(t, reg);
  }
  if (!st) {
    c.err << "error: " << failure_line("", st) << "\n";
    return BATCH_SOME_FAILED;
  }
  if (!found) {
    c.err << "error: " << cpf->digits() << " not in the register\n";
    return BATCH_SOME_FAILED;
  }
  print_text(c.out, print::merge_letter(letter->text, {reg, s.define}));
  return BATCH_OK;
}

int run_letter(BatchContext& c) {
  if (c.options.subcommand == "show") return show(c);
  if (c.options.subcommand == "merge") return merge(c);
  return usage(c, "letter show NAME | letter merge --letter NAME --cpf CPF");
}

}  // namespace

BatchCommand letter_command() {
  return {"letter", "show NAME | merge --letter NAME --cpf CPF", run_letter};
}

}  // namespace kardo::shell
